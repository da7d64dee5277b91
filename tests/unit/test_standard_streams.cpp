// A program started with its standard descriptors closed (a daemon, a service, a
// shell's `>&-`): the display connection must not become its standard output or
// error, or every printf and every warning of the library would go into the X
// protocol stream.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "mKorvel.h"
#include "toolkit/TestHooks.h"
#include "unit/ChildProcess.h"
#include "unit/PrivateXServer.h"

namespace {

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

TEST(StandardStreams, ClosedAtStartTheyNeverCarryTheDisplayConnection) {
  if (ScreenForm != nullptr) GTEST_SKIP() << "needs a process of its own";
  PrivateXServer x;
  ASSERT_FALSE(x.Display().empty()) << "Xvfb gave no display within 10 s";
  const child::Result r = child::Run(
      [&x] {
        setenv("DISPLAY", x.Display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        tk::hooks::SetMessageBoxHook([](const tk::hooks::MessageBoxCall&) { return tk::mrOk; });
        close(STDIN_FILENO);
        close(STDOUT_FILENO);
        close(STDERR_FILENO);
        new Bildschirm();
        child::Report("stdin_socket=" + std::to_string(IsSocket(STDIN_FILENO)));
        child::Report("stdout_socket=" + std::to_string(IsSocket(STDOUT_FILENO)));
        child::Report("stderr_socket=" + std::to_string(IsSocket(STDERR_FILENO)));
        // What the program and the library print goes nowhere, and the window
        // still works: the drawing reaches the picture and the pump the server.
        for (int i = 0; i < 100; ++i) {
          std::printf("the program's own output %d\n", i);
          std::fprintf(stderr, "and its warnings %d\n", i);
        }
        std::fflush(nullptr);
        Buntstift* pen = new Buntstift();
        pen->SetColor(10);
        pen->MoveTo(50, 50);
        pen->PenDown();
        pen->MoveTo(100, 50);
        tk::Application.ProcessMessages();
        child::Report("drawn=" +
                      std::to_string(ScreenForm->Canvas()->Pixel(70, 50) == ColorOf(10)));
        pen->Release();
        CurrentScreen->Release();
      },
      std::chrono::seconds(20));
  EXPECT_TRUE(r.ExitedWith(0)) << r.Describe();
  EXPECT_EQ(r.Value("stdin_socket"), "0");
  EXPECT_EQ(r.Value("stdout_socket"), "0");
  EXPECT_EQ(r.Value("stderr_socket"), "0");
  EXPECT_EQ(r.Value("drawn"), "1");
}

}  // namespace
#endif  // !_WIN32
