// Runs a piece of a test in a forked child process and collects how it ended:
// its exit status, the lines it reported through a pipe and, when asked, its
// standard error. Cheaper than a death test (no new executable), so a test can
// run hundreds of children; every child is bounded by a timeout and killed
// when it runs over.
//
// Fork before the library's window exists: the child then starts from the same
// state as a fresh program (the SDL dummy driver keeps no threads).
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace child {

struct Result {
  int Status = 0;         // as waitpid gives it
  bool TimedOut = false;  // killed after the timeout
  std::vector<std::string> Lines;
  std::string Stderr;  // only when captured

  bool ExitedWith(int code) const {
    return !TimedOut && WIFEXITED(Status) && WEXITSTATUS(Status) == code;
  }
  std::string Describe() const {
    if (TimedOut) return "timed out";
    if (WIFEXITED(Status)) return "exit code " + std::to_string(WEXITSTATUS(Status));
    if (WIFSIGNALED(Status)) return "killed by signal " + std::to_string(WTERMSIG(Status));
    return "status " + std::to_string(Status);
  }
  // The value of the first reported line "key=value", or `absent`.
  std::string Value(const std::string& key, const std::string& absent = "") const {
    for (const std::string& l : Lines) {
      if (l.compare(0, key.size() + 1, key + "=") == 0) return l.substr(key.size() + 1);
    }
    return absent;
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& l : Lines) n += l.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
  }
};

namespace detail {
inline int& ReportFd() {
  static int fd = -1;
  return fd;
}
}  // namespace detail

// In the child: sends one line to the parent (write(2): safe from exit handlers).
inline void Report(const std::string& line) {
  const std::string out = line + "\n";
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = write(detail::ReportFd(), out.data() + done, out.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

struct Child {
  pid_t Pid = -1;
  int ReportRead = -1;
  int ErrRead = -1;
  std::string Reported, Err;
};

// Forks; the child runs `body` and then exits with 0, as a program returning from
// main does (exit handlers run). The body may end the process itself.
inline Child Start(const std::function<void()>& body, bool captureStderr) {
  int rep[2], err[2] = {-1, -1};
  if (pipe(rep) != 0 || (captureStderr && pipe(err) != 0)) std::abort();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    close(rep[0]);
    detail::ReportFd() = rep[1];
    if (captureStderr) {
      close(err[0]);
      dup2(err[1], STDERR_FILENO);
      close(err[1]);
    }
    body();
    std::exit(0);
  }
  close(rep[1]);
  if (captureStderr) close(err[1]);
  return Child{pid, rep[0], captureStderr ? err[0] : -1, {}, {}};
}

// Reads the children's pipes until every child has closed them (or the deadline
// passes; then the rest are killed), and reaps them.
inline std::vector<Result> Finish(std::vector<Child>& children, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<Result> results(children.size());
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<std::string*> sinks;
    std::vector<int*> owners;
    for (Child& c : children) {
      for (auto [fd, sink] :
           {std::pair{&c.ReportRead, &c.Reported}, std::pair{&c.ErrRead, &c.Err}}) {
        if (*fd < 0) continue;
        fds.push_back({*fd, POLLIN, 0});
        sinks.push_back(sink);
        owners.push_back(fd);
      }
    }
    if (fds.empty()) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const int ready = poll(fds.data(), fds.size(), static_cast<int>(left.count()));
    if (ready < 0) std::abort();
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        *owners[i] = -1;
      }
    }
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    Child& c = children[i];
    Result& r = results[i];
    for (int* fd : {&c.ReportRead, &c.ErrRead}) {
      if (*fd >= 0) {  // still open at the deadline
        r.TimedOut = true;
        close(*fd);
        *fd = -1;
      }
    }
    if (r.TimedOut) kill(c.Pid, SIGKILL);
    waitpid(c.Pid, &r.Status, 0);
    std::size_t start = 0;
    while (start < c.Reported.size()) {
      const std::size_t end = c.Reported.find('\n', start);
      r.Lines.push_back(c.Reported.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    r.Stderr = c.Err;
  }
  return results;
}

// One child.
inline Result Run(const std::function<void()>& body, std::chrono::milliseconds timeout,
                  bool captureStderr = false) {
  std::vector<Child> one{Start(body, captureStderr)};
  return Finish(one, timeout)[0];
}

// `count` children, body(i) in child i, at most `parallel` at a time.
inline std::vector<Result> RunMany(int count, const std::function<void(int)>& body, int parallel,
                                   std::chrono::milliseconds timeoutPerBatch) {
  std::vector<Result> all;
  for (int first = 0; first < count; first += parallel) {
    std::vector<Child> batch;
    for (int i = first; i < count && i < first + parallel; ++i) {
      batch.push_back(Start([&body, i] { body(i); }, false));
    }
    for (Result& r : Finish(batch, timeoutPerBatch)) all.push_back(std::move(r));
  }
  return all;
}

}  // namespace child
