/*
 * Puts SDL windows and events behind the Window and WindowSystem interfaces. Pump and PumpFor
 * drain SDL's event queue through Translate, which looks up the live window for the event's SDL id
 * and enqueues a Message. No window procedure runs during that translation; the application loop
 * takes the message from the queue and dispatches it later. Window creation brings SDL's video and
 * events up on demand, so until then the pumps have no event source and take a separate path.
 */
#include "platform/sdl_window.h"

#include <algorithm>
#include <cstdint>

#include "platform/cp932.h"
#include "platform/log.h"
#include "platform/sdl.h"

namespace qm {

namespace {

// Owns the SDL_Window from construction to destruction. Destroy() only hides it, so the handle
// stays valid for calls made between Destroy() and the deletion of the object.
class SdlWindow : public Window {
 public:
  SdlWindow(SDL_Window* window, WindowProc proc, uint32_t style)
      : Window(proc, style), window_(window) {}
  ~SdlWindow() override { SDL_DestroyWindow(window_); }

  SDL_Window* Handle() const { return window_; }

  void GetClientSize(int& width, int& height) const override {
    SDL_GetWindowSize(window_, &width, &height);
  }
  // The placement is remembered as well as applied, because SetFullScreen(false) needs it again
  // when this call came while the window was full screen.
  void SetPlacement(int x, int y, int clientWidth, int clientHeight) override {
    placement_ = {x, y, clientWidth, clientHeight};
    SDL_SetWindowSize(window_, clientWidth, clientHeight);
    SDL_SetWindowPosition(window_, x, y);
  }
  void SetStyle(uint32_t style) override {
    Window::SetStyle(style);
    SDL_SetWindowBordered(window_, (style & kStyleCaption) ? SDL_TRUE : SDL_FALSE);
    if (style & kStyleVisible) SDL_ShowWindow(window_);
  }
  void SetFullScreen(bool on) override {
    // Read before the switch, since afterwards the flags describe the new state. A width of 0 in
    // placement_ means SetPlacement was never called with a real size, and then SDL's own restored
    // size and position stand.
    bool was = IsFullScreen();
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // A placement made while the window covered the display applies once it is back.
    if (was && !on && placement_.w > 0) {
      SDL_SetWindowSize(window_, placement_.w, placement_.h);
      SDL_SetWindowPosition(window_, placement_.x, placement_.y);
    }
  }
  bool IsFullScreen() const override {
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this test is true
    // for either kind of full screen.
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  }
  void Show() override { SDL_ShowWindow(window_); }
  void SetIcon(const Image& icon) override {
    if (icon.Empty()) return;
    // The surface borrows the icon's pixels rather than copying them, with a row pitch in bytes:
    // 32 pixels wide gives 128. SDL_SetWindowIcon makes its own copy, so the surface can be freed
    // at once and the image need not outlive this call.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(icon.pixels.data()), icon.width, icon.height, 32, icon.width * 4,
        SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
  }
  bool IsForeground() const override {
    // Tested before the headless case, or a destroyed window would still count as foreground
    // there.
    if (IsDestroyed()) return false;
    if (IsHeadlessVideo()) return true;
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
  }

 protected:
  void OnDestroy() override { SDL_HideWindow(window_); }

 private:
  SDL_Window* window_;
  SDL_Rect placement_{0, 0, 0, 0};
};

// Both Enter keys give kKeyReturn, so one accelerator entry serves both. Keys without a case all
// become kKeyOther and cannot be told apart afterwards.
uintptr_t KeyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE:
      return kKeyEscape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return kKeyReturn;
    case SDLK_F1:
      return kKeyF1;
    default:
      return kKeyOther;
  }
}

// Takes an SDL button mask, either the held buttons of a motion event or the single bit
// SDL_BUTTON() makes from a button number. SDL numbers the right button 3, which gives mask 4 and
// comes out as kMouseRight, 2. Extra side buttons give 0.
uintptr_t MouseButtonsOf(uint32_t state) {
  uintptr_t b = 0;
  if (state & SDL_BUTTON_LMASK) b |= kMouseLeft;
  if (state & SDL_BUTTON_RMASK) b |= kMouseRight;
  if (state & SDL_BUTTON_MMASK) b |= kMouseMiddle;
  return b;
}

// Packs x into the low 16 bits and y into the next 16: (10, 20) becomes 20 * 65536 + 10 = 1310730.
// Without the mask, a negative x would set the bits that belong to y.
intptr_t MousePosition(int x, int y) {
  return static_cast<intptr_t>((x & 0xFFFF) | ((y & 0xFFFF) << 16));
}

// Left and right variants fold into one flag, and Caps Lock and Num Lock are dropped.
// TranslateAccelerator compares the result for equality, so a lock key left in would stop every
// accelerator from matching.
intptr_t ModifiersOf(uint16_t mod) {
  intptr_t m = 0;
  if (mod & KMOD_ALT) m |= kModAlt;
  if (mod & KMOD_SHIFT) m |= kModShift;
  if (mod & KMOD_CTRL) m |= kModCtrl;
  return m;
}

class SdlWindowSystem : public WindowSystem {
 public:
  int ShowCursor(bool show) override {
    // The base class keeps the count even while video is down; NewWindow applies a negative count
    // once there is a window. From 0, one hide gives -1 and hides the cursor, and one show brings
    // it back to 0 and visible.
    int count = WindowSystem::ShowCursor(show);
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return count;
  }
  int CursorY() const override {
    int x = 0, y = 0;
    // Desktop coordinates, not relative to a window's client area as in mouse messages.
    SDL_GetGlobalMouseState(&x, &y);
    return y;
  }

