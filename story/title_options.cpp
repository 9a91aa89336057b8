// The title stage's options screen (the two volumes) and key-assignment screen.
#include <algorithm>
#include <string>

#include "engine/input.h"
#include "game/act_game.h"
#include "platform/log.h"
#include "story/stage_title.h"
#include "story/story_keys.h"
#include "ui/menu.h"
#include "ui/text.h"

namespace {

enum { kRowMusic, kRowSound, kRowKeyConfig, kRowDone };

constexpr int kVolumeStep = 10;
constexpr int kFunctionRows = 6;
// The column of assigned buttons stands this far right of the key menu.
constexpr int kColumnOffset = 212;

const char* VolumeKey(int row) { return row == kRowMusic ? "Music" : "Sound"; }

void ReleaseText(CText*& text) {
  if (!text) return;
  text->Release();
  text = nullptr;
}

void ReleaseMenu(CMenu*& menu) {
  if (!menu) return;
  menu->Release();
  delete menu;
  menu = nullptr;
}

}  // namespace

std::string CStageTitle::FormatPercent(int value) {
  std::string text;
  if (value >= 100) text += std::to_string(value / 100 % 10) + "_";
  if (value >= 10) text += std::to_string(value % 100 / 10) + "_";
  text += std::to_string(value % 10) + "_";
  return text + "%_";
}

void CStageTitle::CreateOptionMenu() {
  CACTGame* game = g_game;
  OptionMenu = new CMenu(256, 256, 24, 12, 10, 1);
  if (OptionMenu) {
    OptionMenu->AddItems(1, 2, 4, "音楽の音量", "効果音の音量", "キーコンフィグ", "終了");
    // The volume rows change by key 0 and 3; key 4 must not freeze the menu there.
    OptionMenu->Lock(2, kRowMusic, kRowSound);
  }
  ShownVolume[kRowMusic] = game->GetConfigInt("Volume", VolumeKey(kRowMusic));
  ShownVolume[kRowSound] = game->GetConfigInt("Volume", VolumeKey(kRowSound));
  MusicText = new CText(420, 256, 24, FormatPercent(ShownVolume[kRowMusic]).c_str(), 0, 10, 2);
  SoundText = new CText(420, 292, 24, FormatPercent(ShownVolume[kRowSound]).c_str(), 0, 10, 2);
}

void CStageTitle::ReleaseOptionScreen() {
  ReleaseMenu(OptionMenu);
  ReleaseText(MusicText);
  ReleaseText(SoundText);
}

void CStageTitle::StepVolume(const SKeyState& keys, int row) {
  CACTGame* game = g_game;
  game->PlaySE(game->SE6);
  // From the value shown, not the file's: after a failed write the file still holds
  // the old one, and the player's choice must not jump back to it.
  int value = ShownVolume[row];
  if (Pressed(keys, KEY_RIGHT)) value += kVolumeStep;
  if (Pressed(keys, KEY_LEFT)) value -= kVolumeStep;
  value = std::clamp(value, 0, 100);
  ShownVolume[row] = value;

  CText*& shown = row == kRowMusic ? MusicText : SoundText;
  // The new text takes the old one's place.
  int x = 420, y = row == kRowMusic ? 256 : 292, size = 24, layer = 10;
  if (shown) {
    x = static_cast<int>(shown->Pos.x);
    y = static_cast<int>(shown->Pos.y);
    size = shown->CharSize;
    layer = shown->Layer;
  }
  ReleaseText(shown);
  shown = new CText(x, y, size, FormatPercent(value).c_str(), 0, layer, 2);

  if (!game->SetConfigInt("Volume", VolumeKey(row), value)) {
    qm::LogLine(std::string("options: config.ini could not be written; the ") +
                (row == kRowMusic ? "music" : "sound") + " volume " + std::to_string(value) +
                " is not saved");
    // The new volume is heard now but gone at the next start: the player must know.
    ShowNotice("設定を保存できませんでした");
  }
  if (row == kRowMusic) {
    game->SetBGMVolume(value / 100.0f);
  } else {
    game->SetSEVolume(value / 100.0f);
    // A sample at the new volume.
    game->PlaySE(game->SE1);
  }
}

