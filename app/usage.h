// The usage text, in English and in Russian.
#ifndef QUENLITH_APP_USAGE_H_
#define QUENLITH_APP_USAGE_H_

// Prints the usage text to standard output: the English block, then the
// Russian one as code page 866 bytes.
void PrintUsage();

// Prints the block --help adds after the usage text: the long options.
void PrintLongOptions();

#endif  // QUENLITH_APP_USAGE_H_
