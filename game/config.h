// The player's settings in "config.ini" in the game folder: screen mode, font
// choice, the two volumes and the joystick buttons of the six configurable
// functions. Every value is a 4-byte private-profile struct.
#pragma once

#include <array>
#include <string>
#include <string_view>

// Key slot k is the joystick button that drives logical button 4 + k.
constexpr int kConfigKeyCount = 6;
// The "Key" entries in slot order.
extern const char* const kConfigKeyNames[kConfigKeyCount];
constexpr int kJoystickButtonCount = 32;

// What a missing or unreadable entry stands for, the same for every reader:
// "Volume" entries 100, "Font"/"Use" and "Screen"/"Full" 0, a "Key" entry its own
// slot (function k on joystick button k), anything else 0.
int ConfigDefault(std::string_view section, std::string_view key);

// One entry of the settings file at path, with its default when it is missing or
// unreadable. Volumes are clamped to 0..100; a "Key" entry outside 0..31 reads as
// its default.
int ReadConfigValue(const std::string& path, std::string_view section, std::string_view key);

class CConfig {
 public:
  explicit CConfig(std::string gameFolder);

  std::string ConfigPath() const;

  int GetConfigInt(std::string_view section, std::string_view key) const;
  // Creates the file, section or key as needed; false (and the old file whole)
  // when it cannot be written.
  bool SetConfigInt(std::string_view section, std::string_view key, int value);

  // Fractions 0..1 for the music and sound players.
  float MusicVolume() const;
  float SoundVolume() const;
  bool UseSystemFont() const;

  std::array<int, kConfigKeyCount> ReadKeySlots() const;
  // All six "Key" entries in one write, in the order "Destruction", "ZoomUp",
  // "ZoomOut", "DirectionChange", "ModeChange", "Menu".
  bool WriteKeySlots(const std::array<int, kConfigKeyCount>& slots);

 private:
  std::string folder_;
};

// The forwarding forms the game object offers; Input needs the engine input's
// ResetButtonMap, SetKeySlot, GetKeySlot and ApplyKeySlots.
// Both button maps become the identity, the file's six assignments go into the
// configured map, and with apply the configured map is put in force. With apply
// false the active map stays the identity (the key-assignment screen).
template <class Input>
void LoadKeyConfig(const CConfig& config, Input& input, bool apply) {
  input.ResetButtonMap();
  const std::array<int, kConfigKeyCount> slots = config.ReadKeySlots();
  // SetKeySlot takes a logical button and stores its offset from button 4.
  for (int k = 0; k < kConfigKeyCount; ++k) input.SetKeySlot(k, slots[k] + 4);
  if (apply) input.ApplyKeySlots();
}

template <class Input>
bool SaveKeyConfig(CConfig& config, Input& input) {
  std::array<int, kConfigKeyCount> slots;
  for (int k = 0; k < kConfigKeyCount; ++k) slots[k] = input.GetKeySlot(k);
  return config.WriteKeySlots(slots);
}
