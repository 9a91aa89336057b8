// The main loop on a real X display: in the background it waits for messages, and
// getting the focus back, or a click, must end that wait. Runs under xvfb-run (the
// test "CGame_focus_on_x", with SDL_VIDEODRIVER=x11); elsewhere it is skipped.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/game_app.h"
#include "platform/fake_gfx.h"
#include "platform/sdl_window.h"
#include "platform/window.h"

namespace {

bool OnX() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return std::getenv("DISPLAY") != nullptr && driver != nullptr && std::string(driver) == "x11";
}

// Runs an xdotool command line; true when it succeeded.
bool XDo(const std::string& args) { return std::system(("xdotool " + args).c_str()) == 0; }

// Waits for a state with a generous bound; false when it never came.
bool WaitFor(const std::function<bool()>& state) {
  for (int i = 0; i < 3000 && !state(); ++i) SDL_Delay(10);
  return state();
}

class FocusGame : public CGame {
 public:
  explicit FocusGame(const CGameSetup& setup) : CGame("FocusGame", false, setup) {}
  void Move() override {
    ++moves;
    if (finish) QuitRequest = 1;
  }
  intptr_t WndProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    if (message == qm::kMsgMouseButtonDown && !Window->IsForeground()) ++backgroundClicks;
    return CGame::WndProc(message, wParam, lParam);
  }
  bool Focused() const {
    return (SDL_GetWindowFlags(qm::SdlHandleOf(Window)) & SDL_WINDOW_INPUT_FOCUS) != 0;
  }
  std::atomic<int> moves{0};
  std::atomic<int> backgroundClicks{0};
  std::atomic<bool> finish{false};
};

TEST(FocusOnX, FocusBackAndAClickEndTheBackgroundWait) {
  if (!OnX()) GTEST_SKIP() << "needs an X display: run by the test CGame_focus_on_x";
  if (std::system("command -v xdotool >/dev/null") != 0) FAIL() << "xdotool is needed";
  qm::FakeGraphicsSystem graphics;
  graphics.displayRefreshRate = 0;
  CGameSetup setup;
  setup.exeDir = "/nonexistent-game-folder/";
  setup.args = {"quillmere"};
  setup.graphics = &graphics;
  FocusGame game(setup);
  ASSERT_NE(game.Window, nullptr);
  game.ConfirmQuit = 0;
  // A second window to give the focus to.
  qm::SdlWindows().RegisterClass(qm::WindowClass{"FocusOther", qm::DefWindowProc, {}});
  auto other =
      qm::SdlWindows().CreateWindow("FocusOther", "FocusOther", qm::kStyleVisible, 200, 0, 64, 64);
  ASSERT_NE(other, nullptr);

  bool woke = false, clickWoke = false, wokeAgain = false;
  std::thread script([&] {
    auto focus = [](const char* title) {
      return XDo(std::string("search --sync --name '^") + title + "$' windowfocus --sync");
    };
    // Each step waits for what the loop shows: it moves while in front, and its window
    // has seen the focus go before the next step.
    bool ok = focus("FocusGame") && WaitFor([&] { return game.moves > 3; });
    ok = ok && focus("FocusOther") && WaitFor([&] { return !game.Focused(); });
    const int before = game.moves;
    woke = ok && focus("FocusGame") && WaitFor([&] { return game.moves > before + 3; });
    ok = woke && focus("FocusOther") && WaitFor([&] { return !game.Focused(); });
    ok = ok && XDo("search --sync --name '^FocusGame$' mousemove --window %1 20 20 click 1");
    clickWoke = ok && WaitFor([&] { return game.backgroundClicks > 0; });
    const int still = game.moves;
    game.finish = true;
    wokeAgain = focus("FocusGame") && WaitFor([&] { return game.moves > still; });
    // Whatever happened, the loop ends: a quit wakes any wait.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  game.Run();
  script.join();
  EXPECT_TRUE(woke) << "getting the focus back did not wake the loop";
  EXPECT_TRUE(clickWoke) << "a click on the window in the background did not reach it";
  EXPECT_TRUE(wokeAgain);
  other.reset();
  qm::SdlWindows().UnregisterClass("FocusOther");
}

}  // namespace
