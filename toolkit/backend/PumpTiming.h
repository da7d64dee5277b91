// The times the event pump and the presenter go by, and the decisions made from
// them, in one place. Every pen operation pumps, so these decide what a drawing
// loop costs and how soon its picture and its input are seen. Pure code (the
// callers read the clocks), tested with tables of cases.
//
// The pump's clock on Windows, whose cheap clock moves too seldom, is
// platform::StepClock (the operating system's part).
#pragma once

#include <algorithm>
#include <cstdint>

namespace tk::backend {

// Every platform's pump and presenter.
struct PumpTiming {
  // One frame of a 60 Hz display: the picture is presented at most once a
  // frame, and what was drawn is on the screen within one.
  static constexpr std::int64_t kFrameNs = 16'666'667;

  // While a present is close to due, the pump reads the precise clock, which in
  // a tight drawing loop would cost more than the drawing. So after each reading
  // that finds it not yet due, the pump lets pass without a reading half of the
  // pumps that, at the pace seen since the reading before, fit into the time
  // left, at most this many: the present comes a little after its time, by at
  // most about one such run of pumps.
  static constexpr std::uint32_t kMaxPresentSkip = 255;
  // The pumps to let pass: `leftBeforeNs` is what the reading before found left
  // (negative: there was none), `leftNs` what this one found, `pumps` the pumps
  // between the two.
  static constexpr std::uint32_t PresentSkip(std::int64_t leftBeforeNs, std::int64_t leftNs,
                                             std::uint32_t pumps) {
    if (leftBeforeNs < 0 || leftNs < 0 || leftBeforeNs <= leftNs) return 0;
    // Time per pump since the reading before: (leftBeforeNs - leftNs) / pumps.
    const std::int64_t skip =
        leftNs * static_cast<std::int64_t>(pumps) / (2 * (leftBeforeNs - leftNs));
    return static_cast<std::uint32_t>(
        std::min<std::int64_t>(skip, static_cast<std::int64_t>(kMaxPresentSkip)));
  }

  // Queries in a row that found nothing to handle, with no ordinary pump (no
  // pen operation), no event and no present between them: a program's wait
  // loop. After this many the query waits for input instead of spinning...
  static constexpr std::uint32_t kIdleQueriesBeforeWait = 256;
  // ...for at most this long when nothing is due: short enough for a loop that
  // also watches the clock.
  static constexpr std::int64_t kIdleWaitNs = 4'000'000;

  // The presenter presents only while the program waits: no toolkit entry for
  // this long (between two drawing steps the picture is half done).
  static constexpr std::int64_t kPresenterQuietNs = 50'000;
  // Found the program inside the toolkit: the presenter looks again this much
  // later, in case it leaves without a present.
  static constexpr std::int64_t kPresenterRetryNs = 200'000;
};

// Windows: when SDL is to pass over the thread's message queue. The pump's
// clock moves every 0.75 ms there; at such a step the pump only looks whether
// the queue holds anything. SDL's whole pass (which also keeps the keyboard
// state in line) comes when it does, when the program asks, or when
// kFullPassEveryNs has passed since the last one, unless a wait has just seen
// the queue empty: a wait loop then costs one wait per round and nothing more.
class QueueGate {
 public:
  static constexpr std::int64_t kFullPassEveryNs = 16'000'000;

  // `waiting()` says whether the queue holds anything (asked only when needed).
  template <class Waiting>
  bool PassDue(std::int64_t nowNs, bool ask, Waiting&& waiting) {
    if (seenEmpty_) {
      seenEmpty_ = false;
      return false;
    }
    if (!ask && nowNs - lastPassNs_ < kFullPassEveryNs && !waiting()) return false;
    lastPassNs_ = nowNs;
    return true;
  }
  // A wait on the queue ended: with something in it or not.
  void WaitEnded(bool arrived) { seenEmpty_ = !arrived; }
  // The pump after the wait is done.
  void WaitHandled() { seenEmpty_ = false; }

 private:
  std::int64_t lastPassNs_ = INT64_MIN / 2;
  bool seenEmpty_ = false;  // a wait has just found the queue empty
};

// A web page: the browser runs the page's handlers and paints only while the
// program gives it its turn, once a frame. Reading the clock is a call into the
// browser, dear next to a pen operation, so the pump reads it only every so
// many calls: as many as take the program between kFewestNsPerReading and
// kMostNsPerReading (fewer calls when they take long, more when they are quick).
class PageClock {
 public:
  static constexpr std::int64_t kTurnNs = PumpTiming::kFrameNs;
  static constexpr std::int64_t kFewestNsPerReading = 250'000;
  static constexpr std::int64_t kMostNsPerReading = 1'000'000;
  static constexpr std::uint32_t kMaxCallsPerReading = 4096;

  // Whether the pump is to read the clock at this call; `now()` reads it.
  template <class Now>
  bool Due(Now&& now) {
    if (callsLeft_ > 0) {
      --callsLeft_;
      return false;
    }
    const std::int64_t ns = now();
    const std::int64_t gap = ns - lastReadingNs_;
    lastReadingNs_ = ns;
    if (gap < kFewestNsPerReading && callsPerReading_ < kMaxCallsPerReading) {
      callsPerReading_ *= 2;
    } else if (gap > kMostNsPerReading && callsPerReading_ > 1) {
      callsPerReading_ /= 2;
    }
    callsLeft_ = callsPerReading_ - 1;
    return true;
  }
  // The program was away (the browser's turn, a sleep) until `ns`: that time is
  // not the program's work. With `readNext`, the next call reads the clock.
  void Resume(std::int64_t ns, bool readNext) {
    lastReadingNs_ = ns;
    if (readNext) callsLeft_ = 0;
  }
  std::uint32_t CallsPerReading() const { return callsPerReading_; }

 private:
  std::uint32_t callsLeft_ = 0;
  std::uint32_t callsPerReading_ = 1;
  std::int64_t lastReadingNs_ = 0;
};

}  // namespace tk::backend
