// The pieces the text report, its JSON document and the preview's legend
// share: each tool's figures, the board's extent, the evidence of the
// reading, the bits, the moves and the job time in words.
#ifndef QUENLITH_REPORT_REPORT_PIECES_H_
#define QUENLITH_REPORT_REPORT_PIECES_H_

#include <cstddef>
#include <string>
#include <vector>

#include "board/hole_extent.h"
#include "board/tool_table.h"
#include "drill/drill_survey.h"
#include "drill/reading_judge.h"
#include "report/report_input.h"
#include "route/route_figures.h"

// The facts the scale is judged by: the judged reading's where there is
// one.
const DrillFileFacts& ScaleFacts(const ReportInput& input);

// Each slot's travel, in file order and as ordered, from where its route
// starts: what the table and the JSON document both give.
struct SlotFigures {
  RouteFigures file_order;
  RouteFigures ordered;
};

std::vector<SlotFigures> ReportSlotFigures(const ReportInput& input);

// True where the file's order was written for the table's `slot`.
bool FileOrderKept(const ReportInput& input, int slot);

// The slots the file gave the table's `slot`, milled, drilled as rows or
// skipped alike.
size_t SlotsOf(const ReportInput& input, int slot);

// Where the table's holes lie.
HoleExtent HolesExtent(const CToolTable& table);

// What decided the reading: in the report's words, and as the JSON's key.
const char* EvidenceName(const JudgedReading& judged);
const char* EvidenceKey(const JudgedReading& judged);

// The judged reading's candidate `index`, or nullptr for none.
const CandidateReading* Candidate(const JudgedReading& judged, int index);

bool HasHoles(const CToolTable& table);

// Where merged tool `merged` came from: "a.drl T1, b.drl T3".
std::string SourcesText(const ReportInput& input, size_t merged);

// True when the job merged files (--add).
bool Merged(const ReportInput& input);

// " (carbide-0.8, F60.000, S20000)": what --bit-file says of a slot's
// bit, or "" for none.
std::string BitRowText(const ReportInput& input, int slot);

// The sizes a bit drills: "0.790, 0.810".
std::string BitSizesText(const ReportInput& input, int slot);

// What moved the board, and what became of its slots, a line each.
std::vector<std::string> TransformLines(const ReportInput& input);

// "1 min 05 s", "12 s": the job time as a user reads it.
std::string MinutesAndSeconds(double seconds);

// "Scale: -u0.001 gives millimetres, ...": the -u values of the plain
// reading, and why.
std::string ScaleLine(const ReportInput& input);

#endif  // QUENLITH_REPORT_REPORT_PIECES_H_