 protected:
  std::unique_ptr<Window> NewWindow(const WindowClass& windowClass, const std::string& caption,
                                    uint32_t style, int x, int y, int clientWidth,
                                    int clientHeight) override {
    if (!InitSdl(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) return nullptr;
    if (NoDisplayFound()) {
      LogLine("cannot open the window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
      return nullptr;
    }
    // The window's pixel format is fixed when it is made; the device only blits into it.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    uint32_t flags =
        SDL_WINDOW_OPENGL | ((style & kStyleVisible) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    if (!(style & kStyleCaption)) flags |= SDL_WINDOW_BORDERLESS;
    // SDL takes UTF-8 titles, while the caption arrives in code page 932.
    SDL_Window* window =
        SDL_CreateWindow(Cp932ToUtf8(caption).c_str(), x, y, clientWidth, clientHeight, flags);
    if (!window) {
      LogLine(std::string("cannot open the window: ") + SDL_GetError());
      return nullptr;
    }
    SDL_DisableScreenSaver();
    if (cursorCount_ < 0) SDL_ShowCursor(SDL_DISABLE);
    return std::make_unique<SdlWindow>(window, windowClass.proc, style);
  }

  void Pump(bool wait) override {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) {
      // Nothing can ever arrive; a blocking take must not spin for ever.
      if (wait) PostQuitMessage(0);
      return;
    }
    SDL_Event e;
    // Blocks for one event at most, then drains the rest without waiting. The event may translate
    // to no message at all, so GetMessage calls this in a loop.
    if (wait && SDL_WaitEvent(&e)) Translate(e);
    while (SDL_PollEvent(&e)) Translate(e);
  }

  void PumpFor(uint32_t milliseconds) override {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) {
      // Sleeping keeps the caller's pace; returning at once would turn a loop around WaitMessage
      // into a busy one.
      SDL_Delay(milliseconds);
      return;
    }
    SDL_Event e;
    // SDL takes a signed timeout, and -1 means wait without limit. The clamp turns 4294967295 into
    // 2147483647 instead of -1.
    if (SDL_WaitEventTimeout(&e, static_cast<int>(std::min<uint32_t>(milliseconds, INT32_MAX))))
      Translate(e);
    while (SDL_PollEvent(&e)) Translate(e);
  }

 private:
  // Null when SDL no longer knows the id or the window belongs to no live Window; callers then
  // drop the event or choose another target.
  Window* Find(uint32_t windowId) const {
    SDL_Window* sdl = SDL_GetWindowFromID(windowId);
    for (Window* w : LiveWindows()) {
      if (SdlHandleOf(w) == sdl) return w;
    }
    return nullptr;
  }

  void Translate(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        // The close button of the last window, SIGINT or SIGTERM: ask every window to close.
        for (Window* w : LiveWindows()) Enqueue(Message{w, kMsgClose, 0, 0});
        break;
      case SDL_WINDOWEVENT: {
        // Every change the loop has to see becomes a message: one that only SDL saw
        // would leave a loop waiting in the background asleep.
        Window* w = Find(e.window.windowID);
        if (!w) break;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            Enqueue(Message{w, kMsgClose, 0, 0});
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            Enqueue(Message{w, kMsgPaint, 0, 0});
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_FOCUS_LOST:
            Enqueue(Message{w, kMsgActivate, e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED, 0});
            break;
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_HIDDEN:
            Enqueue(Message{w, kMsgShowWindow, e.window.event == SDL_WINDOWEVENT_SHOWN, 0});
            break;
          case SDL_WINDOWEVENT_RESTORED:
            Enqueue(Message{w, kMsgSize, kSizeRestored, 0});
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            Enqueue(Message{w, kMsgSize, kSizeMinimized, 0});
            break;
          case SDL_WINDOWEVENT_MAXIMIZED:
            Enqueue(Message{w, kMsgSize, kSizeMaximized, 0});
            break;
          default:
            break;
        }
        break;
      }
      case SDL_MOUSEMOTION:
        if (Window* w = Find(e.motion.windowID))
          Enqueue(Message{w, kMsgMouseMove, MouseButtonsOf(e.motion.state),
                          MousePosition(e.motion.x, e.motion.y)});
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (Window* w = Find(e.button.windowID))
          Enqueue(Message{
              w, e.type == SDL_MOUSEBUTTONDOWN ? kMsgMouseButtonDown : kMsgMouseButtonUp,
              MouseButtonsOf(SDL_BUTTON(e.button.button)), MousePosition(e.button.x, e.button.y)});
        break;
      case SDL_MOUSEWHEEL:
        if (Window* w = Find(e.wheel.windowID))
          Enqueue(Message{w, kMsgMouseWheel,
                          static_cast<uintptr_t>(static_cast<intptr_t>(e.wheel.y)), 0});
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        Window* w = Find(e.key.windowID);
        // A key event can carry no window id when no window has keyboard focus. It then goes to
        // the oldest live window, as windows are listed in order of creation.
        if (!w && !LiveWindows().empty()) w = LiveWindows().front();
        if (!w) break;
        Enqueue(Message{w, e.type == SDL_KEYDOWN ? kMsgKeyDown : kMsgKeyUp, KeyOf(e.key.keysym.sym),
                        ModifiersOf(e.key.keysym.mod)});
        break;
      }
      default:
        break;
    }
  }
};

}  // namespace

// dynamic_cast yields null for a null pointer as well as for a window of another backend, so
// neither needs a test of its own.
SDL_Window* SdlHandleOf(Window* window) {
  auto* sdl = dynamic_cast<SdlWindow*>(window);
  return sdl ? sdl->Handle() : nullptr;
}

WindowSystem& SdlWindows() {
  static SdlWindowSystem system;
  return system;
}

}  // namespace qm
