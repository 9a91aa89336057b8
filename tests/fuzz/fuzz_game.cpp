#include "tests/fuzz/fuzz_game.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <streambuf>

#include "action/stage_act.h"
#include "engine/input.h"
#include "game/act_game.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/fake_gfx.h"
#include "platform/fake_window.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "story/stage_list.h"

namespace fs = std::filesystem;

namespace fuzz {

namespace {

// The log says a great deal about bad data; none of it helps a fuzzing run.
class NullBuffer : public std::streambuf {
 protected:
  // Returning the character tells the stream that it was written; EOF would set its bad bit.
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Held by g_rig and not deleted, so the game, the log stream and the fakes registered by pointer
// stay valid until the process exits.
struct Rig {
  NullBuffer nullBuffer;
  std::ostream nullLog{&nullBuffer};
  qm::FakeWindowSystem windows;
  qm::FakeClock clock;
  qm::FakeGraphicsSystem graphics;
  qm::FakeAudio audio;
  qm::FakeInput input;
  std::string dir;
  CACTGame* game = nullptr;
  CTableSet demoTables;  // as the game read them at start
  int idleStage = 0;
  // -1 until ActionStage adds its stage.
  int actionStage = -1;
};

Rig* g_rig = nullptr;
bool g_realAudio = false;

void RemoveScratch() {
  if (!g_rig) return;
  std::error_code ec;
  fs::remove_all(g_rig->dir, ec);
}

std::string MakeScratch() {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string templ = std::string(base) + "/qm-fuzz-XXXXXX";
  if (!mkdtemp(templ.data())) {
    std::perror("qm-fuzz: no scratch folder");
    std::abort();
  }
  const fs::path dir = templ;
  const fs::path demo = QM_GAME_DIR;
  // Pictures and the game's font are only read: links do. Table files are copies, since
  // a harness writes its input over one of them; sounds and music are only what a
  // harness writes.
  for (const char* folder : {"data", "font", "sound", "music"})
    fs::create_directories(dir / folder);
  for (const char* linked : {"data/MainData.bin", "font/PelkR04N_.TTF"}) {
    if (fs::exists(demo / linked)) fs::create_symlink(demo / linked, dir / linked);
  }
  fs::copy(demo / "script", dir / "script", fs::copy_options::recursive);
  return templ + "/";
}

// The buttons of one run of ticks, from the input's seed. Every button is pressed and
// let go in turns of its own lengths, so that each is pushed again and again: a button
// let go for only one tick is held, not pushed, when it comes down again, so every
// release lasts two ticks or more. One arrow at a time; each run favours one direction,
// held longer, so that a player can get somewhere.
class KeyScript {
 public:
  explicit KeyScript(uint32_t seed) : state_(seed ? seed : 1u) {
    favoured_ = kArrows[Next() % 4];
    for (Button& b : buttons_) b.left = static_cast<int>(Next() % static_cast<uint32_t>(b.maxUp));
    arrowLeft_ = static_cast<int>(Next() % 8);
  }

  void SetKeys(qm::FakeInput& input) {
    for (uint8_t& key : input.Keys) key = 0;
    if (--arrowLeft_ <= 0) {
      if (arrow_ != 0) {
        arrow_ = 0;
        arrowLeft_ = Between(2, 6);
      } else if (Next() % 2 == 0) {
        arrow_ = favoured_;
        arrowLeft_ = Between(4, 48);
      } else {
        arrow_ = kArrows[Next() % 4];
        arrowLeft_ = Between(1, 16);
      }
    }
    if (arrow_ != 0) input.Press(arrow_);
    for (Button& b : buttons_) {
      if (--b.left <= 0) {
        b.down = !b.down;
        b.left = b.down ? Between(b.minDown, b.maxDown) : Between(b.minUp, b.maxUp);
      }
      if (b.down) input.Press(b.code);
    }
  }

 private:
  struct Button {
    uint8_t code;
    int minDown, maxDown, minUp, maxUp;
    bool down = false;
    int left = 0;
  };
  static constexpr uint8_t kArrows[4] = {qm::SC_RIGHT, qm::SC_UP, qm::SC_DOWN, qm::SC_LEFT};

  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  int Between(int low, int high) {
    return low + static_cast<int>(Next() % static_cast<uint32_t>(high - low + 1));
  }

