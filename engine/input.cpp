/*
 * Turns keyboard and joystick into one set of game buttons, with a per-tick log that can be
 * recorded, saved and played back. Poll fills KeyState.Down from the devices; Update then replaces
 * it from the log or appends it there, and derives each button's State from it. A tick therefore
 * needs Poll first and Update once after it. Joystick buttons go through ButtonMap, whose edits
 * wait in ConfigButtonMap until they are applied.
 */
#include "engine/input.h"

#include <cstring>

#include "engine/table.h"
#include "platform/file.h"
#include "platform/log.h"
#include "platform/path.h"

namespace {

// Entry b is the scan code read for KeyState.Down[b], so the order here must follow the KEY_
// numbering.
constexpr uint8_t kButtonKeys[KEY_COUNT] = {
    qm::SC_RIGHT, qm::SC_UP, qm::SC_DOWN, qm::SC_LEFT, qm::SC_Z, qm::SC_X, qm::SC_C,
    qm::SC_A,     qm::SC_S,  qm::SC_D,    qm::SC_V,    qm::SC_F, qm::SC_Q,
};

bool SetUpDevice(qm::InputDevice& device, const void* window) {
  return device.SetDataFormat() && device.SetCooperativeLevel(window, true);
}

}  // namespace

void SKeyState::Clear() {
  std::memset(Down, 0, sizeof Down);
  std::memset(State, 0, sizeof State);
}

CInput::CInput(qm::FakeInput* fake) : Fake(fake), Recording(0), Playing(0), PlayIndex(0) {
  std::memset(KeyboardState, 0, sizeof KeyboardState);
  JoyState = qm::CentredJoystickState();
  KeyState.Clear();
  ResetButtonMap();
}

CInput::~CInput() {
  Release();
  KeyLog.clear();
  KeyState.Clear();
}

// A device that does not exist is accepted, but one that exists and cannot be set up fails the
// whole call and releases everything, a working keyboard included. Calling it again starts afresh.
bool CInput::Init(const void* window) {
  Release();
  System = qm::CreateInputSystem(Fake);
  if (!System) {
    qm::LogLine("input: no input system; keys and joystick are not read");
    return false;
  }
  Keyboard = System->CreateKeyboard();
  if (Keyboard) {
    if (!SetUpDevice(*Keyboard, window)) {
      qm::LogLine("input: the keyboard cannot be set up");
      Release();
      return false;
    }
    // The result can be ignored, as Poll acquires again on each call.
    Keyboard->Acquire();
  }
  Joystick = System->CreateJoystick();
  if (!Joystick) return true;
  if (!SetUpDevice(*Joystick, window)) {
    qm::LogLine("input: the joystick cannot be set up");
    Release();
    return false;
  }
  Joystick->Acquire();
  return true;
}

void CInput::Release() {
  if (Keyboard) {
    Keyboard->Unacquire();
    Keyboard.reset();
  }
  if (Joystick) {
    Joystick->Unacquire();
    Joystick.reset();
  }
  // The system goes last, after the devices it created.
  System.reset();
}

void CInput::Poll() {
  // A keyboard that cannot be read this tick counts as all keys up, so that nothing
  // stays pressed while the window is in the background.
  std::memset(KeyState.Down, 0, sizeof KeyState.Down);
  if (Keyboard && Keyboard->Acquire() && Keyboard->GetState(KeyboardState, sizeof KeyboardState)) {
    // The high bit of a key's byte means pressed, so Down holds 0x80 or 0. The joystick below only
    // adds bits, so key and stick can hold the same button together.
    for (int b = 0; b < KEY_COUNT; ++b) KeyState.Down[b] = KeyboardState[kButtonKeys[b]] & 0x80;
  }
  if (Joystick && Joystick->Acquire() && Joystick->GetState(&JoyState, sizeof JoyState)) {
    if (JoyState.X > StickHigh) KeyState.Down[KEY_RIGHT] |= KEYDOWN_STICK;
    if (JoyState.Y < StickLow) KeyState.Down[KEY_UP] |= KEYDOWN_STICK;
    if (JoyState.Y > StickHigh) KeyState.Down[KEY_DOWN] |= KEYDOWN_STICK;
    if (JoyState.X < StickLow) KeyState.Down[KEY_LEFT] |= KEYDOWN_STICK;
    for (int i = 0; i < NumMappedButtons; ++i) {
      int button = ButtonMap[i];
      // Slot i feeds button KEY_Z + i: with ButtonMap[1] at 4, joystick button 4 presses KEY_Z +
      // 1. The range test keeps the index inside Buttons, and a slot mapped outside 0 to 31
      // presses nothing.
      if (button >= 0 && button < 32) KeyState.Down[KEY_Z + i] |= JoyState.Buttons[button] & 0x80;
    }
  }
}

