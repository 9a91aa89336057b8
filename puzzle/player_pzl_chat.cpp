// The puzzle player's conversation driver: one event line at a time, a chat or a
// choice menu with its picture, advanced on button 4 or by time. The choices of
// event stages 17 to 19 pick the next stage of the story.
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/table.h"
#include "game/act_game.h"
#include "game/buttons.h"
#include "puzzle/player_pzl.h"
#include "puzzle/stage_pzl.h"
#include "ui/chat.h"
#include "ui/event_graphic.h"
#include "ui/menu.h"

namespace {

constexpr int kChoiceX = 120;
constexpr int kChoiceY = 240;
constexpr int kChoiceItemHeight = 24;
constexpr int kChoiceSpacing = 5;
constexpr int kChoiceLayer = 9;
constexpr int kChoiceInputDelay = 10;
constexpr int kTalkCooldown = 5;

// The event stage a choice leads to, or -1 when the stage has no routed choice.
int ChoiceRoute(int eventStage, int answer) {
  switch (eventStage) {
    case 17:
      return answer == 1 ? 18 : 21;
    case 18:
      return answer == 0 ? 19 : 21;
    case 19:
      if (answer == 3) return 20;
      if (answer == 0 && g_game->HasClearedStages()) return 22;
      return 21;
    default:
      return -1;
  }
}

}  // namespace

void CPlayerPZL::ShowEventLine(int n) {
  const int count = static_cast<int>(EventLines.size());
  LineIndex = n;
  if (n >= count) LineIndex = n + 1;
  if (Chat) {
    Chat->Release();
    Chat = nullptr;
  }
  if (Picture && LineIndex >= count && !KeepPicture) {
    delete Picture;
    Picture = nullptr;
  }
  if (LineIndex < 0 || LineIndex >= count) return;

  const std::string& line = EventLines[static_cast<size_t>(LineIndex)];
  // The chat logs a line that lacks cells; a choice line has them all.
  const std::vector<std::string> cells = Split(line, ",");
  if (EventLineInt(cells, kCellChoice) != 0) {
    ChoiceMenu = new CMenu(kChoiceX, kChoiceY, kChoiceItemHeight, kChoiceSpacing, kChoiceLayer, 1);
    if (ChoiceMenu) {
      ChoiceMenu->AddItemList(1, 2, EventLineChoices(cells));
      // Every item locked: the driver decides for the menu.
      for (size_t i = 0; i < ChoiceMenu->Items.size(); ++i) {
        ChoiceMenu->Locked.push_back(static_cast<int>(i));
      }
      ChoiceMenu->InputDelay = kChoiceInputDelay;
    }
  } else {
    Chat = new CChat(line);
  }
  if (Picture) {
    delete Picture;
    Picture = nullptr;
  }
  auto* picture = new CEventGraphic(line);
  if (picture && picture->Texture) {
    Picture = picture;
  } else {
    delete picture;
  }
  ++LineIndex;
}

bool CPlayerPZL::UpdateConversation(const SKeyState& keys) {
  if (ChoiceMenu) {
    if (ChoiceMenu->Ready && Pressed(keys, KEY_Z)) {
      g_game->PlaySE(g_game->SE6);
      const int answer = ChoiceMenu->GetCursor();
      const int next = ChoiceRoute(g_game->CurrentStage - g_game->FirstEvent, answer);
      if (next >= 0) {
        const int target = CStagePZL::EventStage(next);
        ChoiceMenu->Release();
        ChoiceMenu = nullptr;
        g_game->ReleaseAllFontTex();
        // Destroys every task, this player too: nothing of it may be touched after.
        g_game->ChangeStage(target);
        return true;
      }
    }
    if (Pressed(keys, KEY_UP) || Pressed(keys, KEY_DOWN)) g_game->PlaySE(g_game->SE8);
  }
  if (Chat && Chat->Finished &&
      ((Chat->AutoAdvance == 0 && Pressed(keys, KEY_Z)) ||
       (Chat->AutoAdvance > 0 && Chat->SinceReveal > Chat->AutoAdvance))) {
    ShowEventLine(LineIndex);
    if (!Chat) {
      TalkCooldown = kTalkCooldown;
      return true;
    }
  }
  if (TalkCooldown > 0) {
    --TalkCooldown;
    return true;
  }
  return Chat && Chat->Modal;
}
