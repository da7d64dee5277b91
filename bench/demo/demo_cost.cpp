// What the demonstration costs besides its clock's busy wait: runs the scene in
// the real window at its real pace for a few seconds and splits the time into the
// waits (the time between tick readings inside Uhr::Wait) and everything else
// (drawing, pumping, presenting). Also prints the presents the run made.
// With --real-counter the toolkit's own tick counter is used instead (its waits
// sleep until each step) and the run prints its pace, the whole process's CPU
// share (all threads) and the presents.
// Usage: korvel-demo-cost [SECONDS] [--real-counter]
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mBall1.h"
#include "mReibBall.h"
#include "mspielfeld.h"
#include "toolkit/TestHooks.h"

namespace {

using Clock = std::chrono::steady_clock;

// Only Uhr::Wait reads the counter: it reads it once at its start and then until
// the value changes (the demonstration waits one step at a time), so the reading
// that returns a new value ends a wait and the next reading starts the next one.
// The time after a reading that ended a wait is work; the time after any other
// reading is waiting, however long it was (the busy wait may lose the core to
// another process: that time is not the demonstration's work). Work longer than
// one step would be counted as waiting; the demonstration's work is far shorter.
// The wall time of the work includes the time the process waits for the display
// server or for a core on a loaded machine; the thread's CPU time during the work
// is what it costs a core.
Clock::time_point g_lastReading;
std::uint32_t g_lastTicks = 0;
bool g_lastEndedWait = true;
Clock::duration g_waiting{};
std::int64_t g_workCpuNs = 0;
std::int64_t g_workCpuStartNs = 0;
bool g_measuring = false;
bool g_started = false;

std::int64_t ThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

std::uint32_t RealTicks() {
  // The same 64 Hz millisecond count as the toolkit's own counter.
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ns) / 15625000u * 125u / 8u);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5;
  const bool realCounter = argc > 2 && std::strcmp(argv[2], "--real-counter") == 0;
  tk::hooks::SetMessageBoxHook([](const tk::hooks::MessageBoxCall&) { return tk::mrOk; });
  if (!realCounter)
    tk::hooks::SetTickSource([] {
      const std::uint32_t ticks = RealTicks();
      const auto now = Clock::now();
      if (g_measuring && g_started) {
        if (g_lastEndedWait) {
          g_workCpuNs += ThreadCpuNs() - g_workCpuStartNs;  // this reading ends a stretch of work
        } else {
          g_waiting += now - g_lastReading;
        }
      }
      g_started = g_measuring;
      g_lastEndedWait = ticks != g_lastTicks;
      if (g_lastEndedWait) g_workCpuStartNs = ThreadCpuNs();
      g_lastReading = now;
      g_lastTicks = ticks;
      return ticks;
    });

  auto* screen = new Bildschirm();
  auto* field = new spielfeld(screen);
  auto* ball = new ball1(field->GetLeft() + 50, field->GetTop() + 50, 1.0);
  auto* friction = new ReibBall(field->GetRight() - 50, field->GetTop() + 50, -1.0);
  ball->SetField(field);
  friction->SetField(field);
  auto* mouse = new Maus();

  tk::hooks::ResetPresentStats();
  rusage usageBefore{};
  getrusage(RUSAGE_SELF, &usageBefore);
  const auto start = Clock::now();
  const auto end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  g_measuring = true;
  long turns = 0;
  while (Clock::now() < end) {
    ball->Move();
    friction->Move();
    mouse->DoubleClick();
    ++turns;
  }
  g_measuring = false;
  const double total = std::chrono::duration<double>(Clock::now() - start).count();
  const double waiting = std::chrono::duration<double>(g_waiting).count();
  const double working = total - waiting;
  const tk::hooks::PresentStats presents = tk::hooks::GetPresentStats();
  const double perPresent = presents.Presents ? static_cast<double>(presents.Pixels) /
                                                    static_cast<double>(presents.Presents)
                                              : 0.0;
  if (realCounter) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto secondsOf = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    const double cpu = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime) -
                       secondsOf(usageBefore.ru_utime) - secondsOf(usageBefore.ru_stime);
    std::printf(
        "turns=%ld seconds=%.2f steps_per_second_per_ball=%.1f process_cpu_share_percent=%.2f "
        "presents_per_second=%.1f pixels_per_present=%.0f max_present_latency_ms=%.1f\n",
        turns, total, turns / total, 100 * cpu / total, presents.Presents / total, perPresent,
        static_cast<double>(presents.MaxLatencyNs) / 1e6);
    return 0;
  }
  std::printf(
      "turns=%ld seconds=%.2f steps_per_second_per_ball=%.1f work_us_per_turn=%.1f "
      "core_share_percent=%.2f "
      "work_cpu_us_per_turn=%.1f cpu_core_share_percent=%.3f "
      "presents_per_second=%.1f pixels_per_present=%.0f max_present_latency_ms=%.1f\n",
      turns, total, turns / total, working * 1e6 / turns, 100 * working / total,
      static_cast<double>(g_workCpuNs) / 1e3 / turns,
      static_cast<double>(g_workCpuNs) / 1e7 / total, presents.Presents / total, perPresent,
      static_cast<double>(presents.MaxLatencyNs) / 1e6);
  return 0;
}
