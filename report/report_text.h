// --report as text and as JSON, and the words of the --preview legend,
// from what the report is made of (report/report_input.h).
#ifndef QUENLITH_REPORT_REPORT_TEXT_H_
#define QUENLITH_REPORT_REPORT_TEXT_H_

#include <string>
#include <vector>

#include "drill/drill_survey.h"
#include "preview/preview_svg.h"
#include "quenlith/quenlith.h"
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

// --report=json: the report's figures as one JSON document (described in
// the man page), and what a failed run prints instead.
std::string FormatJsonReport(const ReportInput& input);
// The JSON document with its "warnings" list made `warnings`: every
// warning of the run, as standard error shows them, whoever heard them
// (the conversion, the option scan, the commit).
std::string WithJsonWarnings(const std::string& json,
                             const std::vector<std::string>& warnings);

// The one document of a run that failed: what the console said, the exit
// status, the kind of the error and what it concerns.
std::string JsonError(const std::string& message, const quenlith::Error& error);

// The words of the --preview legend.
PreviewLegend PreviewLegendFor(const ReportInput& input);

#endif  // QUENLITH_REPORT_REPORT_TEXT_H_
