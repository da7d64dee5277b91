// What the demonstration costs besides its clock's busy wait: runs the scene in
// the real window at its real pace for a few seconds and splits the time into the
// waits (successive tick readings inside Uhr::Wait) and everything else (drawing,
// pumping, presenting). Usage: korvel-demo-cost [SECONDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "mBall1.h"
#include "mReibBall.h"
#include "mspielfeld.h"
#include "toolkit/TestHooks.h"

namespace {

using Clock = std::chrono::steady_clock;

// A wait reads the counter in a tight loop; readings closer together than this
// belong to the same wait, a longer gap means work happened in between.
constexpr auto kSameWait = std::chrono::microseconds(2);

Clock::time_point g_lastReading;
Clock::duration g_waiting{};
bool g_measuring = false;

std::uint32_t RealTicks() {
  // The same 64 Hz millisecond count as the toolkit's own counter.
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ns) / 15625000u * 125u / 8u);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5;
  tk::hooks::SetMessageBoxHook([](const tk::hooks::MessageBoxCall&) { return tk::mrOk; });
  tk::hooks::SetTickSource([] {
    const auto now = Clock::now();
    if (g_measuring && now - g_lastReading < kSameWait) g_waiting += now - g_lastReading;
    g_lastReading = now;
    return RealTicks();
  });

  auto* screen = new Bildschirm();
  auto* field = new spielfeld(screen);
  auto* ball = new ball1(field->GetLeft() + 50, field->GetTop() + 50, 1.0);
  auto* friction = new ReibBall(field->GetRight() - 50, field->GetTop() + 50, -1.0);
  ball->SetField(field);
  friction->SetField(field);
  auto* mouse = new Maus();

  const auto start = Clock::now();
  const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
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
  std::printf("turns=%ld seconds=%.2f steps_per_second_per_ball=%.1f work_us_per_turn=%.1f core_share_percent=%.2f\n",
              turns, total, turns / total, working * 1e6 / turns, 100 * working / total);
  return 0;
}
