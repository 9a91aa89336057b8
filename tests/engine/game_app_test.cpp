#include "engine/game_app.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "fake_rig.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/message_box.h"

namespace {

// One command line and the values the game's fields must hold after construction. The sizes are
// the parsed ones, before any limit is applied, which is why rows may expect 0 or -7.
struct CommandLineCase {
  std::vector<std::string> args;
  int windowWidth, windowHeight, fullWidth, fullHeight, refreshRate;
  bool fullScreen, confirmQuit;
};

// -w and -h set the windowed and the full-screen size together, while -ww, -wh, -fw and -fh set
// one of the two. An option consumed as a value loses its own meaning: in {"q", "-w", "-f"} the -f
// is read as the width 0, and full screen stays off.
TEST(CommandLine, ReadsOptionsAsTheGameAlwaysHas) {
  const CommandLineCase cases[] = {
      {{"q"}, 640, 480, 640, 480, 60, false, true},
      {{"q", "-w", "800", "-h", "600"}, 800, 600, 800, 600, 60, false, true},
      {{"q", "-ww", "800"}, 800, 480, 640, 480, 60, false, true},
      {{"q", "-wh", "300", "-fw", "1024", "-fh", "768"}, 640, 300, 1024, 768, 60, false, true},
      // A value option as the last argument changes nothing.
      {{"q", "-w"}, 640, 480, 640, 480, 60, false, true},
      {{"q", "-r"}, 640, 480, 640, 480, 60, false, true},
      // The next argument is always the value: no digits read as 0.
      {{"q", "-w", "wide"}, 0, 480, 0, 480, 60, false, true},
      {{"q", "-w", "-f"}, 0, 480, 0, 480, 60, false, true},
      {{"q", "-w", "  +12px"}, 12, 480, 12, 480, 60, false, true},
      {{"q", "-h", "-7"}, 640, -7, 640, -7, 60, false, true},
      {{"q", "-w", "99999999999"}, INT_MAX, 480, INT_MAX, 480, 60, false, true},
      {{"q", "-r", "75"}, 640, 480, 640, 480, 75, false, true},
      {{"q", "-f", "-nce"}, 640, 480, 640, 480, 60, true, false},
      // Whole and case-sensitive matches only; unknown arguments are ignored.
      {{"q", "-W", "800", "-fullscreen", "-F", "-w800"}, 640, 480, 640, 480, 60, false, true},
      // Argument 0 is the program, never an option.
      {{"-f"}, 640, 480, 640, 480, 60, false, true},
  };
  for (const CommandLineCase& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    // A new rig and game for every row keep one command line's settings from leaking into the
    // next.
    FakeRig rig;
    ProbeGame game(rig.Setup(c.args));
    EXPECT_EQ(game.WindowWidth, c.windowWidth);
    EXPECT_EQ(game.WindowHeight, c.windowHeight);
    EXPECT_EQ(game.FullWidth, c.fullWidth);
    EXPECT_EQ(game.FullHeight, c.fullHeight);
    EXPECT_EQ(game.RefreshRate, c.refreshRate);
    EXPECT_EQ(game.FullScreen != 0, c.fullScreen);
    EXPECT_EQ(game.ConfirmQuit != 0, c.confirmQuit);
  }
}

TEST(CGameConstruction, OpensTheWindowClearsAndPresentsOnce) {
  FakeRig rig;
  // The window map is shared by all games, so the test compares with the count found here and does
  // not assume an empty map.
  size_t before = window_map.size();
  {
    ProbeGame game(rig.Setup());
    ASSERT_NE(game.Window, nullptr);
    EXPECT_EQ(window_map.at(game.Window), &game);
    EXPECT_EQ(game.ExeDir, "/nonexistent-game-folder/");
    EXPECT_EQ(game.Fake()->width, 640);
    EXPECT_EQ(game.Fake()->height, 480);
    EXPECT_EQ(game.Window->Style(), qm::kStyleVisible | qm::kStyleCaption | qm::kStyleSysMenu);
    qm::FakeDevice* device = rig.graphics.last;
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->clears.size(), 1u);
    EXPECT_EQ(device->clears[0].color, 0xFF000000u);
    EXPECT_EQ(device->PresentCount(), 1);
    // Construction calls only the frame's own hooks.
    EXPECT_EQ(game.lost + game.resets, 0);
    EXPECT_NE(game.Input, nullptr);
  }
  // The inner block has ended and destroyed the game, so its entry must have left the map; a
  // leftover entry would point to a dead object.
  EXPECT_EQ(window_map.size(), before);
}

