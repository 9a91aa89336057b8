/*
 * Owns the game's window and main loop: the constructor builds window, graphics, input and menu
 * from the settings, and Run then alternates between queued messages and ticks of Move and Render.
 * Messages find their game through window_map, as the window procedure is called without an
 * object. Each device reset follows one order: OnLostDevice, Graphics->Reset, and only on success
 * a new retrace check and OnResetDevice. That check decides whether the display's refresh or the
 * clock paces the loop.
 */
#include "engine/game_app.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

#include "engine/graphics_device.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/icon.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "platform/path.h"

// Filled by the constructor and cleared by the destructor; a window not found here gets the
// default procedure.
std::map<qm::Window*, CGame*> window_map;

namespace {

// The C library's atoi, except that a number too large for an int saturates.
int32_t AtoI(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    value = value * 10 + (s[i] - '0');
    // Held at 2^31 after each digit, so a long run of digits cannot overflow the 64-bit value.
    // That is one more than INT32_MAX, so "-2147483648" still comes out exact; the clamp at the
    // end lowers a positive one.
    if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// What reaches the window and the device: the stored size may be anything the command
// line said, but a window is at least one pixel each way.
int ValidSize(int32_t size) { return size < 1 ? 1 : size; }

// Walks nested popups too and changes every plain item with this id, not just the first.
void SetCheck(qm::Menu* menu, int id, bool checked) {
  for (qm::Menu::Item& item : menu->items) {
    if (!item.separator && !item.popup && item.id == id) item.checked = checked;
    if (item.popup) SetCheck(item.popup.get(), id, checked);
  }
}

}  // namespace

CGame::CGame(const char* title, bool hasMenu, const CGameSetup& setup)
    : Title(title ? title : ""),
      HasMenu(hasMenu ? 1 : 0),
      windows_(setup.windows ? setup.windows : &qm::SdlWindows()),
      clock_(setup.clock ? setup.clock : &qm::SystemClock()),
      fakeInput_(setup.input),
      fakeAudio_(setup.audio),
      fakeGlyphs_(setup.glyphs) {
  // Comes first because the config file and the icon below are looked up in this folder.
  ExeDir = GameFolder(setup);

  int32_t full = 0;
  FullScreen = CGameReadConfigInt(ExeDir + "config.ini", "Screen", "Full", full) && full != 0;
  QuitRequest = 0;

  qm::WindowClass windowClass;
  windowClass.name = Title;
  // Run installs GameWindowProc later, so messages that arrive during construction do not reach
  // WndProc before Graphics and Input exist.
  windowClass.proc = DefaultWindowProc;
  if (FileExists(ExeDir + "exe.ico")) qm::LoadIconFile(ExeDir + "exe.ico", windowClass.icon);
  windows_->RegisterClass(windowClass);

  // Each row is key, modifiers and command number. WndProc answers command 0 by closing, so Escape
  // takes the same way out as the close button.
  Accel = {
      {qm::kKeyEscape, 0, 0},
      {qm::kKeyReturn, qm::kModAlt, 1},
      {qm::kKeyF1, 0, 2},
      {qm::kKeyF1, qm::kModShift, 3},
  };

  // Read after config.ini, so -f turns full screen on even where the file says 0, and before the
  // window is made, which needs the sizes.
  ReadCommandLine(setup.args);

  windowOwner_ = windows_->CreateWindow(Title, Title,
                                        qm::kStyleVisible | qm::kStyleCaption | qm::kStyleSysMenu,
                                        0, 0, ValidSize(WindowWidth), ValidSize(WindowHeight));
  Window = windowOwner_.get();
  // Without a window, construction still goes on; Run then returns at once.
  if (Window) {
    window_map.emplace(Window, this);
  } else {
    qm::LogLine("the game window could not be opened");
  }
  if (setup.windowMade) setup.windowMade();

  Graphics = new CGraphicsDevice(Window, setup.graphics, kPictureWidth, kPictureHeight);
  Graphics->Clear(0xFF000000);
  Graphics->Present();
  StartRetraceCheck();
  if (FullScreen) ApplyScreenMode();

  Input = CGameCreateInput(*this);

  LastCounter = 0;
  LastTick = 0;
  TickAccum = 0.0;

  if (HasMenu) {
    menuOwner_ = std::make_unique<qm::Menu>();
    Menu = menuOwner_.get();
    if (Window) Window->SetMenu(Menu);
  }
}

// Input and graphics go before the window they were built around. The menu is detached before the
// window is released, and its owner, a member, is destroyed only after this body.
CGame::~CGame() {
  CGameDeleteInput(Input);
  Input = nullptr;
  delete Graphics;
  Graphics = nullptr;
  auto found = window_map.find(Window);
  // Erased only if the entry is this game's own, so another game's entry stays.
  if (found != window_map.end() && found->second == this) window_map.erase(found);
  if (Window) Window->SetMenu(nullptr);
  windowOwner_.reset();
  Window = nullptr;
}

qm::AudioDevice* CGame::Audio() const { return qm::GetAudioDevice(fakeAudio_); }

void CGame::ReadCommandLine(const std::vector<std::string>& args) {
  size_t count = args.size();
  // Starts past the program name. Later options win: "-w 800 -ww 640" leaves FullWidth at 800 and
  // WindowWidth at 640, while the reverse order makes both 800.
  for (size_t i = 1; i < count; ++i) {
    const std::string& a = args[i];
    int32_t* first = nullptr;
    int32_t* second = nullptr;
    if (a == "-w") {
      first = &FullWidth, second = &WindowWidth;
    } else if (a == "-h") {
      first = &FullHeight, second = &WindowHeight;
    } else if (a == "-ww") {
      first = &WindowWidth;
    } else if (a == "-wh") {
      first = &WindowHeight;
    } else if (a == "-fw") {
      first = &FullWidth;
    } else if (a == "-fh") {
      first = &FullHeight;
    } else if (a == "-r") {
      first = &RefreshRate;
    }
    if (first) {
      // The next argument is the value, whatever it holds.
      ++i;
      // An option at the very end has no value and changes nothing.
      if (i < count) {
        *first = AtoI(args[i]);
        if (second) *second = *first;
      }
    } else if (a == "-f") {
      FullScreen = 1;
    } else if (a == "-nce") {
      ConfirmQuit = 0;
    }
  }
}

std::string CGame::GetExeDirectory() { return qm::ExecutableFolder(); }

std::string CGame::GameFolder(const CGameSetup& setup) {
  std::string folder = setup.exeDir.empty() ? GetExeDirectory() : setup.exeDir;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

bool CGame::FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

intptr_t CGame::DefaultWindowProc(qm::Window* window, uint32_t message, uintptr_t wParam,
                                  intptr_t lParam) {
  return qm::DefWindowProc(window, message, wParam, lParam);
}

intptr_t CGame::GameWindowProc(qm::Window* window, uint32_t message, uintptr_t wParam,
                               intptr_t lParam) {
  auto found = window_map.find(window);
  if (found != window_map.end()) return found->second->WndProc(message, wParam, lParam);
  return qm::DefWindowProc(window, message, wParam, lParam);
}

intptr_t CGame::WndProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case qm::kMsgClose:
      if (ConfirmQuit &&
          qm::ShowMessageBox(Window, "終了してもよろしいですか？", "終了確認",
                             qm::MessageBoxButtons::OkCancel) != qm::MessageBoxResult::Ok) {
        // Reporting the message as handled without destroying the window is what keeps the game
        // running.
        return 0;
      }
      // Destroying the window brings kMsgDestroy, which posts the quit message that ends the loop
      // in Run.
      Window->Destroy();
      return 0;
    case qm::kMsgDestroy:
      windows_->PostQuitMessage(0);
      return 0;
    case qm::kMsgPaint:
      // A repaint draws the current state again without a Move, so it does not advance the game.
      Render();
      return qm::DefWindowProc(Window, message, wParam, lParam);
    case qm::kMsgCommand:
      // The low 16 bits carry the command number. Sending kMsgClose, rather than destroying the
      // window here, keeps the confirmation in one place.
      if ((wParam & 0xFFFF) == 0) {
        Window->Send(qm::kMsgClose);
        return 0;
      }
      return qm::DefWindowProc(Window, message, wParam, lParam);
    case qm::kMsgSysCommand:
      // The system uses the low four bits of this parameter itself, so they are masked off before
      // the comparison.
      switch (wParam & ~static_cast<uintptr_t>(0xF)) {
        case qm::kScKeyMenu:
          if (Graphics) Graphics->FixFlip();
          Window->DrawMenuBar();
          return qm::DefWindowProc(Window, message, wParam, lParam);
        case qm::kScScreenSave:
        case qm::kScMonitorPower:
          // Not passing these on keeps the screen saver and the monitor's power saving from
          // starting during play.
          return 0;
        default:
          return qm::DefWindowProc(Window, message, wParam, lParam);
      }
    default:
      return qm::DefWindowProc(Window, message, wParam, lParam);
  }
}

