/*
 * Locates an interpreter on PATH, runs it through the shell on files in a test's temporary folder,
 * and turns the trace it writes into a list of feed moves. RunInterpreter hands the trace back as
 * text; TraceFeeds splits it with TextLines and replays it in order, since a feed line gives only
 * its end point.
 */
#include "tests/e2e/interpreter.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path == nullptr ? "" : path);
  std::string dir;
  // With PATH unset the stream is empty, the loop never runs and the result is "".
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return "";
}

namespace {

// GTEST_SKIP returns from the enclosing function, which must be void, so it can't stand in
// RequireRs274. It leaves only this helper: the test itself still has to return on "".
void SkipWithoutRs274() {
  GTEST_SKIP() << "rs274 (Debian's linuxcnc-uspace) is not installed";
}

}  // namespace

std::string RequireRs274() {
  const std::string rs274 = FindOnPath("rs274");
  if (rs274.empty()) {
    SkipWithoutRs274();
  }
  return rs274;
}

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line);
  }
  return lines;
}

int RunInterpreter(const std::string& rs274, const CTempDir& dir,
                   const std::string& program, const std::string& table,
                   std::string* canon) {
  // The interpreter keeps its tool table in $HOME/.tool.mmap: runs side by
  // side need homes of their own.
  const std::string line = "HOME='" + dir.path() + "' '" + rs274 + "' -t '" +
                           dir / table + "' -g '" + dir / program + "' '" +
                           dir / "canon.txt" + "' >'" + dir / "interp.log" +
                           "' 2>&1 </dev/null";
  // system() gives a wait status, not an exit code; -1 stands for a shell that did not exit
  // normally.
  const int status = std::system(line.c_str());
  *canon = ReadFile(dir / "canon.txt");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<TraceFeed> TraceFeeds(const std::string& canon) {
  std::vector<TraceFeed> feeds;
  double x = 0, y = 0, z = 0;
  int tool = 0;
  bool turning = false;
  for (const std::string& line : TextLines(canon)) {
    if (line.find("START_SPINDLE_CLOCKWISE") != std::string::npos) {
      turning = true;
    } else if (line.find("STOP_SPINDLE_TURNING") != std::string::npos) {
      turning = false;
    }
    size_t at = line.find("CHANGE_TOOL(");
    if (at != std::string::npos) {
      // 12 is the length of "CHANGE_TOOL(", so atoi starts at the number and stops at the first
      // non-digit.
      tool = std::atoi(line.c_str() + at + 12);
      continue;
    }
    at = line.find("STRAIGHT_TRAVERSE(");
    if (at != std::string::npos) {
      std::sscanf(line.c_str() + at + 18, "%lf, %lf, %lf", &x, &y, &z);
      continue;
    }
    // Taken before the move updates x, y and z: after a traverse to (1, 2, 3), a feed to (1, 2,
    // -1) has from_z 3 and z -1, and the next feed starts at z -1.
    TraceFeed feed;
    feed.from_x = x;
    feed.from_y = y;
    feed.from_z = z;
    feed.tool = tool;
    feed.turning = turning;
    at = line.find("STRAIGHT_FEED(");
    if (at != std::string::npos) {
      std::sscanf(line.c_str() + at + 14, "%lf, %lf, %lf", &feed.x, &feed.y,
                  &feed.z);
    } else if ((at = line.find("ARC_FEED(")) != std::string::npos) {
      // ARC_FEED(end x, end y, center x, center y, rotation, end z, ...)
      int rotation = 0;
      // The rotation is read only to get past it to the end z.
      std::sscanf(line.c_str() + at + 9, "%lf, %lf, %lf, %lf, %d, %lf", &feed.x,
                  &feed.y, &feed.arc_center_x, &feed.arc_center_y, &rotation,
                  &feed.z);
      feed.arc = true;
    } else {
      continue;
    }
    x = feed.x;
    y = feed.y;
    z = feed.z;
    feeds.push_back(feed);
  }
  return feeds;
}
