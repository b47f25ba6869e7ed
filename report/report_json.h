// --report=json: the report's figures as one JSON document (described in
// the man page), and what a failed run prints instead.
#ifndef QUENLITH_REPORT_REPORT_JSON_H_
#define QUENLITH_REPORT_REPORT_JSON_H_

#include <string>
#include <vector>

#include "quenlith/quenlith.h"
#include "report/report_input.h"

std::string FormatJsonReport(const ReportInput& input);

// The JSON document with its "warnings" list made `warnings`: every
// warning of the run, as standard error shows them, whoever heard them
// (the conversion, the option scan, the commit).
std::string WithJsonWarnings(const std::string& json,
                             const std::vector<std::string>& warnings);

// The one document of a run that failed: what the console said, the exit
// status, the kind of the error and what it concerns.
std::string JsonError(const std::string& message, const quenlith::Error& error);

#endif  // QUENLITH_REPORT_REPORT_JSON_H_
