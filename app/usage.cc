#include "app/usage.h"

#include <cstdio>

#include "convert/option_table.h"

namespace {

// The Russian block is stored in code page 866, the DOS Cyrillic code page,
// because that is what the consoles of the tool's first users show. The
// UTF-8 comment above each line is for readers only. A literal is split
// after a \x escape whenever the next character could be read as a hex
// digit.
constexpr char kUsageText[] =
    "---------------------------------------------------------------------\n"
    "Usage: Quenlith.exe [-key] [-key] ...\n"
    "  key can be one of\n"
    "    i<input_file_name> - input NC/Drill ASCII file\n"
    "    o<output_file_name> - G-code file. Default - <input_file_name>.nc\n"
    "    x<vel_x> - X velocity\n"
    "    y<vel_y> - Y velocity\n"
    "    t - use tools\n"
    "    u<unit> - NC/Drill file units (default - 0.001)\n"
    "    z<lower_val> - drilling Z limit value\n"
    "    Z<higher_val> - rapid positioning Z value\n"
    "    h - this help\n"
    "---------------------------------------------------------------------\n"
    // Использование: Quenlith.exe [-ключ] [-ключ] ...
    "\x88\xe1\xaf\xae\xab\xec\xa7\xae\xa2\xa0\xad\xa8\xa5: Quenlith.exe [-"
    "\xaa\xab\xee\xe7] [-\xaa\xab\xee\xe7] ...\n"
    //   ключ может быть одним из
    "  \xaa\xab\xee\xe7 \xac\xae\xa6\xa5\xe2 \xa1\xeb\xe2\xec \xae\xa4\xad"
    "\xa8\xac \xa8\xa7\n"
    //     i<входной_файл> - исходный файл в формате NC/Drill ASCII
    "    i<\xa2\xe5\xae\xa4\xad\xae\xa9_\xe4\xa0\xa9\xab> - \xa8\xe1\xe5"
    "\xae\xa4\xad\xeb\xa9 \xe4\xa0\xa9\xab \xa2 \xe4\xae\xe0\xac\xa0\xe2"
    "\xa5 NC/Drill ASCII\n"
    //     o<выходной_файл> - файл G-кода. По умолчанию - <входной_файл>.nc
    "    o<\xa2\xeb\xe5\xae\xa4\xad\xae\xa9_\xe4\xa0\xa9\xab> - \xe4\xa0"
    "\xa9\xab G-\xaa\xae\xa4\xa0. \x8f\xae \xe3\xac\xae\xab\xe7\xa0\xad"
    "\xa8\xee - <\xa2\xe5\xae\xa4\xad\xae\xa9_\xe4\xa0\xa9\xab>.nc\n"
    //     x<vel_x> - скорость X
    "    x<vel_x> - \xe1\xaa\xae\xe0\xae\xe1\xe2\xec X\n"
    //     y<vel_y> - скорость Y
    "    y<vel_y> - \xe1\xaa\xae\xe0\xae\xe1\xe2\xec Y\n"
    //     t - использовать смену инструмента
    "    t - \xa8\xe1\xaf\xae\xab\xec\xa7\xae\xa2\xa0\xe2\xec \xe1\xac\xa5"
    "\xad\xe3 \xa8\xad\xe1\xe2\xe0\xe3\xac\xa5\xad\xe2\xa0\n"
    //     u - единицы исходного файла NC/Drill (по умолчанию - 0.001)
    "    u - \xa5\xa4\xa8\xad\xa8\xe6\xeb \xa8\xe1\xe5\xae\xa4\xad\xae\xa3"
    "\xae \xe4\xa0\xa9\xab\xa0 NC/Drill (\xaf\xae \xe3\xac\xae\xab\xe7\xa0"
    "\xad\xa8\xee - 0.001)\n"
    //     z<lower_val> - минимальная координата Z сверления
    "    z<lower_val> - \xac\xa8\xad\xa8\xac\xa0\xab\xec\xad\xa0\xef \xaa"
    "\xae\xae\xe0\xa4\xa8\xad\xa0\xe2\xa0 Z \xe1\xa2\xa5\xe0\xab\xa5\xad"
    "\xa8\xef\n"
    //     Z<higher_val> - координата Z быстрого перемещения
    "    Z<higher_val> - \xaa\xae\xae\xe0\xa4\xa8\xad\xa0\xe2\xa0 Z \xa1"
    "\xeb\xe1\xe2\xe0\xae\xa3\xae \xaf\xa5\xe0\xa5\xac\xa5\xe9\xa5\xad\xa8"
    "\xef\n"
    //     h - эта справка
    "    h - \xed\xe2\xa0 \xe1\xaf\xe0\xa0\xa2\xaa\xa0\n";

}  // namespace

void PrintLongOptions() {
  std::printf(
      "Long options (extensions; each one argument, the value after "
      "'='):\n");
  for (int topic = 0; topic < kOptionTopicCount; ++topic) {
    std::printf("  %s:\n", TopicTitle(static_cast<OptionTopic>(topic)));
    for (size_t i = 0; i < kLongOptionCount; ++i) {
      if (kLongOptions[i].topic == topic) {
        std::printf("    %s - %s\n", OptionSpelling(kLongOptions[i]).c_str(),
                    OptionHelpLine(kLongOptions[i]).c_str());
      }
    }
  }
  std::printf(
      "Documentation: man quenlith; README.md and doc/ where the program's "
      "source or its package put them (/usr/share/doc/quenlith)\n");
}

void PrintUsage() { std::fwrite(kUsageText, 1, sizeof kUsageText - 1, stdout); }

void PrintUsageHint() {
  // The usage above lists the one-letter keys only, as it always has.
#ifdef _WIN32
  std::fputs("Quenlith.exe --help lists every option\n", stderr);
#else
  std::fputs("quenlith --help lists every option; man quenlith\n", stderr);
#endif
}
