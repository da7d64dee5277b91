// Linked into a program (the installed target Korvel::render, or the file
// korvel-render.o that pkg-config's korvel-render names), it runs the program
// headless: no window on any screen, virtual time, message boxes answered with OK
// at once, input from a script at given pumps, and the window's picture saved as
// PNG however the program ends. The program itself stays as it is.
//
//   KORVEL_RENDER_OUT     the PNG to write (required): at "snapshot", "quit", at
//                         "Beenden" and when the program ends, however it ends
//   KORVEL_RENDER_SCRIPT  file of lines "<pump> <action> [args]" ('#' starts a comment),
//                         in the order of their pumps (several at one pump allowed):
//                         down|up|rightdown|rightup|click|rightclick|doubleclick|move X Y
//                         (a click's button comes up 20 pumps after it went down),
//                         text REST-OF-LINE (typed as UTF-8), key NAME-OR-SDL-KEYCODE
//                         (SDL's key names: Left, Up, Return, Tab, Escape, F1, Space,
//                         Keypad 8, a, ä, ...; a printable key types its character too;
//                         no modifier is held, NumLock is off),
//                         snapshot (saves the picture now), quit (saves, then ends).
//                         Typed characters must be in Windows-1252, the library's
//                         character set. Any other line is an error naming it.
//   KORVEL_RENDER_LIMIT   pumps after the script's last action at which a program
//                         that still runs is stopped (default 1000000)
//   KORVEL_RENDER_SECONDS wall-clock seconds after which a program that still runs
//                         is stopped, pumping or not (default 10; 0: no limit)
//   KORVEL_RENDER_FRAMES  N: also saves the picture every N pumps when it changed,
//                         as OUT's name with ".PUMP" (8 digits) before ".png"
//   KORVEL_RENDER_STATUS  a file to write how the run ended, for tools: a line
//                         "KIND CODE PUMP" (CODE "-" for the program's own) and
//                         the line said on standard error
//
// How a run ends, each with one line "render: ..." on standard error and an exit
// code:
//   the program ends itself (return, exit, Halt, Escape, the close box, quit):
//       its own exit code ("ended")
//   2   the renderer's own error: a bad script or setting, a picture not written
//   3   still running KORVEL_RENDER_LIMIT pumps after the last action ("pumps")
//   4   still running after KORVEL_RENDER_SECONDS ("wall"), also in a loop that
//       never calls the library
//   5   a crash: SIGSEGV, SIGBUS, SIGILL, SIGFPE ("crashed")
//   6   abort(), a failed assert ("aborted")
//   7   an uncaught exception ("exception")
//   8   SIGTERM, SIGINT or SIGHUP, e.g. from timeout, or an alarm the program set
//       itself, SIGALRM ("terminated")
//   9   the CPU time limit, SIGXCPU ("cpu")
//   10  the file size limit, SIGXFSZ ("filesize")
//   11  out of memory, std::bad_alloc uncaught ("memory")
//
// Saving at a signal: the handler may run at any instruction of the program,
// with the C library's heap or stdio in any state, so it calls only
// async-signal-safe functions (open, write, rename, close, _exit) and allocates
// nothing. The picture is the window's own pixels, whose address and size every
// pump records; the handler compresses them itself (deflate's fixed codes, copies
// of the pixel before and above; CRC and Adler sums computed here, through static
// buffers) into a PNG in a temporary file that is then renamed over OUT, so a
// reader never finds half a picture. It runs on a stack of
// its own (a runaway recursion has used up the program's). A second fault while
// saving ends the process at once with the first end's code. The uncaught
// exception and out-of-memory ends take the same road: the heap may be full.
// Ordinary ends write a compressed PNG with libpng.
//
// Virtual time: sleep, usleep, nanosleep, clock_nanosleep, thrd_sleep and
// SDL_Delay (and so std::this_thread::sleep_for and sleep_until) return at once
// and move the clock on by the time slept: the clocks clock_gettime,
// gettimeofday and time read run that much ahead of the real ones, and so does
// GetTickCount, which also moves 16 ms at every reading. The functions are
// defined here, in the program's own link, so the program's calls and those of
// the C++ library reach them before the C library's. The waits with a deadline
// (condition variables, timed mutexes, semaphores) stay real: their deadlines,
// read on the shifted clocks, are moved back to the real ones.
//
// The pump is the library's event pump: every pen operation and every query of
// the mouse or keyboard runs it once or more; building the window takes a few.
// Each message box shown is written to standard error as "render: box ...".
#include <SDL.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
#ifndef _WIN32
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/time.h>
#include <threads.h>
#else
// Built there only to keep the tree building: without POSIX signals and the
// symbol order of an ELF link, a crash saves no picture and sleeps take real time.
#include <chrono>
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "mKorvel.h"
#include "toolkit/Cp1252.h"
#include "toolkit/Png.h"
#include "toolkit/TestHooks.h"
#include "toolkit/backend/sdl/Inject.h"
#include "toolkit/backend/sdl/Window.h"

