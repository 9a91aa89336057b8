// A short notice in a question window's place: something the player asked for (a save,
// a setting) did not reach the disk. It stays until a button is pressed or about two
// seconds have passed; meanwhile the screen under it takes no input.
#pragma once

#include <cstdint>

class CMenu;
struct SKeyState;

class CNotice {
 public:
  static constexpr int kTicks = 120;

  // The dim layer and the message, laid out as a question's; a notice shown before
  // goes first.
  void Show(const char* message);
  // True when the notice is shown: this tick is the notice's, and the screen takes no
  // input. A button pressed (it is spent on the notice) or the time running out
  // releases it.
  bool TakesTick(const SKeyState& keys);
  bool Shown() const { return Menu != nullptr; }
  void Release();
  // At a stage's start: the notice went with the last stage's tasks.
  void Forget() {
    Menu = nullptr;
    Ticks = 0;
  }

  CMenu* Menu = nullptr;  // its dim layer and message; null when not shown
  int32_t Ticks = 0;
};