TEST(CGameConstruction, SizesOfZeroOrLessNeverReachTheWindowOrDevice) {
  FakeRig rig;
  ProbeGame game(rig.Setup({"q", "-w", "0", "-h", "-5", "-f"}));
  EXPECT_EQ(game.WindowWidth, 0);
  EXPECT_EQ(game.WindowHeight, -5);
  EXPECT_EQ(game.Fake()->width, 1);
  EXPECT_EQ(game.Fake()->height, 1);
  for (const qm::PresentParameters& p : rig.graphics.requests) {
    EXPECT_GE(p.backBufferWidth, 1);
    EXPECT_GE(p.backBufferHeight, 1);
  }
  EXPECT_FALSE(rig.graphics.requests.back().windowed);
}

TEST(CGameConstruction, FullScreenFromTheCommandLineSwitchesAfterTheWindowedStart) {
  FakeRig rig;
  ProbeGame game(rig.Setup({"q", "-f", "-fw", "800", "-fh", "600", "-r", "75"}));
  ASSERT_EQ(rig.graphics.requests.size(), 2u);
  EXPECT_TRUE(rig.graphics.requests[0].windowed);
  EXPECT_EQ(rig.graphics.requests[0].backBufferWidth, 640);
  EXPECT_FALSE(rig.graphics.requests[1].windowed);
  EXPECT_EQ(rig.graphics.requests[1].fullScreenRefreshRate, 75);
  EXPECT_TRUE(game.Fake()->fullScreen);
  // The display keeps its mode: the picture is scaled to it.
  EXPECT_EQ(rig.graphics.requests[1].backBufferWidth, 640);
  EXPECT_EQ(rig.graphics.requests[1].backBufferHeight, 480);
}

// The window takes the size asked for, and the back buffer keeps the picture's, in
// every mode and through every switch.
TEST(CGameConstruction, TheWindowTakesItsSizeAndTheBackBufferThePictures) {
  FakeRig rig;
  ProbeGame game(rig.Setup({"q", "-w", "1280", "-h", "960"}));
  EXPECT_EQ(game.Fake()->width, 1280);
  EXPECT_EQ(game.Fake()->height, 960);
  game.ToggleFullScreen();
  ASSERT_TRUE(game.Fake()->fullScreen);
  game.ToggleFullScreen();
  EXPECT_FALSE(game.Fake()->fullScreen);
  EXPECT_EQ(game.Fake()->width, 1280);
  EXPECT_EQ(game.Fake()->height, 960);
  ASSERT_EQ(rig.graphics.requests.size(), 3u);
  for (const qm::PresentParameters& p : rig.graphics.requests) {
    EXPECT_EQ(p.backBufferWidth, 640);
    EXPECT_EQ(p.backBufferHeight, 480);
  }
  EXPECT_EQ(game.Graphics->GetWidth(), 640);
  EXPECT_EQ(game.Graphics->GetHeight(), 480);
}

