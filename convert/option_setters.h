// The value setters of the option rows (convert/option_table.cc), one per
// option: each checks the value (empty for a switch) and stores it, and
// returns false, storing nothing, when the value cannot be used.
#ifndef QUENLITH_CONVERT_OPTION_SETTERS_H_
#define QUENLITH_CONVERT_OPTION_SETTERS_H_

#include <string>

#include "convert/convert_settings.h"
#include "convert/run_options.h"

// The value is one of the names DialectNames() gives; without the option the table's default is
// GenericDialect(). Parameters left unnamed, here and below, are there so that each setter has the
// one signature a row's OptionApply can hold.
bool ApplyMachine(const std::string& value, ConvertSettings*,
                  RunOptions* options);

// The setters that name ConvertSettings belong to the rows with the keys Z, z, u, s, x and y. The
// rows with the keys i and t have setters that name RunOptions instead.
bool ApplySafeZ(const std::string& value, ConvertSettings* settings,
                RunOptions*);

bool ApplyDepth(const std::string& value, ConvertSettings* settings,
                RunOptions*);

// A switch, so an empty value is the normal case here and no reason to return false.
bool ApplyToolChanges(const std::string& value, ConvertSettings*,
                      RunOptions* options);

// One of plain, dwell or peck. The last two go with a figure of their own, which ApplyDwell and
// ApplyPeck take.
bool ApplyCycle(const std::string& value, ConvertSettings*,
                RunOptions* options);

bool ApplyDwell(const std::string& value, ConvertSettings*,
                RunOptions* options);

bool ApplyPeck(const std::string& value, ConvertSettings*, RunOptions* options);

bool ApplyRetract(const std::string& value, ConvertSettings*,
                  RunOptions* options);

bool ApplySpinup(const std::string& value, ConvertSettings*,
                 RunOptions* options);

bool ApplyToolChange(const std::string& value, ConvertSettings*,
                     RunOptions* options);

// In "3,4" the 4 is the number of pins and not a second diameter: "3" asks for two pins of 3,
// "3,4" for four.
bool ApplyAlignmentHoles(const std::string& value, ConvertSettings*,
                         RunOptions* options);

bool ApplyAlignmentAxis(const std::string& value, ConvertSettings*,
                        RunOptions* options);

bool ApplyAlignmentMargin(const std::string& value, ConvertSettings*,
                          RunOptions* options);

// Zero is within the range here and means no wait, whereas ApplyAlignmentMargin and ApplyMillStep
// have ranges that begin above 0.
bool ApplySpindleWait(const std::string& value, ConvertSettings*,
                      RunOptions* options);

bool ApplyBitFile(const std::string& value, ConvertSettings*,
                  RunOptions* options);

bool ApplyMillStep(const std::string& value, ConvertSettings*,
                   RunOptions* options);

bool ApplyChangeZ(const std::string& value, ConvertSettings*,
                  RunOptions* options);

bool ApplyChangeXY(const std::string& value, ConvertSettings*,
                   RunOptions* options);

// The thickness of the plate, which the probe settings below depend on: their rows need
// --touch-off.
bool ApplyTouchOff(const std::string& value, ConvertSettings*,
                   RunOptions* options);

bool ApplyProbeXY(const std::string& value, ConvertSettings*,
                  RunOptions* options);

bool ApplyProbeFeed(const std::string& value, ConvertSettings*,
                    RunOptions* options);

bool ApplyProbeDepth(const std::string& value, ConvertSettings*,
                     RunOptions* options);

bool ApplyEndZ(const std::string& value, ConvertSettings*, RunOptions* options);

bool ApplyEndXY(const std::string& value, ConvertSettings*,
                RunOptions* options);

bool ApplyToolLengthOffsets(const std::string& value, ConvertSettings*,
                            RunOptions* options);

bool ApplyKeepToolNumbers(const std::string& value, ConvertSettings*,
                          RunOptions* options);

// The value names a file to be written, as for ApplyPreview, and not one to be read like that of
// ApplyBitFile.
bool ApplyToolTable(const std::string& value, ConvertSettings*,
                    RunOptions* options);