  uint32_t state_;
  uint8_t favoured_ = qm::SC_RIGHT;
  uint8_t arrow_ = 0;
  int arrowLeft_ = 0;
  // Decide often, the menu button now and then, the others in between; Q ends an
  // action stage at once, so it comes rarely.
  Button buttons_[9] = {
      {qm::SC_Z, 1, 2, 2, 10},  {qm::SC_A, 1, 1, 10, 60}, {qm::SC_X, 1, 8, 10, 80},
      {qm::SC_C, 1, 8, 10, 80}, {qm::SC_S, 1, 8, 10, 80}, {qm::SC_D, 1, 4, 10, 80},
      {qm::SC_V, 1, 8, 10, 80}, {qm::SC_F, 1, 8, 10, 80}, {qm::SC_Q, 1, 1, 300, 3000},
  };
};

}  // namespace

void UseRealAudio() {
  if (g_rig) std::abort();  // the game has its audio already
  g_realAudio = true;
}

const std::string& GameDir() {
  Game();
  return g_rig->dir;
}

CACTGame& Game() {
  if (g_rig) return *g_rig->game;
  g_rig = new Rig;
  g_rig->dir = MakeScratch();
  std::atexit(RemoveScratch);
  qm::SetLogStream(&g_rig->nullLog);
  static qm::ScopedMessageBoxHandler boxes{
      [](qm::Window*, const std::string&, const std::string&, qm::MessageBoxButtons) {
        return qm::MessageBoxResult::Ok;
      }};
  CGameSetup setup;
  setup.exeDir = g_rig->dir;
  setup.windows = &g_rig->windows;
  setup.clock = &g_rig->clock;
  setup.graphics = &g_rig->graphics;
  // What stands in for the machine is chosen here, and only here.
  setup.input = &g_rig->input;
  setup.audio = g_realAudio ? nullptr : &g_rig->audio;
  // Instrumented code on several threads at once fights over the fuzzer's counters:
  // decoding on seven threads takes more than ten times as long as on this one.
  setup.pictureThreads = 0;
  g_rig->game = new CACTGame(setup, g_rig->dir + "report.txt");
  g_game = g_rig->game;
  g_rig->game->StageFactory = MakeStageFactory();
  g_rig->game->CreateStages();
  g_rig->idleStage = g_rig->game->StageCount();
  g_rig->game->Stages.push_back(new CStage());
  g_rig->demoTables = *g_rig->game;
  Idle();
  return *g_rig->game;
}

void WriteGameFile(const std::string& relative, const uint8_t* data, size_t size) {
  const std::string path = GameDir() + relative;
  // O_TRUNC matters when an input is shorter than the previous one, whose tail would otherwise
  // remain in the file.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(path.c_str());
    std::abort();
  }
  size_t done = 0;
  while (done < size) {
    // write may accept fewer bytes than asked, so the loop continues from where it stopped.
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) {
      std::perror(path.c_str());
      std::abort();
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
}

Table ReadTable(const std::string& gamePath, bool lastOnly) {
  Table table;
  Game().LoadTableFile(table, gamePath, lastOnly);
  return table;
}

uint32_t InputSeed(const uint8_t* data, size_t size) {
  // An FNV-1a hash whose multiplication wraps at 32 bits, so the same input gives the same keys
  // again.
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h | 1u;  // never 0, which the key script would keep
}

void PlayTicks(int ticks, uint32_t keySeed) {
  CACTGame& game = Game();
  KeyScript keys(keySeed);
  for (int t = 0; t < ticks; ++t) {
    keys.SetKeys(g_rig->input);
    game.Move();
  }
}

int ActionStage() {
  CACTGame& game = Game();
  // Added once and reused, since a new stage for each input would make the list grow without end.
  if (g_rig->actionStage < 0) {
    g_rig->actionStage = game.StageCount();
    game.Stages.push_back(new CStageACT(0));
  }
  return g_rig->actionStage;
}

int PuzzleStage(uint32_t seed) {
  CACTGame& game = Game();
  const int count = game.FirstResult - game.FirstPlay;
  return count > 0 ? game.FirstPlay + static_cast<int>(seed % static_cast<uint32_t>(count))
                   : g_rig->idleStage;
}

void EnterStage(int stageIndex) { Game().ChangeStage(stageIndex); }

CPlayer* EnterActionStage() {
  const int stage = ActionStage();
  EnterStage(stage);
  // The cast holds because this index was filled with a CStageACT. Callers test the player for
  // null.
  return static_cast<CStageACT*>(Game().Stages[static_cast<size_t>(stage)])->Player;
}

void Finish() {
  // Draws before Idle replaces the stage, so the state the input led to is rendered too.
  Game().Draw();
  Idle();
}

void PlayStage(int stageIndex, int ticks, uint32_t keySeed) {
  EnterStage(stageIndex);
  PlayTicks(ticks, keySeed);
  Finish();
}

void Idle() {
  CACTGame& game = *g_rig->game;
  game.SetStage(g_rig->idleStage);
  game.StageRunning = 1;
  game.ReleaseAllFontTex();
  game.StopInputRecording();
  game.StopReplay();
  game.ReplayMode = 0;
  CACTGame::InitSaveData(game.Progress);
  CACTGame::InitSaveData(game.Suspended);
  game.Suspended.Chapter = -1;
  game.Continues = -1;
  game.TimeScale = 1.0f;
  game.Zoom = 1.0f;
  game.ViewCenter = {320.0f, 240.0f};
  static_cast<CTableSet&>(game) = g_rig->demoTables;
  // The fakes keep a record of every call; a long run must not pile it up.
  g_rig->audio.Events.clear();
  if (g_rig->graphics.last) g_rig->graphics.last->clears.clear();
  g_rig->graphics.requests.clear();
  g_rig->graphics.attempts.clear();
}

}  // namespace fuzz

// libFuzzer times each input from its start; making the game (decoding every picture
// of the package) belongs to no input, so it is done before the first, here. A harness
// that must choose something first defines its own and calls Game() itself.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Game();
  return 0;
}
