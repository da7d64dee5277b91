// The page as the host: its sleeps give the browser its turn, its locale is the
// browser's language, its program is named by its page.
#include "toolkit/backend/Backend.h"
#include "toolkit/backend/web/Page.h"

namespace tk::backend::host {

void SleepUntilNs(std::int64_t untilNs) { sdl::web::SleepUntil(untilNs); }
std::string DecimalSeparatorUtf8() { return sdl::web::DecimalSeparatorUtf8(); }
std::string ProgramName() { return sdl::web::ProgramName(); }
// A page paints and takes input only while the program gives the browser its
// turn: a loop that only reads the counter gives it once a frame.
void TickRead() { sdl::web::TurnIfDue(); }

}  // namespace tk::backend::host