bool ApplyConfig(const std::string& value, ConvertSettings*,
                 RunOptions* options);

bool ApplyInput(const std::string& value, ConvertSettings*,
                RunOptions* options);

// The one row marked repeatable, so a run may bring several values here, one for each further
// file.
bool ApplyAdd(const std::string& value, ConvertSettings*, RunOptions* options);

bool ApplyMirror(const std::string& value, ConvertSettings*,
                 RunOptions* options);

// The A in 2A - X: with 10, a hole at X 3 comes to lie at X 17.
bool ApplyMirrorAxis(const std::string& value, ConvertSettings*,
                     RunOptions* options);

bool ApplyOrigin(const std::string& value, ConvertSettings*,
                 RunOptions* options);

// The shift comes last, after --mirror and --origin, so it is measured in the coordinates those
// two leave.
bool ApplyOffset(const std::string& value, ConvertSettings*,
                 RunOptions* options);

// "0.8,1.0,3.175": bit diameters, each greater than 0.
bool ApplyBits(const std::string& value, ConvertSettings*, RunOptions* options);

bool ApplyBitTolerance(const std::string& value, ConvertSettings*,
                       RunOptions* options);

bool ApplyMillLarger(const std::string& value, ConvertSettings*,
                     RunOptions* options);

bool ApplyCleanSplit(const std::string& value, ConvertSettings*,
                     RunOptions* options);

bool ApplySlots(const std::string& value, ConvertSettings*,
                RunOptions* options);

// The value gives the far corner, the near one being 0,0: with "300,200" a hole at X 310 stops the
// run, and so does one at X -1.
bool ApplyWorkArea(const std::string& value, ConvertSettings*,
                   RunOptions* options);

bool ApplyRapid(const std::string& value, ConvertSettings*,
                RunOptions* options);

bool ApplyAccel(const std::string& value, ConvertSettings*,
                RunOptions* options);

bool ApplyJunctionDeviation(const std::string& value, ConvertSettings*,
                            RunOptions* options);

// One file stands in for three options: it sets the figures that --rapid, --accel and
// --junction-deviation set singly.
bool ApplyGrblSettings(const std::string& value, ConvertSettings*,
                       RunOptions* options);

bool ApplyZMax(const std::string& value, ConvertSettings*, RunOptions* options);

bool ApplyFeed(const std::string& value, ConvertSettings*, RunOptions* options);

// Takes a whole number from 1 to kMaxSpindleRpm or the word manual, so the value is not always a
// figure.
bool ApplySpindle(const std::string& value, ConvertSettings*,
                  RunOptions* options);

// "--refine" searches with the default effort, "--refine=8" with 8 (a
// machine file's "refine = yes" and "= no" as for any switch).
bool ApplyRefine(const std::string& value, ConvertSettings*,
                 RunOptions* options);

bool ApplyUnits(const std::string& value, ConvertSettings*,
                RunOptions* options);

// "--report" or "--report=text" prints the report, "--report=json" the
// JSON document.
bool ApplyReport(const std::string& value, ConvertSettings*,
                 RunOptions* options);

bool ApplyPreview(const std::string& value, ConvertSettings*,
                  RunOptions* options);

bool ApplyHelp(const std::string&, ConvertSettings*, RunOptions*);

bool ApplyVersion(const std::string&, ConvertSettings*, RunOptions*);

// A plain factor, for runs without --units: with 0.001 a coordinate of 2500 becomes 2.5.
bool ApplyScale(const std::string& value, ConvertSettings* settings,
                RunOptions*);

bool ApplyDistance(const std::string& value, ConvertSettings* settings,
                   RunOptions*);

// Matters with --distance=1d, where the slower axis decides: at velocities X 1 and Y 2, a move of
// 10 along both takes 10 in X and 5 in Y, and counts as 10.
bool ApplyXVelocity(const std::string& value, ConvertSettings* settings,
                    RunOptions*);

bool ApplyYVelocity(const std::string& value, ConvertSettings* settings,
                    RunOptions*);
#endif  // QUENLITH_CONVERT_OPTION_SETTERS_H_