namespace {

// ---- Output that is safe in a signal handler: no allocation, no stdio. ----

// A line of text built in place.
struct Line {
  char text[1536];
  std::size_t size = 0;
  Line& Add(const char* s) {
    while (s != nullptr && *s != '\0' && size + 1 < sizeof text) text[size++] = *s++;
    text[size] = '\0';
    return *this;
  }
  Line& Add(std::uint64_t v) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (n > 0 && size + 1 < sizeof text) text[size++] = digits[--n];
    text[size] = '\0';
    return *this;
  }
  // Seconds with one decimal, from nanoseconds.
  Line& AddSeconds(std::int64_t ns) {
    if (ns < 0) ns = 0;
    Add(static_cast<std::uint64_t>(ns / 1'000'000'000));
    const char tenth[2] = {static_cast<char>('0' + ns / 100'000'000 % 10), '\0'};
    return Add(".").Add(tenth);
  }
};

bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

std::uint32_t Crc(std::uint32_t crc, const unsigned char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) crc = kCrcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

void PutBig32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

bool WriteChunk(int fd, const char* type, const unsigned char* data, std::size_t size) {
  unsigned char head[8];
  PutBig32(head, static_cast<std::uint32_t>(size));
  std::memcpy(head + 4, type, 4);
  std::uint32_t crc = Crc(0xFFFFFFFFu, head + 4, 4);
  crc = Crc(crc, data, size) ^ 0xFFFFFFFFu;
  unsigned char tail[4];
  PutBig32(tail, crc);
  return WriteAll(fd, head, 8) && WriteAll(fd, data, size) && WriteAll(fd, tail, 4);
}

// The compressed stream on its way to the file, one IDAT chunk at a time.
unsigned char g_block[65536];

// Deflate's bits, least significant first, into IDAT chunks.
struct BitWriter {
  int fd;
  bool ok = true;
  std::size_t size = 0;
  std::uint64_t bits = 0;
  int count = 0;

  void Put(std::uint32_t value, int n) {
    bits |= static_cast<std::uint64_t>(value) << count;
    count += n;
    while (count >= 8) {
      g_block[size++] = static_cast<unsigned char>(bits);
      bits >>= 8;
      count -= 8;
      if (size == sizeof g_block) Flush();
    }
  }
  // A Huffman code: its bits go most significant first.
  void PutCode(std::uint32_t code, int n) {
    std::uint32_t reversed = 0;
    for (int i = 0; i < n; ++i, code >>= 1) reversed = (reversed << 1) | (code & 1);
    Put(reversed, n);
  }
  void Align() {
    if (count > 0) Put(0, 8 - count);
  }
  void Flush() {
    if (size > 0) ok = ok && WriteChunk(fd, "IDAT", g_block, size);
    size = 0;
  }
};

// Deflate's fixed codes (block type 1): no table to build or send.
void PutSymbol(BitWriter& w, std::uint32_t v) {
  if (v < 144) {
    w.PutCode(0x30 + v, 8);
  } else if (v < 256) {
    w.PutCode(0x190 + v - 144, 9);
  } else if (v < 280) {
    w.PutCode(v - 256, 7);
  } else {
    w.PutCode(0xC0 + v - 280, 8);
  }
}

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// A copy of `length` (3 to 258) bytes from `distance` (1 to 32768) back.
void PutMatch(BitWriter& w, std::uint32_t length, std::uint32_t distance) {
  int l = 28;
  while (kLengthBase[l] > length) --l;
  PutSymbol(w, 257 + static_cast<std::uint32_t>(l));
  if (kLengthExtra[l] != 0) w.Put(length - kLengthBase[l], kLengthExtra[l]);
  int d = 29;
  while (kDistanceBase[d] > distance) --d;
  w.PutCode(static_cast<std::uint32_t>(d), 5);
  if (kDistanceExtra[d] != 0) w.Put(distance - kDistanceBase[d], kDistanceExtra[d]);
}

// The filtered rows being compressed: this one and the one above.
constexpr std::int32_t kMaxMatchWidth = 8000;  // a row above stays within deflate's 32K
unsigned char g_rows[2][1 + 4 * kMaxMatchWidth];

// Writes the XRGB pixels as an 8-bit RGBA PNG (opaque). Compressed with
// deflate's fixed codes and two kinds of copies, of the pixel before and of the
// pixel above: a drawing is mostly runs of one colour, so this comes near zlib.
bool WritePng(int fd, const std::uint32_t* pixels, std::int32_t width, std::int32_t height) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!WriteAll(fd, kSignature, 8)) return false;
  unsigned char ihdr[13] = {};
  PutBig32(ihdr, static_cast<std::uint32_t>(width));
  PutBig32(ihdr + 4, static_cast<std::uint32_t>(height));
  ihdr[8] = 8;  // bits per channel
  ihdr[9] = 6;  // RGBA, as the ordinary saves write it (the frames of one run match)
  if (!WriteChunk(fd, "IHDR", ihdr, sizeof ihdr)) return false;
  BitWriter w{fd};
  w.Put(0x78, 8);  // zlib: deflate, 32K window
  w.Put(0x01, 8);  // no preset dictionary, check bits
  w.Put(1, 1);     // the last block,
  w.Put(1, 2);     // with the fixed codes
  const bool copies = width <= kMaxMatchWidth;
  const std::size_t rowBytes = 1 + 4 * static_cast<std::size_t>(width);
  std::uint32_t a = 1, b = 0;
  for (std::int32_t y = 0; y < height && w.ok; ++y) {
    const std::uint32_t* px = pixels + static_cast<std::size_t>(y) * width;
    if (!copies) {
      // Too wide to keep the rows: every byte as it is.
      for (std::size_t i = 0; i < rowBytes; ++i) {
        const std::size_t channel = (i - 1) % 4;
        const unsigned char byte =
            i == 0         ? 0
            : channel == 3 ? 0xFF
                           : static_cast<unsigned char>(px[(i - 1) / 4] >>
                                                        (16 - 8 * static_cast<int>(channel)));
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
        PutSymbol(w, byte);
      }
      continue;
    }
    unsigned char* row = g_rows[y & 1];
    const unsigned char* above = g_rows[(y + 1) & 1];
    row[0] = 0;  // the row's filter: none
    for (std::int32_t x = 0; x < width; ++x) {
      row[1 + 4 * x] = static_cast<unsigned char>(px[x] >> 16);
      row[2 + 4 * x] = static_cast<unsigned char>(px[x] >> 8);
      row[3 + 4 * x] = static_cast<unsigned char>(px[x]);
      row[4 + 4 * x] = 0xFF;
    }
    for (std::size_t i = 0; i < rowBytes; ++i) {
      a = (a + row[i]) % 65521;
      b = (b + a) % 65521;
    }
    for (std::size_t i = 0; i < rowBytes;) {
      std::size_t best = 0, distance = 0;
      if (i >= 4) {
        std::size_t k = 0;
        while (k < 258 && i + k < rowBytes && row[i + k] == row[i + k - 4]) ++k;
        best = k;
        distance = 4;
      }
      if (y > 0) {
        std::size_t k = 0;
        while (k < 258 && i + k < rowBytes && row[i + k] == above[i + k]) ++k;
        if (k > best) {
          best = k;
          distance = rowBytes;
        }
      }
      if (best >= 3) {
        PutMatch(w, static_cast<std::uint32_t>(best), static_cast<std::uint32_t>(distance));
        i += best;
      } else {
        PutSymbol(w, row[i++]);
      }
    }
  }
  PutSymbol(w, 256);  // the block's end
  w.Align();
  for (int shift = 24; shift >= 0; shift -= 8) w.Put((((b << 16) | a) >> shift) & 0xFF, 8);
  w.Flush();
  return w.ok && WriteChunk(fd, "IEND", nullptr, 0);
}

