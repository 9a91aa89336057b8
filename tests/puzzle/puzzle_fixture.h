// A headless game for the puzzle tests: the game folder gets small Player.bin,
// Map.bin and Item.bin tables, the textures the puzzle code measures get pictures of
// the demo set's sizes, and the stage list holds real puzzle stages between empty
// stand-ins for the story's screens.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/archiver.h"
#include "engine/graphics_device.h"
#include "engine/input.h"
#include "engine/task.h"
#include "engine/texture.h"
#include "game/act_game.h"
#include "game/mover.h"
#include "platform/png.h"
#include "puzzle/stage_pzl.h"
#include "tests/game/game_fixture.h"
#include "tools/datagen/sheets.h"

// A texture whose picture is w x h, made on the game's device.
inline CTexture* MakePictureTexture(int w, int h) {
  qm::Image image;
  image.width = w;
  image.height = h;
  image.pixels.assign(static_cast<size_t>(w) * h, 0xFFFFFFFFu);
  std::vector<unsigned char> png;
  EXPECT_TRUE(qm::EncodePng(image, png));
  ARCHIVE_ENTRY entry;
  entry.name = "test.png";
  entry.size = static_cast<uint32_t>(png.size());
  entry.data = png.data();
  qm::Device* device = g_game->Graphics ? g_game->Graphics->GetDevice() : nullptr;
  return new CTexture(device, &entry);
}

// Player rows 0 to 2: 32 x 48 characters standing on the tile's lower 32 pixels.
inline std::string PlayerTableText() {
  std::string text;
  const int bases[3] = {datagen::kAnimBaseMode0, datagen::kAnimBaseMode1, datagen::kAnimBaseMode2};
  for (int row = 0; row < 3; ++row) {
    text += "#" + std::to_string(row) + "\nhero" + std::to_string(row) + "\n3\n32,48\n" +
            std::to_string(bases[row]) + "\n0,16,32,48\n5\n0\n0\n0\n0\n";
  }
  return text + "#1\n";
}

// Map 0: the puzzle sheet, chip 5 a breakable wall, 6 an unbreakable one.
inline std::string MapTableText() {
  std::string text = "#0\npuzzle\n13\n16,4\n";
  for (int sheetRow = 0; sheetRow < 4; ++sheetRow) {
    std::string row;
    for (int c = 0; c < 16; ++c) {
      const int chip = sheetRow * 16 + c;
      const int attribute = chip == 5 || chip == 7 ? 1 : chip == 6 || chip == 8 ? 2 : 0;
      row += (c ? "," : "") + std::to_string(attribute);
    }
    text += row + "\n";
  }
  for (int sheetRow = 0; sheetRow < 4; ++sheetRow) text += "0\n";
  return text + "0\n#1\n";
}

// Item 0 a block, 1 a charge pickup, 2 the special item, 3 a warp pad.
inline std::string ItemTableText() {
  return "#0\nblock\n0\n0\n0\n0\n32,32\n0,0,32,32\n5\n13\n24\n19\n0\n"
         "#1\ncharge\n0\n1\n0\n0\n32,48\n0,16,32,48\n5\n0\n64\n8\n0\n"
         "#2\nspecial\n0\n0\n0\n2\n32,48\n0,16,32,48\n5\n0\n38\n8\n0\n"
         "#3\npad\n0\n0\n0\n0\n32,48\n0,0,32,32\n5\n0\n48\n16\n0\n"
         "#4\n";
}

// The tables the puzzle code reads, the effects and the tracks, written to the game
// folder.
inline void WritePuzzleFiles(HeadlessGame& h) {
  h.Write("script/Player.bin", PlayerTableText());
  h.Write("script/Map.bin", MapTableText());
  h.Write("script/Item.bin", ItemTableText());
  h.WriteEffects();
  h.WriteTracks();
}

