#include "drill/plain_run.h"

#include <cmath>
#include <cstring>

#include "board/limits.h"
#include "drill/plain_line.h"

namespace {

// The next line of `*text`, without its line end, which is taken off too.
std::string_view TakeLine(std::string_view* text) {
  const void* lf = std::memchr(text->data(), '\n', text->size());
  if (lf == nullptr) {
    const std::string_view line = *text;
    text->remove_prefix(text->size());
    return line;
  }
  size_t length =
      static_cast<size_t>(static_cast<const char*>(lf) - text->data());
  std::string_view line = text->substr(0, length);
  text->remove_prefix(length + 1);
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  return line;
}

}  // namespace

void ReadDrillRun(std::string_view text, double unit, bool use_tools,
                  DrillRun* run) {
  run->holes.clear();
  run->tools.clear();
  run->without_x = 0;
  run->without_y = 0;
  run->sets_x = false;
  run->sets_y = false;
  run->last_x = 0.0;
  run->last_y = 0.0;
  run->lines = 0;
  run->first_number_missing = 0;
  run->result = {};
  while (!text.empty()) {
    const DrillLine parsed = ParseDrillLine(TakeLine(&text), use_tools);
    ++run->lines;
    bool finite = true;
    if (parsed.has_x) {
      run->last_x = parsed.x * unit;
      run->sets_x = true;
      finite = WithinLimits(run->last_x);
    }
    if (parsed.has_y) {
      run->last_y = parsed.y * unit;
      run->sets_y = true;
      finite = finite && WithinLimits(run->last_y);
    }
    if (parsed.number_missing && run->first_number_missing == 0) {
      run->first_number_missing = run->lines;
    }
    if (parsed.has_tool) {
      run->tools.push_back({run->holes.size(), run->lines, parsed.tool});
    }
    if (parsed.has_x || parsed.has_y) {
      // Coordinates set before the run were checked on their own lines, so
      // only the ones this line sets can be out of range. An infinite or
      // NaN coordinate would reach the machine as "inf", a huge one as
      // hundreds of digits.
      if (!finite) {
        run->result = {READ_COORD_RANGE, run->lines};
        return;
      }
      run->without_x += run->sets_x ? 0 : 1;
      run->without_y += run->sets_y ? 0 : 1;
      run->holes.push_back({run->last_x, run->last_y});
    }
  }
}

CDrillPoint CompleteDrillRun(CDrillPoint current, DrillRun* run) {
  for (size_t i = 0; i < run->without_x; ++i) {
    run->holes[i].x = current.x;
  }
  for (size_t i = 0; i < run->without_y; ++i) {
    run->holes[i].y = current.y;
  }
  if (run->sets_x) {
    current.x = run->last_x;
  }
  if (run->sets_y) {
    current.y = run->last_y;
  }
  return current;
}
