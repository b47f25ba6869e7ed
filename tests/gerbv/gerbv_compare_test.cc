// Every real drill file of the corpus read with --units=mm, compared hit by
// hit with what an independent Excellon parser (libgerbv, through
// gerbv_hits) reads from it. Where the two differ and gerbv is the one in
// the wrong, the file is listed below with the reason and the first hole
// as it truly is, checked by hand against the file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "board/tool_table.h"
#include "drill/drill_survey.h"
#include "drill/excellon_reader.h"
#include "drill/reading_judge.h"
#include "tests/e2e/run_program.h"

namespace {

struct GerbvHit {
  CDrillPoint at;
  bool slot = false;
  CDrillPoint end;  // slots only
};

struct GerbvRead {
  bool opened = false;
  std::vector<GerbvHit> hits;
};

GerbvRead ReadWithGerbv(const std::string& path) {
  // gerbv's own allocations are not this project's to check for leaks.
  const std::string command =
      "ASAN_OPTIONS=detect_leaks=0 '" QUENLITH_GERBV_HITS "' '" + path +
      "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"),
                                             pclose);
  GerbvRead read;
  if (!pipe) {
    return read;
  }
  std::string output;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
    output.append(buffer, got);
  }
  read.opened = pclose(pipe.release()) == 0;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int tool = 0;
    GerbvHit hit;
    fields >> tool >> hit.at.x >> hit.at.y;
    std::string more;
    if (fields >> hit.end.x >> hit.end.y >> more) {
      hit.slot = more == "slot";
    }
    read.hits.push_back(hit);
  }
  return read;
}

// Our reading: the holes in file order, and the slots (G85 and straight
// route sections) in file order.
struct QuenlithRead {
  std::vector<CDrillPoint> holes;
  std::vector<SlotCut> slots;
};

QuenlithRead ReadWithQuenlith(const std::string& path) {
  const std::string text = ReadFile(path);
  CToolTable table;
  ExcellonSettings settings;
  settings.output_unit = UNIT_MM;
  ExcellonNotes notes;
  // As the program reads it: what the file leaves undeclared is judged.
  const JudgedReading judged = JudgeReading(text, SurveyDrillFile(text));
  const ReadResult result =
      ReadExcellonFile(text, judged.facts, settings, &table, &notes);
  EXPECT_TRUE(result.ok()) << path;
  return {table.holes(0), table.cuts(0)};
}

// gerbv prints six decimals of a value it computed in inches.
bool Near(CDrillPoint a, CDrillPoint b) {
  return std::fabs(a.x - b.x) < 2e-6 * 25.4 * 10 &&
         std::fabs(a.y - b.y) < 2e-6 * 25.4 * 10;
}

std::string Describe(CDrillPoint p) {
  std::ostringstream text;
  text << "(" << p.x << ", " << p.y << ")";
  return text.str();
}

// Empty when both read the same holes in the same order and the same
// slots in the same order (a slot's ends in either direction: a route
// section's extreme points are ours). Otherwise the first that differs.
std::string FirstDifference(const std::vector<GerbvHit>& gerbv,
                            const QuenlithRead& ours) {
  size_t next_hole = 0;
  size_t next_slot = 0;
  for (size_t i = 0; i < gerbv.size(); ++i) {
    const GerbvHit& hit = gerbv[i];
    std::ostringstream where;
    where << "hit " << i + 1 << ": gerbv " << Describe(hit.at)
          << (hit.slot ? " slot to " + Describe(hit.end) : "") << ", quenlith ";
    if (!hit.slot) {
      if (next_hole >= ours.holes.size()) {
        return where.str() + "none";
      }
      if (!Near(hit.at, ours.holes[next_hole])) {
        return where.str() + Describe(ours.holes[next_hole]);
      }
      ++next_hole;
      continue;
    }
    if (next_slot >= ours.slots.size()) {
      return where.str() + "no slot";
    }
    const SlotCut& cut = ours.slots[next_slot++];
    const bool same = (Near(hit.at, cut.start) && Near(hit.end, cut.end)) ||
                      (Near(hit.at, cut.end) && Near(hit.end, cut.start));
    if (!same) {
      return where.str() + "slot " + Describe(cut.start) + " to " +
             Describe(cut.end);
    }
  }
  if (next_hole < ours.holes.size()) {
    return "quenlith reads " + std::to_string(ours.holes.size() - next_hole) +
           " more holes, from " + Describe(ours.holes[next_hole]);
  }
  if (next_slot < ours.slots.size()) {
    return "quenlith reads " + std::to_string(ours.slots.size() - next_slot) +
           " more slots, from " + Describe(ours.slots[next_slot].start);
  }
  return std::string();
}

struct KnownGerbvFault {
  const char* file;
  const char* reason;
  size_t holes;       // Quenlith's holes
  CDrillPoint first;  // Quenlith's first hole, in millimetres
};

