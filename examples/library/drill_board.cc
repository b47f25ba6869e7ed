// Converts one drill file, held in memory, into a GRBL program on
// standard output: what a plugin or a server of yours would do.
#include <quenlith/quenlith.h>

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: drill_board FILE.drl > FILE.nc\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::cerr << "cannot read " << argv[1] << '\n';
    return 1;
  }
  std::stringstream bytes;
  bytes << file.rdbuf();
  quenlith::MemoryInputs inputs;
  inputs.Add("board.drl", bytes.str());
  quenlith::MemoryOutputs outputs;
  const quenlith::Result result = quenlith::ConvertArguments(
      {"-iboard.drl", "--machine=grbl", "--units=mm", "-z-1.8", "-Z3",
       "--feed=120", "--spindle=10000", "--origin=lower-left"},
      &inputs, &outputs);
  for (const std::string& warning : result.warnings) {
    std::cerr << "warning: " << warning << '\n';
  }
  if (result.status != 0) {
    std::cerr << quenlith::ErrorKindName(result.error.kind) << ": "
              << result.error.text;
    return result.status;
  }
  std::cout << *outputs.Find("board.nc");
  return 0;
}
