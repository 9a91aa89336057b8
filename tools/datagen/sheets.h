// The demo data set's images: every texture of the game's list with its size, and
// every cell the game's code draws from, in one place. The drawing code, the contact
// sheet, the tests and whoever writes the table files (Player.bin, Item.bin,
// Map.bin, the stage records) all read the layout from here.
#pragma once

#include <array>
#include <string_view>

namespace datagen {

struct TextureInfo {
  int index;
  std::string_view name;  // package entry is name + ".png"
  int width;
  int height;
};

// In the game's index order; the package holds them in this order too.
inline constexpr std::array<TextureInfo, 54> kTextures = {{
    {0, "player", 512, 512},       // puzzle characters and animated items, 32 x 48 cells
    {1, "map", 512, 256},          // plates, window, action panels, shots, 8 x 8 glyphs
    {2, "enemy", 512, 128},        // action enemies, 64 x 64 cells
    {3, "effect_test", 256, 256},  // the glow every effect scales and tints
    {4, "BG1", 640, 480},          // title, chapter select, menu dimmer
    {5, "player_run", 512, 256},   // action runner, 64 x 64 cells
    {6, "title", 640, 480},        // congratulation screen
    {7, "stage1", 512, 512},       // action tile sheet, 16 x 16 cells of 32
    {8, "tree1", 640, 480},        // action parallax: near trees (transparent sky)
    {9, "tree2", 640, 480},        // action parallax: far hills (transparent sky)
    {10, "BG1_2", 640, 480},       // stage backgrounds from here on
    {11, "logo", 256, 256},        // logo screen
    {12, "BG1__", 640, 480},
    {13, "stage", 512, 128},    // puzzle tile sheet and puzzle screen furniture
    {14, "frame_m", 640, 480},  // mode 0 character frame (right column)
    {15, "frame_s", 640, 480},  // mode 1 character frame
    {16, "TXT1", 512, 64},      // stage clear banner
    {17, "TXT2", 512, 64},      // stage start banner
    {18, "eventM_1", 640, 480},
    {19, "eventM_2", 640, 480},
    {20, "eventS_1", 640, 480},
    {21, "eventS_2", 640, 480},
    {22, "eventM_3", 640, 480},
    {23, "eventM_4", 640, 480},
    {24, "eventM_5", 640, 480},
    {25, "eventM_6", 640, 480},
    {26, "eventS_3", 640, 480},
    {27, "eventS_4", 640, 480},
    {28, "eventS_5", 640, 480},
    {29, "eventS_6", 640, 480},
    {30, "eventS_7", 640, 480},
    {31, "eventS_8", 640, 480},
    {32, "eventS_8-1", 640, 480},
    {33, "eventS_8-2", 640, 480},
    {34, "eventS_8-3", 640, 480},
    {35, "eventSecret_1", 640, 480},
    {36, "eventSecret_2", 640, 480},
    {37, "eventSecret_3", 640, 480},
    {38, "eventK_1", 640, 480},
    {39, "eventK_2", 640, 480},
    {40, "eventK_3", 640, 480},
    {41, "eventX_1", 640, 480},
    {42, "eventX_2", 640, 480},
    {43, "eventSecret_1_2", 640, 480},
    {44, "eventSecret_1_3", 640, 480},
    {45, "eventSecret_1_4", 640, 480},
    {46, "frame_k", 640, 480},  // mode 2 character frame
    {47, "effect2", 256, 256},  // the dark aura behind the player
    {48, "BG3", 640, 480},
    {49, "BG4", 640, 480},
    {50, "BG5", 640, 480},
    {51, "BG6", 640, 480},
    {52, "BG7", 640, 480},
    {53, "Title2", 640, 480},  // title overlay (transparent but for the title)
}};

// A rectangle of one texture, in source-image pixels.
struct Cell {
  int texture;
  int x, y, w, h;
  std::string_view what;
};

// Cell n of a sheet of w x h cells: the game numbers cells row by row, with
// floor(sheet width / w) cells to a row.
constexpr Cell SheetCell(int texture, int sheetWidth, int w, int h, int n, std::string_view what) {
  int columns = sheetWidth / w;
  return {texture, (n % columns) * w, (n / columns) * h, w, h, what};
}

// ---- Texture 0 "player": 32 x 48 cells, 16 to a row. ----------------------------
// A puzzle character shows AnimBase (facing down), AnimBase + 4 (right; left is the
// same cells mirrored) and AnimBase + 8 (up), four walking frames each. Its record
// in Player.bin: size 32,48, hit box 0,16,32,48 (the lower 32 pixels stand on the
// tile), texture 0.
inline constexpr int kPlayerCellW = 32;
inline constexpr int kPlayerCellH = 48;
inline constexpr int kAnimBaseMode0 = 0;   // "M", blue cloak: frame_m
inline constexpr int kAnimBaseMode1 = 16;  // "S", red coat: frame_s
inline constexpr int kAnimBaseMode2 = 80;  // "K", green, tall hat: frame_k
// Animated items; the first cells are fixed by the game's code. Their Item.bin
// records: texture 0 with the first cell below and size 32,48. A warp pad or switch
// stands at its tile's top-left corner, so its art fills the upper 32 pixels of the
// cell and its hit box is 0,0,32,32; pickups are raised by 16 pixels by the game.
inline constexpr int kGoalCell = 32;       // 6 frames, additive
inline constexpr int kSpecialCell = 38;    // 6 frames, additive
inline constexpr int kWarpPadCell = 48;    // 4 frames
inline constexpr int kSwitchCell = 52;     // 4 frames
inline constexpr int kWarpLightCell = 56;  // (256,144): the glow over a pad, additive
inline constexpr int kChargeCell = 64;     // 4 frames, additive

// ---- Texture 13 "stage": 32 x 32 cells, 16 to a row; chip n is cell n. ----------
// The puzzle map sheet (Map.bin texture 13, 16 x 4 cells). Attribute per chip: 0
// floor (kind 12), 1 breakable wall, 2 unbreakable wall; cells that are not chips
// take 0. The 32 x 32 items below: Item.bin texture 13, size 32,32, hit box
// 0,0,32,32, the cell number as sheet cell.
inline constexpr int kChipDebris = 0;  // (0,0): what broken objects show; floor
inline constexpr int kChipRubble = 1;  // (32,0): broken wall, filled hole; floor
inline constexpr int kChipFloor = 2;   // plain floor
// Cell 3, (96,0), is the default puzzle player's cell (never shown): not a chip.
inline constexpr int kChipBrickWall = 5;    // breakable wall, attribute 1
inline constexpr int kChipSteelWall = 6;    // unbreakable wall, attribute 2
inline constexpr int kChipMossWall = 7;     // breakable wall, attribute 1
inline constexpr int kChipPillar = 8;       // unbreakable wall, attribute 2
inline constexpr int kChipGrate = 9;        // floor, attribute 0
inline constexpr int kChipFloorAlt = 10;    // floor, second shade, attribute 0
inline constexpr int kItemBlock = 24;       // kind 19, pushable
inline constexpr int kItemBombBlock = 25;   // kind 19, explosive 1 (stops at holes)
inline constexpr int kItemHole = 26;        // kind 20
inline constexpr int kItemArrowRight = 27;  // kind 15, direction 1
inline constexpr int kItemArrowLeft = 28;   // kind 15, direction 2
inline constexpr int kItemArrowUp = 29;     // kind 15, direction 3
inline constexpr int kItemArrowDown = 30;   // kind 15, direction 4
inline constexpr int kItemBarrel = 40;      // kind 8, explosive 1: breaks its neighbours
inline constexpr int kItemPot = 41;         // kind 8, plain obstacle that can be broken
inline constexpr int kItemSign = 42;        // kind 12, a floor plaque that carries a hint

// ---- Texture 7 "stage1": action tiles, 16 x 16 cells of 32 (attribute table of 16
// rows). Chip 0 is empty sky. Slopes: cells 16-17 rise left to right (Map.bin slope
// entry 0,63,0,64,64,64,64,32), cells 18-19 fall (64,32,64,64,128,64,128,63).
inline constexpr int kActGrass = 1;  // ground surface
inline constexpr int kActDirt = 2;   // ground fill
inline constexpr int kActBrick = 3;
inline constexpr int kActStone = 4;
inline constexpr int kActLedge = 5;  // thin platform
inline constexpr int kActSlopeUp = 16;
inline constexpr int kActSlopeDown = 18;

// ---- Texture 2 "enemy" and 5 "player_run": 64 x 64 cells, 8 to a row. -----------
// Enemies 0 to 7 (Enemy.bin size 64,64, texture 2, cell n). The runner's record in
// Player.bin: size 64,64, texture 5; cells 0-7 fast run, 8-15 dash, 16 spin, 24-31
// slow run, as the action player's animators read them.
inline constexpr int kEnemyKinds = 8;

// The chips a stage drawing uses (tools/datagen/script.cpp; gamedata/script/README.md),
// with the attribute the puzzle map's record in Map.bin gives each of them.
struct StageChip {
  char glyph;
  int chip;
  int attribute;  // 0 floor, 1 wall that breaks, 2 wall that does not
  std::string_view what;
};
inline constexpr StageChip kStageChips[] = {
    {'#', kChipSteelWall, 2, "steel wall"}, {'H', kChipPillar, 2, "pillar"},
    {'%', kChipBrickWall, 1, "brick wall"}, {'=', kChipMossWall, 1, "mossy wall"},
    {'.', kChipFloor, 0, "floor"},          {',', kChipFloorAlt, 0, "floor, second shade"},
    {':', kChipGrate, 0, "grate"},
};

// The numbers above by name, for the table sources: "{kItemBlock}" in a source is
// the block's cell, so a table can only name the cell the image has.
struct NamedNumber {
  std::string_view name;
  int value;
};
inline constexpr NamedNumber kSheetNumbers[] = {
    {"kPlayerCellW", kPlayerCellW},
    {"kPlayerCellH", kPlayerCellH},
    {"kAnimBaseMode0", kAnimBaseMode0},
    {"kAnimBaseMode1", kAnimBaseMode1},
    {"kAnimBaseMode2", kAnimBaseMode2},
    {"kGoalCell", kGoalCell},
    {"kSpecialCell", kSpecialCell},
    {"kWarpPadCell", kWarpPadCell},
    {"kSwitchCell", kSwitchCell},
    {"kWarpLightCell", kWarpLightCell},
    {"kChargeCell", kChargeCell},
    {"kChipDebris", kChipDebris},
    {"kChipRubble", kChipRubble},
    {"kChipFloor", kChipFloor},
    {"kChipBrickWall", kChipBrickWall},
    {"kChipSteelWall", kChipSteelWall},
    {"kChipMossWall", kChipMossWall},
    {"kChipPillar", kChipPillar},
    {"kChipGrate", kChipGrate},
    {"kChipFloorAlt", kChipFloorAlt},
    {"kItemBlock", kItemBlock},
    {"kItemBombBlock", kItemBombBlock},
    {"kItemHole", kItemHole},
    {"kItemArrowRight", kItemArrowRight},
    {"kItemArrowLeft", kItemArrowLeft},
    {"kItemArrowUp", kItemArrowUp},
    {"kItemArrowDown", kItemArrowDown},
    {"kItemBarrel", kItemBarrel},
    {"kItemPot", kItemPot},
    {"kItemSign", kItemSign},
    {"kActGrass", kActGrass},
    {"kActDirt", kActDirt},
    {"kActBrick", kActBrick},
    {"kActStone", kActStone},
    {"kActLedge", kActLedge},
    {"kActSlopeUp", kActSlopeUp},
    {"kActSlopeDown", kActSlopeDown},
    {"kEnemyKinds", kEnemyKinds},
};

// Every cell the game's code names, by texture. Cells that come from the table files
// (characters, items, chips, enemies) are the constants above.
inline constexpr Cell kCells[] = {
    // texture 0
    SheetCell(0, 512, 32, 48, kGoalCell, "goal, frame 0 (CGoal texel origin (0,96))"),
    SheetCell(0, 512, 32, 48, kSpecialCell, "special item (texel origin (192,96))"),
    SheetCell(0, 512, 32, 48, kWarpPadCell, "warp pad, frame 0"),
    SheetCell(0, 512, 32, 48, kSwitchCell, "switch, frame 0"),
    SheetCell(0, 512, 32, 48, kWarpLightCell, "warp light (256,144)"),
    SheetCell(0, 512, 32, 48, kChargeCell, "charge pickup, frame 0"),
    // texture 1
    {1, 0, 48, 32, 32, "window, text band and bar plate (0,48), opaque white"},
    {1, 0, 64, 32, 32, "fade plate (0,64), opaque white"},
    {1, 64, 0, 32, 32, "enemy shot"},
    {1, 96, 0, 32, 32, "player shot"},
    {1, 128, 0, 32, 32, "running dust"},
    {1, 32, 32, 63, 63, "status needle"},
    {1, 96, 32, 63, 63, "status dial"},
    {1, 160, 32, 24, 24, "score point"},
    {1, 192, 0, 224, 96, "action status panel"},
    {1, 0, 96, 192, 64, "action status frame bar"},
    {1, 192, 96, 160, 64, "enemy status panel"},
    {1, 352, 128, 128, 32, "enemy status frame bar"},
    {1, 0, 160, 128, 48, "8 x 8 glyphs of characters 32 to 127"},
    // texture 3, 47
    {3, 0, 0, 256, 256, "effect glow"},
    {47, 0, 0, 256, 256, "aura"},
    // texture 13
    {13, 0, 0, 32, 32, "broken object"},
    {13, 32, 0, 32, 32, "filled hole"},
    {13, 96, 0, 32, 32, "default puzzle player"},
    {13, 128, 0, 32, 32, "charge icon"},
    {13, 0, 32, 64, 32, "charge label"},
    {13, 64, 32, 32, 32, "camera cursor, frame 0 (cell 18); status icon of the cursor"},
    {13, 96, 32, 32, 32, "camera cursor, frame 1"},
    {13, 128, 32, 32, 32, "camera cursor, frame 2"},
    {13, 160, 32, 32, 32, "status icon, mode 0"},
    {13, 192, 32, 32, 32, "status icon, mode 1"},
    {13, 224, 32, 32, 48, "status icon, mode 2"},
    {13, 0, 64, 128, 32, "status panel frame"},
    // full pictures
    {11, 0, 0, 256, 256, "logo"},
};

}  // namespace datagen
