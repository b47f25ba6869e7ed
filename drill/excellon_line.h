// One line of an Excellon file split into what the format reading needs:
// the comment, and the code words (a letter and the text up to the next
// letter). Knows no reader state.
#ifndef QUENLITH_DRILL_EXCELLON_LINE_H_
#define QUENLITH_DRILL_EXCELLON_LINE_H_

#include <string>
#include <string_view>
#include <vector>

struct ExcellonWord {
  char letter = 0;         // 'A' to 'Z'; 0 for text before the first letter
  std::string_view value;  // up to the next letter, spaces trimmed
};

enum ExcellonLineKind {
  LINE_BLANK,    // nothing but perhaps a comment
  LINE_MARKER,   // '%': end of the header, or a rewind stop
  LINE_KEYWORD,  // a header word such as METRIC,TZ or ICI,ON
  LINE_CODES,    // code words such as T01, X100Y200 or G85
};

struct ExcellonLine {
  ExcellonLineKind kind = LINE_BLANK;
  std::string_view comment;         // the text after the first ';', as written
  std::string_view text;            // upper case, without comment, trimmed
  std::vector<ExcellonWord> words;  // LINE_CODES only

  bool HasCoordinates() const;
  // The keyword's name: its text up to the first ','.
  std::string_view KeywordName() const;
};

class CExcellonLineParser {
 public:
  // Splits `raw`; the result stays valid until the next call.
  const ExcellonLine& Parse(std::string_view raw);

 private:
  std::string upper_;
  ExcellonLine line_;
};

#endif  // QUENLITH_DRILL_EXCELLON_LINE_H_
