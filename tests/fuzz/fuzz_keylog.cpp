// The key log "\data\replay.bin": read as a table and handed to the input, written
// back and read again (the same log must come back), then played back in a puzzle
// stage as replay mode plays it.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/input.h"
#include "game/act_game.h"
#include "tests/fuzz/fuzz_game.h"

namespace {

bool SameLog(const std::vector<SKeySet>& a, const std::vector<SKeySet>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(a[i].Down, b[i].Down, sizeof a[i].Down) != 0) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CACTGame& game = fuzz::Game();
  fuzz::WriteGameFile("data/replay.bin", data, size);
  game.ReplayTable = fuzz::ReadTable("\\data\\replay.bin", false);
  CInput* input = game.GetInput();
  if (!input || game.ReplayTable.empty()) __builtin_trap();  // the file is there
  game.LoadReplay(game.ReplayTable.front());
  const std::vector<SKeySet> log = input->GetKeyLog();
  if (game.SaveReplay()) {
    game.LoadReplay(fuzz::ReadTable("\\data\\replay.bin", false).front());
    if (!SameLog(log, input->GetKeyLog())) __builtin_trap();
  }

  game.ReplayMode = 1;
  const int ticks = static_cast<int>(std::min<size_t>(log.size(), 150));
  fuzz::PlayStage(game.FirstPlay + static_cast<int>(size % kNeededPuzzleStages), ticks, 1);
  return 0;
}
