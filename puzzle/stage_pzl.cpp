#include "puzzle/stage_pzl.h"

#include <climits>
#include <cmath>
#include <memory>

#include "engine/table.h"
#include "game/act_game.h"
#include "game/event.h"
#include "game/record_values.h"
#include "platform/log.h"
#include "puzzle/background.h"

using record_values::At;
using record_values::FloatAt;
using record_values::IntAt;

namespace {

// The whole-number part of a tile value, held inside int.
int WholePart(float v) {
  if (!(v > static_cast<float>(INT_MIN))) return v != v ? 0 : INT_MIN;
  if (v >= static_cast<float>(INT_MAX)) return INT_MAX;
  return static_cast<int>(v);
}

SVector2 PairAt(const std::vector<std::string>& lines, size_t i) {
  const std::vector<std::string> values = Split(At(lines, i), ",");
  return SVector2{FloatAt(values, 0), FloatAt(values, 1)};
}

}  // namespace

CStagePZL::CStagePZL(int stageNo) : CStageACT(stageNo) {
  StageNo = stageNo;
  Name = NumberedName("S_t_a_g_e_", stageNo);
}

void CStagePZL::Load(std::vector<std::string> lines) {
  // Line 0 is the record's "#" line; nothing of it is used.
  size_t line = 1;
  MapIndex = IntAt(lines, line++);
  ++line;  // free text
  MapSize = PairAt(lines, line++);
  const int width = WholePart(MapSize.x);
  const int height = WholePart(MapSize.y);
  ChipLayer.SetSize(width, height);
  ScrollSpeed = PairAt(lines, line++);
  PlayerRow = IntAt(lines, line++);
  StartTile = PairAt(lines, line++);
  GoalTile = PairAt(lines, line++);
  Charges = IntAt(lines, line++);

  // The backgrounds of an earlier visit went with its tasks.
  Backgrounds.clear();
  ItemRecords.clear();
  if (line < lines.size()) {
    for (const std::string& definition : Split(lines[line], "/")) {
      if (auto* background = new CBackGround(definition)) Backgrounds.push_back(background);
    }
  }
  ++line;

  // A record shorter than its grid has no object or placement line; its missing rows
  // and values leave their cells as they were.
  if (lines.size() < line + static_cast<size_t>(height > 0 ? height : 0) + 1)
    qm::LogLine(Name + ": the record has " + std::to_string(lines.size()) +
                " lines, fewer than its " + std::to_string(height) + " grid rows and object line");
  for (int r = 0; r < height && line < lines.size(); ++r, ++line) {
    const std::vector<std::string> values = Split(lines[line], ",");
    if (values.size() < static_cast<size_t>(width > 0 ? width : 0))
      qm::LogLine(Name + ": grid row " + std::to_string(r) + " holds " +
                  std::to_string(values.size()) + " of its " + std::to_string(width) + " values");
    for (int c = 0; c < width && static_cast<size_t>(c) < values.size(); ++c) {
      const int chip = qm::AtoiSaturating(values[c]);
      if (chip > 0) ChipLayer.SetCell(c, r, chip);
    }
  }
  if (line < lines.size()) {
    for (const std::string& piece : Split(lines[line], "/")) {
      const std::vector<std::string> values = Split(piece, ",");
      if (values.size() < 2) {
        qm::LogLine(Name + ": object \"" + piece + "\" names no cell; skipped");
        continue;
      }
      std::vector<int> list;
      list.reserve(values.size() - 2);
      for (size_t i = 2; i < values.size(); ++i) list.push_back(qm::AtoiSaturating(values[i]));
      ObjectLayer.SetCell(qm::AtoiSaturating(values[0]), qm::AtoiSaturating(values[1]), list);
    }
  }
  ++line;

  if (line < lines.size()) {
    for (const std::string& piece : Split(lines[line], "/"))
      ItemRecords.push_back(std::make_unique<CEvent>(piece));
  }
}

void CStagePZL::Init() {
  CStageACT::Init();
  const Table& table = g_game->StagePZLTable;
  if (StageNo >= 0 && static_cast<size_t>(StageNo) < table.size()) {
    Load(table[StageNo]);
  } else {
    qm::LogLine(Name + ": there is no puzzle-stage record " + std::to_string(StageNo));
    Load({});
  }
}

bool CStagePZL::Move(const SKeyState& keys) {
  if (!Play(keys)) ++Frame;
  return true;
}

bool CStagePZL::Play(const SKeyState& /*keys*/) { return false; }

int CStagePZL::ModeOfStage(int stageNo) {
  const int chapter = stageNo / 5;
  if (stageNo <= 34) return chapter % 2 == 0 ? 1 : 0;
  if (stageNo <= 39) return 2;
  return 0;
}
