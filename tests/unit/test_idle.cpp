// A program's wait loops rest instead of spinning: the queries (the mouse, the key
// buffer) wait for input when asked again and again with nothing happening, and
// return at once when input is there; pen operations never wait. The wait is the
// toolkit's idle-wait hook, so no test sleeps.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mKorvel.h"
#include "support/Harness.h"
#include "toolkit/TestHooks.h"
#include "toolkit/backend/sdl/Inject.h"

namespace {

namespace inject = tk::sdl::inject;

// Records every wait of a query; `during` runs inside a wait, as input arriving
// while the program waits.
class IdleWaits {
 public:
  IdleWaits() {
    tk::hooks::SetIdleWait([this](std::int64_t timeoutNs) {
      timeouts.push_back(timeoutNs);
      if (during) during();
    });
  }
  ~IdleWaits() { tk::hooks::SetIdleWait({}); }
  IdleWaits(const IdleWaits&) = delete;
  IdleWaits& operator=(const IdleWaits&) = delete;

  std::vector<std::int64_t> timeouts;
  std::function<void()> during;
};

class IdleTest : public testing::Test {
 protected:
  void SetUp() override {
    harness::OpenScreen(400, 300);
    KeyBuffer->ProcessEvents();  // whatever opening the window queued
    KeyBuffer->Buffer.clear();
    mouse = new Maus();
  }
  void TearDown() override { mouse->Release(); }
  Maus* mouse = nullptr;
};

// Each wait loop a program writes: after a short run of answers without anything
// happening the query rests, a few milliseconds at a time at most, and it keeps
// resting on every later call (not once per run).
TEST_F(IdleTest, WaitLoopsOverEachQueryRest) {
  struct Case {
    const char* name;
    std::function<void(Maus*)> query;
  };
  const std::vector<Case> cases = {
      {"the double-click query", [](Maus* m) { (void)m->DoubleClick(); }},
      {"a poll of the mouse fields", [](Maus* m) { m->Poll(); }},
      {"the key buffer's pump", [](Maus*) { KeyBuffer->ProcessEvents(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IdleWaits waits;
    for (int i = 0; i < 1000; ++i) c.query(mouse);
    ASSERT_GE(waits.timeouts.size(), 1u);
    // Once resting, every further call rests: the loop costs next to nothing.
    const std::size_t before = waits.timeouts.size();
    for (int i = 0; i < 10; ++i) c.query(mouse);
    EXPECT_GE(waits.timeouts.size(), before + 10);
    for (const std::int64_t t : waits.timeouts) {
      EXPECT_GT(t, 0);
      EXPECT_LE(t, 4'000'000);
    }
  }
}

// Input that is already waiting is handled without any rest, however long the
// loop has been idle; input arriving during a rest is handled by that same call.
TEST_F(IdleTest, QueryAnswersAtOnceWhenInputIsThere) {
  IdleWaits waits;
  for (int i = 0; i < 1000; ++i) KeyBuffer->ProcessEvents();
  ASSERT_FALSE(waits.timeouts.empty());

  const std::size_t before = waits.timeouts.size();
  inject::Text("a");
  KeyBuffer->ProcessEvents();
  EXPECT_EQ(waits.timeouts.size(), before) << "a waiting key made the query rest";
  EXPECT_EQ(KeyBuffer->Buffer, "a");
  // The key ended the idle run: the next queries answer at once again.
  KeyBuffer->ProcessEvents();
  EXPECT_EQ(waits.timeouts.size(), before);

  for (int i = 0; i < 1000; ++i) {
    mouse->Poll();
    if (waits.timeouts.size() > before) break;  // resting again
  }
  waits.during = [] { inject::MouseDown(tk::mbLeft, 30, 40); };
  mouse->Poll();
  EXPECT_TRUE(mouse->LeftDown) << "the click during the rest was not handled by that poll";
  EXPECT_EQ(mouse->X, 30);
  EXPECT_EQ(mouse->Y, 40);
}

// Drawing ends an idle run: a loop that draws between its queries never rests,
// and pen operations themselves never do, with the pen up or down.
TEST_F(IdleTest, PensNeverWaitAndDrawingBetweenQueriesKeepsQueriesAwake) {
  IdleWaits waits;
  Buntstift* pen = new Buntstift();
  pen->PenDown();
  for (int i = 0; i < 5000; ++i) {
    pen->MoveBy(1);
    pen->TurnBy(7);
    pen->DrawCircle(3);
    if (i == 2500) pen->PenUp();
  }
  pen->PenDown();
  EXPECT_TRUE(waits.timeouts.empty()) << "a pen operation rested";

  for (int i = 0; i < 5000; ++i) {
    pen->MoveTo(10 + i % 100, 10);
    (void)mouse->DoubleClick();
  }
  EXPECT_TRUE(waits.timeouts.empty()) << "a query between drawing steps rested";
  pen->Release();
}

}  // namespace
