// Fault injection at every pump: the headless demonstration is run once per pump
// index k of its first 300 pumps (120 under the sanitizers), and at exactly pump k the window gets
// a close request, the Escape key or a left double-click. Whatever the demonstration was doing at
// that moment (building the field, drawing a ball, waiting, asking for the double-click), the
// program must end the way that input ends it, with exit code 0 and the library's stop step run.
//
// Each run is a forked child of this test (hooks installed before the fork, the
// window created in the child), so the 900 runs take a few seconds.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>

#include "mTAnwendung.h"
#include "toolkit/TestHooks.h"
#include "toolkit/backend/sdl/Inject.h"
#include "unit/ChildProcess.h"

namespace {

// Every pump of the scene's construction and of the first turns of the main loop.
// The sanitizer build, several times slower, takes the construction and the first
// turn and a half: every place in the code where a pump happens, once.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kPumps = 120;
#else
constexpr int kPumps = 300;
#endif
constexpr const char* kEscapeText = "Der Benutzer beendet das Programm vorzeitig mit der ESC-Taste";
constexpr const char* kBeforeStop = "(set before the run)";

enum class Fault { Close, Escape, DoubleClick };

// What a child knows about its run; set after the fork, read by the hooks.
struct Probe {
  Fault Kind = Fault::Close;
  std::uint64_t InjectAt = 0;
  std::uint64_t LastPump = 0;
  std::uint32_t Now = 0;
  std::uint64_t TickReads = 0;
  std::uint64_t PumpOfLastRead = 0;
  // At the injection.
  bool Injected = false;
  std::uint64_t TickReadsAtInjection = 0;
  std::uint64_t PumpOfLastReadAtInjection = 0;
  // A second input, at a later pump (0: none).
  Fault LaterKind = Fault::Close;
  std::uint64_t LaterAt = 0;
};

void Inject(Fault kind) {
  namespace inject = tk::sdl::inject;
  switch (kind) {
    case Fault::Close: inject::CloseRequest(); break;
    case Fault::Escape: inject::KeyDown(SDLK_ESCAPE); break;
    case Fault::DoubleClick: inject::DoubleClick(tk::mbLeft, 300, 200); break;
  }
}
Probe g_probe;

// The hooks every child runs with. The tick counter advances 16 ms per reading,
// so each ball's Wait(1) reads it exactly twice: the readings count the steps.
void InstallHooks() {
  tk::hooks::SetTickSource([] {
    ++g_probe.TickReads;
    g_probe.PumpOfLastRead = tk::hooks::PumpCount();
    const std::uint32_t t = g_probe.Now;
    g_probe.Now += 16;
    return t;
  });
  tk::hooks::SetPumpObserver([](std::uint64_t pump) {
    g_probe.LastPump = pump;
    if (pump == g_probe.LaterAt) Inject(g_probe.LaterKind);
    if (pump != g_probe.InjectAt) return;
    g_probe.Injected = true;
    g_probe.TickReadsAtInjection = g_probe.TickReads;
    g_probe.PumpOfLastReadAtInjection = g_probe.PumpOfLastRead;
    Inject(g_probe.Kind);
  });
  tk::hooks::SetMessageBoxHook([](const tk::hooks::MessageBoxCall& call) {
    std::string at = "centred";
    if (call.X && call.Y) at = std::to_string(*call.X) + "," + std::to_string(*call.Y);
    child::Report("boxpump=" + std::to_string(tk::hooks::PumpCount()));
    child::Report("BOX " + std::to_string(static_cast<int>(call.Type)) + " " + at + " " +
                  call.Text);
    return tk::mrOk;
  });
  tk::hooks::SetShutdownObserver([] {
    child::Report("font=" + FontName);
    child::Report("lastpump=" + std::to_string(g_probe.LastPump));
    child::Report("injected=" + std::to_string(g_probe.Injected ? 1 : 0));
    child::Report("reads=" + std::to_string(g_probe.TickReads));
    child::Report("reads_at_injection=" + std::to_string(g_probe.TickReadsAtInjection));
    child::Report("pump_of_last_read=" + std::to_string(g_probe.PumpOfLastReadAtInjection));
    child::Report("SHUTDOWN");
  });
}

// The demonstration as its main program runs it.
void RunDemonstration(Fault kind, std::uint64_t pump, Fault laterKind = Fault::Close,
                      std::uint64_t laterPump = 0) {
  g_probe = Probe{};
  g_probe.Kind = kind;
  g_probe.InjectAt = pump;
  g_probe.LaterKind = laterKind;
  g_probe.LaterAt = laterPump;
  FontName = kBeforeStop;  // the stop step empties it
  auto* app = new TAnwendung();
  child::Report("client=" + std::to_string(ScreenForm->ClientWidth()) + "," +
                std::to_string(ScreenForm->ClientHeight()));
  app->Run();
  child::Report("run_returned_at=" + std::to_string(tk::hooks::PumpCount()));
  child::Report("RUN RETURNED");
  app->Release();
  child::Report("RELEASED");
}

class FaultAtEveryPump : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallHooks(); }

  void SetUp() override {
    // Each child must start as a fresh program: no window yet, no pump counted.
    if (ScreenForm != nullptr || tk::hooks::PumpCount() != 0) {
      GTEST_SKIP() << "needs a process of its own (ctest runs every test alone)";
    }
  }

  static std::vector<child::Result> RunAll(Fault kind) {
    const int parallel = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
    return child::RunMany(
        kPumps, [kind](int i) { RunDemonstration(kind, static_cast<std::uint64_t>(i) + 1); },
        parallel, std::chrono::seconds(20));
  }

  // What every run shares: it ended by itself with 0, the pump was reached, the
  // stop step ran, after everything else the child reported.
  static void ExpectCleanEnd(const child::Result& r, int pump) {
    SCOPED_TRACE("fault at pump " + std::to_string(pump));
    EXPECT_TRUE(r.ExitedWith(0)) << r.Describe();
    EXPECT_EQ(r.Value("injected"), "1");
    EXPECT_EQ(r.Count("SHUTDOWN"), 1);
    ASSERT_FALSE(r.Lines.empty());
    EXPECT_EQ(r.Lines.back(), "SHUTDOWN");
    EXPECT_EQ(r.Value("font", "(none)"), "") << "the stop step did not run";
  }

  static std::uint64_t Number(const child::Result& r, const std::string& key) {
    return std::stoull(r.Value(key, "0"));
  }
};