void CGame::Run() {
  if (!Window) return;
  // Resources are made by the same call as after a device reset, so there is one path for both.
  OnResetDevice();
  Window->SetProc(GameWindowProc);
  qm::Message msg;
  // Placed after the loading above, so that the time it took is not owed as ticks.
  ResetTimer();
  auto handle = [this](const qm::Message& m) {
    // The quit message is not dispatched; it stays in msg, where the loop's condition sees it.
    if (m.message == qm::kMsgQuit) return;
    if (!qm::WindowSystem::TranslateAccelerator(Window, Accel, m))
      qm::WindowSystem::DispatchMessage(m);
  };
  while (msg.message != qm::kMsgQuit) {
    if (PauseWhenInactive && !Window->IsForeground()) {
      // In the background: sleep on the queue, and owe nothing for the time spent there.
      windows_->GetMessage(msg);
      handle(msg);
      ResetTimer();
      continue;
    }
    // One message per pass, then back to the top: the queue is emptied before any tick runs.
    if (windows_->PeekMessage(msg)) {
      handle(msg);
      continue;
    }

    if (HasMenu && Graphics && Graphics->IsFullScreen()) {
      uint8_t shown = windows_->CursorY() < windows_->MenuBarHeight();
      // The bar is redrawn only on the pass where the cursor enters its strip at the top of the
      // screen; the passes after that just keep the state.
      if (shown && !MenuShown) {
        MenuShown = 1;
        Graphics->FixFlip();
        Window->DrawMenuBar();
      } else {
        MenuShown = shown;
      }
    } else if (HasMenu) {
      MenuShown = 0;
    }
    if (Pause || MenuShown) continue;

    int64_t frequency = 0, counter = 0;
    if (clock_->QueryPerformanceFrequency(frequency) && frequency > 0 &&
        clock_->QueryPerformanceCounter(counter)) {
      // TickAccum counts ticks, not seconds: at 60 ticks a second, 8 ms add 0.48.
      TickAccum += static_cast<double>(counter - LastCounter) * TicksPerSecond /
                   static_cast<double>(frequency);
      LastCounter = counter;
    } else {
      uint32_t tick = clock_->TickCount();
      // The unsigned difference stays right when the millisecond count wraps: from 0xFFFFFFF0 to
      // 0x10 is 32 ms.
      TickAccum +=
          static_cast<double>(static_cast<uint32_t>(tick - LastTick)) * TicksPerSecond / 1000.0;
      LastTick = tick;
    }

    double rate = Graphics ? static_cast<double>(Graphics->GetRefreshRate()) : 0.0;
    // When the display refreshes at exactly the tick rate, every pass is due and the wait inside
    // Present sets the pace. CheckRetrace sets the rate to 0 when that wait is missing, which
    // leaves the accumulated time to decide.
    bool due = rate == TicksPerSecond || TickAccum >= 1.0;
    // With 2.4 ticks owed, catching up makes two moves and one picture and keeps 0.4; without it
    // there is one move and the rest is dropped.
    if (due && CatchUp) {
      while (TickAccum >= 1.0) {
        Move();
        TickAccum -= 1.0;
      }
      Render();
    } else if (due) {
      TickAccum = 0.0;
      Move();
      Render();
    } else {
      WaitForTick();
    }
    if (QuitRequest) break;
  }
  // The window outlives the loop until the destructor, so its later messages go to the default
  // procedure and no longer reach WndProc.
  Window->SetProc(DefaultWindowProc);
  windows_->UnregisterClass(Title);
}

