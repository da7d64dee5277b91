#include "toolkit/backend/win32/Win32Output.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>
#include <cstring>
#include <thread>

#include <windows.h>

#include "toolkit/ToolkitLock.h"

namespace tk::sdl {

namespace {

// Whether this runs under Wine.
bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class Win32Output final : public backend::WindowOutput {
 public:
  explicit Win32Output(HWND window) : window_(window) {}
  ~Win32Output() override { StopExposes(); }

  // Windows keeps a window's picture while it is covered or minimised (the
  // desktop's compositor holds it). Wine has the X server show it, which loses
  // what was covered, and repaints that only when the window's own thread looks
  // at its queue: the program's, which waits outside the toolkit. Nothing of
  // that reaches another thread, so under Wine, while the program stays outside
  // the toolkit, the whole window counts as exposed every kRepaintMs.
  void WatchExposes(Exposed exposed, void* context) override {
    if (repainter_.joinable() || !UnderWine()) return;
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (stop_ == nullptr) return;
    repainter_ = std::thread([this, exposed, context] {
      std::uint32_t seen = detail::ToolkitLock::Epoch();
      while (WaitForSingleObject(stop_, kRepaintMs) == WAIT_TIMEOUT) {
        const std::uint32_t now = detail::ToolkitLock::Epoch();
        if (now == seen) exposed(context, {0, 0, INT32_MAX, INT32_MAX});
        seen = now;
      }
    });
  }

  void StopExposes() override {
    if (!repainter_.joinable()) return;
    SetEvent(stop_);
    repainter_.join();
    CloseHandle(stop_);
    stop_ = nullptr;
  }

  bool Put(const Bitmap& picture, const TRect& part) override {
    return PutFrom(picture, part, true);
  }
  bool PutFromProgram(const Bitmap& picture, const TRect& part) override {
    return PutFrom(picture, part, false);
  }

  // Either thread (never both at once: the toolkit lock). The presenter's
  // `fromHelper`: false when nothing could be drawn (the change stays waiting
  // and it tries again); the program's thread's present counts as made, as
  // through SDL's window surface.
  bool PutFrom(const Bitmap& picture, const TRect& part, bool fromHelper) {
    // A DC is used by one thread at a time: the program's thread draws on the
    // window's own DC (SDL's window class keeps one, CS_OWNDC: no call to the
    // window server to get it), the presenter on one from the cache, of its
    // thread alone. Both are clipped to the window's visible client area.
    HDC dc = fromHelper ? GetDCEx(window_, nullptr, DCX_CACHE) : GetDC(window_);
    if (dc == nullptr) return !fromHelper;
    const int w = part.Right - part.Left;
    const int h = part.Bottom - part.Top;
    // Only the rows of the part, as a top-down image as wide as the picture
    // (its rows are 4-byte pixels, so already aligned as a DIB's must be): the
    // source rectangle then starts at the image's first row, with no question
    // of which corner a DIB's rows count from.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = picture.Width();
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;  // 0x00RRGGBB in each pixel, as the picture's
    info.bmiHeader.biCompression = BI_RGB;
    const int lines = SetDIBitsToDevice(
        dc, part.Left, part.Top, static_cast<DWORD>(w), static_cast<DWORD>(h), part.Left, 0, 0,
        static_cast<UINT>(h), picture.Row(part.Top), &info, DIB_RGB_COLORS);
    // Out of this thread's batch of drawing calls before the other thread may
    // present over it.
    GdiFlush();
    ReleaseDC(window_, dc);
    if (!fromHelper) return true;
    if (lines == 0) return false;
    // Wine keeps what is drawn on a window in a buffer of its own and sends it
    // to the X server when a thread of the process looks at its (empty) message
    // queue; the main thread, sleeping, does not. Windows itself puts it on the
    // screen as drawn: there this asks for nothing (the queue stays empty, this
    // thread has no window).
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD);
    return true;
  }

 private:
  static constexpr DWORD kRepaintMs = 250;
  HWND window_;
  HANDLE stop_ = nullptr;
  std::thread repainter_;
};

}  // namespace

std::unique_ptr<backend::WindowOutput> StartWin32Output(SDL_Window* sdlWindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(sdlWindow, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WINDOWS ||
      info.info.win.window == nullptr)
    return nullptr;
  return std::make_unique<Win32Output>(info.info.win.window);
}

}  // namespace tk::sdl
