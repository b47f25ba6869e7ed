#include "drill/excellon_line.h"

#include "drill/plain_line.h"

namespace {

bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Header words are two letters or more (METRIC, FMAT, ICI), or a letter
// and a comma (R,H); code words are a letter and a number.
bool StartsWithKeyword(std::string_view text) {
  return text.size() >= 2 && IsLetter(text[0]) &&
         (IsLetter(text[1]) || text[1] == ',');
}

void SplitWords(std::string_view text, std::vector<ExcellonWord>* words) {
  size_t i = 0;
  while (i < text.size()) {
    ExcellonWord word;
    if (IsLetter(text[i])) {
      word.letter = text[i];
      ++i;
    }
    const size_t begin = i;
    while (i < text.size() && !IsLetter(text[i])) {
      ++i;
    }
    word.value = TrimSpace(text.substr(begin, i - begin));
    words->push_back(word);
  }
}

}  // namespace

bool ExcellonLine::HasCoordinates() const {
  for (const ExcellonWord& word : words) {
    if (word.letter == 'X' || word.letter == 'Y') {
      return true;
    }
  }
  return false;
}

std::string_view ExcellonLine::KeywordName() const {
  return text.substr(0, text.find(','));
}

const ExcellonLine& CExcellonLineParser::Parse(std::string_view raw) {
  line_.words.clear();
  line_.comment = std::string_view();
  const size_t semicolon = raw.find(';');
  if (semicolon != std::string_view::npos) {
    line_.comment = raw.substr(semicolon + 1);
    raw = raw.substr(0, semicolon);
  }
  upper_.assign(raw.begin(), raw.end());
  for (char& c : upper_) {
    c = Upper(c);
  }
  std::string_view text = TrimSpace(upper_);
  // A leading '/' marks a block the operator may skip; it is drilled.
  if (!text.empty() && text[0] == '/') {
    text = TrimSpace(text.substr(1));
  }
  line_.text = text;
  if (text.empty()) {
    line_.kind = LINE_BLANK;
  } else if (text[0] == '%') {
    line_.kind = LINE_MARKER;
  } else if (StartsWithKeyword(text)) {
    line_.kind = LINE_KEYWORD;
  } else {
    line_.kind = LINE_CODES;
    SplitWords(text, &line_.words);
  }
  return line_;
}
