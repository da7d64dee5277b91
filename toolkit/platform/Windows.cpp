// The platform part on Windows.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "toolkit/platform/Platform.h"
#include "toolkit/platform/StepClock.h"

// Newer than some SDKs' headers: a waitable timer that keeps to the requested time
// instead of the system timer's 15.6 ms steps (Windows 10 1803 and later).
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace tk::platform {

namespace {

// UTF-8 of UTF-16 text; unpaired surrogates become U+FFFD.
std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

// One waitable timer per thread that sleeps, made on its first sleep.
class SleepTimer {
 public:
  SleepTimer() {
    handle_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                     TIMER_ALL_ACCESS);
    // Older systems refuse the flag: a plain timer still sleeps, less precisely.
    if (handle_ == nullptr) handle_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }
  ~SleepTimer() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  SleepTimer(const SleepTimer&) = delete;
  SleepTimer& operator=(const SleepTimer&) = delete;

  // Sleeps for `ns`; false when the timer cannot be used.
  bool Sleep(std::int64_t ns) {
    if (handle_ == nullptr) return false;
    LARGE_INTEGER due;
    due.QuadPart = -((ns + 99) / 100);  // relative, in 100 ns units, rounded up
    if (!SetWaitableTimer(handle_, &due, 0, nullptr, nullptr, FALSE)) return false;
    return WaitForSingleObject(handle_, INFINITE) == WAIT_OBJECT_0;
  }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace

namespace {
StepClock g_pumpClock;  // the pump's: read on the one thread that pumps
}  // namespace

std::int64_t CoarseNowNs() {
  const std::int64_t ns = PreciseNowNs();
  return ns / StepClock::StepNs() * StepClock::StepNs();  // the performance counter is >= 0
}

void ReadCoarseClock(timespec& ts) {
  const std::int64_t ns = g_pumpClock.Read(GetTickCount64(), [] { return PreciseNowNs(); });
  ts.tv_sec = static_cast<decltype(ts.tv_sec)>(ns / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
}

std::int64_t CoarseStepNs() { return StepClock::StepNs(); }

bool WindowMessagesWaiting() {
  // The high word: what the queue holds now (the low word, what came since the
  // last look, is of no use here). Under Wine one call to its server, where a
  // zero wait on the queue takes several.
  return HIWORD(GetQueueStatus(QS_ALLINPUT)) != 0;
}

bool WaitForWindowMessages(std::int64_t timeoutNs) {
  const std::int64_t ms = timeoutNs <= 0 ? 0 : (timeoutNs + 999'999) / 1'000'000;
  const DWORD wait = static_cast<DWORD>(ms > 1'000'000 ? 1'000'000 : ms);
  return MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
         WAIT_OBJECT_0;
}

void SleepUntilNs(std::int64_t untilNs) {
  thread_local SleepTimer timer;
  // A timer may wake a little early by the precise clock's reading: sleep again
  // for what is left.
  for (std::int64_t left = untilNs - PreciseNowNs(); left > 0; left = untilNs - PreciseNowNs()) {
    if (!timer.Sleep(left)) {
      ::Sleep(static_cast<DWORD>((left + 999'999) / 1'000'000));
    }
  }
}

std::string UserDecimalSeparator() {
  wchar_t buf[8] = {};  // the setting has at most three characters
  const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf, 8);
  return n > 1 ? ToUtf8(std::wstring(buf, static_cast<std::size_t>(n - 1))) : std::string();
}

std::string ProgramName() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    if (path.size() >= 32768) return {};  // longer than any Windows path
    path.resize(path.size() * 2);
  }
  return NameOfExecutable(ToUtf8(std::wstring(path.begin(), path.end())), true);
}

void* LibrarySymbol(const char* library, const char* symbol, bool load) {
  HMODULE module = GetModuleHandleA(library);
  if (module == nullptr && load) module = LoadLibraryA(library);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(module, symbol));
}

// Windows programs have no display connection to watch.
ConnectionWait::ConnectionWait() = default;
ConnectionWait::~ConnectionWait() = default;
bool ConnectionWait::WaitForData(int) { return false; }
void ConnectionWait::Wake() {}
void WaitReadable(int, std::int64_t) {}

// Shared memory and sockets serve Wayland compositors, which Windows lacks.
void* MapSharedMemory(std::size_t, int& fd) {
  fd = -1;
  return nullptr;
}
void UnmapSharedMemory(void*, std::size_t) {}
void CloseFile(int) {}
bool IsSocket(const std::string&) { return false; }
void* AttachSegment(std::size_t, int& id) {
  id = -1;
  return nullptr;
}
void RemoveSegment(int) {}
void DetachSegment(void*) {}
void KeepStandardStreamsOpen() {}

// The drivers that print their reasons on standard error are X11's and
// Wayland's: nothing to capture here.
CapturedStderr::CapturedStderr() = default;
std::string CapturedStderr::Finish() { return {}; }

// Windows' process-wide barrier is FlushProcessWriteBuffers. Wine (8.0, Debian
// 12's) has it as a stub that does nothing; there the barrier comes from a page
// whose access is taken away: the system must make every processor that runs a
// thread of the process drop its translation of that page, by interrupting it,
// and an interrupted processor has made its pending writes visible first.
namespace {
void* g_barrierPage = nullptr;  // set under Wine only
}  // namespace

bool PrepareProcessBarrier() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const bool wine = ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  if (!wine) return true;
  g_barrierPage = VirtualAlloc(nullptr, 1, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
  return g_barrierPage != nullptr;
}

bool ProcessBarrier() {
  if (g_barrierPage == nullptr) {
    FlushProcessWriteBuffers();
    return true;
  }
  // Written while accessible, so that it is mapped and taking the access away
  // must reach the other processors.
  DWORD old = 0;
  if (VirtualProtect(g_barrierPage, 1, PAGE_READWRITE, &old) == 0) return false;
  InterlockedIncrement(static_cast<volatile LONG*>(g_barrierPage));
  return VirtualProtect(g_barrierPage, 1, PAGE_NOACCESS, &old) != 0;
}

void OnForkChild(void (*)()) {}

}  // namespace tk::platform