// PUSHED and RELEASED each last one call: down, down, up, up from UP gives PUSHED, HELD, RELEASED,
// UP. PUSHED comes only out of UP, so a press on the call right after RELEASED goes to HELD.
void CInput::UpdateButtonState(uint8_t down, int32_t& state) {
  if (down)
    state = state == KEYSTATE_UP ? KEYSTATE_PUSHED : KEYSTATE_HELD;
  else
    state = (state == KEYSTATE_PUSHED || state == KEYSTATE_HELD) ? KEYSTATE_RELEASED : KEYSTATE_UP;
}

void CInput::Update() {
  // Playback wins over the polled keys and over recording. Once the log is used up, the polled
  // keys count again, though Playing stays set.
  if (Playing && PlayIndex >= 0 && static_cast<size_t>(PlayIndex) < KeyLog.size()) {
    std::memcpy(KeyState.Down, KeyLog[PlayIndex].Down, sizeof KeyState.Down);
    ++PlayIndex;
  } else if (Recording) {
    RecordKeySet();
  }
  for (int b = 0; b < KEY_COUNT; ++b) UpdateButtonState(KeyState.Down[b], KeyState.State[b]);
}

void CInput::ResetButtonMap() {
  for (int i = 0; i < NumMappedButtons; ++i) ButtonMap[i] = ConfigButtonMap[i] = i;
}

int CInput::GetKeySlot(int slot) const {
  if (slot < 0 || slot >= NumMappedButtons) return -1;
  return ConfigButtonMap[slot];
}

void CInput::SetKeySlot(int slot, int button) {
  if (slot < 0 || slot >= NumMappedButtons) {
    qm::LogLine("input: key slot " + std::to_string(slot) + " does not exist");
    return;
  }
  // The argument counts from KEY_Z but the map counts from 0, so KEY_Z + 2 is stored as 2. Poll
  // does not see it until ApplyKeySlots.
  ConfigButtonMap[slot] = button - KEY_Z;
}

void CInput::ApplyKeySlots() { std::memcpy(ButtonMap, ConfigButtonMap, sizeof ButtonMap); }

int CInput::GetActiveButton(int slot) const {
  if (slot < 0 || slot >= NumMappedButtons) return -1;
  return ButtonMap[slot];
}

void CInput::StartRecording() {
  Recording = 1;
  KeyLog.clear();
}

// Plays whatever the log holds, from its first tick. Only Down is logged and State is worked out
// anew, so a run repeats exactly only if the button states also start the same.
void CInput::StartPlayback() {
  Playing = 1;
  PlayIndex = 0;
}

void CInput::RecordKeySet() {
  SKeySet set;
  std::memcpy(set.Down, KeyState.Down, sizeof set.Down);
  KeyLog.push_back(set);
}

void CInput::LoadReplay(std::vector<std::string> lines) {
  KeyLog.clear();
  // The table reader leaves an empty last line when the file ends in a line feed,
  // which the file's writer always puts there; it is no tick.
  size_t count = lines.size();
  while (count > 0 && lines[count - 1].empty()) --count;
  // Declared outside the loop, so a line with fewer values than KEY_COUNT keeps the previous
  // tick's values for the rest. Values beyond KEY_COUNT are ignored.
  SKeySet set{};
  for (size_t i = 0; i < count; ++i) {
    std::vector<std::string> values = Split(lines[i], ",");
    for (size_t j = 0; j < values.size() && j < KEY_COUNT; ++j)
      set.Down[j] = static_cast<uint8_t>(qm::AtoiSaturating(values[j]));
    KeyLog.push_back(set);
  }
}

bool CInput::SaveReplay(const std::string& folder) const {
  std::string text;
  // Only an estimate to save reallocations; longer lines still fit, as the string grows.
  text.reserve(KeyLog.size() * 40);
  for (const SKeySet& set : KeyLog) {
    for (int b = 0; b < KEY_COUNT; ++b) {
      if (b > 0) text += ',';
      // Written as a decimal number with its bits intact, so a key held on the keyboard alone
      // reads 128, and LoadReplay gets the same bytes back.
      text += std::to_string(set.Down[b]);
    }
    text += '\n';
  }
  return qm::WriteFileAtomic(qm::ResolveGamePath(folder, ReplayFileName), text);
}