bool CStageTitle::MoveOptions(const SKeyState& keys) {
  CACTGame* game = g_game;
  if (!OptionMenu) return true;
  if (Pressed(keys, kButtonDecide)) {
    game->PlaySE(game->SE6);
    switch (OptionMenu->GetCursor()) {
      case kRowMusic:
      case kRowSound:
        OptionMenu->Decided = 0;
        break;
      case kRowKeyConfig:
        ReleaseOptionScreen();
        if (game->GetInput()) game->GetInput()->ResetButtonMap();
        CreateKeyConfigMenu();
        return false;
      case kRowDone:
        ReleaseOptionScreen();
        CreateMenu();
        return false;
      default:
        break;
    }
  }
  const int row = OptionMenu->GetCursor();
  if ((Pressed(keys, KEY_RIGHT) || Pressed(keys, KEY_LEFT)) &&
      (row == kRowMusic || row == kRowSound))
    StepVolume(keys, row);
  return true;
}

void CStageTitle::SetButtonText(int slot, bool configured) {
  CInput* input = g_game->GetInput();
  int value = 0;
  if (input) value = configured ? input->GetKeySlot(slot) : input->GetActiveButton(slot);
  // Every digit of the number: a joystick may have more than nine buttons.
  std::string text = "B_u_t_t_o_n_";
  for (char digit : std::to_string(value + 1)) text += std::string(1, digit) + "_";
  if (ButtonColumn) ButtonColumn->AddItems(1, 2, 1, text.c_str());
}

void CStageTitle::CreateButtonColumn() {
  ButtonColumn = new CMenu(KeyMenuX + kColumnOffset, KeyMenuY, KeyMenuItemHeight, KeyMenuSpacing,
                           KeyMenuLayer, 0);
  if (!ButtonColumn) return;
  for (int row = 0; row < kFunctionRows; ++row) {
    SetButtonText(RowToSlot[row], true);
    ButtonColumn->Lock(1, row);
  }
  // One colour and no cursor: it only shows the assignment.
  ButtonColumn->Colouring = 0;
}

void CStageTitle::CreateKeyConfigMenu() {
  CACTGame* game = g_game;
  // The file's assignment into the key slots; the active map stays the identity, so
  // every joystick button j drives logical button 4 + j while the screen is shown.
  game->LoadKeyConfig(false);
  KeyMenuX = 208;
  KeyMenuY = 140;
  KeyMenuItemHeight = 20;
  KeyMenuSpacing = 10;
  KeyMenuLayer = 10;
  KeyMenu = new CMenu(KeyMenuX, KeyMenuY, KeyMenuItemHeight, KeyMenuSpacing, KeyMenuLayer, 1);
  if (KeyMenu) {
    KeyMenu->AddItems(1, 2, 9, "オブジェクト破壊", "マップ拡大", "マップ縮小", "方向転換",
                      "拡縮対象の変更", "メニュー", "初期設定に戻す", "保存して終了",
                      "保存しないで終了");
    KeyMenu->Lock(7, 0, 1, 2, 3, 4, 5, 6);
  }
  CreateButtonColumn();
}

void CStageTitle::ReleaseKeyScreen() {
  ReleaseMenu(KeyMenu);
  ReleaseMenu(ButtonColumn);
}

bool CStageTitle::MoveKeyConfig(const SKeyState& keys) {
  CACTGame* game = g_game;
  if (!KeyMenu || OptionMenu) return true;
  CInput* input = game->GetInput();
  if (Pressed(keys, kButtonDecide)) {
    game->PlaySE(game->SE6);
    switch (KeyMenu->GetCursor()) {
      case kKeyRowDefaults:
        if (input) input->ResetButtonMap();
        ReleaseMenu(ButtonColumn);
        CreateButtonColumn();
        break;
      case kKeyRowSave:
        if (!game->SaveKeyConfig()) {
          // The screen stays with the assignment, to try again or to leave unsaved.
          qm::LogLine(
              "key assignment: config.ini could not be written; the assignment is kept on the "
              "screen");
          ShowNotice("設定を保存できませんでした");
          return false;
        }
        if (input) input->ResetButtonMap();
        ReleaseKeyScreen();
        CreateOptionMenu();
        return false;
      case kKeyRowDiscard:
        if (input) input->ResetButtonMap();
        ReleaseKeyScreen();
        CreateOptionMenu();
        return false;
      default:
        break;
    }
  }
  // The assignment does not wait for the menu's input delay.
  int button = -1;
  for (int b = KEY_Z; b < KEY_COUNT; ++b) {
    if (Pressed(keys, b)) {
      button = b;
      break;
    }
  }
  const int row = KeyMenu->GetCursor();
  if (button >= 0 && row >= 0 && row < kFunctionRows) {
    game->PlaySE(game->SE6);
    if (input) input->SetKeySlot(RowToSlot[row], button);
    ReleaseMenu(ButtonColumn);
    CreateButtonColumn();
  }
  return true;
}
