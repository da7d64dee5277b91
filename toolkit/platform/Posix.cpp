// The platform part on POSIX systems: Linux, and by design macOS (untested).
#include <dlfcn.h>
#include <fcntl.h>
#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/syscall.h>
#endif
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "toolkit/platform/Platform.h"

#if defined(__APPLE__)
#include <mach-o/dyld.h>

#include <vector>
#endif

namespace tk::platform {

namespace {

std::int64_t ToNs(const timespec& ts) {
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

std::int64_t CoarseStepNs() {
  static const std::int64_t step = [] {
    timespec res{};
    if (clock_getres(detail::kCoarseClock, &res) != 0) return std::int64_t{10'000'000};
    return ToNs(res);
  }();
  return step;
}

void SleepUntilNs(std::int64_t untilNs) {
#if defined(__linux__)
  // To an absolute time on the precise clock itself.
  const timespec ts{static_cast<time_t>(untilNs / 1'000'000'000),
                    static_cast<long>(untilNs % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
#else
  // No absolute sleep on this clock everywhere: sleep for what is left, again
  // after an interruption.
  for (std::int64_t left = untilNs - PreciseNowNs(); left > 0; left = untilNs - PreciseNowNs()) {
    const timespec ts{static_cast<time_t>(left / 1'000'000'000),
                      static_cast<long>(left % 1'000'000'000)};
    nanosleep(&ts, nullptr);
  }
#endif
}

std::string UserDecimalSeparator() {
  std::string sep;
  if (locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0))) {
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    const char* codeset = nl_langinfo_l(CODESET, loc);
    if (radix != nullptr) {
      // In another character set only a plain ASCII radix reads the same in UTF-8.
      const bool utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
      const bool ascii =
          radix[0] != '\0' && radix[1] == '\0' && static_cast<unsigned char>(radix[0]) < 0x80;
      if (utf8 || ascii) sep = radix;
    }
    freelocale(loc);
  }
  return sep;
}

std::string ProgramName() {
  std::string exe;
#if defined(__APPLE__)
  std::uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::vector<char> path(size + 1, '\0');
  if (_NSGetExecutablePath(path.data(), &size) == 0) exe = path.data();
#else
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  exe.assign(path, static_cast<std::size_t>(n));
  // When the file was removed or replaced since the start (a program rebuilt while
  // it runs), the kernel marks the link " (deleted)"; the mark is no part of the
  // name. A file whose name really ends so is the running one.
  constexpr std::string_view kMark = " (deleted)";
  struct stat running = {};
  struct stat named = {};
  const bool same = stat("/proc/self/exe", &running) == 0 && stat(exe.c_str(), &named) == 0 &&
                    running.st_dev == named.st_dev && running.st_ino == named.st_ino;
  if (!same && exe.size() > kMark.size() && exe.ends_with(kMark)) {
    exe.resize(exe.size() - kMark.size());
  }
#endif
  return NameOfExecutable(exe, false);
}

void* LibrarySymbol(const char* library, const char* symbol, bool load) {
  void* lib = dlopen(library, RTLD_NOW | (load ? 0 : RTLD_NOLOAD));
  if (lib == nullptr) return nullptr;
  void* address = dlsym(lib, symbol);
  // A library loaded here stays for the rest of the process; one found in memory
  // stays as long as whoever loaded it keeps it, as on Windows.
  if (!load) dlclose(lib);
  return address;
}

ConnectionWait::ConnectionWait() {
  if (pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
}

ConnectionWait::~ConnectionWait() {
  for (const int end : wake_) {
    if (end >= 0) close(end);
  }
}

bool ConnectionWait::WaitForData(int fd) {
  if (!Ready()) return false;
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;  // interrupted by a signal
    if (fds[1].revents != 0) return false;
    if (fds[0].revents != 0) return true;
  }
}

void ConnectionWait::Wake() {
  if (!Ready()) return;
  const char byte = 0;
  (void)!write(wake_[1], &byte, 1);  // one byte stays unread: every later wait ends too
}

void WaitReadable(int fd, std::int64_t timeoutNs) {
  pollfd p{fd, POLLIN, 0};
  const auto ms = timeoutNs <= 0 ? 0 : (timeoutNs + 999'999) / 1'000'000;
  (void)poll(&p, 1, static_cast<int>(ms > 1'000'000 ? 1'000'000 : ms));
}

CapturedStderr::CapturedStderr() {
  std::fflush(stderr);
  file_ = std::tmpfile();
  if (file_ == nullptr) return;
  saved_ = dup(STDERR_FILENO);
  if (saved_ < 0 || dup2(fileno(file_), STDERR_FILENO) < 0) {
    if (saved_ >= 0) close(saved_);
    saved_ = -1;
    std::fclose(file_);
    file_ = nullptr;
  }
}

std::string CapturedStderr::Finish() {
  std::string text;
  if (file_ == nullptr) return text;
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  std::rewind(file_);
  char chunk[512];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file_)) > 0) text.append(chunk, n);
  std::fclose(file_);
  file_ = nullptr;
  return text;
}

void* MapSharedMemory(std::size_t bytes, int& fd) {
  fd = -1;
#if defined(__linux__)
  const int file = memfd_create("korvel-framebuffer", MFD_CLOEXEC);
  if (file < 0) return nullptr;
  if (ftruncate(file, static_cast<off_t>(bytes)) != 0) {
    close(file);
    return nullptr;
  }
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  if (memory == MAP_FAILED) {
    close(file);
    return nullptr;
  }
  fd = file;
  return memory;
#else
  (void)bytes;
  return nullptr;
#endif
}

void UnmapSharedMemory(void* memory, std::size_t bytes) {
  if (memory != nullptr) munmap(memory, bytes);
}

void CloseFile(int fd) {
  if (fd >= 0) close(fd);
}

void* AttachSegment(std::size_t bytes, int& id) {
#if defined(__linux__)
  id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return nullptr;
  void* memory = shmat(id, nullptr, 0);
  if (memory == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    id = -1;
    return nullptr;
  }
  return memory;
#else
  (void)bytes;
  id = -1;
  return nullptr;
#endif
}

void RemoveSegment(int id) {
#if defined(__linux__)
  if (id >= 0) shmctl(id, IPC_RMID, nullptr);
#else
  (void)id;
#endif
}

void DetachSegment(void* memory) {
#if defined(__linux__)
  if (memory != nullptr) shmdt(memory);
#else
  (void)memory;
#endif
}

bool IsSocket(const std::string& path) {
  struct stat st = {};
  return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

void KeepStandardStreamsOpen() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free descriptor, which is this one; anything else
    // it returns means another thread took it meanwhile: leave that alone.
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) close(opened);
  }
}

bool PrepareProcessBarrier() {
#if defined(__linux__)
  return syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
#else
  return false;
#endif
}

bool ProcessBarrier() {
#if defined(__linux__)
  return syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0;
#else
  return false;
#endif
}

void OnForkChild(void (*handler)()) { (void)pthread_atfork(nullptr, nullptr, handler); }

}  // namespace tk::platform
