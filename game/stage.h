// The stage base, and the map stage that the puzzle, event and chapter-select stages
// derive from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/event.h"
#include "game/map_layer.h"
#include "game/vector2.h"

struct SKeyState;
class CMover;
class CPlayer;
class CShadow;
class CMenu;
class CScreen;
class CBackGround;
class CStatus;
class CStatusE;
class CText;
class COrgText;
class COrgScore;
class CMapData;

// One screen of the game. The game builds every stage once and enters it again and
// again; Init starts each visit afresh.
class CStage {
 public:
  CStage() = default;
  // The game never deletes its stages; virtual so that a test or tool may.
  virtual ~CStage() = default;
  CStage(const CStage&) = delete;
  CStage& operator=(const CStage&) = delete;

  // Called right after the game has destroyed every task.
  virtual void Init() {}
  // Once per tick; the result becomes the game's stage-running flag.
  virtual bool Move(const SKeyState& keys);
  virtual void Draw() {}

  std::string Name;    // Shift-JIS; nothing shows or compares it
  uint8_t Paused = 0;  // while set, the tick skips tasks that freeze on pause

 protected:
  // prefix + the decimal digits + "_": "S_t_a_g_e_12_".
  static std::string NumberedName(const std::string& prefix, int number);
};

// Stage first + offset when the offset lies inside the group of the stages from first
// up to end (not included); otherwise one log line and the title screen. The story's
// routes go through it, so that short data never lands in the wrong group.
int StageInGroup(int first, int end, int offset, const char* group);

// A stage that holds a map: what the action stage (action/) and the puzzle, event and
// chapter-select stages share. The movers it points to are tasks: the game's task list
// owns them and destroys them all on every stage change. The placement records are
// the stage's own. Each kind of map stage has its own Init, which starts with
// BeginVisit, and its own Move and Draw.
class CStageMap : public CStage {
 public:
  explicit CStageMap(int stageNo);

  // The stage's table record, one text line per entry.
  virtual void Load(std::vector<std::string> lines) = 0;
  // True: the frame counter is not advanced this tick.
  virtual bool Play(const SKeyState& keys) = 0;

  // Nulls every mover pointer and empties the background list (the previous visit's
  // tasks are gone), and sets Time 10000, Frame, Clearing and Paused 0.
  void BeginVisit();
  void ClearRecords();
  // Fades to black over frames ticks on a new plate on layer 15 (kept in Fade), then
  // changes to stage target. 0 frames neither fades nor switches.
  void GoToStage(int target, int frames);

  CPlayer* Player = nullptr;
  CShadow* Shadow1[2][5] = {};
  CMover* Boss = nullptr;
  CShadow* Shadow2[2][5] = {};
  CMenu* Menu = nullptr;
  CMenu* SubMenu = nullptr;
  CScreen* Fade = nullptr;
  std::vector<CBackGround*> Backgrounds;
  CStatus* Status = nullptr;
  CStatusE* EnemyStatus = nullptr;
  CText* Ready = nullptr;
  COrgText* ScoreLabel = nullptr;
  COrgScore* ScoreDigits = nullptr;
  COrgText* TimeLabel = nullptr;
  COrgScore* TimeDigits = nullptr;

  int MapIndex = 0;
  SVector2 MapSize;
  SVector2 ScrollSpeed;
  int PlayerRow = 0;
  SVector2 StartTile;
  SVector2 GoalTile;
  CMapLayer ChipLayer;
  CMapLayer ObjectLayer;
  std::vector<std::unique_ptr<CEvent>> EnemyRecords;
  std::vector<std::unique_ptr<CEvent>> ItemRecords;
  CMapData* MapData = nullptr;  // the game's definition at MapIndex, not owned

  int Frame = 0;
  float ExtraScroll = 0.0f;
  uint8_t Clearing = 0;
  int Time = 10000;
  int StageNo = 0;
};
