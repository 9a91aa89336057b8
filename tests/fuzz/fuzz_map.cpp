// Map records ("Map.bin"): one map definition per record, as the game object builds
// them at start, then put in the game's place and used by a puzzle stage and the
// action stage, whose map chips read the attributes and slope pieces.
#include <cstdint>
#include <vector>

#include "game/act_game.h"
#include "game/map_data.h"
#include "tests/fuzz/fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CACTGame& game = fuzz::Game();
  fuzz::WriteGameFile("script/Map.bin", data, size);
  const Table table = fuzz::ReadTable("\\script\\Map.bin", false);
  std::vector<CMapData*> defs;
  for (const TableRecord& record : table) defs.push_back(new CMapData(record));

  const std::vector<CMapData*> demo = game.MapDefs;
  game.MapDefs = defs;
  const uint32_t seed = fuzz::InputSeed(data, size);
  fuzz::PlayStage(fuzz::PuzzleStage(seed), 90, seed);
  fuzz::PlayStage(fuzz::ActionStage(), 60, seed);
  game.MapDefs = demo;
  for (CMapData* def : defs) delete def;
  return 0;
}
