// Placement records: every line of the input (read as a table file) cut at "/" into
// records as the stage loaders cut their placement lines; then the first line takes
// the place of a demo puzzle stage's placement line, so that its items get their
// targets, tints and conversation lines from it, and the stage is played.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "game/act_game.h"
#include "game/event.h"
#include "tests/fuzz/fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CACTGame& game = fuzz::Game();
  fuzz::WriteGameFile("script/fuzz.bin", data, size);
  const Table table = fuzz::ReadTable("\\script\\fuzz.bin", false);
  std::string first;
  for (const TableRecord& record : table) {
    for (const std::string& line : record) {
      if (first.empty()) first = line;
      std::vector<std::unique_ptr<CEvent>> records;
      for (const std::string& piece : Split(line, "/"))
        records.push_back(std::make_unique<CEvent>(piece));
      for (const auto& r : records)
        if ((r->Color >> 24) != 0xFF) __builtin_trap();
    }
  }

  const uint32_t seed = fuzz::InputSeed(data, size);
  const int stage = fuzz::PuzzleStage(seed);
  TableRecord& record = game.StagePZLTable[static_cast<size_t>(stage - game.FirstPlay)];
  // The demo record's placement line follows its h grid rows and its object line.
  const std::vector<std::string> shape = Split(record.at(3), ",");
  const size_t placement = 11 + static_cast<size_t>(std::atoi(shape.at(1).c_str()));
  if (record.size() <= placement) record.resize(placement + 1);
  record[placement] = first;
  fuzz::PlayStage(stage, 90, seed);
  return 0;
}
