// The C library's and SDL's sleeps, and reads of the terminal, as a page needs
// them. emscripten's own sleeps spin on the page's only thread until their time
// is up, and a read of the terminal asks in a modal prompt: meanwhile the page
// paints nothing and takes no input, so what the program drew last stays
// unseen. The link (see cmake/KorvelWeb.cmake) sends every call of nanosleep,
// clock_nanosleep, C11's thrd_sleep, SDL_Delay and the read of a file
// descriptor here instead (`--wrap`): sleep, usleep and C++'s sleep_for and
// sleep_until all call nanosleep (thrd_sleep calls the C library's inner
// function, which nothing else reaches). A sleep presents what was drawn and
// lets the browser run until its time; a read of the terminal first waits until
// the page has painted.
#include <errno.h>
#include <time.h>
#include <unistd.h>
#include <wasi/api.h>

#include <cstdint>

#include "toolkit/backend/web/Page.h"
#include "toolkit/platform/Platform.h"

extern "C" {
int __real_nanosleep(const timespec* req, timespec* rem);
void __real_SDL_Delay(std::uint32_t ms);
__wasi_errno_t __real___wasi_fd_read(__wasi_fd_t fd, const __wasi_iovec_t* iovs, size_t count,
                                     __wasi_size_t* nread);
}

namespace tk::sdl::web {
namespace {

// The longest sleep taken at its word: a longer one (up to 68 years for a
// 32-bit second count, far more for a 64-bit one) sleeps this long, still
// beyond any program's run, and no nanosecond count overflows.
constexpr std::int64_t kMaxSleepSeconds = 1'000'000'000;

// Sleeps for `req` (from now), or until `req` on `clock` when `absolute`:
// 0 or the error number. Only inside main is the browser given its turn;
// elsewhere the sleep is emscripten's own.
int SleepFor(clockid_t clock, bool absolute, const timespec* req) {
  if (req == nullptr || req->tv_sec < 0 || req->tv_nsec < 0 || req->tv_nsec > 999'999'999) {
    return EINVAL;
  }
  if (clock == CLOCK_THREAD_CPUTIME_ID) return EINVAL;
  std::int64_t sec = req->tv_sec;
  std::int64_t nsec = req->tv_nsec;
  if (absolute) {
    timespec now{};
    if (clock_gettime(clock, &now) != 0) return EINVAL;
    sec -= now.tv_sec;
    nsec -= now.tv_nsec;
    if (nsec < 0) {
      nsec += 1'000'000'000;
      --sec;
    }
    if (sec < 0) return 0;  // already past
  }
  if (sec > kMaxSleepSeconds) sec = kMaxSleepSeconds;
  const std::int64_t ns = sec * 1'000'000'000 + nsec;
  if (!InMain()) {
    const timespec left{static_cast<time_t>(ns / 1'000'000'000),
                        static_cast<long>(ns % 1'000'000'000)};
    return __real_nanosleep(&left, nullptr) == 0 ? 0 : errno;
  }
  Pause(platform::PreciseNowNs() + ns);
  return 0;
}

}  // namespace
}  // namespace tk::sdl::web

extern "C" {

// No signal interrupts a sleep in a page: `rem` is never needed.
int __wrap_nanosleep(const timespec* req, timespec* /*rem*/) {
  const int error = tk::sdl::web::SleepFor(CLOCK_MONOTONIC, false, req);
  if (error == 0) return 0;
  errno = error;
  return -1;
}

// Also to an absolute time (TIMER_ABSTIME), which emscripten's own takes for a
// duration.
int __wrap_clock_nanosleep(clockid_t clock, int flags, const timespec* req, timespec* /*rem*/) {
  return tk::sdl::web::SleepFor(clock, (flags & TIMER_ABSTIME) != 0, req);
}

// 0 after the sleep; -2 (an error other than an interruption) for a bad time.
int __wrap_thrd_sleep(const timespec* req, timespec* /*rem*/) {
  return tk::sdl::web::SleepFor(CLOCK_REALTIME, false, req) == 0 ? 0 : -2;
}

void __wrap_SDL_Delay(std::uint32_t ms) {
  if (!tk::sdl::web::InMain()) return __real_SDL_Delay(ms);
  tk::sdl::web::Pause(tk::platform::PreciseNowNs() + static_cast<std::int64_t>(ms) * 1'000'000);
}

// A read of the terminal: the page asks for each line in a modal prompt, during
// which it paints nothing, so it first shows what was drawn. emscripten's
// terminal asks again whenever its line is used up, until the whole buffer is
// filled or the prompt is cancelled; a terminal gives one line per read, so the
// read goes byte by byte and ends after the line's end.
__wasi_errno_t __wrap___wasi_fd_read(__wasi_fd_t fd, const __wasi_iovec_t* iovs, size_t count,
                                     __wasi_size_t* nread) {
  if (fd != 0 || isatty(0) == 0) return __real___wasi_fd_read(fd, iovs, count, nread);
  if (tk::sdl::web::InMain()) tk::sdl::web::ShowBeforeBlocking();
  __wasi_size_t total = 0;
  for (size_t i = 0; i < count; ++i) {
    for (__wasi_size_t j = 0; j < iovs[i].buf_len; ++j) {
      const __wasi_iovec_t one{iovs[i].buf + j, 1};
      __wasi_size_t got = 0;
      const __wasi_errno_t error = __real___wasi_fd_read(fd, &one, 1, &got);
      // An error after some bytes: those bytes now, the error at the next read.
      if (error != 0 && total == 0) return error;
      if (error != 0 || got == 0) {
        *nread = total;
        return 0;
      }
      ++total;
      if (one.buf[0] == '\n') {
        *nread = total;
        return 0;
      }
    }
  }
  *nread = total;
  return 0;
}

}  // extern "C"
