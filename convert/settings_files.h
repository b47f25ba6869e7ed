// The files a run reads beside the drill files: the GRBL settings dump
// (--grbl-settings) and the bit file (--bit-file).
#ifndef QUENLITH_CONVERT_SETTINGS_FILES_H_
#define QUENLITH_CONVERT_SETTINGS_FILES_H_

#include "convert/conversion_context.h"

// The machine's constants for the job time: GRBL's defaults, then a
// pasted "$$" dump, then the options that name them. Returns 0, or the
// failure's status.
int ReadMotionLimits(Conversion* run);

// --bit-file: the bits a user owns, which --bits matches the tools to,
// each with its feed and speed. Returns 0, or the failure's status.
int ReadBitFile(Conversion* run);

#endif  // QUENLITH_CONVERT_SETTINGS_FILES_H_
