// The present path of a backend whose windows each have an output of their own
// (X11: a display connection and an image shared with the server; Windows: the
// window's device context), through which the program's thread and the
// presenter's present alike. SDL's window surface serves only a window that no
// such output can serve.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "toolkit/backend/Backend.h"

namespace tk::backend {

// An output of one window, for both threads.
class WindowOutput : public HelperOutput {
 public:
  // The program's thread: as Put, with whatever the output makes once on its
  // first use (the X server's shared image).
  virtual bool PutFromProgram(const Bitmap& picture, const TRect& part) = 0;
};

class WindowOutputs : public Backend {
 public:
  bool Present(SDL_Window* window, const Bitmap& picture, const TRect& part) override {
    WindowOutput* output = OutputOf(window);
    if (output == nullptr) return Backend::Present(window, picture, part);
    const TRect r = part.Intersected(picture.Bounds());
    return r.Empty() || output->PutFromProgram(picture, r);
  }
  std::unique_ptr<HelperOutput> StartHelperOutput(sdl::Window& /*window*/,
                                                  SDL_Window* sdlWindow) override {
    WindowOutput* output = OutputOf(sdlWindow);
    if (output == nullptr) return nullptr;
    return std::make_unique<BorrowedOutput>(*output);
  }
  void WindowGone(SDL_Window* window) override {
    std::erase_if(outputs_, [window](const auto& entry) { return entry.first == window; });
  }
  void Closing() override { outputs_.clear(); }

 protected:
  // The window's output, or null where none can serve it.
  virtual std::unique_ptr<WindowOutput> MakeOutput(SDL_Window* window) = 0;

 private:
  // Made at the window's first present (or null, once).
  WindowOutput* OutputOf(SDL_Window* window) {
    for (const auto& [w, output] : outputs_) {
      if (w == window) return output.get();
    }
    outputs_.emplace_back(window, MakeOutput(window));
    return outputs_.back().second.get();
  }

  // Made and dropped by the program's thread only, before the window's
  // presenter starts and after it has ended.
  std::vector<std::pair<SDL_Window*, std::unique_ptr<WindowOutput>>> outputs_;
};

}  // namespace tk::backend
