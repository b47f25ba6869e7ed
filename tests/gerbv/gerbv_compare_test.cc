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

std::vector<CDrillPoint> ReadWithQuenlith(const std::string& path) {
  const std::string text = ReadFile(path);
  CToolTable table;
  ExcellonSettings settings;
  settings.output_unit = UNIT_MM;
  ExcellonNotes notes;
  const ReadResult result =
      ReadExcellonFile(text, SurveyDrillFile(text), settings, &table, &notes);
  EXPECT_TRUE(result.ok()) << path;
  return table.holes(0);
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

// Empty when both read the same holes in the same order; a G85 slot of
// gerbv's must be a row of ours from its start to its end. Otherwise the
// first hit that differs.
std::string FirstDifference(const std::vector<GerbvHit>& gerbv,
                            const std::vector<CDrillPoint>& ours) {
  size_t next = 0;
  for (size_t i = 0; i < gerbv.size(); ++i) {
    const GerbvHit& hit = gerbv[i];
    std::ostringstream where;
    where << "hit " << i + 1 << ": gerbv " << Describe(hit.at)
          << (hit.slot ? " slot to " + Describe(hit.end) : "") << ", quenlith ";
    if (next >= ours.size()) {
      return where.str() + "none";
    }
    if (!Near(hit.at, ours[next])) {
      return where.str() + Describe(ours[next]);
    }
    ++next;
    if (hit.slot && !Near(hit.end, hit.at)) {
      while (next < ours.size() && !Near(ours[next], hit.end)) {
        ++next;
      }
      if (next == ours.size()) {
        return where.str() + "a row that does not reach the slot's end";
      }
      ++next;
    }
  }
  if (next < ours.size()) {
    return "quenlith reads " + std::to_string(ours.size() - next) +
           " more holes, from " + Describe(ours[next]);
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
    GTEST_SKIP() << "no corpus at " QUENLITH_CORPUS_DIR;
  }
  for (const std::string& path : files) {
    const std::string name = std::filesystem::path(path).filename().string();
    const GerbvRead gerbv = ReadWithGerbv(path);
    if (GerbvRefuses(name)) {
      EXPECT_FALSE(gerbv.opened) << name << ": gerbv now reads it";
      continue;
    }
    ASSERT_TRUE(gerbv.opened) << name << ": gerbv cannot read it";
    const std::vector<CDrillPoint> ours = ReadWithQuenlith(path);
    const std::string difference = FirstDifference(gerbv.hits, ours);
    const KnownGerbvFault* fault = FindKnownFault(name);
    if (fault == nullptr) {
      EXPECT_EQ(difference, "") << name;
      continue;
    }
    EXPECT_NE(difference, "") << name
                              << ": gerbv now agrees; drop it from "
                                 "the known faults";
    ASSERT_EQ(ours.size(), fault->holes) << name;
    if (!ours.empty()) {
      EXPECT_TRUE(Near(ours.front(), fault->first))
          << name << ": " << Describe(ours.front());
    }
  }
}

TEST(GerbvComparison, KnownFaultsNameCorpusFiles) {
  if (CorpusFiles().empty()) {
    GTEST_SKIP() << "no corpus at " QUENLITH_CORPUS_DIR;
  }
  for (const KnownGerbvFault& fault : kKnownGerbvFaults) {
    EXPECT_TRUE(std::filesystem::exists(std::string(QUENLITH_CORPUS_DIR) + "/" +
                                        fault.file))
        << fault.file;
  }
}

}  // namespace
