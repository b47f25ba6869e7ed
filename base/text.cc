/*
 * Trims, compares, splits and escapes text so that it can be parsed, shown or put in JSON.
 * Trimming returns views into the caller's bytes, while the escaping functions build new strings.
 * JSON text passes the UTF-8 check first, which replaces bad bytes; the visible form leaves them
 * as they stand and escapes control characters only.
 */
#include "base/text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <numeric>
#include <vector>

#include "base/decimal.h"

std::string_view TrimSpaceFront(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && IsCSpace(text[begin])) {
    ++begin;
  }
  return text.substr(begin);
}

std::string_view TrimSpace(std::string_view text) {
  text = TrimSpaceFront(text);
  size_t end = text.size();
  while (end > 0 && IsCSpace(text[end - 1])) {
    --end;
  }
  return text.substr(0, end);
}

// Counts the fewest single-byte insertions, deletions and replacements between the two: "abc" and
// "abd" give 1, a swap of two neighbours gives 2. Memory grows with `b` alone, time with the
// product of both lengths.
size_t EditDistance(std::string_view a, std::string_view b) {
  // One row of the table at a time: row[j] is the distance from the part
  // of `a` read so far to the first j bytes of `b`.
  std::vector<size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), size_t{0});
  for (size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous row's entry for j - 1, which the single row has already overwritten when
    // the next column needs it.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                         diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or
// 0 (RFC 3629: no overlong forms, no surrogates, nothing past U+10FFFF).
size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  // The first byte is read unchecked, so `text` must not be empty; the loop in ValidUtf8 sees to
  // that.
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    return 1;
  }
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The second byte decides here: after E0, anything below A0 would be overlong, and after ED,
    // anything above 9F would be a surrogate.
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // F0 needs at least 90 to reach U+10000, and F4 at most 8F to stay within U+10FFFF.
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  // The size is tested first, so a sequence cut off by the end of the text gives 0 without a read
  // past it.
  if (text.size() < length || byte(1) < low || byte(1) > high) {
    return 0;
  }
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) {
      return 0;
    }
  }
  return length;
}

}  // namespace

std::string ValidUtf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  while (!text.empty()) {
    const size_t length = Utf8SequenceLength(text);
    if (length == 0) {
      valid += "\xEF\xBF\xBD";
      // Dropping a single byte lets a good character after a broken start survive: E2 41 becomes
      // U+FFFD and then "A".
      text.remove_prefix(1);
    } else {
      valid.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return valid;
}

namespace {

void AppendEscapedByte(unsigned char byte, std::string* out) {
  switch (byte) {
  case '\n':
    *out += "\\n";
    return;
  case '\r':
    *out += "\\r";
    return;
  case '\t':
    *out += "\\t";
    return;
  default:
    break;
  }
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
  *out += escaped;
}

}  // namespace

std::string NameBesideFile(const std::string& settings_file,
                           const std::string& name) {
  // An empty name counts as absolute so that it comes back empty, not as the bare directory.
  // Backslashes and drive letters count on every platform.
  const bool absolute = name.empty() || name[0] == '/' || name[0] == '\\' ||
                        (name.size() >= 2 && name[1] == ':' &&
                         std::isalpha(static_cast<unsigned char>(name[0])));
  const size_t slash = settings_file.find_last_of("/\\");
  if (absolute || slash == std::string::npos) {
    return name;
  }
  // The slash itself is kept: "a/b.cfg" and "t.txt" give "a/t.txt".
  return settings_file.substr(0, slash + 1) + name;
}

// A backslash already in the text passes unchanged, so the result is for reading and cannot be
// reliably turned back.
std::string VisibleText(std::string_view text) {
  std::string visible;
  visible.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c1) {
      AppendEscapedByte(byte, &visible);
      AppendEscapedByte(static_cast<unsigned char>(text[++i]), &visible);
    } else if (byte < 0x20 || byte == 0x7F) {
      AppendEscapedByte(byte, &visible);
    } else {
      visible += text[i];
    }
  }
  return visible;
}

std::string JsonStringList(const std::vector<std::string>& texts) {
  std::string json = "[";
  for (size_t i = 0; i < texts.size(); ++i) {
    json += (i == 0 ? "" : ", ") + JsonString(texts[i]);
  }
  return json + "]";
}

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (const char c : ValidUtf8(text)) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x",
                    static_cast<unsigned>(static_cast<unsigned char>(c)));
      json += escaped;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

std::vector<NumberedLine> SettingLines(std::string_view text) {
  std::vector<NumberedLine> lines;
  unsigned number = 0;
  // Editors on Windows start a UTF-8 file with a byte order mark.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  for (std::string_view rest = text; !rest.empty();) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    // Counted before blank and comment lines are dropped, so the number matches the line in the
    // file.
    ++number;
    // A '#' starts a comment wherever it stands, even within a value. Trimming afterwards also
    // removes the carriage return of a CRLF line end.
    line = TrimSpace(line.substr(0, line.find('#')));
    if (!line.empty()) {
      lines.push_back({number, line});
    }
  }
  return lines;
}