// ---- What the handlers know: set up before, only read by them. ----

char g_out[4096];        // KORVEL_RENDER_OUT
char g_outPart[4120];    // where a handler writes the picture before renaming it to g_out
char g_outSaving[4120];  // where an ordinary save writes it (left half done by a signal)
char g_status[4096];     // KORVEL_RENDER_STATUS, or empty
std::atomic<const std::uint32_t*> g_pixels{nullptr};
std::atomic<std::int32_t> g_width{0}, g_height{0};
std::atomic<std::uint64_t> g_pump{0};
std::atomic<std::int64_t> g_lastPumpNs{0};
std::atomic<bool> g_ending{false};
std::atomic<bool> g_savedAtEnd{false};
std::atomic<pid_t> g_pid{0};
std::atomic<int> g_endCode{0};

#ifndef _WIN32
// The C library's clock, behind the virtual one defined below.
using ClockGettime = int (*)(clockid_t, timespec*);
std::atomic<ClockGettime> g_realClock{nullptr};

int RealClock(clockid_t clock, timespec* ts) {
  ClockGettime real = g_realClock.load(std::memory_order_relaxed);
  if (real == nullptr) {
    real = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    g_realClock.store(real);
  }
  return real(clock, ts);
}

std::int64_t RealNowNs() {
  timespec ts{};
  RealClock(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}
#else
std::int64_t RealNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
#endif

// Records where the window's picture is, for the handlers.
void RecordPicture() {
  if (ScreenForm == nullptr) return;
  const tk::Bitmap& picture = ScreenForm->Native().Surface().Picture();
  g_pixels.store(nullptr);
  g_width.store(picture.Width());
  g_height.store(picture.Height());
  g_pixels.store(picture.Data());
}

// Writes the picture the handlers know; appends to `line` what became of it.
void SavePictureSafely(Line& line) {
  const std::uint32_t* pixels = g_pixels.load();
  const std::int32_t w = g_width.load(), h = g_height.load();
  ::unlink(g_outSaving);
  if (g_savedAtEnd.load()) {
    line.Add("; the picture saved when the program ended is kept");
    return;
  }
  if (pixels == nullptr || w <= 0 || h <= 0) {
    line.Add("; no picture: the window was not made yet");
    return;
  }
  const int fd = ::open(g_outPart, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_BINARY, 0644);
  bool ok = fd >= 0 && WritePng(fd, pixels, w, h);
  const int error = errno;
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (ok && ::rename(g_outPart, g_out) == 0) {
    line.Add("; picture saved");
    return;
  }
  ::unlink(g_outPart);
  line.Add("; the picture could not be written to ").Add(g_out).Add(" (errno ");
  line.Add(static_cast<std::uint64_t>(error)).Add(")");
}

void WriteStatus(const char* kind, int code, const Line& line) {
  if (g_status[0] == '\0') return;
  const int fd = ::open(g_status, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_BINARY, 0644);
  if (fd < 0) return;
  Line head;
  head.Add(kind).Add(" ");
  if (code < 0) {
    head.Add("-");
  } else {
    head.Add(static_cast<std::uint64_t>(code));
  }
  head.Add(" ").Add(g_pump.load()).Add("\n");
  WriteAll(fd, head.text, head.size);
  WriteAll(fd, line.text, line.size);
  ::close(fd);
}

// The end of a run that did not end by itself: the line on standard error, the
// picture, the status, the exit code. Safe in a signal handler.
[[noreturn]] void EndNow(const char* kind, int code, Line& line) {
  // A child the program forked has the handlers too, but the picture and the
  // status are the program's.
  if (getpid() != g_pid.load()) _exit(code);
  if (g_ending.exchange(true)) _exit(g_endCode.load());  // a fault while ending
  g_endCode.store(code);
  SavePictureSafely(line);
  line.Add("\n");
  WriteAll(2, line.text, line.size);
  WriteStatus(kind, code, line);
  _exit(code);
}

// ---- Signals and std::terminate. ----

struct SignalEnd {
  int Signal;
  const char* Name;
  const char* Kind;
  int Code;
  const char* What;
};
constexpr SignalEnd kSignalEnds[] = {
    {SIGSEGV, "SIGSEGV", "crashed", 5, "crashed: invalid memory access"},
#ifndef _WIN32
    {SIGBUS, "SIGBUS", "crashed", 5, "crashed: bus error"},
#endif
    {SIGILL, "SIGILL", "crashed", 5, "crashed: illegal instruction"},
    {SIGFPE, "SIGFPE", "crashed", 5, "crashed: arithmetic error (a division by zero?)"},
    {SIGABRT, "SIGABRT", "aborted", 6, "aborted (abort() or a failed assert)"},
    {SIGTERM, "SIGTERM", "terminated", 8, "terminated"},
    {SIGINT, "SIGINT", "terminated", 8, "interrupted"},
#ifndef _WIN32
    {SIGHUP, "SIGHUP", "terminated", 8, "hung up"},
    {SIGALRM, "SIGALRM", "terminated", 8, "ended by an alarm clock of its own"},
    {SIGXCPU, "SIGXCPU", "cpu", 9, "stopped at the CPU time limit"},
    {SIGXFSZ, "SIGXFSZ", "filesize", 10, "stopped at the file size limit (a file grew too large)"},
#endif
};

#ifndef _WIN32
std::int64_t g_wallLimitNs = 0;
std::int64_t g_startNs = 0;
#endif

void OnSignal(int sig) {
  if (g_ending.load()) {
    // Another end is saving the picture: a fault there ends at once; any other
    // signal waits for that end, which is near.
#ifndef _WIN32
    const bool synchronous =
        sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE || sig == SIGABRT;
    if (!synchronous) {
      for (;;) pause();
    }
#endif
    _exit(g_endCode.load());
  }
  Line line;
  line.Add("render: ");
#ifndef _WIN32
  // The wall-clock limit's timer; an alarm the program set itself comes sooner
  // (or without a limit) and ends it as a signal does.
  if (sig == SIGALRM && g_wallLimitNs > 0 &&
      RealNowNs() - g_startNs >= g_wallLimitNs - g_wallLimitNs / 100) {
    const std::int64_t quiet = RealNowNs() - g_lastPumpNs.load();
    line.Add("still running after ").AddSeconds(g_wallLimitNs).Add(" s of wall-clock time");
    line.Add(", at pump ").Add(g_pump.load());
    if (quiet >= 500'000'000) {
      line.Add(", no pump for ").AddSeconds(quiet).Add(" s (a loop that never calls the library?)");
    }
    line.Add("; stopped");
    EndNow("wall", 4, line);
  }
#endif
  for (const SignalEnd& end : kSignalEnds) {
    if (end.Signal != sig) continue;
    line.Add(end.What).Add(" (").Add(end.Name).Add(") at pump ").Add(g_pump.load());
    EndNow(end.Kind, end.Code, line);
  }
  line.Add("signal ").Add(static_cast<std::uint64_t>(sig)).Add(" at pump ").Add(g_pump.load());
  EndNow("crashed", 5, line);
}

[[noreturn]] void OnTerminate() {
  Line line;
  line.Add("render: ");
  const char* kind = "exception";
  int code = 7;
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
      kind = "memory";
      code = 11;
      line.Add("out of memory (std::bad_alloc uncaught)");
    } catch (const std::exception& x) {
      line.Add("uncaught exception: ").Add(x.what());
    } catch (const char* s) {
      line.Add("uncaught exception: \"").Add(s).Add("\"");
    } catch (const std::string& s) {
      line.Add("uncaught exception: \"").Add(s.c_str()).Add("\"");
    } catch (int v) {
      line.Add("uncaught exception: the int ");
      if (v < 0) line.Add("-");
      line.Add(static_cast<std::uint64_t>(v < 0 ? -static_cast<std::int64_t>(v) : v));
    } catch (...) {
      line.Add("uncaught exception (not a std::exception)");
    }
  } else {
    line.Add("std::terminate called without an exception");
  }
  line.Add(" at pump ").Add(g_pump.load());
  EndNow(kind, code, line);
}

