// Hooks through which tests drive the toolkit without a person at the screen:
// message boxes answered at once, virtual time, a count of pumps, and a look at
// the end of the process.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "toolkit/Dialogs.h"

namespace tk::hooks {

struct MessageBoxCall {
  std::string Text;
  std::string Caption;
  TMsgDlgType Type = mtCustom;
  // The requested top-left corner; empty for a centred box.
  std::optional<std::int32_t> X, Y;
};
// Replaces the modal box: the hook gets each call and its answer is returned at
// once. An empty function restores the real box.
void SetMessageBoxHook(std::function<int(const MessageBoxCall&)> hook);

// Replaces the source of GetTickCount; an empty function restores the real clock.
void SetTickSource(std::function<std::uint32_t()> source);
// Replaces the monotonic clock under GetTickCount (nanoseconds) and the sleep of a
// reader that waits there for the counter's next step (it gets the absolute time
// to wake at), so that tests run in virtual time. Empty functions restore the real
// clock and sleep. A tick source set with SetTickSource takes precedence.
void SetMonotonicClock(std::function<std::int64_t()> nowNs,
                       std::function<void(std::int64_t untilNs)> sleepUntil);

// Replaces the wait of a query asked again and again with nothing happening (see
// Application.ProcessMessagesOrWait): the hook gets the longest time the query may
// wait, and may push events as if they had arrived meanwhile. An empty function
// restores the real wait.
void SetIdleWait(std::function<void(std::int64_t timeoutNs)> wait);

// Number of Application.ProcessMessages and ProcessMessagesOrWait calls since the process started.
std::uint64_t PumpCount();
// Called at the start of every pump, with the pump's number (1 for the first),
// before any event is handled: lets a test inject input at an exact pump.
void SetPumpObserver(std::function<void(std::uint64_t pump)> observer);

// What the form's presents did since the process started: how many, how many
// pixels they copied to the screen, and the longest time a change waited to be
// presented (from the first change after a present to the next present).
struct PresentStats {
  std::uint64_t Presents = 0;
  std::uint64_t Pixels = 0;
  std::int64_t MaxLatencyNs = 0;
};
PresentStats GetPresentStats();
void ResetPresentStats();

// Called by the toolkit's shutdown, before the video system goes: by then the
// library's stop step has run.
void SetShutdownObserver(std::function<void()> observer);

}  // namespace tk::hooks