TEST_F(FaultAtEveryPump, CloseRequestEndsTheProgramInThatPumpWithoutAMessage) {
  const auto results = RunAll(Fault::Close);
  for (int i = 0; i < kPumps; ++i) {
    const child::Result& r = results[i];
    const int pump = i + 1;
    ExpectCleanEnd(r, pump);
    SCOPED_TRACE("close request at pump " + std::to_string(pump));
    EXPECT_EQ(r.Count("BOX"), 0);
    EXPECT_EQ(r.Count("RUN RETURNED"), 0);
    // The halt happens inside the pump that handled the request: no pump after it,
    // and no step of a ball either.
    EXPECT_EQ(Number(r, "lastpump"), static_cast<std::uint64_t>(pump));
    EXPECT_EQ(Number(r, "reads"), Number(r, "reads_at_injection"));
  }
}

TEST_F(FaultAtEveryPump, EscapeShowsItsMessageAndEndsTheProgramWithoutRelease) {
  const auto results = RunAll(Fault::Escape);
  for (int i = 0; i < kPumps; ++i) {
    const child::Result& r = results[i];
    const int pump = i + 1;
    ExpectCleanEnd(r, pump);
    SCOPED_TRACE("Escape at pump " + std::to_string(pump));
    ASSERT_EQ(r.Count("BOX"), 1);
    EXPECT_EQ(r.Count("BOX " + std::to_string(static_cast<int>(tk::mtCustom)) + " centred " +
                      kEscapeText),
              1);
    EXPECT_EQ(r.Count("RUN RETURNED"), 0);
    EXPECT_EQ(r.Count("RELEASED"), 0);
    EXPECT_EQ(Number(r, "lastpump"), static_cast<std::uint64_t>(pump));
    EXPECT_EQ(Number(r, "reads"), Number(r, "reads_at_injection"));
  }
}