// The handlers' own stack: a recursion that never ends has used up the program's.
#ifndef _WIN32
alignas(16) char g_signalStack[64 * 1024];
#endif

void InstallHandlers() {
  std::set_terminate(OnTerminate);
#ifdef _WIN32
  for (const SignalEnd& end : kSignalEnds) signal(end.Signal, OnSignal);
#else
  stack_t stack{};
  stack.ss_sp = g_signalStack;
  stack.ss_size = sizeof g_signalStack;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  // A fault inside the handler must reach it again (to end at once), so the
  // faults are not blocked; the asynchronous signals wait until it is done.
  action.sa_flags = SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGALRM, SIGXCPU, SIGXFSZ}) sigaddset(&action.sa_mask, s);
  for (const SignalEnd& end : kSignalEnds) sigaction(end.Signal, &action, nullptr);
#endif
}

// ---- Virtual time. ----
#ifndef _WIN32

// Nanoseconds slept so far: how far the clocks run ahead of the real ones.
std::atomic<std::int64_t> g_sleptNs{0};
std::atomic<std::uint32_t> g_tickReads{0};

// The longest sleep counted: far beyond any run, and no sum overflows.
constexpr std::int64_t kMaxSleepNs = std::int64_t{1'000'000'000} * 1'000'000'000 / 1000;

void Slept(std::int64_t ns) {
  if (ns <= 0 || g_sleptNs.load() > kMaxSleepNs * 1000) return;
  if (ns > kMaxSleepNs) ns = kMaxSleepNs;
  g_sleptNs.fetch_add(ns);
}

bool Shifted(clockid_t clock) {
  return clock == CLOCK_MONOTONIC || clock == CLOCK_REALTIME || clock == CLOCK_MONOTONIC_RAW ||
         clock == CLOCK_REALTIME_COARSE || clock == CLOCK_MONOTONIC_COARSE ||
         clock == CLOCK_BOOTTIME;
}

bool Valid(const timespec* t) {
  return t != nullptr && t->tv_sec >= 0 && t->tv_nsec >= 0 && t->tv_nsec <= 999'999'999;
}

// The time from `from` to `to` in nanoseconds, within kMaxSleepNs either way.
std::int64_t Between(const timespec& from, const timespec& to) {
  const std::int64_t maxSec = kMaxSleepNs / 1'000'000'000;
  const std::int64_t sec = static_cast<std::int64_t>(to.tv_sec) - from.tv_sec;
  if (sec > maxSec) return kMaxSleepNs;
  if (sec < -maxSec) return -kMaxSleepNs;
  return sec * 1'000'000'000 + (to.tv_nsec - from.tv_nsec);
}

// A sleep of `req` from now, or until `req` on `clock` when `absolute`: 0 or an
// error number, as clock_nanosleep returns.
int VirtualSleep(clockid_t clock, bool absolute, const timespec* req) {
  if (!Valid(req)) return EINVAL;
  if (clock == CLOCK_THREAD_CPUTIME_ID || clock == CLOCK_PROCESS_CPUTIME_ID) return EINVAL;
  timespec from{};
  if (absolute && clock_gettime(clock, &from) != 0) return EINVAL;
  Slept(Between(from, *req));
  return 0;
}

// A deadline read on the shifted clocks, on the real ones: for the waits with a
// time limit, which the C library measures on the real clocks. (A wait is not a
// sleep: another thread may end it; it stays a real wait, for its real time.)
timespec Unshifted(const timespec* deadline) {
  if (!Valid(deadline)) return deadline == nullptr ? timespec{} : *deadline;  // its EINVAL
  const std::int64_t offset = g_sleptNs.load();
  std::int64_t sec = deadline->tv_sec - offset / 1'000'000'000;
  std::int64_t nsec = deadline->tv_nsec - offset % 1'000'000'000;
  if (nsec < 0) {
    nsec += 1'000'000'000;
    --sec;
  }
  if (sec < 0) return timespec{};
  return timespec{static_cast<time_t>(sec), static_cast<long>(nsec)};
}

// The C library's definition of a function defined here too.
template <typename F>
F Next(std::atomic<F>& slot, const char* name) {
  F f = slot.load(std::memory_order_relaxed);
  if (f == nullptr) {
    f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    slot.store(f);
  }
  return f;
}

std::atomic<int (*)(pthread_cond_t*, pthread_mutex_t*, const timespec*)> g_condTimedwait{};
std::atomic<int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*)>
    g_condClockwait{};
