// Shell completions for bash, zsh and fish, made from the option table so
// that they never lag the command line: every long option, the values of
// those that take a list, file names for those that take a file.
#ifndef QUENLITH_APP_COMPLETIONS_H_
#define QUENLITH_APP_COMPLETIONS_H_

#include <string>

// A script for bash (sourced, or in share/bash-completion/completions):
// needs no bash-completion helpers.
std::string BashCompletion();
// A #compdef file for zsh's vendor-completions.
std::string ZshCompletion();
// Lines for fish's vendor_completions.d.
std::string FishCompletion();

#endif  // QUENLITH_APP_COMPLETIONS_H_
