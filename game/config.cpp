/*
 * Reads and writes the integer settings kept in config.ini, replacing missing or out-of-range
 * values as they are read. Single reads and the reading of the whole key set both end in
 * CheckedValue, so the same limits and defaults apply to both. CConfig stores just the folder and
 * no values, so its getters go back to the profile functions at each call.
 */
#include "game/config.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/log.h"
#include "platform/path.h"
#include "platform/profile.h"

// A name's position is its slot index and also its default button, so reordering the names changes
// the defaults: Menu, at 3, falls back to button 3.
const char* const kConfigKeyNames[kConfigKeyCount] = {
    "Destruction", "ZoomUp", "ZoomOut", "Menu", "DirectionChange", "ModeChange"};

namespace {

int KeySlotOf(std::string_view key) {
  for (int k = 0; k < kConfigKeyCount; ++k)
    if (qm::ProfileNamesMatch(key, kConfigKeyNames[k])) return k;
  return -1;
}

// The entry's default stands in for a value that is missing or out of its range; a
// value out of range is told, naming its key (once: stages read the keys at each start).
int CheckedValue(bool found, int32_t value, const std::string& path, std::string_view section,
                 std::string_view key) {
  if (!found) return ConfigDefault(section, key);
  int checked = value;
  // A volume goes to the nearer limit, not to its default: -5 becomes 0 and 130 becomes 100.
  if (qm::ProfileNamesMatch(section, "Volume")) checked = std::clamp(value, 0, 100);
  if (qm::ProfileNamesMatch(section, "Key") && (value < 0 || value >= kJoystickButtonCount))
    checked = ConfigDefault(section, key);
  if (checked != value) {
    qm::LogLineOnce(path + ": [" + std::string(section) + "] " + std::string(key) + " is " +
                    std::to_string(value) + ", out of range; " + std::to_string(checked) +
                    " is used");
  }
  return checked;
}

}  // namespace

int ConfigDefault(std::string_view section, std::string_view key) {
  if (qm::ProfileNamesMatch(section, "Volume")) return 100;
  // KeySlotOf gives -1 for a name not in the table; max turns that into button 0.
  if (qm::ProfileNamesMatch(section, "Key")) return std::max(KeySlotOf(key), 0);
  return 0;
}

int ReadConfigValue(const std::string& path, std::string_view section, std::string_view key) {
  int32_t value = 0;
  const bool found = qm::ReadProfileInt(path, section, key, value);
  return CheckedValue(found, value, path, section, key);
}

CConfig::CConfig(std::string gameFolder) : folder_(std::move(gameFolder)) {}

std::string CConfig::ConfigPath() const { return qm::ResolveGamePath(folder_, "config.ini"); }

int CConfig::GetConfigInt(std::string_view section, std::string_view key) const {
  return ReadConfigValue(ConfigPath(), section, key);
}

bool CConfig::SetConfigInt(std::string_view section, std::string_view key, int value) {
  return qm::WriteProfileInt(ConfigPath(), section, key, value);
}

// The clamp in CheckedValue keeps the result within 0 to 1; a stored 55 gives 0.55.
float CConfig::MusicVolume() const { return GetConfigInt("Volume", "Music") / 100.0f; }

float CConfig::SoundVolume() const { return GetConfigInt("Volume", "Sound") / 100.0f; }

bool CConfig::UseSystemFont() const { return GetConfigInt("Font", "Use") != 0; }

std::array<int, kConfigKeyCount> CConfig::ReadKeySlots() const {
  qm::ProfileFile file;
  const std::string path = ConfigPath();
  // One load serves all the lookups; if it fails, found stays false and the slots become 0 to 5.
  const bool loaded = file.Load(path);
  std::array<int, kConfigKeyCount> slots;
  for (int k = 0; k < kConfigKeyCount; ++k) {
    int32_t value = 0;
    const bool found = loaded && file.GetStructInt("Key", kConfigKeyNames[k], value);
    slots[k] = CheckedValue(found, value, path, "Key", kConfigKeyNames[k]);
  }
  return slots;
}

bool CConfig::WriteKeySlots(const std::array<int, kConfigKeyCount>& slots) {
  static const int kWriteOrder[kConfigKeyCount] = {0, 1, 2, 4, 5, 3};
  const std::string path = ConfigPath();
  qm::ProfileFile file;
  // A failed load returns before Save, so the file is not rewritten from an object holding only
  // the key entries.
  if (!file.Load(path)) return false;
  for (int k : kWriteOrder) file.SetStructInt("Key", kConfigKeyNames[k], slots[k]);
  return file.Save(path);
}
