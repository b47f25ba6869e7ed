// How long a program takes on the machine, from the moves it really makes:
// the program's own text is read back as the controller reads it (modal
// motion, canned cycles expanded as LinuxCNC expands them, dwells, units)
// and every move is timed the way the controller's planner runs it.
#ifndef QUENLITH_GCODE_JOB_TIME_H_
#define QUENLITH_GCODE_JOB_TIME_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_stream.h"
#include "gcode/dialect.h"

// The machine's constants, in millimetres whatever unit the program uses
// (GRBL keeps its settings in millimetres under G20 too).
struct MotionLimits {
  std::array<double, 3> max_rate = {500, 500, 500};  // mm/min: $110..$112
  std::array<double, 3> max_accel = {10, 10, 10};    // mm/s^2: $120..$122
  double junction_deviation = 0.01;                  // mm: $11
  // --spindle-wait: the wait for the spindle's speed, else the row's.
  std::optional<double> spindle_wait;
};

enum TimeModel {
  // GRBL 1.1's planner: speed carried through a joint up to the junction
  // deviation limit, every move able to slow down in time, a stop wherever
  // the planner's buffer empties (dwell, spindle, pause, tool change, end).
  TIME_GRBL_PLANNER,
  // LinuxCNC's planner as measured on drilling programs: a stop at every
  // corner and reversal, straight-on joints of one kind taken at speed,
  // each axis within its limits.
  TIME_STOP_AT_CORNERS,
};

// The values a GRBL setting may have for the timing to mean anything:
// rates in mm/min, accelerations in mm/s^2, the junction deviation in mm.
constexpr double kMinGrblRate = 1;
constexpr double kMaxGrblRate = 1e6;
constexpr double kMinGrblAccel = 0.01;
constexpr double kMaxGrblAccel = 1e6;
constexpr double kMaxJunctionDeviation = 10;

// Why a line of a "$$" dump is refused.
struct GrblSettingProblem {
  unsigned line = 0;        // counted from 1
  bool unreadable = false;  // no number at all, else one out of range
};

// Reads the lines of a GRBL "$$" dump that the timing uses ($110..$112
// rates, $120..$122 accelerations, $11 junction deviation) into `limits`.
// Returns how many it took, or -1 when the value of one of them is no
// number or outside the values above: *problem (when given) says which
// line. GRBL's own "$11=0" is taken as leaving the default.
int ReadGrblSettings(std::string_view dump, MotionLimits* limits,
                     GrblSettingProblem* problem = nullptr);

// The time of one tool's block: from its tool change (or the start) to the
// next.
struct BlockTime {
  long tool = 0;  // the T word, 0 before the first change
  double seconds = 0.0;
};

struct JobTime {
  std::vector<BlockTime> blocks;
  double seconds = 0.0;  // moves, dwells and spin-ups
  int tool_changes = 0;  // pauses for the operator, whose time is not known
  // A feed move came before any feed rate: it is timed at the rapid rate,
  // so the time is too short by an unknown amount.
  bool feed_unknown = false;
};

// One word of a program's line: a letter and its number.
struct ProgramWord {
  char letter;
  double value;
};

// Reads a program as it is written and times it; serves as the sink the
// writer writes to (beside the file). The words it knows (pause, tool
// change, spindle, dwell, units, cycles, probe, comments) are those of the
// dialect's row, and the row says how its controller's planner runs.
class CJobTimer : public ByteSink {
 public:
  CJobTimer(const MotionLimits& limits, const Dialect& dialect);

  bool Write(std::string_view data) override;
  // The times, once the whole program is written.
  JobTime Finish();

 private:
  struct Move {
    std::array<double, 3> delta;  // mm
    double length = 0.0;
    double nominal = 0.0;                    // mm/s
    std::array<double, 3> unit = {0, 0, 0};  // its direction
    double accel = 0.0;                      // mm/s^2
    double max_entry = 0.0;
    bool rapid = false;
    bool line = false;  // a G0 or G1 of the program, not a cycle's move
  };

  void ReadLine(std::string_view line);
  void ReadModes(const std::vector<ProgramWord>& words);
  void ReadStopsAndChanges(const std::vector<ProgramWord>& words,
                           std::string_view line);
  void ReadMotionMode(const std::vector<ProgramWord>& words);
  void ReadMove(const std::vector<ProgramWord>& words);
  void ArcMove(const std::array<double, 3>& to, double i, double j);
  void StraightMove(const std::array<double, 3>& to, bool rapid, bool line);
  void JoinAtCorner(Move* move);
  void CannedCycle(double x, double y, bool have_x, bool have_y);
  void Dwell(double seconds);
  void Stop();       // the planner's buffer empties
  void StopQueue();  // for a dwell, the spindle, a change or the end
  void AddSeconds(double seconds);
  void WaitForSpindle();  // before a feed move
  void StartBlock(long tool);
  double PlanPending();

  // One word of the row, as the program writes it: a letter and a number
  // (letter 0 where the row has none).
  struct RowWord {
    char letter = 0;
    double value = 0.0;
  };
  // What the timing reads, from the row.
  struct Vocabulary {
    RowWord inch, mm, tool_change, sender_tool_change, pause, spindle_on,
        spindle_off, program_end, dwell, cycle_plain, cycle_dwell, cycle_peck,
        cycle_cancel, cycle_return_start, cycle_return_r, probe_move,
        set_work_z, length_offset;
    char tool_letter = 'T';
    char dwell_time_letter = 'P';
    double dwell_units_per_second = 1.0;
    std::string comment_open, comment_close, block_end;
  };
  static RowWord FirstWord(const char* text);
  static bool Is(const std::vector<ProgramWord>& words, const RowWord& row);
  static Vocabulary VocabularyOf(const Dialect& dialect);

  MotionLimits limits_;
  TimeModel model_;
  Vocabulary words_;
  std::string partial_;                  // a line not yet ended
  std::vector<ProgramWord> line_words_;  // the words of the line read
  // The controller's state as the program sets it.
  std::array<double, 3> position_ = {0, 0, 0};  // mm
  double scale_ = 1.0;                          // mm per program unit
  bool incremental_ = false;
  int motion_ = 0;                // 0, 1, 81, 82, 83, 80
  double feed_ = 0.0;             // mm/min
  bool retract_to_old_z_ = true;  // G98
  double cycle_r_ = 0.0;
  double cycle_z_ = 0.0;
  double cycle_q_ = 0.0;
  double cycle_p_ = 0.0;
  double cycle_old_z_ = 0.0;
  bool in_cycle_ = false;
  long pending_tool_ = 0;  // "T<n>" on a line before its "M6"
  double corner_share_ = 1.0;
  double stop_share_ = 1.0;
  double change_seconds_ = 0.0;
  double spindle_wait_ = 0.0;  // for the first feed after a spindle start
  // Seconds since the spindle started, while its first feed is to come;
  // below 0 when no feed waits.
  double since_spindle_on_ = -1.0;
  std::vector<Move> pending_;  // moves since the last stop
  JobTime job_;
};

#endif  // QUENLITH_GCODE_JOB_TIME_H_
