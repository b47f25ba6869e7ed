// --report as text, from what the report is made of
// (report/report_input.h); the JSON document is report_json.h's and the
// preview's legend report_legend.h's.
#ifndef QUENLITH_REPORT_REPORT_TEXT_H_
#define QUENLITH_REPORT_REPORT_TEXT_H_

#include <string>
#include <vector>

#include "drill/drill_survey.h"
#include "report/report_input.h"

// A figure as the report prints it: three decimals, or "not known: too
// large" for one larger than any board or job has.
bool FigureFits(double value);
std::string FigureText(double value);
// A -u value as a user would type it back.
std::string UnitText(double unit);

// "line 12", as a warning names a line of the file.
std::string LineText(unsigned line);

// The warnings for what the plain reading cannot follow in the file, each
// at its first line, without the "quenlith: warning: " prefix; empty when
// it follows everything.
std::vector<std::string> PlainReadingWarnings(const DrillFileFacts& facts);

// "mm TZ 3:3": a reading as the warnings and the report name it.
std::string CandidateName(const CandidateReading& c);

// The report's lines, each ending in '\n'.
std::string FormatReport(const ReportInput& input);

// The warnings that go with the report: what the plain reading cannot
// follow, and a -u that gives neither millimetres nor inches.
std::vector<std::string> ReportWarnings(const ReportInput& input);

#endif  // QUENLITH_REPORT_REPORT_TEXT_H_
