// The player's progress and the suspended game, and "\data\SaveData.dat" that keeps
// both: 176 bytes, the progress record and then the suspended one, no header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

constexpr int kChapterCount = 9;
constexpr int kStagesPerChapter = 5;
constexpr int kRouteCount = 3;
constexpr int kEventFlagCount = 30;
constexpr size_t kSaveDataSize = 88;
constexpr size_t kSaveFileSize = 2 * kSaveDataSize;

// The same layout in memory and in the file, integers little-endian.
struct SSaveData {
  int32_t Chapter;                                     // 0..8; -1 in Suspended: none
  uint8_t Cleared[kChapterCount * kStagesPerChapter];  // chapter c, stage s at 5 * c + s
  uint8_t Route[kRouteCount];
  uint8_t EventSeen[kEventFlagCount];
  uint8_t Padding[2];
  int32_t ContinuesLeft;  // -1: unlimited
};
static_assert(sizeof(SSaveData) == kSaveDataSize);
static_assert(std::is_trivially_copyable_v<SSaveData>);
static_assert(offsetof(SSaveData, Chapter) == 0);
static_assert(offsetof(SSaveData, Cleared) == 4);
static_assert(offsetof(SSaveData, Route) == 49);
static_assert(offsetof(SSaveData, EventSeen) == 52);
static_assert(offsetof(SSaveData, Padding) == 82);
static_assert(offsetof(SSaveData, ContinuesLeft) == 84);

// The file form of one record; the padding is written as zeros.
void EncodeSaveData(const SSaveData& record, unsigned char* out);
void DecodeSaveData(const unsigned char* in, SSaveData& record);

// The two save records of the game object and the operations on them and on the
// file. Chapter, stage, route and event numbers outside the record are refused with
// a log line and change nothing.
class CSaveRecords {
 public:
  explicit CSaveRecords(std::string gameFolder);

  SSaveData Progress;
  SSaveData Suspended;
  int Continues = -1;  // continues of the game in play; -1: unlimited

  std::string SaveDataPath() const;

  static void InitSaveData(SSaveData& record);
  // Everything but ContinuesLeft, which stays the target's own.
  static void CopySaveData(const SSaveData& source, SSaveData& target);
  static int CountClearedInChapter(int chapter, const SSaveData& record);
  static bool IsChapterCleared(int chapter, const SSaveData& record);

  // At least 30 of the 35 stages of chapters 0 to 6 cleared in Progress.
  bool HasClearedStages() const;
  // route < 0 sets no route flag.
  void RecordStageClear(int chapter, int stage, int route);
  void ResetChapterFlags(int chapter);
  void MarkEventSeen(int n);

  // The file is replaced whole or not at all; false when it could not be written.
  bool SaveProgress(int chapter);
  bool WriteSaveData(const SSaveData& first, const SSaveData& second);
  // A file shorter than 176 bytes fills the records as far as it goes, the rest of
  // each keeping what it held. False, both records unchanged, when the file cannot be
  // read (logged unless it is missing) or its progress then holds a chapter or
  // continues count no game can have. A damaged suspended record reads as no game
  // suspended (chapter -1), with a log line.
  bool LoadSaveData();

 private:
  std::string folder_;
};
