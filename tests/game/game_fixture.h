// A game object built headless against a scratch game folder: fake window, clock,
// device, audio, input and glyphs, and message boxes answered and recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/task.h"
#include "game/act_game.h"
#include "game/stage.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/fake_gfx.h"
#include "platform/fake_window.h"
#include "platform/glyph.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "temp_files.h"

// A stage whose operations the test writes.
class CScriptedStage : public CStage {
 public:
  explicit CScriptedStage(std::string name) { Name = std::move(name); }
  ~CScriptedStage() override {
    if (!farewell.empty()) qm::LogLine(farewell);
  }
  void Init() override {
    ++inits;
    if (onInit) onInit();
  }
  bool Move(const SKeyState& keys) override {
    ++moves;
    return onMove ? onMove(keys) : true;
  }
  std::function<void()> onInit;
  std::function<bool(const SKeyState&)> onMove;
  std::string farewell;  // logged when the stage is deleted
  int inits = 0;
  int moves = 0;
};

// Scan codes of the 13 buttons, in button order.
inline constexpr uint8_t kButtonCodes[KEY_COUNT] = {
    qm::SC_RIGHT, qm::SC_UP, qm::SC_DOWN, qm::SC_LEFT, qm::SC_Z, qm::SC_X, qm::SC_C,
    qm::SC_A,     qm::SC_S,  qm::SC_D,    qm::SC_V,    qm::SC_F, qm::SC_Q};

struct MessageBoxCall {
  std::string text;
  std::string caption;
};

// The real mixer (SDL_mixer under the dummy driver) in place of the fake audio of
// HeadlessGame h, not made yet. Without a device the test fails under CI and is
// skipped elsewhere.
#define USE_REAL_AUDIO(h)                                                  \
  do {                                                                     \
    (h).realAudio = true;                                                  \
    if (qm::GetAudioDevice() == nullptr) {                                 \
      const char* ci = std::getenv("CI");                                  \
      if (ci && std::strcmp(ci, "true") == 0) FAIL() << "no audio device"; \
      GTEST_SKIP() << "no audio device";                                   \
    }                                                                      \
  } while (0)

class HeadlessGame {
 public:
  HeadlessGame() { glyphs.NoFont = true; }
  ~HeadlessGame() { game.reset(); }
  HeadlessGame(const HeadlessGame&) = delete;
  HeadlessGame& operator=(const HeadlessGame&) = delete;

  CGameSetup Setup() {
    CGameSetup setup;
    setup.exeDir = dir.path;
    setup.windows = &windows;
    setup.clock = &clock;
    setup.graphics = &graphics;
    setup.input = &input;
    setup.audio = realAudio ? nullptr : &audio;
    setup.glyphs = realGlyphs ? nullptr : &glyphs;
    return setup;
  }
  std::string ReportPath() const { return dir.path + "report.txt"; }

  CACTGame& Make() {
    game = std::make_unique<CACTGame>(Setup(), ReportPath());
    return *game;
  }

  // A file of the game folder, its folders made as needed.
  void Write(const std::string& relative, const std::string& text) {
    const std::string path = dir.path + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFileText(path, text);
  }
  // The sixteen effects and the six tracks, as files the fake audio accepts.
  void WriteEffects() {
    for (int n = 0; n < 16; ++n) Write("sound/SE" + std::to_string(n) + ".wav", "RIFF");
  }
  void WriteTracks() {
    for (int n = 0; n < 6; ++n) Write("music/BGM" + std::to_string(n) + ".mp3", "track");
  }

  // The only stage of the game made, entered and running, so that a tick walks the
  // tasks the test makes.
  CScriptedStage* RunScriptedStage(const std::string& name) {
    auto* stage = new CScriptedStage(name);
    game->Stages.push_back(stage);
    game->SetStage(0);
    game->StageRunning = 1;
    return stage;
  }

  // One tick with exactly these buttons down.
  void TickButtons(std::initializer_list<int> buttons = {}) {
    for (uint8_t code : kButtonCodes) input.Press(code, false);
    for (int b : buttons) input.Press(kButtonCodes[b]);
    game->Move();
  }
  void IdleTicks(int n) {
    for (int i = 0; i < n; ++i) TickButtons();
  }
  // Pressed on one tick, then up for two: a button counts as pressed again only
  // from the up state, which follows the released one.
  void TapButton(int button) {
    TickButtons({button});
    IdleTicks(2);
  }

  // How often effect n was started since the audio's events were last cleared.
  int Plays(int n) const {
    const std::string name = "/sound/SE" + std::to_string(n) + ".wav";
    int count = 0;
    for (const std::string& played : audio.Played())
      if (played.size() >= name.size() &&
          played.compare(played.size() - name.size(), name.size(), name) == 0)
        ++count;
    return count;
  }

  TempGameDir dir;
  qm::FakeWindowSystem windows;
  qm::FakeClock clock;
  qm::FakeGraphicsSystem graphics;
  qm::FakeAudio audio;
  qm::FakeInput input;
  qm::FakeGlyphs glyphs;
  // The game made next plays through SDL_mixer, or draws with FreeType's glyphs.
  bool realAudio = false;
  bool realGlyphs = false;
  std::vector<MessageBoxCall> boxes;
  qm::ScopedMessageBoxHandler boxHandler{[this](qm::Window*, const std::string& text,
                                                const std::string& caption, qm::MessageBoxButtons) {
    boxes.push_back({text, caption});
    return qm::MessageBoxResult::Ok;
  }};
  std::unique_ptr<CACTGame> game;
};

// Whether text begins with a build stamp line: __DATE__ ("Jul 29 2010") directly
// followed by __TIME__ ("16:53:42") and a line feed.
inline bool StartsWithBuildStamp(const std::string& text) {
  const std::string shape = "Aaa #9 999999:99:99\n";
  if (text.size() < shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (shape[i]) {
      case 'A':
        if (c < 'A' || c > 'Z') return false;
        break;
      case 'a':
        if (c < 'a' || c > 'z') return false;
        break;
      case '9':
        if (c < '0' || c > '9') return false;
        break;
      case '#':
        if (c != ' ' && (c < '0' || c > '9')) return false;
        break;
      default:
        if (c != static_cast<unsigned char>(shape[i])) return false;
    }
  }
  return true;
}
