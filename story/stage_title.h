// CStageTitle: the title screen: new game, continue, resume, options and quit. The
// options screen (volumes) and the key-assignment screen are screens of the same
// stage: they take the title menu's place and its Move serves them.
#pragma once

#include <cstdint>
#include <string>

#include "game/stage.h"
#include "story/notice.h"

class CBackGround;
class CMenu;
class CScreen;
class CText;

class CStageTitle : public CStage {
 public:
  CStageTitle();

  void Init() override;
  // Always true.
  bool Move(const SKeyState& keys) override;
  void Draw() override {}

  // The title menu; it reads the save file to offer continue and resume.
  void CreateMenu();
  void CreateOptionMenu();
  void CreateKeyConfigMenu();
  // Half-width digits with the "_" mark-up, then "%_": 50 is "5_0_%_".
  static std::string FormatPercent(int value);
  // One item of the button column: "B_u_t_t_o_n_" and the button's number counted
  // from 1, of key slot slot (configured) or of the active map.
  void SetButtonText(int slot, bool configured);

  // Title menu items.
  enum { kNewGame, kContinue, kResume, kOptions, kQuit };
  // Key-menu rows 0 to 5 are the six functions; then these.
  enum { kKeyRowDefaults = 6, kKeyRowSave, kKeyRowDiscard };

  // Tasks of the current visit; null when not shown.
  CBackGround* Background = nullptr;
  CBackGround* Overlay = nullptr;
  CScreen* Plate = nullptr;
  CMenu* TitleMenu = nullptr;
  CMenu* OptionMenu = nullptr;
  CMenu* KeyMenu = nullptr;
  CMenu* ButtonColumn = nullptr;
  CText* MusicText = nullptr;
  CText* SoundText = nullptr;
  CText* CreditText = nullptr;
  uint8_t Leaving = 0;
  // From key-menu row to key slot.
  int32_t RowToSlot[6] = {0, 1, 2, 4, 5, 3};
  int32_t KeyMenuX = 208;
  int32_t KeyMenuY = 140;
  int32_t KeyMenuItemHeight = 20;
  int32_t KeyMenuSpacing = 10;
  int32_t KeyMenuLayer = 10;
  // Frames since the visit began, or since a game was chosen.
  int32_t Counter = 0;
  // Music and sound volumes as the options screen shows them: read from "config.ini"
  // when the screen is built, then stepped by the keys.
  int32_t ShownVolume[2] = {};
  // Shown when the resume's rewrite, a volume or the key assignment did not reach the
  // disk.
  CNotice Notice;

 private:
  // The chosen game, once the fade-out has run.
  void StartChosenGame();
  // Resume: the records trade places and the file is rewritten without the suspended
  // game. False, with a log line and records and file as they were, when the write
  // fails.
  bool TakeSuspendedGame();
  // After a failed resume: the title fades in again with its menu and the notice.
  void ComeBack();
  void ShowNotice(const char* message);
  // The menus under a notice take no input; they take it again from the tick after.
  void HoldMenus(bool hold);
  // False when the tick ends here.
  bool MoveOptions(const SKeyState& keys);
  bool MoveKeyConfig(const SKeyState& keys);
  void StepVolume(const SKeyState& keys, int row);
  void ReleaseOptionScreen();
  void ReleaseKeyScreen();
  void CreateButtonColumn();

  int chosen_ = kNewGame;  // the item whose game starts when the fade ends
  bool held_ = false;      // the menus were held for a notice
};
