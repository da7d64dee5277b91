// When the environment fails: no display to open a window on, no font on the
// system, and a tick counter that wraps while the balls wait. A missing display is
// a clear error (one line naming what was looked at, and exit code 1) whatever the
// environment lacks, never a hang, a crash or an invisible run; the missing fonts
// change nothing (the face is built in), and the wrap costs the balls no time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mTAnwendung.h"
#include "support/Env.h"
#include "support/Harness.h"
#include "toolkit/TestHooks.h"
#include "toolkit/backend/sdl/Inject.h"
#ifndef _WIN32
#include "unit/ChildProcess.h"
#endif

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

// ---- No display ------------------------------------------------------------------

#ifdef _WIN32
// Windows has one display driver, always there; a driver the program names that
// this SDL lacks is refused as a display that cannot be opened is.
TEST(NoDisplayDeathTest, ANamedDriverThatIsMissingIsRefusedWithExitCodeOne) {
  EXPECT_EXIT(
      {
        testenv::Set("SDL_VIDEODRIVER", "x11");
        new Bildschirm();
        std::fprintf(stderr, "the window opened\n");
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), HasSubstr("korvel: cannot open a window: "));
}
#else
// The display variables of X11 and Wayland, servers of a test's own and forked
// children: Linux's.

// A display server of a test's own (Xvfb, weston), killed with the test; it dies
// with the test runner too. Started with its output discarded.
class Server {
 public:
  Server(std::vector<std::string> argv,
         const std::vector<std::pair<std::string, std::string> >& env, int keepFd = -1) {
    pid_ = fork();
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      setpgid(0, 0);
      for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != keepFd) close(fd);
      }
      std::vector<char*> args;
      for (std::string& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~Server() {
    kill(-pid_, SIGTERM);
    kill(pid_, SIGTERM);
    for (int i = 0; i < 200; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      usleep(10'000);
    }
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  bool Running() { return waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

// A private directory, removed with what is in it.
struct TempDir {
  std::string Path;
  TempDir() {
    std::string tmpl = testenv::TempTemplate("korvel-env");
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();  // mode 0700, as XDG_RUNTIME_DIR needs
    Path = tmpl;
  }
  ~TempDir() { std::filesystem::remove_all(Path); }
};

// The line every refusal starts with.
const std::string kRefusal = "korvel: cannot open a window: no display could be opened (";

struct Environment {
  const char* Name;
  std::vector<std::pair<std::string, std::string> > Set;  // "{runtime}" is a private directory
  std::vector<std::string> Expected;                      // in the message
};

// Runs `body` (which needs a display) in a child whose environment holds only
// `set` of the display variables; no driver is forced. The child must end with
// exit code 1 and one line: the refusal, naming what was looked at.
void ExpectRefusal(const std::vector<std::pair<std::string, std::string> >& set,
                   const std::vector<std::string>& expected, const std::function<void()>& body) {
  const child::Result r = child::Run(
      [&] {
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR",
                              "SDL_VIDEODRIVER", "XAUTHORITY"}) {
          unsetenv(v);
        }
        for (const auto& [k, v] : set) setenv(k.c_str(), v.c_str(), 1);
        body();
        std::fprintf(stderr, "the window opened\n");
      },
      // A hang (the invisible run this guards against) ends here.
      std::chrono::seconds(10), true);
  EXPECT_TRUE(r.ExitedWith(1)) << r.Describe() << "\n" << r.Stderr;
  EXPECT_EQ(r.Stderr.rfind(kRefusal, 0), 0u) << r.Stderr;
  EXPECT_EQ(std::count(r.Stderr.begin(), r.Stderr.end(), '\n'), 1) << r.Stderr;
  for (const std::string& e : expected) EXPECT_THAT(r.Stderr, HasSubstr(e));
}

std::string Fill(std::string text, const std::string& runtime) {
  for (std::size_t at; (at = text.find("{runtime}")) != std::string::npos;) {
    text.replace(at, 9, runtime);
  }
  return text;
}

TEST(NoDisplay, EveryEnvironmentWithoutADisplayIsRefusedWithItsReason) {
  if (ScreenForm != nullptr) GTEST_SKIP() << "needs a process of its own";
  TempDir runtime;
  // A socket a compositor left behind: the file is there, nobody listens.
  const std::string stale = runtime.Path + "/stale-0";
  {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", stale.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
  }
  std::ofstream(runtime.Path + "/plain-file") << "not a socket\n";

  const Environment cases[] = {
      {"nothing at all",
       {},
       {"x11: DISPLAY is not set", "wayland: neither WAYLAND_DISPLAY nor XDG_RUNTIME_DIR"}},
      {"only a runtime directory",
       {{"XDG_RUNTIME_DIR", "{runtime}"}},
       {"x11: DISPLAY is not set",
        "wayland: no compositor at {runtime}/wayland-0 (WAYLAND_DISPLAY is not set)"}},
      {"a DISPLAY with no server",
       {{"DISPLAY", ":59999"}},
       {"x11: no X server accepted a connection to DISPLAY=:59999"}},
      {"a DISPLAY that is no display name",
       {{"DISPLAY", "not a display"}},
       {"DISPLAY=not a display"}},
      {"a WAYLAND_DISPLAY naming no socket",
       {{"XDG_RUNTIME_DIR", "{runtime}"}, {"WAYLAND_DISPLAY", "korvel-no-such"}},
       {"wayland: no compositor at {runtime}/korvel-no-such"}},
      {"a WAYLAND_DISPLAY naming a plain file",
       {{"XDG_RUNTIME_DIR", "{runtime}"}, {"WAYLAND_DISPLAY", "plain-file"}},
       {"wayland: no compositor at {runtime}/plain-file"}},
      {"a WAYLAND_DISPLAY path with nobody listening",
       {{"WAYLAND_DISPLAY", stale}},
       {"wayland: cannot connect to " + stale + ": Connection refused"}},
      {"XDG_RUNTIME_DIR unset",
       {{"WAYLAND_DISPLAY", "wayland-0"}},
       {"wayland: XDG_RUNTIME_DIR is not set (WAYLAND_DISPLAY=wayland-0 lies there)"}},
      {"both a dead DISPLAY and no compositor",
       {{"DISPLAY", ":59999"}, {"XDG_RUNTIME_DIR", "{runtime}"}, {"WAYLAND_DISPLAY", "gone"}},
       {"x11: no X server", "; wayland: no compositor at {runtime}/gone)"}},
      {"a named driver that cannot start",
       {{"SDL_VIDEODRIVER", "wayland"}, {"XDG_RUNTIME_DIR", "{runtime}"}},
       {"(SDL_VIDEODRIVER=wayland: wayland: no compositor"}},
  };
  for (const Environment& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::pair<std::string, std::string> > set;
    for (const auto& [k, v] : c.Set) set.emplace_back(k, Fill(v, runtime.Path));
    std::vector<std::string> expected;
    for (const std::string& e : c.Expected) expected.push_back(Fill(e, runtime.Path));
    ExpectRefusal(set, expected, [] { new Bildschirm(); });
  }
}

TEST(NoDisplay, APenBeforeTheWindowCannotShowItsBoxAndSaysWhy) {
  if (ScreenForm != nullptr) GTEST_SKIP() << "needs a process of its own";
  // The pen's refusal needs a box, and the box the video system: the program
  // ends with the reason, not with a box nobody sees, waiting for ever.
  ExpectRefusal({}, {"x11: DISPLAY is not set"}, [] { new Buntstift(); });
}

// Starts Xvfb on a free display (-displayfd) with `extra` arguments and gives its
// display name, ":N"; empty when it gave none within 10 s.
std::string StartXvfb(std::unique_ptr<Server>& server, const std::vector<std::string>& extra) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "";
  std::vector<std::string> argv = {"Xvfb",      "-displayfd", std::to_string(pipeFds[1]),
                                   "-nolisten", "tcp",        "-screen",
                                   "0",         "320x240x24"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  server = std::make_unique<Server>(argv, std::vector<std::pair<std::string, std::string> >{},
                                    pipeFds[1]);
  close(pipeFds[1]);
  std::string number;
  pollfd p{pipeFds[0], POLLIN, 0};
  while (number.find('\n') == std::string::npos && poll(&p, 1, 10'000) == 1) {
    char buf[16];
    const ssize_t n = read(pipeFds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  if (number.find('\n') == std::string::npos) return "";
  return ":" + number.substr(0, number.find('\n'));
}

// A display name whose screen the server lacks: the reason is the screen, not
// a server that refused.
TEST(NoDisplay, AScreenTheServerLacksIsNamed) {
  if (ScreenForm != nullptr) GTEST_SKIP() << "needs a process of its own";
  // -noreset: an X server whose last client leaves resets, and refuses the
  // connections that come meanwhile; the refused first try is its only client
  // here (a desktop's server has others and stays up).
  std::unique_ptr<Server> x;
  const std::string display = StartXvfb(x, {"-noreset"});
  ASSERT_FALSE(display.empty()) << "Xvfb gave no display within 10 s";
  ExpectRefusal({{"DISPLAY", display + ".5"}},
                {"x11: DISPLAY=" + display + ".5 names screen 5, which the X server at " + display +
                 " lacks (it has screen 0 alone)"},
                [] { new Bildschirm(); });
  // A server of two screens says so; its second screen opens.
  std::unique_ptr<Server> two;
  const std::string twoScreens = StartXvfb(two, {"-noreset", "-screen", "1", "320x240x24"});
  ASSERT_FALSE(twoScreens.empty()) << "Xvfb gave no display within 10 s";
  ExpectRefusal({{"DISPLAY", twoScreens + ".2"}}, {"(it has screens 0 to 1)"},
                [] { new Bildschirm(); });
}

// An X server that only lets in clients with its cookie; the child has none.
TEST(NoDisplay, AnXServerRefusingTheConnectionIsAReasonNotAHang) {
  if (ScreenForm != nullptr) GTEST_SKIP() << "needs a process of its own";
  TempDir dir;
  // One Xauthority entry for every display: family "wild", an
  // MIT-MAGIC-COOKIE-1 of 16 bytes.
  std::string entry;
  const auto field = [&entry](const std::string& bytes) {
    entry += static_cast<char>(bytes.size() >> 8);
    entry += static_cast<char>(bytes.size() & 0xFF);
    entry += bytes;
  };
  entry += "\xFF\xFF";
  field("");
  field("");
  field("MIT-MAGIC-COOKIE-1");
  field(std::string("0123456789abcdef"));
  std::ofstream(dir.Path + "/auth", std::ios::binary) << entry;

  std::unique_ptr<Server> x;
  const std::string display = StartXvfb(x, {"-auth", dir.Path + "/auth"});
  ASSERT_FALSE(display.empty()) << "Xvfb gave no display within 10 s";
  ExpectRefusal(
      {{"DISPLAY", display}, {"HOME", dir.Path}},
      {"x11: no X server accepted a connection to DISPLAY=" + display + " (Authorization required"},
      [] { new Bildschirm(); });
}

// weston's headless back end has no input devices, so it offers no seat: SDL's
// Wayland driver would crash while starting.
TEST(NoDisplay, ACompositorWithoutASeatIsRefusedNotACrash) {
  if (ScreenForm != nullptr) GTEST_SKIP() << "needs a process of its own";
  TempDir runtime;
  Server weston({"weston", "--backend=headless-backend.so", "--socket=korvel-headless",
                 "--idle-time=0", "--no-config"},
                {{"XDG_RUNTIME_DIR", runtime.Path}});
  const std::string socketPath = runtime.Path + "/korvel-headless";
  for (int i = 0; i < 1000 && !std::filesystem::exists(socketPath) && weston.Running(); ++i) {
    usleep(10'000);
  }
  ASSERT_TRUE(std::filesystem::exists(socketPath)) << "weston made no socket within 10 s";
  for (const char* driver : {"", "wayland"}) {
    SCOPED_TRACE(std::string("SDL_VIDEODRIVER=") + driver);
    std::vector<std::pair<std::string, std::string> > set = {
        {"XDG_RUNTIME_DIR", runtime.Path}, {"WAYLAND_DISPLAY", "korvel-headless"}};
    if (*driver != '\0') set.emplace_back("SDL_VIDEODRIVER", driver);
    ExpectRefusal(set, {"the compositor at " + socketPath + " offers no wl_seat"},
                  [] { new Bildschirm(); });
  }
}

// Linux's too: fontconfig's configuration takes the system's fonts away.

// ---- No font on the system --------------------------------------------------------

// Runs in the death test's child: fontconfig is pointed at an empty configuration
// before the first use of the face, so a face that looked for the system's fonts
// would find none. Everything written on standard error meanwhile is gathered,
// then judged in one line for the parent to match.
void RunWithoutFonts() {
  std::string conf = testenv::TempTemplate("korvel-nofont");
  const int fd = mkstemp(conf.data());
  if (fd < 0) std::exit(2);
  const std::string empty = "<fontconfig></fontconfig>\n";
  if (write(fd, empty.data(), empty.size()) != static_cast<ssize_t>(empty.size())) std::exit(2);
  close(fd);
  testenv::Set("FONTCONFIG_FILE", conf.c_str());

  std::string errPath = testenv::TempTemplate("korvel-nofont-err");
  const int errFd = mkstemp(errPath.data());
  const int savedErr = dup(STDERR_FILENO);
  dup2(errFd, STDERR_FILENO);

  harness::OpenScreen(400, 300);
  auto* pen = new Buntstift();
  pen->MoveTo(10, 10);
  pen->SetFillPattern(1);
  const std::vector<std::uint32_t> before(harness::Picture().Data(),
                                          harness::Picture().Data() + 400 * 300);
  pen->Print("Beenden");
  const std::vector<std::uint32_t> after(harness::Picture().Data(),
                                         harness::Picture().Data() + 400 * 300);
  const double x = pen->GetX();
  const int height = ScreenForm->Canvas()->TextHeight("Beenden");
  const std::string font = FontName;
  pen->Release();

  std::fflush(stderr);
  dup2(savedErr, STDERR_FILENO);
  std::ifstream in(errPath);
  std::ostringstream text;
  text << in.rdbuf();
  unlink(errPath.c_str());
  unlink(conf.c_str());
  std::fprintf(stderr, "VERDICT changed=%d x=%g height=%d font=[%s] stderr=[%s]\n",
               before == after ? 0 : 1, x, height, font.c_str(), text.str().c_str());
  std::exit(0);
}

TEST(NoFontDeathTest, TheBuiltInFaceWritesWithoutAnyFontOnTheSystem) {
  EXPECT_EXIT(RunWithoutFonts(), ::testing::ExitedWithCode(0),
              HasSubstr("VERDICT changed=1 x=60 height=13 font=[DejaVu Sans] stderr=[]\n"));
}

#endif  // !_WIN32

// ---- A tick counter that wraps -------------------------------------------------

// The demonstration in a child, on a tick counter that starts at `base` and, like
// the system timer, advances in steps of 16 ms: one step every 16 readings. The
// readings of one wait are those between two pumps (a wait pumps nothing); the
// child reports each wait's readings and the time it lasted on the counter on
// standard error, then ends with 0.
[[noreturn]] void RunDemoOnTicksFrom(std::uint32_t base, std::uint64_t doubleClickAt) {
  struct Clock {
    std::uint32_t Base = 0;
    std::uint64_t Reads = 0;
    std::uint64_t LastPump = ~0ull;
    std::uint32_t First = 0, Last = 0;
    int InWait = 0;
    std::string Waits;
  };
  static Clock clock;
  clock = Clock{};
  clock.Base = base;
  const auto endWait = [] {
    if (clock.InWait == 0) return;
    clock.Waits += std::to_string(clock.InWait) + ":" +
                   std::to_string(static_cast<std::uint32_t>(clock.Last - clock.First)) + " ";
    clock.InWait = 0;
  };
  tk::hooks::SetTickSource([endWait] {
    if (tk::hooks::PumpCount() != clock.LastPump) endWait();
    clock.LastPump = tk::hooks::PumpCount();
    const auto v = static_cast<std::uint32_t>(clock.Base + 16 * (clock.Reads / 16));
    ++clock.Reads;
    if (clock.InWait++ == 0) clock.First = v;
    clock.Last = v;
    return v;
  });
  tk::hooks::SetPumpObserver([doubleClickAt](std::uint64_t pump) {
    if (pump == doubleClickAt) tk::sdl::inject::DoubleClick(tk::mbLeft, 100, 100);
  });
  tk::hooks::SetMessageBoxHook([](const tk::hooks::MessageBoxCall&) { return tk::mrOk; });
  auto* app = new TAnwendung();
  app->Run();
  endWait();
  std::fprintf(stderr, "\nwaits=%s\nlast=%u\n", clock.Waits.c_str(), clock.Last);
  app->Release();
  std::exit(0);
}

// Runs the demonstration as a death test's child (a process of its own, on every
// system) and returns what it wrote on standard error.
std::string StderrOfDemoOnTicksFrom(std::uint32_t base, std::uint64_t doubleClickAt) {
  std::string text;
  EXPECT_EXIT(RunDemoOnTicksFrom(base, doubleClickAt), ::testing::ExitedWithCode(0),
              ::testing::Truly([&text](const std::string& s) {
                text = s;
                return true;
              }))
      << "(a wait that never ends?)";
  return text;
}

// The value of the line "key=value" in a child's report, or "" without one.
std::string ReportedValue(const std::string& text, const std::string& key) {
  const std::size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  const std::size_t from = at + key.size() + 2;
  return text.substr(from, text.find('\n', from) - from);
}

TEST(TickWrapDeathTest, BallsStepAcrossTheWrapAsAtAnyOtherTime) {
  if (ScreenForm != nullptr) GTEST_SKIP() << "needs a process of its own";
  // About twenty turns of the main loop; the counter passes 2^32 in the middle.
  const std::uint64_t at = 900;
  const std::string far = StderrOfDemoOnTicksFrom(100000, at);
  const std::string wrap = StderrOfDemoOnTicksFrom(0xFFFFFFFFu - 200, at);
  ASSERT_FALSE(HasFailure());
  // The counter did wrap during the run.
  const std::string last = ReportedValue(wrap, "last");
  ASSERT_FALSE(last.empty()) << wrap;
  ASSERT_LT(std::stoull(last), 0xFFFFFFFFull - 200);

  // Every wait lasted until the counter's next step, as far from the wrap: the same
  // readings and the same 16 ms, wait for wait; none was cut short or drawn out.
  const std::string waits = ReportedValue(wrap, "waits");
  EXPECT_EQ(waits, ReportedValue(far, "waits"));
  std::istringstream each(waits);
  std::string w;
  int count = 0;
  while (each >> w) {
    ++count;
    EXPECT_EQ(w.substr(w.find(':')), ":16") << "wait " << count << ": " << w;
  }
  EXPECT_GT(count, 30);
  EXPECT_EQ(count % 2, 0) << "both balls stepped equally often";
}

}  // namespace