// The stored setting is read from config.ini in exeDir. -f wins over a stored 0, and a missing
// file or a value of the wrong form leaves full screen off.
TEST(CGameConstruction, FullScreenFromTheSettingsAndTheCommandLine) {
  const struct {
    const char* what;
    const char* config;  // the file's text; null: no file
    std::vector<std::string> args;
    bool full;
  } cases[] = {
      {"Full 1", "[Screen]\r\nFull=0100000001\r\n", {"q"}, true},
      {"Full 0", "[Screen]\r\nFull=0000000000\r\n", {"q"}, false},
      {"-f over Full 0", "[Screen]\r\nFull=0000000000\r\n", {"q", "-f"}, true},
      {"no file", nullptr, {"q"}, false},
      {"a value that is no struct", "[Screen]\r\nFull=1\r\n", {"q"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // mkdtemp writes the generated name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char templ[] = "/tmp/qm-screen-XXXXXX";
    const std::string dir = std::string(mkdtemp(templ)) + "/";
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before the game is constructed and reads it.
    if (c.config) std::ofstream(dir + "config.ini", std::ios::binary) << c.config;
    FakeRig rig;
    CGameSetup setup = rig.Setup(c.args);
    // The folder has to be replaced before construction, because the settings are applied there.
    setup.exeDir = dir;
    ProbeGame game(setup);
    EXPECT_EQ(game.FullScreen != 0, c.full);
    EXPECT_EQ(game.Graphics->IsFullScreen(), c.full);
    EXPECT_TRUE(rig.graphics.requests.front().windowed) << "the device starts windowed";
    std::filesystem::remove_all(dir);
  }
}

// With the window refused, construction still completes but leaves Window and the device null.
// Render and Run must both cope with that, and Run has to return by itself, as nothing here asks
// it to quit.
TEST(CGameConstruction, NoWindowMeansNoDeviceAndARunThatReturns) {
  FakeRig rig;
  rig.windows.refuseWindows = true;
  qm::LogCapture log;
  ProbeGame game(rig.Setup());
  EXPECT_EQ(game.Window, nullptr);
  EXPECT_EQ(game.Graphics->GetDevice(), nullptr);
  game.Render();
  game.Run();
  EXPECT_EQ(game.moves + game.draws, 0);
}

// ---- the main loop

TEST(MainLoop, CatchUpRunsEveryOwedTickThenRendersOnce) {
  for (bool catchUp : {true, false}) {
    SCOPED_TRACE(catchUp ? "catch-up on" : "catch-up off");
    FakeRig rig;
    rig.graphics.displayRefreshRate = 0;  // paced by the timer
    // The readings lie 3.5 ticks apart. With catch-up, three moves run and 0.5 of a tick stays in
    // TickAccum; without it one move runs and the remainder is dropped.
    rig.clock.scriptedCounter = {0, rig.clock.CounterAfterTicks(3.5)};
    ProbeGame game(rig.Setup());
    game.CatchUp = catchUp;
    game.onDraw = [](ProbeGame& g) { g.QuitRequest = 1; };
    game.Run();
    EXPECT_EQ(game.moves, catchUp ? 3 : 1);
    EXPECT_EQ(game.draws, 1);
    EXPECT_DOUBLE_EQ(game.TickAccum, catchUp ? 0.5 : 0.0);
    EXPECT_EQ(game.resets, 1);  // Run starts with the reset hook
    // Run unregisters the window class before it returns, while the game object still exists.
    EXPECT_FALSE(rig.windows.IsClassRegistered("ProbeGame"));
  }
}

TEST(MainLoop, RefreshRateEqualToTheTickRateMakesEveryPassDue) {
  for (bool catchUp : {true, false}) {
    SCOPED_TRACE(catchUp ? "catch-up on" : "catch-up off");
    FakeRig rig;
    rig.graphics.displayRefreshRate = 60;
    rig.clock.stepPerQuery = rig.clock.frequency / 600;  // a tenth of a tick per pass
    ProbeGame game(rig.Setup());
    ASSERT_EQ(game.Graphics->GetRefreshRate(), 60);
    game.CatchUp = catchUp;
    // The draw count is raised before the hook is called, so the third frame sees 3 and is the
    // last.
    game.onDraw = [](ProbeGame& g) { g.QuitRequest = g.draws == 3; };
    game.Run();
    EXPECT_EQ(game.draws, 3);
    // Catch-up takes its moves from elapsed time even when each pass is due: three passes of a
    // tenth of a tick never add up to a whole one, so nothing moves. Without catch-up each due
    // pass makes one move.
    EXPECT_EQ(game.moves, catchUp ? 0 : 3);
  }
}

TEST(MainLoop, WithoutARetraceRateThePassWaitsForAWholeTick) {
  FakeRig rig;
  rig.graphics.swapIntervalAccepted = false;           // a present that does not wait
  rig.clock.stepPerQuery = rig.clock.frequency / 240;  // a quarter tick per pass
  ProbeGame game(rig.Setup());
  EXPECT_EQ(game.Graphics->GetRefreshRate(), 0);
  game.CatchUp = 0;
  game.onDraw = [](ProbeGame& g) { g.QuitRequest = g.draws == 2; };
  game.Run();
  EXPECT_EQ(game.draws, 2);
  EXPECT_EQ(game.moves, 2);
  // At a quarter tick per pass, one tick needs four passes and two ticks need eight. A loop that
  // did not wait would draw twice within two peeks.
  EXPECT_GE(rig.windows.peeks, 8);
}

// A pass that is not due sleeps (here the fake clock moves on by the sleep's length)
// until a little before the next tick: each tick still comes on the first reading at
// or past its due moment, as in a loop that never sleeps, and most of the time is slept.
TEST(MainLoop, TheIdlePassSleepsUntilJustBeforeTheTickIsDue) {
  for (bool catchUp : {false, true}) {
    for (bool sleeps : {false, true}) {
      SCOPED_TRACE(std::string(catchUp ? "catch-up on" : "catch-up off") +
                   (sleeps ? ", sleeping" : ", a sleep that returns at once"));
      FakeRig rig;
      rig.graphics.displayRefreshRate = 0;
      const int64_t period = rig.clock.frequency / 60;
      const int64_t step = period / 1000;  // what a pass without a sleep takes
      rig.clock.stepPerQuery = step;
      ProbeGame game(rig.Setup());
      game.CatchUp = catchUp;
      // The counter at which the next tick is due; Run's timer base reads 0.
      int64_t due = period;
      int64_t slept = 0;
      bool wokeLate = false;
      if (sleeps) {
        rig.windows.onTimedWait = [&](uint32_t ms) {
          const int64_t counts = ms * rig.clock.frequency / 1000;
          wokeLate |= rig.clock.counter + counts > due;
          slept += counts;
          rig.clock.counter += counts;
        };
      }
      constexpr int kTicks = 30;
      std::vector<int64_t> late;  // each tick's reading past its due moment
      game.onMove = [&](ProbeGame& g) {
        const int64_t reading = rig.clock.counter - step;
        late.push_back(reading - due);
        due = (catchUp ? due : reading) + period;
        g.QuitRequest = g.moves == kTicks;
      };
      game.Run();
      ASSERT_EQ(game.moves, kTicks);
      EXPECT_EQ(game.draws, kTicks);
      for (size_t i = 0; i < late.size(); ++i) {
        EXPECT_GE(late[i], 0) << "tick " << i;
        EXPECT_LE(late[i], 2 * step) << "tick " << i;
      }
      EXPECT_FALSE(wokeLate);
      if (sleeps) {
        EXPECT_GE(static_cast<double>(slept) / static_cast<double>(rig.clock.counter), 0.85);
      } else {
        EXPECT_GT(rig.windows.timedWaits, 0) << "the loop asked to sleep";
      }
    }
  }
}

// A message that comes while the loop sleeps ends the sleep: it is handled at once,
// with no second sleep before it.
TEST(MainLoop, AMessageEndsTheSleep) {
  FakeRig rig;
  rig.graphics.displayRefreshRate = 0;
  ProbeGame game(rig.Setup({"q", "-nce"}));
  std::vector<uint32_t> waits;
  rig.windows.onTimedWait = [&](uint32_t ms) {
    waits.push_back(ms);
    rig.windows.PostMessage(game.Window, qm::kMsgKeyDown, qm::kKeyEscape, 0);
  };
  game.Run();
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_GE(waits[0], 14u) << "about a tick";
  EXPECT_TRUE(game.Window->IsDestroyed());
  EXPECT_EQ(game.moves, 0);
}

TEST(MainLoop, TheMillisecondCountServesWithoutACounter) {
  FakeRig rig;
  rig.graphics.displayRefreshRate = 0;
  rig.clock.hasCounter = false;
  ProbeGame game(rig.Setup());
  game.onMove = [&](ProbeGame& g) { g.QuitRequest = 1; };
  // The millisecond count moves 10 ms with each peek. A tick is about 16.7 ms, so the first pass
  // has 0.6 of a tick and the second, at 20 ms, has 1.2 and moves.
  rig.windows.onPeek = [&] { rig.clock.ticks += 10; };
  game.Run();
  EXPECT_EQ(game.moves, 1);
  EXPECT_EQ(rig.windows.peeks, 2);  // 10 ms is 0.6 of a tick
}

TEST(MainLoop, TimeSpentInTheBackgroundIsNotOwed) {
  FakeRig rig;
  rig.graphics.displayRefreshRate = 0;
  rig.clock.stepPerQuery = rig.clock.frequency / 120;  // half a tick per reading
  ProbeGame game(rig.Setup());
  game.CatchUp = 1;
  game.Fake()->foreground = false;
  // Called when the loop blocks in the background. Ten seconds are 600 ticks, which catch-up would
  // run before the first draw if they were counted; the checks below allow a single move. The
  // posted null message gives the waiting loop something to wake for.
  rig.windows.onWait = [&] {
    rig.clock.Advance(10.0);  // ten seconds behind another window
    game.Fake()->foreground = true;
    rig.windows.PostMessage(game.Window, qm::kMsgNull);
  };
  game.onDraw = [](ProbeGame& g) { g.QuitRequest = 1; };
  game.Run();
  EXPECT_EQ(rig.windows.waits, 1);
  EXPECT_EQ(game.moves, 1);
  EXPECT_LT(game.TickAccum, 1.0);
}

// The request is set during the move, yet the same pass still draws its frame; it is looked at
// after rendering.
TEST(MainLoop, QuitRequestEndsThePassAfterItsRender) {
  FakeRig rig;
  ProbeGame game(rig.Setup());
  game.CatchUp = 0;
  game.onMove = [](ProbeGame& g) { g.QuitRequest = 1; };
  game.Run();
  EXPECT_EQ(game.moves, 1);
  EXPECT_EQ(game.draws, 1);
  EXPECT_TRUE(game.Window->Proc() == CGame::DefaultWindowProc);
}

TEST(MainLoop, QuitRequestIsNotNoticedInAPausedPass) {
  FakeRig rig;
  ProbeGame game(rig.Setup());
  game.Pause = 1;
  game.QuitRequest = 1;
  // QuitRequest is already set, but a paused pass does not look at it. Without the quit message
  // posted on the fifth peek this Run would not return.
  rig.windows.onPeek = [&] {
    if (rig.windows.peeks == 5) rig.windows.PostQuitMessage(0);
  };
  game.Run();
  EXPECT_EQ(rig.windows.peeks, 5);  // it ran until the quit message
  EXPECT_EQ(game.moves + game.draws, 0);
}

TEST(MainLoop, EscapeAsksOnlyWhenConfirmationIsOnAndCancelKeepsTheWindow) {
  struct Case {
    bool confirm;
    qm::MessageBoxResult answer;
    bool closed;
    int boxes;
  };
  // In the last row the answer is never asked for, because no box appears when confirmation is
  // off.
  const Case cases[] = {
      {true, qm::MessageBoxResult::Cancel, false, 1},
      {true, qm::MessageBoxResult::Ok, true, 1},
      {false, qm::MessageBoxResult::Cancel, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.confirm ? "confirm" : "no confirm");
    FakeRig rig;
    ProbeGame game(rig.Setup());
    game.ConfirmQuit = c.confirm;
    int boxes = 0;
    std::string text, caption;
    qm::ScopedMessageBoxHandler handler(
        [&](qm::Window*, const std::string& t, const std::string& cap, qm::MessageBoxButtons b) {
          ++boxes;
          text = t;
          caption = cap;
          EXPECT_EQ(b, qm::MessageBoxButtons::OkCancel);
          return c.answer;
        });
    rig.windows.PostMessage(game.Window, qm::kMsgKeyDown, qm::kKeyEscape, 0);
    // When the answer is Cancel the window stays open, so this request is what ends the loop,
    // after one frame.
    game.onDraw = [](ProbeGame& g) { g.QuitRequest = 1; };
    game.Run();
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(game.Window->IsDestroyed(), c.closed);
    if (boxes) {
      EXPECT_EQ(text, "終了してもよろしいですか？");
      EXPECT_EQ(caption, "終了確認");
    }
    // A closed window ends the loop through the quit message, before any frame.
    EXPECT_EQ(game.draws, c.closed ? 0 : 1);
  }
}

TEST(MainLoop, TheOtherAcceleratorsAndTheCloseButton) {
  FakeRig rig;
  ProbeGame game(rig.Setup());
  // With confirmation off, a plain Escape would close the window at once, so a Shift+Escape
  // wrongly taken for it would show up in the first frame's check.
  game.ConfirmQuit = 0;
  int boxes = 0;
  qm::ScopedMessageBoxHandler handler(
      [&](qm::Window*, const std::string&, const std::string&, qm::MessageBoxButtons) {
        ++boxes;
        return qm::MessageBoxResult::Ok;
      });
  rig.windows.PostMessage(game.Window, qm::kMsgKeyDown, qm::kKeyReturn, qm::kModAlt);
  rig.windows.PostMessage(game.Window, qm::kMsgKeyDown, qm::kKeyF1, 0);
  rig.windows.PostMessage(game.Window, qm::kMsgKeyDown, qm::kKeyF1, qm::kModShift);
  rig.windows.PostMessage(game.Window, qm::kMsgKeyDown, qm::kKeyEscape, qm::kModShift);
  game.onDraw = [&](ProbeGame& g) {
    // The four keys did nothing; now the close button.
    EXPECT_FALSE(g.Window->IsDestroyed());
    // The close message is posted from the first frame. That the count stays at 1 shows the loop
    // ended before a second frame was drawn.
    if (g.draws == 1) rig.windows.PostMessage(g.Window, qm::kMsgClose);
  };
  game.Run();
  EXPECT_TRUE(game.Window->IsDestroyed());
  EXPECT_EQ(game.draws, 1);
  EXPECT_EQ(boxes, 0);
  EXPECT_EQ(rig.windows.QuitCode(), 0);
}

TEST(WindowProcedure, PaintRendersAndSystemCommands) {
  FakeRig rig;
  ProbeGame game(rig.Setup());
  // The one present of construction left the parity at 0: the menu key presents once more.
  qm::FakeDevice* device = rig.graphics.last;
  ASSERT_EQ(game.Graphics->FlipParity, 0);
  game.WndProc(qm::kMsgSysCommand, qm::kScKeyMenu, 0);
  EXPECT_EQ(device->PresentCount(), 2);
  EXPECT_EQ(game.Fake()->menuRedraws, 1);
  // Extra low bits in the command bring no further present, in contrast to the first menu key
  // above.
  game.WndProc(qm::kMsgSysCommand, qm::kScKeyMenu | 0x3, 0);
  EXPECT_EQ(device->PresentCount(), 2);
  // A paint message goes through the normal render path: one draw, one more present, and 0 as the
  // answer.
  EXPECT_EQ(game.WndProc(qm::kMsgPaint, 0, 0), 0);
  EXPECT_EQ(game.draws, 1);
  EXPECT_EQ(device->PresentCount(), 3);
  EXPECT_EQ(game.WndProc(qm::kMsgSysCommand, qm::kScScreenSave, 0), 0);
  EXPECT_EQ(game.WndProc(qm::kMsgSysCommand, qm::kScMonitorPower | 0x2, 0), 0);
}

// ---- rendering through device loss

TEST(Render, ALostDeviceSleepsThenIsResetAndDrawingGoesOn) {
  FakeRig rig;
  ProbeGame game(rig.Setup());
  qm::Device* device = game.Graphics->GetDevice();
  // The argument sets how long the device stays unready. With 1, the first Render finds it lost
  // and sleeps 50 ms, the second calls the lost hook, resets the device and calls the reset hook
  // without drawing, and the third draws again.
  device->SimulateLoss(1);
  game.Render();
  EXPECT_EQ(game.draws, 0);
  EXPECT_EQ(rig.clock.sleeps, std::vector<uint32_t>{50});
  game.Render();  // ready to be reset now
  EXPECT_EQ(game.draws, 0);
  EXPECT_EQ(game.lost, 1);
  EXPECT_EQ(game.resets, 1);
  game.Render();
  EXPECT_EQ(game.draws, 1);
}

TEST(Render, AResetRefusedWhileTheGameHoldsATargetIsTriedAgain) {
  FakeRig rig;
  ProbeGame game(rig.Setup());
  qm::Texture* target = nullptr;
  qm::Surface* back = nullptr;
  // The lost hook captures this by reference, so changing it later alters the behaviour of the
  // hook already installed.
  bool releaseOnLoss = false;
  auto make = [&](ProbeGame& g) {
    qm::Device* d = g.Graphics->GetDevice();
    // A default-pool texture and a reference to the back buffer both block a device reset for as
    // long as they are held.
    d->CreateTexture(64, 64, 1, qm::kUsageRenderTarget, qm::Format::A8R8G8B8, qm::Pool::Default,
                     &target);
    d->GetRenderTarget(0, &back);
  };
  make(game);
  game.onLost = [&](ProbeGame&) {
    if (!releaseOnLoss) return;
    qm::SafeRelease(target);
    qm::SafeRelease(back);
  };
  game.onReset = make;
  qm::LogCapture log;
  // With 0 the device is ready to be reset at once, so the first Render already tries. The lost
  // hook keeps both objects, the reset is refused, and the reset hook must not run.
  game.Graphics->GetDevice()->SimulateLoss(0);
  game.Render();
  EXPECT_EQ(game.lost, 1);
  EXPECT_EQ(game.resets, 0);
  EXPECT_NE(log.Text().find("reset refused"), std::string::npos);
  game.Render();  // still ready to be reset, still refused
  EXPECT_EQ(game.resets, 0);
  EXPECT_EQ(game.draws, 0);
  // From now on the lost hook lets go of both objects, so the next attempt succeeds and the reset
  // hook creates new ones.
  releaseOnLoss = true;
  game.Render();
  EXPECT_EQ(game.resets, 1);
  EXPECT_NE(target, nullptr);
  game.Render();
  EXPECT_EQ(game.draws, 1);
  // The reset hook made these anew, so the test still owns them and has to release them before the
  // game and its device go.
  qm::SafeRelease(target);
  qm::SafeRelease(back);
}

TEST(ScreenMode, FullScreenAsksForItsRateAndWindowedForNoneWithTheStyleBack) {
  FakeRig rig;
  ProbeGame game(rig.Setup());
  game.FullScreen = 1;
  game.ApplyScreenMode();
  EXPECT_EQ(game.lost, 1);
  EXPECT_EQ(game.resets, 1);
  // This refers into the rig's request list, so its checks come before the toggle adds another
  // request.
  const qm::PresentParameters& full = rig.graphics.requests.back();
  EXPECT_FALSE(full.windowed);
  EXPECT_EQ(full.fullScreenRefreshRate, 60);
  EXPECT_EQ(full.backBufferWidth, 640);
  EXPECT_EQ(game.Window->Style(), qm::kStyleVisible);
  EXPECT_TRUE(game.Graphics->IsFullScreen());

  game.ToggleFullScreen();
  const qm::PresentParameters& windowed = rig.graphics.requests.back();
  EXPECT_TRUE(windowed.windowed);
  EXPECT_EQ(windowed.fullScreenRefreshRate, 0);
  EXPECT_EQ(game.Window->Style(), qm::kStyleVisible | qm::kStyleCaption | qm::kStyleSysMenu);
  EXPECT_FALSE(game.Fake()->fullScreen);
  EXPECT_EQ(game.Fake()->x, 0);
  EXPECT_EQ(game.resets, 2);

  // The lost hook runs before the reset is tried and the reset hook only after success. Two good
  // changes left both counts at 2, so this failed one makes them 3 and 2.
  rig.graphics.failResets = 1;
  game.ToggleFullScreen();
  EXPECT_EQ(game.lost, 3);
  EXPECT_EQ(game.resets, 2);  // not after a failed reset
}

// ---- presents that do not wait for the retrace

// Runs the loop until draws frames were drawn, each present taking presentShare of a
// 60 Hz period on the fake clock; the loop itself moves a quarter tick a pass.
void RunWithPresentsOf(FakeRig& rig, ProbeGame& game, double presentShare, int draws) {
  rig.clock.stepPerQuery = rig.clock.frequency / 240;
  // The hooks stay installed after this function returns, so the share here and the limit below
  // are captured by value; the rig is captured by reference and must outlive its use.
  rig.graphics.onPresent = [&rig, presentShare] { rig.clock.Advance(presentShare / 60.0); };
  game.CatchUp = 0;
  // A previous run leaves the request set. Clearing it, and counting the limit from the frames
  // already drawn, lets a test call this several times on one game.
  game.QuitRequest = 0;
  const int until = game.draws + draws;
  game.onDraw = [until](ProbeGame& g) { g.QuitRequest = g.draws >= until; };
  game.Run();
}

TEST(RetraceCheck, PresentsThatDoNotWaitHandThePacingToTheTimer) {
  // Shares of 0.95 and above pass as waiting for the retrace, and 0.8 and below do not, so the
  // dividing line lies somewhere between them.
  const struct {
    double share;  // of a refresh period, per present
    int rate;      // reported once the first frames are timed
  } cases[] = {{1.0, 60}, {0.95, 60}, {0.8, 0}, {0.3, 0}, {0.0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.share);
    FakeRig rig;
    ProbeGame game(rig.Setup());
    qm::LogCapture log;
    const int timed = CRetraceCheck::kSettleFrames + CRetraceCheck::kTimedFrames;
    // One frame short of the verdict, the rate must still be the display's. The single frame run
    // next completes the timing and may turn it into 0.
    RunWithPresentsOf(rig, game, c.share, timed - 1);
    EXPECT_EQ(game.Graphics->GetRefreshRate(), 60) << "still timing";
    RunWithPresentsOf(rig, game, c.share, 1);
    EXPECT_EQ(game.Graphics->GetRefreshRate(), c.rate);
    EXPECT_EQ(log.Text().find("do not wait") != std::string::npos, c.rate == 0);

    // From here ten ticks take ten ticks' time, whichever of the two paces them.
    const int moves = game.moves;
    const int64_t before = rig.clock.counter;
    RunWithPresentsOf(rig, game, c.share, 10);
    EXPECT_EQ(game.moves, moves + 10);
    // The division turns counter units into ticks. With a share of 0, ten unpaced passes would
    // move the clock only 10 x 0.25 = 2.5 ticks, far below the 9.5 required here.
    EXPECT_GE(static_cast<double>(rig.clock.counter - before) / (rig.clock.frequency / 60), 9.5);
  }
}

TEST(RetraceCheck, EveryResetIsCheckedAfresh) {
  FakeRig rig;
  ProbeGame game(rig.Setup());
  const int timed = CRetraceCheck::kSettleFrames + CRetraceCheck::kTimedFrames;
  RunWithPresentsOf(rig, game, 0.0, timed);
  ASSERT_EQ(game.Graphics->GetRefreshRate(), 0);
  game.ApplyScreenMode();  // a new presentation, which may wait
  EXPECT_EQ(game.Graphics->GetRefreshRate(), 60);
  // Five frames beyond the timing period make sure that the 60 checked next is the verdict on the
  // new presentation and not a check still under way.
  RunWithPresentsOf(rig, game, 1.0, timed + 5);
  EXPECT_EQ(game.Graphics->GetRefreshRate(), 60);

  rig.graphics.displayRefreshRate = 0;  // a rate the display does not tell: nothing to check
  game.ApplyScreenMode();
  RunWithPresentsOf(rig, game, 0.0, timed + 5);
  EXPECT_EQ(game.Graphics->GetRefreshRate(), 0);
}

// The real device under the offscreen driver, whose presents accept a swap interval
// of 1 and return at once: whatever rate its display reports, the game ticks at about
// 60 a second.
TEST(RetraceCheck, TheOffscreenDriverIsPacedByTheTimer) {
  CGameSetup setup;
  setup.exeDir = "/nonexistent-game-folder/";
  setup.args = {"quillmere"};
  ProbeGame game(setup);
  // Without a device there is nothing to time. Where CI is "true" that counts as a failure, so a
  // broken setup there cannot pass unnoticed as a skip; elsewhere the test is skipped.
  if (!game.Graphics->GetDevice()) {
    const char* ci = std::getenv("CI");
    if (ci && std::strcmp(ci, "true") == 0) FAIL() << "no GL device under the offscreen driver";
    GTEST_SKIP() << "no GL device";
  }
  game.CatchUp = 0;
  constexpr int kTicks = 90;
  game.onMove = [](ProbeGame& g) { g.QuitRequest = g.moves >= kTicks; };
  qm::Clock& clock = game.Clock();
  const uint32_t start = clock.TickCount();
  game.Run();
  // Subtracting as 32-bit unsigned stays right when the millisecond count wraps: from 4294967290
  // to 10 gives 16.
  const double seconds = static_cast<uint32_t>(clock.TickCount() - start) / 1000.0;
  EXPECT_EQ(game.moves, kTicks);
  // Unpaced, these ticks take a few milliseconds. Only the first frames, which are
  // timed, may come faster than 60 a second.
  const int timed = CRetraceCheck::kSettleFrames + CRetraceCheck::kTimedFrames;
  // The untimed ticks, less two as slack, must take at least their share of real time. There is no
  // upper limit, so a slow machine does not fail. kTicks has to stay well above timed + 2, or the
  // bound demands nothing.
  EXPECT_GE(seconds, (kTicks - timed - 2) / 60.0)
      << "refresh rate " << game.Graphics->GetRefreshRate();
}

TEST(Menus, BuildAndCheckItems) {
  FakeRig rig;
  CGameSetup setup = rig.Setup();
  CGame game("MenuGame", true, setup);
  ASSERT_NE(game.Menu, nullptr);
  qm::Menu* file = game.AddMenu("File");
  qm::Menu* sub = game.AddSubMenu(file, "Sub");
  game.AddMenuItem(sub, "Item", 7);
  game.AddMenuSeparator(file);
  // The search starts at the top menu, while item 7 sits two levels down in File and Sub, so it
  // has to descend into submenus.
  game.SetMenuItemCheck(game.Menu, 7, true);
  // File holds the submenu and the separator; the item itself was added to Sub and does not count
  // here.
  ASSERT_EQ(file->items.size(), 2u);
  EXPECT_TRUE(file->items[1].separator);
  EXPECT_TRUE(sub->items[0].checked);
}

}  // namespace
