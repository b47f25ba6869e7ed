// Any argument vector: the bytes split at NUL into arguments, each in a
// buffer of its own exact size so that reading past an argument is caught.
// Scanning the same arguments twice gives the same settings.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "convert/options.h"

namespace {

// For floating-point fields, comparing bytes is stricter than == in one way and looser in another:
// 0.0 and -0.0 differ, while a NaN with the same bits matches itself.
bool SameSettings(const ConvertSettings& a, const ConvertSettings& b) {
  return std::memcmp(&a.higher_val, &b.higher_val, sizeof a.higher_val) == 0 &&
         std::memcmp(&a.lower_val, &b.lower_val, sizeof a.lower_val) == 0 &&
         std::memcmp(&a.unit, &b.unit, sizeof a.unit) == 0 &&
         std::memcmp(&a.vel_x, &b.vel_x, sizeof a.vel_x) == 0 &&
         std::memcmp(&a.vel_y, &b.vel_y, sizeof a.vel_y) == 0 &&
         std::memcmp(&a.inv_vel_x, &b.inv_vel_x, sizeof a.inv_vel_x) == 0 &&
         std::memcmp(&a.inv_vel_y, &b.inv_vel_y, sizeof a.inv_vel_y) == 0 &&
         a.distance_mode == b.distance_mode;
}

bool SameOptions(const RunOptions& a, const RunOptions& b) {
  return a.input_file_name == b.input_file_name &&
         a.output_file_name == b.output_file_name &&
         a.use_tools == b.use_tools && a.help_requested == b.help_requested;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::unique_ptr<char[]>> storage;
  std::vector<const char*> argv = {"quenlith"};
  size_t begin = 0;
  // The loop takes one step past the data so that the last argument is closed without a NUL after
  // it; i == size is tested first, so data[size] is not read. The bytes "a", 0, 0, "b" give "a",
  // "" and "b", and empty input gives one empty argument.
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == 0) {
      const size_t length = i - begin;
      // storage owns the characters and argv only points at them. Growing storage moves the
      // unique_ptrs, not the arrays, so earlier pointers stay valid.
      storage.emplace_back(new char[length + 1]);
      std::memcpy(storage.back().get(), data + begin, length);
      storage.back()[length] = '\0';
      argv.push_back(storage.back().get());
      begin = i + 1;
    }
  }
  const int argc = static_cast<int>(argv.size());
  ConvertSettings first_settings;
  RunOptions first_options;
  const ScanResult first =
      ParseOptions(argc, argv.data(), &first_settings, &first_options);
  // Fresh objects, so nothing the first scan stored can carry over into the second.
  ConvertSettings second_settings;
  RunOptions second_options;
  const ScanResult second =
      ParseOptions(argc, argv.data(), &second_settings, &second_options);
  if (first.action != second.action || first.bad_option != second.bad_option ||
      !SameSettings(first_settings, second_settings) ||
      !SameOptions(first_options, second_options)) {
    __builtin_trap();
  }
  // The inverse velocities are always usable factors.
  if (!(first_settings.inv_vel_x >= 0) || !(first_settings.inv_vel_y >= 0)) {
    // The negated >= also catches a NaN, which a plain < 0 would let through; zero passes.
    __builtin_trap();
  }
  return 0;
}
