// The platform part's clocks and sleep, on whichever system the tests run.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "toolkit/platform/Platform.h"

namespace {

using tk::platform::CoarseNowNs;
using tk::platform::CoarseStepNs;
using tk::platform::PreciseNowNs;
using tk::platform::SleepUntilNs;

TEST(PlatformSleep, WakesNoEarlierThanAskedAndNotAtAllForThePast) {
  // Wrong units or a timer that wakes early shows as a wake before the target.
  for (const std::int64_t ahead : {1'000'000, 3'000'000, 250'000}) {
    SCOPED_TRACE(ahead);
    const std::int64_t until = PreciseNowNs() + ahead;
    SleepUntilNs(until);
    EXPECT_GE(PreciseNowNs(), until);
  }
  const std::int64_t before = PreciseNowNs();
  SleepUntilNs(before - 1'000'000'000);  // a second ago: returns without sleeping
  SleepUntilNs(0);
  EXPECT_LT(PreciseNowNs() - before, 1'000'000'000);
}

TEST(PlatformClock, CoarseClockMovesForwardInItsSteps) {
  ASSERT_GT(CoarseStepNs(), 0);
  ASSERT_LE(CoarseStepNs(), 100'000'000);
  // Read until the coarse clock has moved three times, within 2 s of the precise
  // clock; it never goes back.
  const std::int64_t start = PreciseNowNs();
  std::int64_t last = CoarseNowNs();
  int moves = 0;
  while (moves < 3 && PreciseNowNs() - start < 2'000'000'000) {
    const std::int64_t now = CoarseNowNs();
    ASSERT_GE(now, last);
    if (now != last) ++moves;
    last = now;
  }
  EXPECT_EQ(moves, 3) << "the coarse clock did not move";
}

TEST(PlatformLibrary, SymbolsOfLoadedAndMissingLibraries) {
#ifdef _WIN32
  const char* system = "kernel32.dll";
  const char* function = "GetTickCount64";
  const char* absent = "korvel-no-such-library.dll";
#else
  const char* system = "libc.so.6";
  const char* function = "strlen";
  const char* absent = "libkorvel-no-such-library.so.1";
#endif
  using tk::platform::LibrarySymbol;
  EXPECT_NE(LibrarySymbol(system, function, false), nullptr);
  EXPECT_NE(LibrarySymbol(system, function, true), nullptr);
  EXPECT_EQ(LibrarySymbol(system, "korvel_no_such_symbol", false), nullptr);
  EXPECT_EQ(LibrarySymbol(absent, function, false), nullptr);
  EXPECT_EQ(LibrarySymbol(absent, function, true), nullptr);
}

#if !defined(_WIN32)
// A pipe stands in for a display connection.
TEST(PlatformConnectionWait, DataEndsTheWaitAndSoDoesAWake) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  tk::platform::ConnectionWait wait;
  ASSERT_TRUE(wait.Ready());
  // Woken from another thread while nothing arrives: false, and later waits end too.
  std::thread waker([&wait] { wait.Wake(); });
  EXPECT_FALSE(wait.WaitForData(fds[0]));
  waker.join();
  EXPECT_FALSE(wait.WaitForData(fds[0]));

  tk::platform::ConnectionWait second;
  const char byte = 1;
  ASSERT_EQ(write(fds[1], &byte, 1), 1);
  EXPECT_TRUE(second.WaitForData(fds[0]));
  close(fds[1]);
  char got = 0;
  ASSERT_EQ(read(fds[0], &got, 1), 1);
  EXPECT_TRUE(second.WaitForData(fds[0])) << "a closed connection must end the wait too";
  close(fds[0]);
}
#else
TEST(PlatformConnectionWait, NothingToWaitOnWindows) {
  tk::platform::ConnectionWait wait;
  EXPECT_FALSE(wait.Ready());
  EXPECT_FALSE(wait.WaitForData(0));
}

// The pump's look at the thread's queue and its idle wait on it: a message that
// is there is seen, also after an earlier look, and ends a wait at once; one
// posted from another thread ends a wait too. (A wait that went on would end
// only after its ten seconds, and say nothing came.)
TEST(PlatformWindowMessages, WhatTheQueueHoldsIsSeenAndEndsTheWait) {
  using tk::platform::WaitForWindowMessages;
  using tk::platform::WindowMessagesWaiting;
  constexpr std::int64_t kLong = 10'000'000'000;
  MSG msg;
  auto drain = [&msg] {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  };
  drain();  // also makes the thread's queue
  EXPECT_FALSE(WindowMessagesWaiting());
  EXPECT_FALSE(WaitForWindowMessages(0));

  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0));
  EXPECT_TRUE(WindowMessagesWaiting());
  EXPECT_TRUE(WindowMessagesWaiting()) << "a second look must see the same message";
  EXPECT_TRUE(WaitForWindowMessages(kLong)) << "a message seen before must end the wait";
  drain();
  EXPECT_FALSE(WindowMessagesWaiting());

  const DWORD self = GetCurrentThreadId();
  std::thread poster([self] { PostThreadMessageW(self, WM_USER + 1, 0, 0); });
  EXPECT_TRUE(WaitForWindowMessages(kLong));
  poster.join();
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 1, WM_USER + 1, PM_REMOVE));
}
#endif

TEST(PlatformProgramName, TheExecutablesFileNameWithoutFolderOrExe) {
  struct Case {
    const char* path;
    bool windows;
    const char* name;
  };
  const Case cases[] = {
      {"/usr/local/bin/korvel-demo", false, "korvel-demo"},
      {"korvel-demo", false, "korvel-demo"},
      {"/home/anna/\u00DCbung", false, "\u00DCbung"},      // UTF-8 stays UTF-8
      {"/tmp/back\\slash.exe", false, "back\\slash.exe"},  // both are the name here
      {"C:\\Users\\Anna\\\u00DCbung.exe", true, "\u00DCbung"},
      {"C:/Programme/Korvel/korvel-demo.EXE", true, "korvel-demo"},
      {"D:\\mixed/dirs\\prog.Exe", true, "prog"},
      {"C:\\a\\setup.exe.exe", true, "setup.exe"},  // only the last one goes
      {"C:\\a\\.exe", true, ".exe"},                // nothing would be left
      {"C:\\a\\notes.txt", true, "notes.txt"},
      {"", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(tk::platform::NameOfExecutable(c.path, c.windows), c.name);
  }
}

}  // namespace
