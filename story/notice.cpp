#include "story/notice.h"

#include "engine/input.h"
#include "game/buttons.h"
#include "ui/menu.h"
#include "ui/text.h"

namespace {

// Over every menu of the screens that show it (their items lie on layer 11 at most), so
// that its dim layer darkens them all under the message.
constexpr int kNoticeLayer = 12;

}  // namespace

void CNotice::Show(const char* message) {
  Release();
  Menu = new CMenu(320, 304, 24, 16, kNoticeLayer, 1);
  if (!Menu) return;
  // It has no items and answers nothing.
  Menu->InputDelay = 0;
  Menu->Ready = 0;
  Menu->Message = new CText(32, 128, 24, message, 0, kNoticeLayer, 2);
  if (Menu->Message) Menu->Message->CenterLines(0);
}

bool CNotice::TakesTick(const SKeyState& keys) {
  if (!Menu) return false;
  bool pressed = false;
  for (int b = 0; b < KEY_COUNT; ++b) pressed = pressed || Pressed(keys, b);
  if (pressed || ++Ticks >= kTicks) Release();
  return true;
}

void CNotice::Release() {
  if (Menu) {
    Menu->Release();
    delete Menu;
  }
  Forget();
}
