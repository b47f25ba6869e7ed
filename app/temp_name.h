// The names of temporary files: hidden, beside the file they will become,
// recognisable by that file's name, and short enough for any file system's
// limit of 255 bytes whatever the output's own name is.
#ifndef QUENLITH_APP_TEMP_NAME_H_
#define QUENLITH_APP_TEMP_NAME_H_

#include <string>

// Of the output's name, at most this many bytes start the temporary name.
constexpr size_t kTempNameKeep = 100;

// ".<up to 100 bytes of base>.quenlith-<pid>-" ; the caller appends the
// attempt number and ".tmp". A multi-byte UTF-8 character is never cut.
inline std::string TempNameStem(const std::string& base, unsigned long pid) {
  size_t keep = base.size() < kTempNameKeep ? base.size() : kTempNameKeep;
  while (keep > 0 && keep < base.size() &&
         (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) {
    --keep;
  }
  return "." + base.substr(0, keep) + ".quenlith-" + std::to_string(pid) + "-";
}

#endif  // QUENLITH_APP_TEMP_NAME_H_