TEST_F(FaultAtEveryPump, DoubleClickEndsTheLoopAfterAtMostOneMoreStepOfEachBall) {
  const auto results = RunAll(Fault::DoubleClick);
  for (int i = 0; i < kPumps; ++i) {
    const child::Result& r = results[i];
    const int pump = i + 1;
    ExpectCleanEnd(r, pump);
    SCOPED_TRACE("double-click at pump " + std::to_string(pump));
    // Steps are counted by the clock's readings: two per Wait(1), one wait per step.
    const std::uint64_t reads = Number(r, "reads"), before = Number(r, "reads_at_injection");
    ASSERT_EQ(reads % 4, 0u) << "both balls make the same number of steps";
    ASSERT_EQ(before % 2, 0u);
    const std::uint64_t stepsBefore = before / 2, stepsAfter = (reads - before) / 2;
    // Where the click landed decides how many steps still come: during the scene or
    // the first ball's step, the rest of the turn (one step of each ball); during the
    // friction ball's step, that step; during the query (the two pumps after the
    // last step's wait), none.
    std::uint64_t expected = 2;
    if (stepsBefore % 2 == 1) {
      expected = 1;
    } else if (stepsBefore > 0 &&
               static_cast<std::uint64_t>(pump) <= Number(r, "pump_of_last_read") + 2) {
      expected = 0;
    }
    EXPECT_EQ(stepsAfter, expected) << stepsBefore << " steps before the click";
    // Then the scene is released and the window's release shows "Beenden" at
    // (client width - 110, client height - 80).
    const std::string client = r.Value("client");
    const std::size_t comma = client.find(',');
    ASSERT_NE(comma, std::string::npos);
    const int w = std::stoi(client.substr(0, comma)), h = std::stoi(client.substr(comma + 1));
    EXPECT_EQ(r.Count("RUN RETURNED"), 1);
    ASSERT_EQ(r.Count("BOX"), 1);
    const std::string beenden = "BOX " + std::to_string(static_cast<int>(tk::mtCustom)) + " " +
                                std::to_string(w - 110) + "," + std::to_string(h - 80) + " Beenden";
    const auto box = std::find(r.Lines.begin(), r.Lines.end(), beenden);
    ASSERT_NE(box, r.Lines.end());
    ASSERT_EQ(box + 1, std::find(r.Lines.begin(), r.Lines.end(), "RELEASED"))
        << "Release returns right after the box";
  }
}

// After the double-click the scene is released, and every release pumps (the
// balls' last toggles, the pens' releases): a close request or Escape there still
// ends the program at that pump, with the scene half released, without "Beenden".
TEST_F(FaultAtEveryPump, CloseOrEscapeWhileTheSceneIsReleasedEndsTheProgramThere) {
  constexpr std::uint64_t kClick = 100;  // in the first turn of the loop
  const child::Result ref =
      child::Run([] { RunDemonstration(Fault::DoubleClick, kClick); }, std::chrono::seconds(20));
  ASSERT_TRUE(ref.ExitedWith(0)) << ref.Describe();
  const std::uint64_t from = Number(ref, "run_returned_at"), to = Number(ref, "boxpump");
  ASSERT_GT(to, from + 10) << "the release pumps";
  const int count = static_cast<int>(to - from);
  for (const Fault later : {Fault::Close, Fault::Escape}) {
    const int parallel = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
    const auto results = child::RunMany(
        count,
        [later, from](int i) { RunDemonstration(Fault::DoubleClick, kClick, later, from + 1 + i); },
        parallel, std::chrono::seconds(20));
    for (int i = 0; i < count; ++i) {
      const child::Result& r = results[i];
      const std::uint64_t pump = from + 1 + i;
      ExpectCleanEnd(r, static_cast<int>(pump));
      SCOPED_TRACE((later == Fault::Close ? "close request" : "Escape") +
                   std::string(" during the release, at pump ") + std::to_string(pump));
      EXPECT_EQ(r.Count("RUN RETURNED"), 1);
      EXPECT_EQ(r.Count("RELEASED"), 0);
      EXPECT_EQ(Number(r, "lastpump"), pump);
      EXPECT_EQ(r.Count("BOX"), later == Fault::Escape ? 1 : 0);
      EXPECT_EQ(r.Count("BOX " + std::to_string(static_cast<int>(tk::mtCustom)) + " centred " +
                        kEscapeText),
                later == Fault::Escape ? 1 : 0);
    }
  }
}

}  // namespace