void CGame::WaitForTick() {
  // Until a little before the tick is due: waking takes a while, and time owed past
  // the due moment is lost with catch-up off. The passes after it take the last stretch.
  const double ms = std::floor((1.0 - TickAccum) / TicksPerSecond * 1000.0) - kWakeEarlyMs;
  // Less than a millisecond left means no wait, and the loop polls the clock instead. At 60 ticks
  // a second and 0.4 accumulated, 10 ms remain before kWakeEarlyMs is taken off. Written as a
  // negation so that a NaN returns too.
  if (!(ms >= 1.0)) return;
  windows_->WaitMessage(static_cast<uint32_t>(std::min(ms, kMaxWaitMs)));
}

// Moves only the starting point and leaves TickAccum as it is. It must choose between the two
// clocks by the same test as Run, or the next difference would be taken against a value never set.
void CGame::ResetTimer() {
  int64_t frequency = 0, counter = 0;
  if (clock_->QueryPerformanceFrequency(frequency) && frequency > 0 &&
      clock_->QueryPerformanceCounter(counter)) {
    LastCounter = counter;
  } else {
    LastTick = clock_->TickCount();
  }
}

void CGame::Render() {
  qm::Device* device = Graphics ? Graphics->GetDevice() : nullptr;
  if (!device) return;
  switch (device->TestCooperativeLevel()) {
    case qm::DeviceState::Lost:
      // A lost device cannot be reset yet; the pause keeps the loop from spinning until it can.
      clock_->Sleep(50);
      return;
    case qm::DeviceState::NotReset:
      // Resources must be let go before the reset. If the reset fails, a later Render comes here
      // again, so OnLostDevice may run several times before the next OnResetDevice.
      OnLostDevice();
      if (Graphics->Reset()) {
        StartRetraceCheck();
        OnResetDevice();
      }
      return;
    default:
      Graphics->BeginScene();
      Draw();
      Graphics->EndScene();
      if (Graphics->Present()) CheckRetrace();
  }
}

