// The program's entry: the process-wide settings and the one place an
// exception is caught.
#include <new>

#include "app/console.h"
#include "app/driver.h"
#include "convert/convert_settings.h"
#include "convert/messages.h"

int main(int argc, char** argv) {
  // Written by the option scan only; every later stage gets it as const.
  ConvertSettings settings;
  try {
    return RunDriver(argc, argv, &settings);
  } catch (const std::bad_alloc&) {  // the one exception we expect to meet
    Diagnostics d;
    return PrintError(&d, ReportOutOfMemory(&d)).status;
  }
}
