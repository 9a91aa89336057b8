// Keyboard and joystick snapshots in the shape the game's input reader was written
// for: a 256-byte keyboard state indexed by PC scan codes, and a joystick state with
// axes on 0..65535 and 32 buttons, read once per tick from devices that can only be
// acquired while the game window is in the foreground.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace qm {

// PC keyboard scan codes (extended keys carry 0x80) for the keyboard snapshot.
enum ScanCode : uint8_t {
  SC_ESCAPE = 0x01,
  SC_Q = 0x10,
  SC_A = 0x1E,
  SC_S = 0x1F,
  SC_D = 0x20,
  SC_F = 0x21,
  SC_Z = 0x2C,
  SC_X = 0x2D,
  SC_C = 0x2E,
  SC_V = 0x2F,
  SC_RETURN = 0x1C,
  SC_SPACE = 0x39,
  SC_UP = 0xC8,
  SC_LEFT = 0xCB,
  SC_RIGHT = 0xCD,
  SC_DOWN = 0xD0,
};

constexpr size_t KeyboardStateSize = 256;

// One joystick reading. Axes run from 0 to 65535 (centre 32767); a missing axis
// reads as the centre. Hats are in hundredths of a degree clockwise from up, or
// 0xFFFFFFFF when centred. A pressed button holds 0x80.
struct JoystickState {
  int32_t X, Y, Z;
  int32_t RotX, RotY, RotZ;
  int32_t Slider[2];
  uint32_t Hat[4];
  uint8_t Buttons[32];
};
static_assert(sizeof(JoystickState) == 80);

// A state with every axis centred, every hat centred and no button down.
JoystickState CentredJoystickState();

// One input device. GetState fills size bytes (256 for the keyboard, a
// JoystickState for a joystick) and fails while the device is not acquired.
class InputDevice {
 public:
  virtual ~InputDevice() = default;
  virtual bool SetDataFormat() = 0;
  // foregroundOnly: the device can be acquired only while the window is in front.
  virtual bool SetCooperativeLevel(const void* window, bool foregroundOnly) = 0;
  virtual bool Acquire() = 0;
  virtual void Unacquire() = 0;
  virtual bool GetState(void* out, size_t size) = 0;
};

// The system's input devices.
class InputSystem {
 public:
  virtual ~InputSystem() = default;
  // The system keyboard, or null.
  virtual std::unique_ptr<InputDevice> CreateKeyboard() = 0;
  // The first joystick, or null when none is attached.
  virtual std::unique_ptr<InputDevice> CreateJoystick() = 0;
};

struct FakeInput;

// SDL's input system, or one whose devices read from fake when it is given; null when
// it cannot be started.
std::unique_ptr<InputSystem> CreateInputSystem(FakeInput* fake = nullptr);

// Whether the game window is in the foreground. The window module installs the
// answer; until it does, the window counts as being in front (as headless windows
// always do). An empty function restores that default.
void SetForegroundQuery(std::function<bool()> query);
bool IsForeground();

// The SDL scan code behind a keyboard snapshot index; 0 (SDL_SCANCODE_UNKNOWN) where
// SDL has no such key.
int SdlScancodeForScanCode(uint8_t code);

// A scripted keyboard and joystick for tests: the devices of an input system made
// from it read from it.
struct FakeInput {
  bool SystemFails = false;  // no input system at all
  bool KeyboardPresent = true;
  bool JoystickPresent = false;
  bool FailDataFormat = false;
  bool FailCooperativeLevel = false;
  bool KeyboardReadable = true;  // acquire and read succeed
  bool JoystickReadable = true;
  uint8_t Keys[KeyboardStateSize] = {};
  JoystickState Joystick = CentredJoystickState();
  int KeyboardReads = 0;  // successful reads, to show a device was skipped
  int JoystickReads = 0;

  void Press(uint8_t code, bool down = true) { Keys[code] = down ? 0x80 : 0; }
};

}  // namespace qm
