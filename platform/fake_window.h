// An in-memory window system for tests: messages are posted by hand, the foreground
// state is a flag, and a blocking take with nothing queued runs a test callback.
#pragma once

#include <functional>

#include "platform/window.h"

namespace qm {

class FakeWindow : public Window {
 public:
  FakeWindow(WindowProc proc, uint32_t style, int x, int y, int w, int h)
      : Window(proc, style), x(x), y(y), width(w), height(h) {}

  int x, y, width, height;
  bool fullScreen = false;
  bool foreground = true;
  bool shown = false;
  int menuRedraws = 0;
  Image icon;

  void GetClientSize(int& w, int& h) const override {
    w = width;
    h = height;
  }
  void SetPlacement(int nx, int ny, int w, int h) override {
    x = nx;
    y = ny;
    width = w;
    height = h;
  }
  void SetFullScreen(bool on) override { fullScreen = on; }
  bool IsFullScreen() const override { return fullScreen; }
  void Show() override { shown = true; }
  void SetIcon(const Image& i) override { icon = i; }
  bool IsForeground() const override { return foreground && !IsDestroyed(); }
  void DrawMenuBar() override { ++menuRedraws; }

 protected:
  void OnDestroy() override {}
};

class FakeWindowSystem : public WindowSystem {
 public:
  // Runs when a blocking take finds the queue empty; when it posts nothing either,
  // the take gets a quit message so a test can never hang.
  std::function<void()> onWait;
  // Runs on every non-blocking take that finds the queue empty.
  std::function<void()> onPeek;
  // Runs on every timed wait that finds the queue empty, with its length; without it
  // the wait ends at once and no time passes.
  std::function<void(uint32_t)> onTimedWait;
  int waits = 0;
  int peeks = 0;
  int timedWaits = 0;
  // A loop that spins this long without an end posts the quit message itself.
  int maxPeeks = 1000000;
  int menuBarHeight = 0;
  int cursorY = 100;
  bool refuseWindows = false;
  FakeWindow* last = nullptr;

  int MenuBarHeight() const override { return menuBarHeight; }
  int CursorY() const override { return cursorY; }
  int CursorCount() const { return cursorCount_; }

 protected:
  std::unique_ptr<Window> NewWindow(const WindowClass& windowClass, const std::string&,
                                    uint32_t style, int x, int y, int w, int h) override {
    if (refuseWindows) return nullptr;
    auto window = std::make_unique<FakeWindow>(windowClass.proc, style, x, y, w, h);
    last = window.get();
    return window;
  }
  void Pump(bool wait) override;
  void PumpFor(uint32_t milliseconds) override;
};

}  // namespace qm
