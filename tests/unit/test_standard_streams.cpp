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

namespace {

// Xvfb on a display it chooses itself (-displayfd), killed with the test.
class PrivateXServer {
 public:
  PrivateXServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      setpgid(0, 0);
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      std::freopen("/dev/null", "w", stderr);
      // -noreset: a server whose last client leaves resets, and refuses the next
      // connection meanwhile (the display check's probe is such a client).
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp", "-screen",
             "0", "640x480x24", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && poll(&p, 1, 10'000) == 1) {
      char buf[16];
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') != std::string::npos)
      display_ = ":" + number.substr(0, number.find('\n'));
  }
  ~PrivateXServer() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;
  const std::string& Display() const { return display_; }  // "" when it did not start

 private:
  pid_t pid_ = -1;
  std::string display_;
};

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