std::atomic<int (*)(sem_t*, const timespec*)> g_semTimedwait{};
std::atomic<int (*)(sem_t*, clockid_t, const timespec*)> g_semClockwait{};
std::atomic<int (*)(pthread_mutex_t*, const timespec*)> g_mutexTimedlock{};
std::atomic<int (*)(pthread_mutex_t*, clockid_t, const timespec*)> g_mutexClocklock{};

}  // namespace

extern "C" {

int clock_gettime(clockid_t clock, timespec* ts) {
  const int r = RealClock(clock, ts);
  if (r != 0 || !Shifted(clock)) return r;
  const std::int64_t ns = ts->tv_nsec + g_sleptNs.load(std::memory_order_relaxed);
  ts->tv_sec += static_cast<time_t>(ns / 1'000'000'000);
  ts->tv_nsec = static_cast<long>(ns % 1'000'000'000);
  return 0;
}

int gettimeofday(struct timeval* tv, void* /*tz*/) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tv->tv_sec = ts.tv_sec;
  tv->tv_usec = static_cast<suseconds_t>(ts.tv_nsec / 1000);
  return 0;
}

time_t time(time_t* out) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  if (out != nullptr) *out = ts.tv_sec;
  return ts.tv_sec;
}

int clock_nanosleep(clockid_t clock, int flags, const timespec* req, timespec* rem) {
  const int error = VirtualSleep(clock, (flags & TIMER_ABSTIME) != 0, req);
  if (error == 0 && rem != nullptr && (flags & TIMER_ABSTIME) == 0) *rem = timespec{};
  return error;
}

int nanosleep(const timespec* req, timespec* rem) {
  const int error = VirtualSleep(CLOCK_MONOTONIC, false, req);
  if (error != 0) {
    errno = error;
    return -1;
  }
  if (rem != nullptr) *rem = timespec{};
  return 0;
}

int thrd_sleep(const timespec* req, timespec* rem) {
  if (VirtualSleep(CLOCK_MONOTONIC, false, req) != 0) return -2;
  if (rem != nullptr) *rem = timespec{};
  return 0;
}

unsigned int sleep(unsigned int seconds) {
  Slept(static_cast<std::int64_t>(seconds) * 1'000'000'000);
  return 0;
}

int usleep(useconds_t us) {
  Slept(static_cast<std::int64_t>(us) * 1000);
  return 0;
}

void SDL_Delay(Uint32 ms) { Slept(static_cast<std::int64_t>(ms) * 1'000'000); }

// The waits with a deadline (std::condition_variable's wait_for and wait_until,
// std::timed_mutex, semaphores): their deadline comes from the shifted clocks.
int pthread_cond_timedwait(pthread_cond_t* cond, pthread_mutex_t* mutex, const timespec* at) {
  const timespec real = Unshifted(at);
  return Next(g_condTimedwait, "pthread_cond_timedwait")(cond, mutex, &real);
}

int pthread_cond_clockwait(pthread_cond_t* cond, pthread_mutex_t* mutex, clockid_t clock,
                           const timespec* at) {
  const timespec real = Shifted(clock) ? Unshifted(at) : *at;
  return Next(g_condClockwait, "pthread_cond_clockwait")(cond, mutex, clock, &real);
}

int sem_timedwait(sem_t* sem, const timespec* at) {
  const timespec real = Unshifted(at);
  return Next(g_semTimedwait, "sem_timedwait")(sem, &real);
}

int sem_clockwait(sem_t* sem, clockid_t clock, const timespec* at) {
  const timespec real = Shifted(clock) ? Unshifted(at) : *at;
  return Next(g_semClockwait, "sem_clockwait")(sem, clock, &real);
}

int pthread_mutex_timedlock(pthread_mutex_t* mutex, const timespec* at) {
  const timespec real = Unshifted(at);
  return Next(g_mutexTimedlock, "pthread_mutex_timedlock")(mutex, &real);
}

int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock, const timespec* at) {
  const timespec real = Shifted(clock) ? Unshifted(at) : *at;
  return Next(g_mutexClocklock, "pthread_mutex_clocklock")(mutex, clock, &real);
}

}  // extern "C"
#else
std::atomic<std::int64_t> g_sleptNs{0};
std::atomic<std::uint32_t> g_tickReads{0};

}  // namespace
#endif