// A corridor stage w tiles long between steel walls: the player starts on tile
// (1, 1), the goal stands on (goalX, 1). objects and placements are the record's
// last two lines.
inline TableRecord CorridorRecord(int w, int goalX, const std::string& objects = "",
                                  const std::string& placements = "p,0,0,0,0,0,255,255,255",
                                  int charges = 2) {
  std::string wall, floor;
  for (int x = 0; x < w; ++x) {
    wall += (x ? ",6" : "6");
    floor += (x == 0 ? "6" : x == w - 1 ? ",6" : ",2");
  }
  return {"#0",
          "0",
          "corridor",
          std::to_string(w) + ",3",
          "0,0",
          "0",
          "1,1",
          std::to_string(goalX) + ",1",
          std::to_string(charges),
          "0,0,1,0,4",
          wall,
          floor,
          wall,
          objects,
          placements};
}

class PuzzleGame {
 public:
  // Textures the puzzle code sizes itself by, or draws from.
  static constexpr int kPictures[] = {0, 1, 4, 13, 14, 15, 16, 17, 46, 47};

  explicit PuzzleGame(int puzzleStages = 45, int eventStages = 28) {
    WritePuzzleFiles(h);
    h.glyphs.NoFont = false;  // the menus' texts record what they lay out
    CACTGame& g = h.Make();
    for (int index : kPictures) {
      const datagen::TextureInfo& info = datagen::kTextures[index];
      delete g.Textures[index];
      g.Textures[index] = MakePictureTexture(info.width, info.height);
    }
    g.StagePZLTable.assign(puzzleStages, TableRecord{"#0"});
    g.EventStagePZLTable.assign(eventStages, TableRecord{"#0"});
    g.StageFactory.Credit = [] { return new CStage(); };
    g.StageFactory.Title = [] { return new CStage(); };
    g.StageFactory.Event = [](int) { return new CStage(); };
    g.StageFactory.Select = [](int) { return new CStage(); };
    g.StageFactory.Play = [](int n) { return new CStagePZL(n); };
    g.StageFactory.Result = [] { return new CStage(); };
    g.StageFactory.ConvTest = [] { return new CStage(); };
    g.CreateStages();
  }

  CACTGame& G() { return *h.game; }
  CStagePZL& Stage(int n) { return *static_cast<CStagePZL*>(G().Stages[G().FirstPlay + n]); }
  CStagePZL* Current() { return dynamic_cast<CStagePZL*>(G().GetCurrentStage()); }

  // Enters puzzle stage n as the chapter select does.
  CStagePZL& Enter(int n) {
    G().ChangeStage(G().FirstPlay + n);
    return Stage(n);
  }

  // One tick with exactly these buttons down.
  void Tick(std::initializer_list<int> buttons = {}) { h.TickButtons(buttons); }
  void Ticks(int n) { h.IdleTicks(n); }
  void Tap(int button) { h.TapButton(button); }

  // Every live task of the kind and class, in list order.
  template <class T = CMover>
  std::vector<T*> Tasks(int kind) {
    std::vector<T*> found;
    CTaskIterator it(G().Tasks);
    while (it.HasNext()) {
      auto* mover = static_cast<CMover*>(it.Next());
      if (mover->Kind != kind) continue;
      if (auto* t = dynamic_cast<T*>(mover)) found.push_back(t);
    }
    return found;
  }
  // The characters of the glyphs laid out since glyph request `from`, as Shift-JIS.
  std::string GlyphText(size_t from = 0) const {
    std::string text;
    for (size_t i = from; i < h.glyphs.Codes.size(); ++i) {
      const unsigned code = h.glyphs.Codes[i];
      if (code > 0xFF) text += static_cast<char>(code >> 8);
      text += static_cast<char>(code & 0xFF);
    }
    return text;
  }
  size_t GlyphMark() const { return h.glyphs.Codes.size(); }

  // How often effect n was started.
  int Plays(int n) const { return h.Plays(n); }

  HeadlessGame h;
};
