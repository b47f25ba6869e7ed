// The exit statuses of a run.
#ifndef QUENLITH_CONVERT_EXIT_STATUS_H_
#define QUENLITH_CONVERT_EXIT_STATUS_H_

constexpr int kExitSuccess = 0;  // program written, or help asked for
constexpr int kExitFailure = 1;  // the run failed; nothing was written
constexpr int kExitUsage = 2;    // no input file named: usage printed

#endif  // QUENLITH_CONVERT_EXIT_STATUS_H_
