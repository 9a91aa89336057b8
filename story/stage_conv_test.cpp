/*
 * Lets a developer replay one fixed line with adjustable timing. Move turns key presses into
 * changes of the two timings or into a new line, and Draw prints the timings with the task counts.
 * A changed timing reaches the next line created, not the one on screen.
 */
#include "story/stage_conv_test.h"

#include <cstdio>

#include "engine/graphics_device.h"
#include "engine/task.h"
#include "game/act_game.h"
#include "story/story_keys.h"
#include "ui/chat.h"

namespace {

constexpr const char* kTestText = "テスト@cテスト@cテストテスト@nテストテストテストテスト";

}  // namespace

CStageConvTest::CStageConvTest() { Name = "会話テスト"; }

void CStageConvTest::Init() {
  Line = nullptr;
  g_game->ReleaseAllFontTex();
  g_game->ScreenColor = 0xFFC0C0C0;
}

void CStageConvTest::ClearScreen() {
  // This destroys Line along with the other tasks, so the pointer has to be cleared afterwards.
  if (g_game->Tasks) g_game->Tasks->DeleteAll();
  g_game->ReleaseAllFontTex();
  Line = nullptr;
}

bool CStageConvTest::Move(const SKeyState& keys) {
  if (Pressed(keys, KEY_A)) ClearScreen();
  if (Pressed(keys, kButtonDecide) && Line && Line->Finished) ClearScreen();
  if (Pressed(keys, KEY_S)) {
    g_game->ChangeStage(0);
    return true;
  }
  if (Pressed(keys, KEY_X)) {
    // The old line goes first, so two test lines never overlap.
    if (Line) Line->Release();
    // Auto-advance 0: the line waits for key 4.
    Line = new CChat(64, 64, 24, kTestText, 1, 6, 2, mTime, mInterval, 0);
  }
  // Neither timing can be lowered below 1.
  if (Pressed(keys, KEY_UP) && mTime > 1) --mTime;
  if (Pressed(keys, KEY_DOWN)) ++mTime;
  if (Pressed(keys, KEY_LEFT) && mInterval > 1) --mInterval;
  if (Pressed(keys, KEY_RIGHT)) ++mInterval;
  return true;
}

std::array<std::string, 4> CStageConvTest::DebugLines() const {
  const CTaskList* tasks = g_game->Tasks;
  const int freeTasks = tasks ? tasks->GetNumFreeTask() : 0;
  const int activeTasks = tasks ? tasks->GetNumActiveTask() : 0;
  const struct {
    const char* format;
    int value;
  } lines[] = {{"mTime = %d", mTime},
               {"mInterval = %d", mInterval},
               {"FreeTask = %d", freeTasks},
               {"ActiveTask = %d", activeTasks}};
  std::array<std::string, 4> out;
  for (size_t i = 0; i < out.size(); ++i) {
    // The longest label, "ActiveTask = ", with an 11-character number needs 25 bytes with its
    // terminator.
    char text[30];
    std::snprintf(text, sizeof text, lines[i].format, lines[i].value);
    out[i] = text;
  }
  return out;
}

void CStageConvTest::Draw() {
  CGraphicsDevice* device = g_game->Graphics;
  if (!device) return;
  int y = 30;
  for (const std::string& line : DebugLines()) {
    device->DrawDebugText(line.c_str(), 10, y);
    y += 20;
  }
}