void CGame::StartRetraceCheck() {
  if (Graphics) retrace_.Start(Graphics->GetRefreshRate());
}

void CGame::CheckRetrace() {
  if (!retrace_.Checking()) return;
  if (retrace_.OnPresent(clock_->TickCount()) == CRetraceCheck::Verdict::NoWait) {
    qm::LogLine("presents do not wait for the display's retrace; the timer paces the game");
    // Until the next reset: it tells the loop that the display does not pace it.
    Graphics->SetRefreshRate(0);
  }
}

void CRetraceCheck::Start(int refreshRate) {
  // A rate of 0 or less gives nothing to compare with, so the check stays off.
  checking_ = refreshRate > 0;
  rate_ = refreshRate;
  presents_ = 0;
}

// Counts presents and times a stretch of them. The first kSettleFrames are left out, and the clock
// starts on the last of those, so exactly kTimedFrames intervals are measured.
CRetraceCheck::Verdict CRetraceCheck::OnPresent(uint32_t milliseconds) {
  if (!checking_) return Verdict::Checking;
  ++presents_;
  if (presents_ == kSettleFrames) first_ = milliseconds;
  if (presents_ < kSettleFrames + kTimedFrames) return Verdict::Checking;
  // The verdict is given once; calls after it return Checking until the next Start.
  checking_ = false;
  const double elapsed = static_cast<uint32_t>(milliseconds - first_) / 1000.0;
  // If kTimedFrames were 30 at 60 Hz, waiting presents would take about 0.5 s; anything under the
  // kShare part of that counts as not waiting.
  return elapsed >= kShare * kTimedFrames / rate_ ? Verdict::Waits : Verdict::NoWait;
}

void CGame::ApplyScreenMode() {
  if (!Graphics) return;
  Graphics->SetWidth(kPictureWidth);
  Graphics->SetHeight(kPictureHeight);
  if (FullScreen) {
    Graphics->SetRefreshRate(RefreshRate);
  } else {
    Graphics->SetWindowSize(ValidSize(WindowWidth), ValidSize(WindowHeight));
    Graphics->SetRefreshRate(0);
  }
  // Size, rate and mode are all set before the one Reset below.
  Graphics->SetFullScreen(FullScreen != 0);
  OnLostDevice();
  if (Graphics->Reset()) {
    StartRetraceCheck();
    OnResetDevice();
  }
}

void CGame::ToggleFullScreen() {
  if (!Graphics) return;
  // Starts from the device's actual mode rather than the FullScreen field, then stores the
  // opposite there for ApplyScreenMode to read.
  FullScreen = !Graphics->IsFullScreen();
  ApplyScreenMode();
}

qm::Menu* CGame::AddMenu(const char* name) {
  // Null when the game was made without a menu; the functions below accept that null, so
  // menu-building code needs no check of its own.
  if (!Menu) return nullptr;
  qm::Menu* popup = AddSubMenu(Menu, name);
  if (Window) Window->DrawMenuBar();
  return popup;
}

qm::Menu* CGame::AddSubMenu(qm::Menu* menu, const char* name) {
  if (!menu) return nullptr;
  qm::Menu::Item item;
  item.name = name ? name : "";
  item.popup = std::make_unique<qm::Menu>();
  // Taken before the item is moved into the list. The popup is a separate heap object, so this
  // pointer stays valid when the list grows, for as long as the item exists.
  qm::Menu* popup = item.popup.get();
  menu->items.push_back(std::move(item));
  return popup;
}

void CGame::AddMenuItem(qm::Menu* menu, const char* name, int id) {
  if (!menu) return;
  qm::Menu::Item item;
  item.name = name ? name : "";
  item.id = id;
  menu->items.push_back(std::move(item));
}

void CGame::AddMenuSeparator(qm::Menu* menu) {
  if (!menu) return;
  qm::Menu::Item item;
  item.separator = true;
  menu->items.push_back(std::move(item));
}

void CGame::SetMenuItemCheck(qm::Menu* menu, int id, bool checked) {
  if (menu) SetCheck(menu, id, checked);
}
