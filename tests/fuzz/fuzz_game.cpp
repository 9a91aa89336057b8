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
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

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
  int actionStage = -1;
};

Rig* g_rig = nullptr;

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
  // Pictures and fonts are only read: links do. Table files are copies, since a
  // harness writes its input over one of them.
  fs::create_directories(dir / "data");
  for (const char* linked : {"data/MainData.bin", "font"}) {
    if (fs::exists(demo / linked)) fs::create_symlink(demo / linked, dir / linked);
  }
  fs::copy(demo / "script", dir / "script", fs::copy_options::recursive);
  return templ + "/";
}

// A tick's buttons from the running seed: an arrow held for a few ticks, the confirm
// button tapped every other tick, and now and then another button.
void SetKeys(qm::FakeInput& input, uint32_t& state, int tick) {
  static constexpr uint8_t kArrows[4] = {qm::SC_RIGHT, qm::SC_UP, qm::SC_DOWN, qm::SC_LEFT};
  static constexpr uint8_t kOthers[8] = {qm::SC_X, qm::SC_C, qm::SC_A, qm::SC_S,
                                         qm::SC_D, qm::SC_V, qm::SC_F, qm::SC_Q};
  static uint8_t arrow = qm::SC_RIGHT;
  for (uint8_t& key : input.Keys) key = 0;
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  if (tick % 6 == 0) arrow = kArrows[state % 4];
  if ((state >> 4) % 4 != 0) input.Press(arrow);
  if (tick % 2 == 0) input.Press(qm::SC_Z);
  // Q ends an action stage at once, so it comes rarely.
  const uint32_t other = (state >> 8) % 64;
  if (other < 7 || (other == 7 && (state >> 14) % 8 == 0)) input.Press(kOthers[other]);
}

}  // namespace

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
  setup.input = &g_rig->input;
  setup.audio = &g_rig->audio;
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
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(path.c_str());
    std::abort();
  }
  size_t done = 0;
  while (done < size) {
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
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h | 1u;  // never 0, which the key script would keep
}

void PlayTicks(int ticks, uint32_t keySeed) {
  CACTGame& game = Game();
  for (int t = 0; t < ticks; ++t) {
    SetKeys(g_rig->input, keySeed, t);
    game.Move();
  }
}

int ActionStage() {
  CACTGame& game = Game();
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
  return static_cast<CStageACT*>(Game().Stages[static_cast<size_t>(stage)])->Player;
}

void Finish() {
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