namespace {

// ---- The script. ----

struct Action {
  std::string Name;
  std::int32_t X = 0, Y = 0;
  std::string Text;  // typed, in UTF-8
  std::int32_t Key = 0;
  int Line = 0;
};

std::multimap<std::uint64_t, Action>& Script() {
  static auto* script = new std::multimap<std::uint64_t, Action>;
  return *script;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "render: %s\n", what.c_str());
  std::fflush(stderr);
  Line line;
  line.Add("render: ").Add(what.c_str()).Add("\n");
  WriteStatus("error", 2, line);
  std::_Exit(2);
}

// Saves the picture with libpng, through a temporary file renamed at the end.
void SaveTo(const std::string& path) {
  if (ScreenForm == nullptr) return;
  const std::string part = path + ".saving";
  std::string error;
  if (!tk::png::Save(ScreenForm->Native().Surface().Picture(), part, &error) ||
      std::rename(part.c_str(), path.c_str()) != 0) {
    std::remove(part.c_str());
    Fail("cannot write " + path + (error.empty() ? "" : ": " + error));
  }
}

void Snapshot() { SaveTo(g_out); }

// How many pumps a click's button stays down.
constexpr std::uint64_t kClickPumps = 20;

void Perform(std::uint64_t pump, const Action& a) {
  namespace in = tk::sdl::inject;
  if (a.Name == "down") {
    in::MouseDown(tk::mbLeft, a.X, a.Y);
  } else if (a.Name == "up") {
    in::MouseUp(tk::mbLeft, a.X, a.Y);
  } else if (a.Name == "click" || a.Name == "rightclick") {
    // The button comes up some pumps later, as under a person's finger: a program
    // that watches LeftDown sees it down.
    in::MouseDown(a.Name == "click" ? tk::mbLeft : tk::mbRight, a.X, a.Y);
    Action up = a;
    up.Name = a.Name == "click" ? "up" : "rightup";
    Script().emplace(pump + kClickPumps, up);
  } else if (a.Name == "rightdown") {
    in::MouseDown(tk::mbRight, a.X, a.Y);
  } else if (a.Name == "rightup") {
    in::MouseUp(tk::mbRight, a.X, a.Y);
  } else if (a.Name == "move") {
    in::MouseMove(a.X, a.Y);
  } else if (a.Name == "doubleclick") {
    in::DoubleClick(tk::mbLeft, a.X, a.Y);
  } else if (a.Name == "text") {
    in::Text(a.Text);
  } else if (a.Name == "key") {
    in::KeyDown(a.Key);
    // A printable key also types its character, as a keyboard does.
    if (!a.Text.empty()) in::Text(a.Text);
    in::KeyUp(a.Key);
  } else if (a.Name == "snapshot") {
    Snapshot();
  } else if (a.Name == "quit") {
    Snapshot();
    std::exit(0);
  }
}

// Decodes UTF-8 strictly: the code points, or false for a malformed sequence.
bool DecodeUtf8(const std::string& s, std::vector<char32_t>& out) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 2) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    static const char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out.push_back(cp);
    i += len;
  }
  return true;
}

