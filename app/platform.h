// Process start-up that the operating system needs before anything runs.
#ifndef QUENLITH_APP_PLATFORM_H_
#define QUENLITH_APP_PLATFORM_H_

// On Windows, switches off the system's error dialog boxes, so that a
// failing file open is reported by the program's own message only, and
// makes standard output binary so the usage text's bytes pass unchanged.
// Elsewhere there is nothing to do.
void InitPlatform();

#endif  // QUENLITH_APP_PLATFORM_H_
