// CGame: the application frame. It owns the one window, its window procedure, the
// command-line and screen settings, the drawing device and the input, and runs the
// main loop: messages, fixed-rate ticks, rendering through device losses, and the quit
// request. The game object derives from it and supplies the game through six hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"

class CGraphicsDevice;
class CInput;
class CGame;

namespace qm {
class AudioDevice;
class Clock;
class FakeAudio;
class GraphicsSystem;
struct FakeGlyphs;
struct FakeInput;
}  // namespace qm

// Where a game object runs. Every backend left null is the real one (SDL window,
// clock and input, OpenGL device, SDL_mixer, FreeType glyphs); tests put fakes in, and
// each game reads only its own. Nothing here is owned.
struct CGameSetup {
  // The game folder; empty: the executable's folder.
  std::string exeDir;
  // The command line as the C run time splits it, argument 0 first.
  std::vector<std::string> args;
  qm::WindowSystem* windows = nullptr;
  qm::Clock* clock = nullptr;
  qm::GraphicsSystem* graphics = nullptr;
  qm::FakeInput* input = nullptr;
  qm::FakeAudio* audio = nullptr;
  qm::FakeGlyphs* glyphs = nullptr;
  // Worker threads decoding the game's pictures at start: below 0, one for each core
  // but the main thread's, at most 7; 0, none (the main thread decodes them).
  int pictureThreads = -1;
  // Runs once the window is made, before the device is. The window system may start
  // a helper process when it comes up (SDL asks the session bus for one), and a process
  // forked while threads of ours run inherits their locks held: work on threads of its
  // own may start here, not before.
  std::function<void()> windowMade;
};

// From window to game object, for the plain window procedure.
extern std::map<qm::Window*, CGame*> window_map;

// Whether presenting really waits for the display's retrace. A driver or compositor
// may accept a swap interval of 1 and still return from every present at once; the
// loop would then tick once a pass, far faster than the display. The first frames
// after each reset tell: presented back to back, frames that wait take a refresh
// period each.
class CRetraceCheck {
 public:
  // Presents not counted while the driver's queue of frames fills.
  static constexpr int kSettleFrames = 2;
  // Presents timed; they must take at least kShare of their periods.
  static constexpr int kTimedFrames = 20;
  static constexpr double kShare = 0.9;

  enum class Verdict { Checking, Waits, NoWait };

  // A rate of 0 or less has nothing to check.
  void Start(int refreshRate);
  // After each present, with the clock's millisecond count.
  Verdict OnPresent(uint32_t milliseconds);
  bool Checking() const { return checking_; }

 private:
  bool checking_ = false;
  int rate_ = 0;
  int presents_ = 0;
  uint32_t first_ = 0;
};

class CGame {
 public:
  // The size the game draws at. The back buffer keeps it whatever the size of the
  // window or the display, and presenting scales it to fit, black bars on the other
  // sides: a window of another size and full screen show the same picture.
  static constexpr int32_t kPictureWidth = 640;
  static constexpr int32_t kPictureHeight = 480;

  CGame(const char* title, bool hasMenu, const CGameSetup& setup = CGameSetup());
  virtual ~CGame();
  CGame(const CGame&) = delete;
  CGame& operator=(const CGame&) = delete;

  // Hooks, in slot order.
  virtual intptr_t WndProc(uint32_t message, uintptr_t wParam, intptr_t lParam);
  virtual void Move() {}
  virtual void Draw() {}
  virtual void Start() {}
  virtual void OnLostDevice() {}
  virtual void OnResetDevice() {}

  void Run();
  void Render();
  void ApplyScreenMode();
  void ToggleFullScreen();
  void ResetTimer();

  static intptr_t GameWindowProc(qm::Window* window, uint32_t message, uintptr_t wParam,
                                 intptr_t lParam);
  static intptr_t DefaultWindowProc(qm::Window* window, uint32_t message, uintptr_t wParam,
                                    intptr_t lParam);
  // The executable's folder with its separator.
  static std::string GetExeDirectory();
  // The game folder a setup names (the executable's when it names none), with its
  // separator.
  static std::string GameFolder(const CGameSetup& setup);
  static bool FileExists(const std::string& path);

  qm::Menu* AddMenu(const char* name);
  qm::Menu* AddSubMenu(qm::Menu* menu, const char* name);
  void AddMenuItem(qm::Menu* menu, const char* name, int id);
  void AddMenuSeparator(qm::Menu* menu);
  void SetMenuItemCheck(qm::Menu* menu, int id, bool checked);

  // The window system and clock this game runs on.
  qm::WindowSystem& Windows() const { return *windows_; }
  qm::Clock& Clock() const { return *clock_; }
  // Its audio device: null when there is none (the game runs silent).
  qm::AudioDevice* Audio() const;
  // The fakes its input and its glyphs come from; null: SDL's and FreeType's.
  qm::FakeInput* FakeInputDevices() const { return fakeInput_; }
  qm::FakeGlyphs* FakeGlyphSource() const { return fakeGlyphs_; }

  qm::AcceleratorTable Accel;
  qm::Window* Window = nullptr;
  CGraphicsDevice* Graphics = nullptr;
  CInput* Input = nullptr;
  std::string ExeDir;
  std::string Title;
  int64_t LastCounter = 0;
  uint32_t LastTick = 0;
  double TickAccum = 0.0;
  uint8_t Pause = 0;
  uint8_t MenuShown = 0;
  uint8_t HasMenu = 0;
  qm::Menu* Menu = nullptr;
  uint8_t ConfirmQuit = 1;
  int32_t WindowWidth = kPictureWidth;
  int32_t WindowHeight = kPictureHeight;
  // Asked for and kept, but the display keeps its mode in full screen: the back buffer
  // stays at the picture's size there too.
  int32_t FullWidth = kPictureWidth;
  int32_t FullHeight = kPictureHeight;
  int32_t RefreshRate = 60;
  uint8_t FullScreen = 0;
  double TicksPerSecond = 60.0;
  uint8_t CatchUp = 1;
  uint8_t PauseWhenInactive = 1;
  uint8_t QuitRequest = 0;

 protected:
  void ReadCommandLine(const std::vector<std::string>& args);

 private:
  // The idle pass that is not due sleeps until about when the next tick is, or until a
  // message comes: a message reaches the game at once, and the core is left alone.
  static constexpr double kWakeEarlyMs = 1.0;
  // A rate that never makes a pass due still wakes now and then.
  static constexpr double kMaxWaitMs = 100.0;
  void WaitForTick();
  // A reset made a new presentation: it is checked afresh.
  void StartRetraceCheck();
  void CheckRetrace();

  CRetraceCheck retrace_;
  qm::WindowSystem* windows_;
  qm::Clock* clock_;
  qm::FakeInput* fakeInput_;
  qm::FakeAudio* fakeAudio_;
  qm::FakeGlyphs* fakeGlyphs_;
  std::unique_ptr<qm::Window> windowOwner_;
  std::unique_ptr<qm::Menu> menuOwner_;
};

// Hooks the integrator fills in (engine/game_hooks.cpp) once the modules they need
// exist. Until then they do nothing.
// Makes the game's input for the window (step "creates the input"); null: no input.
CInput* CGameCreateInput(CGame& game);
void CGameDeleteInput(CInput* input);
// Reads a 4-byte integer from the settings file; false when it cannot be read.
bool CGameReadConfigInt(const std::string& path, const char* section, const char* key,
                        int32_t& value);
