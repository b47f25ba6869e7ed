// Writes the shell completions made from the option table into a folder:
// quenlith.bash, _quenlith (zsh) and quenlith.fish. Run at build time.
#include <cstdio>
#include <fstream>
#include <string>

#include "app/completions.h"

namespace {

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quenlith_completions FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const bool written = WriteText(folder + "/quenlith.bash", BashCompletion()) &&
                       WriteText(folder + "/_quenlith", ZshCompletion()) &&
                       WriteText(folder + "/quenlith.fish", FishCompletion());
  if (!written) {
    std::fprintf(stderr, "quenlith_completions: cannot write %s\n",
                 folder.c_str());
    return 1;
  }
  return 0;
}
