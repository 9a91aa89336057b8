// The game's input: the keyboard and the first joystick folded into 13 logical
// buttons once per tick, each with a pressed/held/released state, and a key log that
// records the ticks or plays them back in place of the devices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/input.h"

// Logical buttons, in the order of every key table of the game.
enum {
  KEY_RIGHT = 0,
  KEY_UP,
  KEY_DOWN,
  KEY_LEFT,
  KEY_Z,
  KEY_X,
  KEY_C,
  KEY_A,
  KEY_S,
  KEY_D,
  KEY_V,
  KEY_F,
  KEY_Q,
  KEY_COUNT
};

// Button states.
enum : int32_t {
  KEYSTATE_UP = 0,
  KEYSTATE_RELEASED = 1,  // let go this tick
  KEYSTATE_PUSHED = 2,    // pressed this tick
  KEYSTATE_HELD = 3,
};

// Down flag sources, ORed together: 0x80 from a key or a joystick button, 1 from
// the stick.
constexpr uint8_t KEYDOWN_BUTTON = 0x80;
constexpr uint8_t KEYDOWN_STICK = 0x01;

// The joystick stick presses a direction beyond these (axis range 0..65535).
constexpr int32_t StickLow = 16384;
constexpr int32_t StickHigh = 45056;

struct SKeyState {
  uint8_t Down[KEY_COUNT];
  int32_t State[KEY_COUNT];

  void Clear();
};

// One tick of the key log.
struct SKeySet {
  uint8_t Down[KEY_COUNT];
};
static_assert(sizeof(SKeySet) == KEY_COUNT);

class CInput {
 public:
  // Entries of a button map: joystick buttons driving logical buttons 4 to 11.
  static constexpr int NumMappedButtons = 8;

  // fake: the scripted devices to read in place of SDL's (not owned).
  explicit CInput(qm::FakeInput* fake = nullptr);
  ~CInput();
  CInput(const CInput&) = delete;
  CInput& operator=(const CInput&) = delete;

  // Opens the devices; window is passed through to the device set-up. False when
  // there is no input system or a device cannot be set up.
  bool Init(const void* window = nullptr);
  void Release();

  // Reads the devices into the down flags. First thing in every tick.
  void Poll();
  // Plays back or records one tick, then advances the button states.
  void Update();
  const SKeyState& GetState() const { return KeyState; }

  void ResetButtonMap();
  int GetKeySlot(int slot) const;
  // button is a logical button (4..12); the slot keeps its offset from button 4.
  void SetKeySlot(int slot, int button);
  void ApplyKeySlots();

  void StartRecording();
  void StopRecording() { Recording = 0; }
  void StartPlayback();
  void StopPlayback() { Playing = 0; }
  void RecordKeySet();

  // Fills the key log from the replay file's lines ("0,128,0,...", one per tick).
  void LoadReplay(std::vector<std::string> lines);
  // Writes the key log to folder + "\data\replay.bin"; false (and the old file left
  // whole) when it cannot be written.
  bool SaveReplay(const std::string& folder) const;

  const std::vector<SKeySet>& GetKeyLog() const { return KeyLog; }
  bool IsRecording() const { return Recording != 0; }
  bool IsPlaying() const { return Playing != 0; }
  int GetPlayIndex() const { return PlayIndex; }
  int GetActiveButton(int slot) const;

  static void UpdateButtonState(uint8_t down, int32_t& state);

 private:
  uint8_t KeyboardState[qm::KeyboardStateSize];
  qm::JoystickState JoyState;
  qm::FakeInput* Fake;
  std::unique_ptr<qm::InputSystem> System;
  std::unique_ptr<qm::InputDevice> Keyboard;
  std::unique_ptr<qm::InputDevice> Joystick;
  SKeyState KeyState;
  std::vector<SKeySet> KeyLog;
  uint8_t Recording;
  uint8_t Playing;
  int32_t PlayIndex;
  int32_t ButtonMap[NumMappedButtons];
  int32_t ConfigButtonMap[NumMappedButtons];
};

// The replay file, relative to the game folder.
inline constexpr const char* ReplayFileName = "\\data\\replay.bin";
