// Every text the program prints, in one place. All of it goes to standard
// output; each Report function prints one line and returns the exit status
// the run ends with.
#ifndef QUENLITH_APP_MESSAGES_H_
#define QUENLITH_APP_MESSAGES_H_

#include <string>

#include "drill/excellon_notes.h"

// The two banner lines: name and version, then the project's web page.
void PrintBanner();

int ReportOpenInputFailed(const std::string& input_name);
int ReportOpenOutputFailed(const std::string& output_name);
int ReportReadFailed(const std::string& input_name);
int ReportWriteFailed(const std::string& output_name);
int ReportCoordinateRange(const std::string& input_name, unsigned line);
int ReportTooManyTools(const std::string& input_name, unsigned line);
// `option` is how the option is written, such as "-Z" or "--feed".
int ReportOptionRange(const std::string& option);
int ReportOutOfMemory();

// What reading a file as Excellon found worth saying: one line per
// warning, then the route moves skipped and what followed the end. Prints
// nothing when there is nothing to say.
void PrintExcellonNotes(const ExcellonNotes& notes);

#endif  // QUENLITH_APP_MESSAGES_H_
