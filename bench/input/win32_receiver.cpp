// The floor for input latency under Wine or on Windows: a plain Win32 program
// whose window waits in GetMessage and prints the monotonic time at which each
// key press and left button press reaches its window procedure:
//   ready
//   key <ns>
//   click <ns>
// <ns>: the performance counter in nanoseconds (under Wine the host's monotonic
// clock, the one the Xlib receiver and the driving script read).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>

namespace {

long long NowNs() {
  static const long long frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return c.QuadPart / frequency * 1'000'000'000 +
         c.QuadPart % frequency * 1'000'000'000 / frequency;
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_KEYDOWN:
      if ((l & (1L << 30)) == 0) {  // not a repeat
        std::printf("key %lld\n", NowNs());
        std::fflush(stdout);
      }
      return 0;
    case WM_LBUTTONDOWN:
      std::printf("click %lld\n", NowNs());
      std::fflush(stdout);
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, w, l);
  }
}

}  // namespace

int main() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW cls = {};
  cls.lpfnWndProc = Procedure;
  cls.hInstance = instance;
  cls.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  cls.lpszClassName = L"win32 receiver";
  if (RegisterClassW(&cls) == 0) {
    std::fprintf(stderr, "win32_receiver: no window class\n");
    return 1;
  }
  const HWND window = CreateWindowExW(0, cls.lpszClassName, L"win32 receiver", WS_OVERLAPPEDWINDOW,
                                      0, 0, 800, 600, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) {
    std::fprintf(stderr, "win32_receiver: no window\n");
    return 1;
  }
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  std::printf("ready\n");
  std::fflush(stdout);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
