// The usage text, in English and in Russian.
#ifndef QUENLITH_APP_USAGE_H_
#define QUENLITH_APP_USAGE_H_

// Prints the usage text to standard output: the English block, then the
// Russian one as code page 866 bytes.
void PrintUsage();

// After the usage printed for a run without -i: where every option is
// listed, on standard error.
void PrintUsageHint();

// Prints the block --help adds after the usage text: the long options.
void PrintLongOptions();

#endif  // QUENLITH_APP_USAGE_H_