// Checks that text can be typed: "" or what is wrong with it.
std::string Untypable(const std::string& text) {
  std::vector<char32_t> cps;
  if (!DecodeUtf8(text, cps)) return "not UTF-8";
  for (char32_t cp : cps) {
    if (cp < 0x20 || cp == 0x7F || tk::cp1252::FromUnicode(cp) < 0) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
      return std::string("the character ") + code + " is not in Windows-1252";
    }
  }
  return "";
}

bool ParseInt(const std::string& word, std::int32_t& out) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(word.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

bool ParseCount(const char* text, std::uint64_t& out) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoull(text, &end, 10);
  return *end == '\0' && errno == 0;
}

// Fills in a key action from its name (the rest of the line); "" or the error.
std::string ParseKey(const std::string& name, Action& a) {
  if (name.empty()) return "key without a name";
  std::vector<char32_t> cps;
  if (!DecodeUtf8(name, cps)) return "the key's name is not UTF-8";
  if (name.find_first_not_of("0123456789") == std::string::npos) {
    if (!ParseInt(name, a.Key)) return "key code out of range: " + name;
  } else if (cps.size() == 1 && cps[0] > 0x7F) {
    // A character off the ASCII range: its key, as SDL names it, types it.
    const std::string why = Untypable(name);
    if (!why.empty()) return "key " + name + " cannot be typed: " + why;
    a.Key = static_cast<std::int32_t>(cps[0]);
    a.Text = name;
    return "";
  } else if (name == "Enter") {
    a.Key = SDLK_RETURN;
  } else {
    a.Key = SDL_GetKeyFromName(name.c_str());
    if (a.Key == SDLK_UNKNOWN) return "unknown key " + name;
  }
  if (a.Key >= 32 && a.Key < 127) a.Text = std::string(1, static_cast<char>(a.Key));
  return "";
}

bool IsMouse(const std::string& name) {
  for (const char* k :
       {"down", "up", "rightdown", "rightup", "click", "rightclick", "move", "doubleclick"}) {
    if (name == k) return true;
  }
  return false;
}

void ReadScript(const char* path) {
  std::ifstream in(path);
  if (!in) Fail(std::string("cannot read the script ") + path + ": " + std::strerror(errno));
  std::string line;
  std::uint64_t previous = 0;
  int previousLine = 0;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // written on Windows
    const auto fail = [&](const std::string& what) {
      Fail(std::string(path) + ":" + std::to_string(number) + ": " + what);
    };
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first[0] == '#') continue;
    Action a;
    a.Line = number;
    std::uint64_t pump = 0;
    if (!ParseCount(first.c_str(), pump) || !(words >> a.Name)) {
      fail("expected \"<pump> <action> [args]\"");
    }
    if (pump == 0) fail("pumps count from 1");
    if (pump < previous) {
      fail("pump " + std::to_string(pump) + " comes before pump " + std::to_string(previous) +
           " of line " + std::to_string(previousLine) + ": the lines must be in order");
    }
    std::string rest;
    std::getline(words >> std::ws, rest);
    std::vector<std::string> args;
    for (std::istringstream split(rest); split >> first;) args.push_back(first);
    if (IsMouse(a.Name)) {
      if (args.size() < 2) fail(a.Name + " needs X and Y");
      if (args.size() > 2) fail(a.Name + " takes X and Y only, not \"" + args[2] + "\"");
      if (!ParseInt(args[0], a.X)) fail("X is not a whole number: " + args[0]);
      if (!ParseInt(args[1], a.Y)) fail("Y is not a whole number: " + args[1]);
    } else if (a.Name == "text") {
      if (rest.empty()) fail("text without anything to type");
      const std::string why = Untypable(rest);
      if (!why.empty()) fail("cannot type \"" + rest + "\": " + why);
      a.Text = rest;
    } else if (a.Name == "key") {
      std::string name;
      for (const std::string& w : args) name += (name.empty() ? "" : " ") + w;
      const std::string error = ParseKey(name, a);
      if (!error.empty()) fail(error);
    } else if (a.Name == "snapshot" || a.Name == "quit") {
      if (!args.empty()) fail(a.Name + " takes nothing, not \"" + args[0] + "\"");
    } else {
      fail("unknown action " + a.Name);
    }
    previous = pump;
    previousLine = number;
    Script().emplace(pump, a);
  }
}

// ---- Frames. ----

std::uint64_t g_framePumps = 0;
std::uint64_t g_lastFrameHash = 0;
int g_frames = 0;
constexpr int kMaxFrames = 1000;

void MaybeFrame(std::uint64_t pump) {
  if (g_framePumps == 0 || pump % g_framePumps != 0 || ScreenForm == nullptr ||
      g_frames >= kMaxFrames) {
    return;
  }
  const tk::Bitmap& picture = ScreenForm->Native().Surface().Picture();
  std::uint64_t hash = 1469598103934665603ull;
  const std::size_t n = static_cast<std::size_t>(picture.Width()) * picture.Height();
  for (std::size_t i = 0; i < n; ++i) hash = (hash ^ picture.Data()[i]) * 1099511628211ull;
  if (g_frames > 0 && hash == g_lastFrameHash) return;
  g_lastFrameHash = hash;
  std::string path = g_out;
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0)
    path.resize(path.size() - 4);
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%08llu.png", static_cast<unsigned long long>(pump));
  SaveTo(path + suffix);
  if (++g_frames == kMaxFrames) {
    std::fprintf(stderr, "render: %d frames saved, no more\n", kMaxFrames);
  }
}

