// What the toolkit needs from the operating system, in one place: the clocks and
// sleeping, the user's decimal separator, the program's name, functions of shared
// libraries, the watch over and the wait on the display connection, Wayland's
// shared memory, standard error's capture and the process-wide barrier. Posix.cpp serves Linux (and
// macOS, untested), Windows.cpp serves Windows; nothing else in the toolkit calls the system
// itself. No SDL here: the toolkit's SDL part passes what it knows in.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include <time.h>  // timespec

#if defined(_WIN32)
#include <chrono>
#endif

namespace tk::platform {

// The clocks are read inline: the pump reads the coarse one at every call.
//
// PreciseNowNs: the precise monotonic clock in nanoseconds (CLOCK_MONOTONIC on
// POSIX systems, the performance counter on Windows).
// CoarseNowNs: a monotonic clock that costs a few nanoseconds to read and moves in
// steps of at most CoarseStepNs() (Linux's coarse monotonic clock, macOS's
// approximate one). Its readings compare only with each other, not with the
// precise clock's. Windows' tick count moves too seldom for the pump (every 10 to
// 16 ms): there it is the precise clock in steps of 0.75 ms (StepClock.h),
// which CoarseNowNs reads at every call and ReadCoarseClock, the pump's (on the
// thread that pumps only), only every so many calls; both agree but for the
// latter's lag.
#if defined(_WIN32)
inline std::int64_t PreciseNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
std::int64_t CoarseNowNs();
void ReadCoarseClock(timespec& ts);

// Whether the calling thread's message queue holds anything (input, posted or
// sent messages, paint, timers). Under Wine this also takes in what the X server
// sent: the cheapest such look, less than a full pass over the queue.
bool WindowMessagesWaiting();
// Waits until the calling thread's queue holds anything or `timeoutNs` has
// passed (rounded up to whole milliseconds); true when something is there.
bool WaitForWindowMessages(std::int64_t timeoutNs);
#else
namespace detail {
#if defined(__EMSCRIPTEN__)
constexpr clockid_t kCoarseClock = CLOCK_MONOTONIC;  // a page has only the precise one
#elif defined(CLOCK_MONOTONIC_COARSE)
constexpr clockid_t kCoarseClock = CLOCK_MONOTONIC_COARSE;
#elif defined(CLOCK_MONOTONIC_RAW_APPROX)
constexpr clockid_t kCoarseClock = CLOCK_MONOTONIC_RAW_APPROX;
#else
constexpr clockid_t kCoarseClock = CLOCK_MONOTONIC;  // no cheaper clock: the precise one
#endif
inline std::int64_t ClockNs(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}
}  // namespace detail
inline std::int64_t PreciseNowNs() { return detail::ClockNs(CLOCK_MONOTONIC); }
inline std::int64_t CoarseNowNs() { return detail::ClockNs(detail::kCoarseClock); }
// The coarse clock as the system gives it, for the pump's quick look.
inline void ReadCoarseClock(timespec& ts) { clock_gettime(detail::kCoarseClock, &ts); }
#endif
std::int64_t CoarseStepNs();

// Sleeps until the precise clock reads `untilNs`; returns at once when it already
// does. A signal that interrupts the sleep only makes it go on.
void SleepUntilNs(std::int64_t untilNs);

// The decimal separator of the user's locale settings (Linux: LC_NUMERIC as the
// environment gives it, without changing the process's locale; Windows: the
// user's regional settings), in UTF-8; empty when the system cannot say.
std::string UserDecimalSeparator();

// The program's name for captions: its executable's file name without the folder
// (and without ".exe" on Windows), in UTF-8; empty when the system cannot say.
std::string ProgramName();
// The file name of a path in UTF-8 without its folder; with `windows`, both
// slashes separate folders and a final ".exe" (in any case) is dropped.
std::string NameOfExecutable(std::string_view path, bool windows);

// The address of the function or variable `symbol` in the shared library
// `library` (its file name: "libX11.so.6", "user32.dll"); nullptr when the
// library or the symbol is missing. With `load` false only a library already in
// the process counts (one that SDL loaded), nothing is loaded, and the address
// stays valid while that library stays loaded; with `load` true a library loaded
// here stays for the rest of the process.
void* LibrarySymbol(const char* library, const char* symbol, bool load);

// A display connection's file descriptor watched from a helper thread (X11 and
// Wayland): WaitForData blocks until the connection has data, or is closed, or
// Wake() is called from another thread. Windows has no such connection: there
// Ready() is false and nothing waits.
class ConnectionWait {
 public:
  ConnectionWait();
  ~ConnectionWait();
  ConnectionWait(const ConnectionWait&) = delete;
  ConnectionWait& operator=(const ConnectionWait&) = delete;

  bool Ready() const { return wake_[0] >= 0; }
  // True when `fd` has something to read (or broke), false once woken. A signal
  // that interrupts the wait only makes it go on.
  bool WaitForData(int fd);
  // Ends the current and every later WaitForData.
  void Wake();

 private:
  int wake_[2] = {-1, -1};  // a pipe: a byte written ends the waits
};

// Waits until `fd` has something to read, at most `timeoutNs`; a signal ends the
// wait early.
void WaitReadable(int fd, std::int64_t timeoutNs);

// Memory to share with a Wayland compositor: `bytes` of zeroed memory mapped
// from an anonymous file whose descriptor goes in `fd` (the caller sends it and
// then closes it with CloseFile); nullptr where that fails or the system has no
// such files (Windows). UnmapSharedMemory gives the memory back.
void* MapSharedMemory(std::size_t bytes, int& fd);
void UnmapSharedMemory(void* memory, std::size_t bytes);
void CloseFile(int fd);
// Memory to share with an X server (System V shared memory, as its MIT-SHM
// extension takes it): `bytes` mapped into this process, its id in `id`;
// nullptr where that fails or the system has none (Windows). The segment is
// gone once it is detached here and by the server, after RemoveSegment.
void* AttachSegment(std::size_t bytes, int& id);
void RemoveSegment(int id);
void DetachSegment(void* memory);
// Whether `path` names a Unix domain socket (a compositor's).
bool IsSocket(const std::string& path);

// Opens the null device on whichever of the standard input, output and error
// descriptors (0, 1, 2) is closed. Called before any display connection opens:
// a program started with them closed would otherwise get its display socket as
// descriptor 1 or 2, and every printf or warning would go into the display's
// protocol stream. Nothing where the system has no such descriptors (Windows).
void KeepStandardStreamsOpen();

// Standard error redirected into a temporary file while it lives (a display
// library prints its reasons there while a driver starts, and those belong in
// the toolkit's one message). Where that cannot be done, nothing is captured.
class CapturedStderr {
 public:
  CapturedStderr();
  ~CapturedStderr() { Finish(); }
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;

  // Restores standard error; returns what was written meanwhile.
  std::string Finish();

 private:
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

// A barrier that one thread makes for all threads of the process (Linux's
// membarrier), so that the others need only compiler barriers. Prepare registers
// the process once and says whether the system has such a barrier; where it has
// none, both sides must use full fences. ProcessBarrier is false when it failed.
bool PrepareProcessBarrier();
bool ProcessBarrier();

// Has `handler` run in every child that fork() makes from now on (nowhere on a
// system without fork).
void OnForkChild(void (*handler)());

}  // namespace tk::platform