const KnownGerbvFault kKnownGerbvFaults[] = {
    {"gerbonara__allegro_MinnowMax_RevA1_NCDRILL.drl",
     "reads Allegro's fixed 8-digit inch fields with 4 decimals, making the "
     "board 2 m wide; X00130500 is 1.30500 inch",
     1991,
     {33.147, 46.863}},
    // Neither file declares its digits; gerbv takes its default, at which
    // the holes overlap (holes of 0.4 to 2.5 mm on a board under 10 mm
    // across). The one reading with no overlap is ten times larger.
    {"gerbonara__zuken-emulated_8seg_Driver_thru_plt.fdr",
     "reads the undeclared 8-digit inch numbers as 2:6, giving a 9.5 mm "
     "board whose holes overlap; 4:4 gives the 95 mm board",
     363,
     {79.601, -80.800}},
    {"gerbv__numpres.pcb.output_plated-drill.grb",
     "reads the undeclared TZ numbers with 4 decimals, giving a 5 x 3 mm "
     "board under 2.5 mm holes; 3 decimals give the 52 x 32 mm board",
     85,
     {77.978, 51.054}},
    {"gerbonara__easyeda_Gerber_Drill_PTH.DRL",
     "misreads an LZ file that carries ;FILE_FORMAT=2:4: X011100 is "
     "01.1100 inch, not 111 inch",
     94,
     {28.194, 48.26}},
    {"gerbonara__pads_Drill.drl",
     "reads PADS's dropped trailing zeros as plain integers: X01095 is "
     "01.095 inch",
     606,
     {27.813, 26.822}},
    {"gerbonara__siemens_80101_0125_F200_ContourPlated.ncd",
     "flashes the points of route moves (G00/G01 with M15); routes are not "
     "drilled",
     0,
     {}},
    {"gerbv__mentor_jj1.drl",
     "flashes the points of route moves (G00/G01 with M15); routes are not "
     "drilled",
     0,
     {}},
    {"gerbv__LimeSDR-QPCIe_1v2-RoundHoles.drl",
     "misreads an LZ file that carries ;FILE_FORMAT=4:4: X002365 is 0023.65 "
     "mm",
     4255,
     {23.65, 15.9755}},
    {"gerbv__protel_SE_SG_IF_V2.TXT",
     "misreads an LZ file that carries ;FILE_FORMAT=2:3: X0152 is 01.52 inch",
     427,
     {38.608, 11.557}},
    {"tracespace__altium_pic18f14k50.txt",
     "misreads an LZ file that carries ;FILE_FORMAT=2:4: X03185 is 03.185 "
     "inch",
     40,
     {80.899, 71.30034}},
    {"gerbv__test-drill-trailing-zero-suppression.exc",
     "reads Y15113 (trailing zero dropped, 3.3 metric) as 15.113 mm between "
     "neighbours at 151.397 and 149.606; it is 151.130",
     215,
     {126.467, 128.118}},
};

// Files whose slots are route sections (G00, M15, G01, M16: KiCad's oval
// holes, Altium's and Allegro's routed slots). gerbv passes over route
// mode; we read every straight section as a slot. Everything else agrees.
struct RouteSlots {
  const char* file;
  size_t slots;
};
const RouteSlots kRouteSlotsGerbvPassesOver[] = {
    {"gerbonara__allegro_MinnowMax_RevA1_NCROUTE.rou", 9},
    {"gerbonara__altium_LimeSDR-QPCIe_1v2-SlotHoles.TXT", 3},
    {"gerbonara__kicad599_Flashpads-PTH.drl", 16},
};

std::string RouteSlotDifference(const std::string& name) {
  for (const RouteSlots& file : kRouteSlotsGerbvPassesOver) {
    if (name == file.file) {
      return "quenlith reads " + std::to_string(file.slots) +
             " more slots, from ";
    }
  }
  return "";
}

// Files gerbv does not take as drill files at all.
const char* const kNotDrillFilesForGerbv[] = {
    "gerbonara__upverter_gerberformat_design_export.xln",  // Gerber data
    "gerbv__protel_binary_SE_SG_IF_V2.DRL",                // binary format
};

const KnownGerbvFault* FindKnownFault(const std::string& name) {
  for (const KnownGerbvFault& fault : kKnownGerbvFaults) {
    if (name == fault.file) {
      return &fault;
    }
  }
  return nullptr;
}

bool GerbvRefuses(const std::string& name) {
  for (const char* file : kNotDrillFilesForGerbv) {
    if (name == file) {
      return true;
    }
  }
  return false;
}

TEST(GerbvComparison, EveryCorpusFileReadsAsGerbvReadsItOrAsListed) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) {
    return SkipWithoutCorpus();
  }
  for (const std::string& path : files) {
    const std::string name = std::filesystem::path(path).filename().string();
    const GerbvRead gerbv = ReadWithGerbv(path);
    if (GerbvRefuses(name)) {
      EXPECT_FALSE(gerbv.opened) << name << ": gerbv now reads it";
      continue;
    }
    ASSERT_TRUE(gerbv.opened) << name << ": gerbv cannot read it";
    const QuenlithRead ours = ReadWithQuenlith(path);
    const std::string difference = FirstDifference(gerbv.hits, ours);
    const KnownGerbvFault* fault = FindKnownFault(name);
    const std::string route_slots = RouteSlotDifference(name);
    if (!route_slots.empty()) {
      EXPECT_EQ(difference.substr(0, route_slots.size()), route_slots) << name;
      continue;
    }
    if (fault == nullptr) {
      EXPECT_EQ(difference, "") << name;
      continue;
    }
    EXPECT_NE(difference, "") << name
                              << ": gerbv now agrees; drop it from "
                                 "the known faults";
    ASSERT_EQ(ours.holes.size(), fault->holes) << name;
    if (!ours.holes.empty()) {
      EXPECT_TRUE(Near(ours.holes.front(), fault->first))
          << name << ": " << Describe(ours.holes.front());
    }
  }
}

TEST(GerbvComparison, KnownFaultsNameCorpusFiles) {
  if (CorpusFiles().empty()) {
    return SkipWithoutCorpus();
  }
  for (const KnownGerbvFault& fault : kKnownGerbvFaults) {
    EXPECT_TRUE(std::filesystem::exists(std::string(QUENLITH_CORPUS_DIR) + "/" +
                                        fault.file))
        << fault.file;
  }
}

}  // namespace
