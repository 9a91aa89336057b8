// The SDL window system under the offscreen driver, fed real SDL events.
#include "platform/sdl_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/window.h"

namespace {

// Pushes one event for the window, then a key release, and takes one message with the
// blocking take: an event that made no message would leave the take waiting, and the
// release then wakes it with the wrong message instead of hanging the test.
qm::Message FirstMessageAfter(qm::WindowSystem& windows, SDL_Event e) {
  SDL_PushEvent(&e);
  SDL_Event release{};
  release.type = SDL_KEYUP;
  // SDL keeps windowID at the same offset in the window, motion, button and wheel events, so
  // reading it through the window member works for all the cases below.
  release.key.windowID = e.window.windowID;
  SDL_PushEvent(&release);
  qm::Message m;
  windows.GetMessage(m);
  qm::Message rest;
  // Takes out the key release and whatever else is queued, so the next case starts with an empty
  // queue.
  while (windows.PeekMessage(rest)) {
  }
  return m;
}

// A real window of the SDL window system, its first events already taken.
class SdlWindowSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    windows.RegisterClass(qm::WindowClass{"SdlTest", qm::DefWindowProc, {}});
    window = windows.CreateWindow("SdlTest", "SdlTest", qm::kStyleVisible, 0, 0, 64, 48);
    if (!window) {
      const char* ci = std::getenv("CI");
      if (ci && std::strcmp(ci, "true") == 0) FAIL() << "no SDL window under the offscreen driver";
      GTEST_SKIP() << "no SDL window";
    }
    id = SDL_GetWindowID(qm::SdlHandleOf(window.get()));
    qm::Message m;
    while (windows.PeekMessage(m)) {
    }
  }
  void TearDown() override {
    window.reset();
    windows.UnregisterClass("SdlTest");
  }

  qm::WindowSystem& windows = qm::SdlWindows();
  std::unique_ptr<qm::Window> window;
  uint32_t id = 0;
};

TEST_F(SdlWindowSystem, EveryEventTheLoopMustSeeEndsABlockingTake) {
  qm::Message m;

  auto windowEvent = [this](SDL_WindowEventID event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = event;
    return e;
  };
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = id;
  motion.motion.x = 10;
  motion.motion.y = 20;
  motion.motion.state = SDL_BUTTON_LMASK;
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.windowID = id;
  press.button.button = SDL_BUTTON_LEFT;
  press.button.x = 3;
  press.button.y = 4;
  SDL_Event release = press;
  release.type = SDL_MOUSEBUTTONUP;
  release.button.button = SDL_BUTTON_RIGHT;
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = id;
  wheel.wheel.y = -1;

  struct Case {
    const char* what;
    SDL_Event event;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
  } cases[] = {
      {"focus gained", windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), qm::kMsgActivate, 1, 0},
      {"focus lost", windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), qm::kMsgActivate, 0, 0},
      {"shown", windowEvent(SDL_WINDOWEVENT_SHOWN), qm::kMsgShowWindow, 1, 0},
      {"hidden", windowEvent(SDL_WINDOWEVENT_HIDDEN), qm::kMsgShowWindow, 0, 0},
      {"restored", windowEvent(SDL_WINDOWEVENT_RESTORED), qm::kMsgSize, qm::kSizeRestored, 0},
      {"minimised", windowEvent(SDL_WINDOWEVENT_MINIMIZED), qm::kMsgSize, qm::kSizeMinimized, 0},
      {"exposed", windowEvent(SDL_WINDOWEVENT_EXPOSED), qm::kMsgPaint, 0, 0},
      {"mouse moved", motion, qm::kMsgMouseMove, qm::kMouseLeft, 10 | 20 << 16},
      {"button pressed", press, qm::kMsgMouseButtonDown, qm::kMouseLeft, 3 | 4 << 16},
      {"button released", release, qm::kMsgMouseButtonUp, qm::kMouseRight, 3 | 4 << 16},
      {"wheel", wheel, qm::kMsgMouseWheel, static_cast<uintptr_t>(-1), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m = FirstMessageAfter(windows, c.event);
    EXPECT_EQ(m.window, window.get());
    EXPECT_EQ(m.message, c.message);
    EXPECT_EQ(m.wParam, c.wParam);
    EXPECT_EQ(m.lParam, c.lParam);
  }
}

// The main loop's sleep between ticks: it lasts its time when nothing comes, and an
// event from elsewhere (here another thread) ends it with its message.
TEST_F(SdlWindowSystem, ATimedWaitEndsWithItsTimeOrTheFirstEvent) {
  qm::Message m;

  uint64_t start = SDL_GetTicks64();
  EXPECT_FALSE(windows.WaitMessage(30));
  EXPECT_GE(SDL_GetTicks64() - start, 29u);

  std::thread presser([this] {
    SDL_Delay(20);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = id;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
  });
  start = SDL_GetTicks64();
  EXPECT_TRUE(windows.WaitMessage(60000));
  presser.join();
  EXPECT_LT(SDL_GetTicks64() - start, 60000u);
  ASSERT_TRUE(windows.PeekMessage(m));
  EXPECT_EQ(m.message, qm::kMsgKeyDown);
  EXPECT_EQ(m.wParam, qm::kKeyEscape);
  while (windows.PeekMessage(m)) {
  }
}

}  // namespace
