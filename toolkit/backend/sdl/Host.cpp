// The desktop host: the operating system's own clocks, locale and program name.
#include "toolkit/backend/Backend.h"
#include "toolkit/platform/Platform.h"

namespace tk::backend::host {

void SleepUntilNs(std::int64_t untilNs) { platform::SleepUntilNs(untilNs); }
std::string DecimalSeparatorUtf8() { return platform::UserDecimalSeparator(); }
std::string ProgramName() { return platform::ProgramName(); }
void TickRead() {}

}  // namespace tk::backend::host