std::string Absolute(const char* path) {
  if (path[0] == '/') return path;
#ifdef _WIN32
  if (path[0] == '\\' || (path[0] != '\0' && path[1] == ':')) return path;
#endif
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) return path;
  return std::string(here) + "/" + path;
}

bool Install() {
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);  // SDL's own: the C library may have none
  const char* out = std::getenv("KORVEL_RENDER_OUT");
  if (out == nullptr || *out == '\0') {
    Fail("KORVEL_RENDER_OUT is not set: it names the PNG file the picture is saved to");
  }
  // Absolute: a program that changes its folder still saves where it was asked.
  const std::string where = Absolute(out);
  const char* status = std::getenv("KORVEL_RENDER_STATUS");
  const std::string statusWhere = status != nullptr && *status != '\0' ? Absolute(status) : "";
  if (where.size() >= sizeof g_out || statusWhere.size() >= sizeof g_status) {
    Fail("KORVEL_RENDER_OUT or KORVEL_RENDER_STATUS is too long");
  }
  std::snprintf(g_out, sizeof g_out, "%s", where.c_str());
  std::snprintf(g_outPart, sizeof g_outPart, "%s.part", where.c_str());
  std::snprintf(g_outSaving, sizeof g_outSaving, "%s.saving", where.c_str());
  std::snprintf(g_status, sizeof g_status, "%s", statusWhere.c_str());
  g_pid.store(getpid());
  RealNowNs();  // resolves the real clock before any handler needs it
  g_lastPumpNs.store(RealNowNs());
  InstallHandlers();

  tk::hooks::SetTickSource([] {
    const std::uint64_t reads = g_tickReads.fetch_add(1) + 1;
    return static_cast<std::uint32_t>(reads * 16 + g_sleptNs.load() / 1'000'000);
  });
  // A wait loop never sleeps: on virtual time nothing comes by waiting.
  tk::hooks::SetIdleWait([](std::int64_t) {});
  tk::hooks::SetMessageBoxHook([](const tk::hooks::MessageBoxCall& call) {
    std::fprintf(stderr, "render: box \"%s\": %s\n", call.Caption.c_str(), call.Text.c_str());
    if (call.Text == "Beenden") Snapshot();
    return tk::mrOk;
  });
  if (const char* path = std::getenv("KORVEL_RENDER_SCRIPT")) ReadScript(path);
  std::uint64_t limit = 1000000;
  if (const char* given = std::getenv("KORVEL_RENDER_LIMIT")) {
    if (!ParseCount(given, limit))
      Fail(std::string("KORVEL_RENDER_LIMIT is not a count: ") + given);
  }
  if (const char* given = std::getenv("KORVEL_RENDER_FRAMES")) {
    if (!ParseCount(given, g_framePumps) || g_framePumps == 0) {
      Fail(std::string("KORVEL_RENDER_FRAMES is not a count of pumps: ") + given);
    }
  }
  double seconds = 10;
  if (const char* given = std::getenv("KORVEL_RENDER_SECONDS")) {
    char* end = nullptr;
    seconds = std::strtod(given, &end);
    if (*given == '\0' || *end != '\0' || !(seconds >= 0 && seconds < 1e9)) {
      Fail(std::string("KORVEL_RENDER_SECONDS is not a number of seconds: ") + given);
    }
  }
#ifndef _WIN32
  g_startNs = RealNowNs();
  if (seconds > 0) {
    g_wallLimitNs = static_cast<std::int64_t>(seconds * 1e9);
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(g_wallLimitNs / 1'000'000'000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(g_wallLimitNs % 1'000'000'000 / 1000);
    if (timer.it_value.tv_sec == 0 && timer.it_value.tv_usec == 0) timer.it_value.tv_usec = 1;
    setitimer(ITIMER_REAL, &timer, nullptr);
  }
#endif
  const std::uint64_t last = Script().empty() ? 0 : Script().rbegin()->first;
  const std::uint64_t stop = last + limit;
  tk::hooks::SetPumpObserver([stop](std::uint64_t pump) {
    g_pump.store(pump);
    g_lastPumpNs.store(RealNowNs());
    RecordPicture();
    // Taken out first: a click adds its button's release to the script.
    std::vector<Action> now;
    auto [first, end] = Script().equal_range(pump);
    for (auto it = first; it != end; ++it) now.push_back(it->second);
    Script().erase(first, end);
    for (const Action& a : now) Perform(pump, a);
    MaybeFrame(pump);
    if (pump == stop) {
      Line line;
      line.Add("render: the program still runs at pump ").Add(pump).Add("; stopped");
      std::fprintf(stderr, "%s\n", line.text);
      Snapshot();
      line.Add("\n");
      WriteStatus("pumps", 3, line);
      std::fflush(stderr);
      std::_Exit(3);
    }
  });
  // However the program ends (returning from main, Halt, Escape, the close box),
  // the picture it left is saved.
  tk::hooks::SetShutdownObserver([] {
    Line line;
    line.Add("render: the program ended at pump ").Add(tk::hooks::PumpCount());
    std::fprintf(stderr, "%s\n", line.text);
    Snapshot();
    // The window goes next: the handlers must not read its picture any more.
    g_pixels.store(nullptr);
    g_savedAtEnd.store(true);
    line.Add("\n");
    WriteStatus("ended", -1, line);
  });
  return true;
}

const bool g_installed = Install();

}  // namespace
