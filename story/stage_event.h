// CStageEvent: event stage n of the story. An optional chapter card, then the
// conversation of its record played through an invisible actor, a fade to black and
// the next stage of the story. Event 27 is the staff roll. Key 7 pauses with a way
// back to the title screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "puzzle/stage_pzl.h"

class CChat;
class CPlayerPZL;

class CStageEvent : public CStagePZL {
 public:
  explicit CStageEvent(int n);

  void Init() override;
  // Always true: the pause menu, or Play and the frame count.
  bool Move(const SKeyState& keys) override;
  void Draw() override {}
  // Appends record lines 1 to the last to the actor's conversation.
  void Load(std::vector<std::string> lines) override;
  // Cards, staff roll, end sequence and routing; always false.
  bool Play(const SKeyState& keys) override;

  // The stage's puzzle player, which here is the invisible actor.
  CPlayerPZL* Actor() const;

  CChat* Card = nullptr;  // the chapter card, a task; null when none is shown
  uint8_t ScriptStarted = 0;
  int32_t CardFade = 0;  // added to the card's transparency, 2 a tick, once it fades

  static constexpr int kStaffRoll = 27;

 protected:
  // The actor of Init: a default puzzle player that shows nothing.
  CPlayerPZL* MakeActor();
  // The pause menu with its two items, centred on x 320; null when the pool is full.
  static CMenu* MakePauseMenu();
  // A yes/no question: a menu at (320, 304) with its message above it.
  static CMenu* MakeQuestion(const char* message, int messageSize);
  static void ReleaseMenu(CMenu*& menu);

 private:
  void MakeChapterCard();
  void MakeStaffCard(int j);
  // The stage index that follows this event; -1 when the event has no route.
  int NextStage() const;
};
