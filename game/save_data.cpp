/*
 * Keeps the progress and suspended-game records and turns them into the bytes of the save file and
 * back. The Record, Mark and Reset operations change Progress in memory only; SaveProgress then
 * writes both records through WriteSaveData. LoadSaveData lays the file's bytes over the current
 * records, checks the result and only then replaces the members. Both directions go through
 * EncodeSaveData and DecodeSaveData, which fix the byte order and the padding.
 */
#include "game/save_data.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/file.h"
#include "platform/log.h"
#include "platform/path.h"

namespace {

// Shifting the unsigned value gives the low byte first on any host: 300 becomes 2C 01 00 00 and -1
// becomes four FF bytes.
void PutInt(unsigned char* out, int32_t value) {
  const uint32_t u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(u >> (8 * i));
}

int32_t GetInt(const unsigned char* in) {
  uint32_t u = 0;
  // Each byte is widened to uint32_t before the shift, so a top byte of 0x80 or more never shifts
  // into the sign bit of an int.
  for (int i = 0; i < 4; ++i) u |= uint32_t{in[i]} << (8 * i);
  return static_cast<int32_t>(u);
}

bool ValidChapter(int chapter) { return chapter >= 0 && chapter < kChapterCount; }

// Only the numbers are checked. The flag bytes need no range, since any nonzero value counts as
// set.
bool Plausible(const SSaveData& record, int lowestChapter) {
  return record.Chapter >= lowestChapter && record.Chapter < kChapterCount &&
         record.ContinuesLeft >= -1;
}

}  // namespace

// The fields and padding cover all 88 bytes of out, which the caller must provide, so no stale
// byte reaches the file.
void EncodeSaveData(const SSaveData& record, unsigned char* out) {
  PutInt(out + offsetof(SSaveData, Chapter), record.Chapter);
  std::memcpy(out + offsetof(SSaveData, Cleared), record.Cleared, sizeof record.Cleared);
  std::memcpy(out + offsetof(SSaveData, Route), record.Route, sizeof record.Route);
  std::memcpy(out + offsetof(SSaveData, EventSeen), record.EventSeen, sizeof record.EventSeen);
  std::memset(out + offsetof(SSaveData, Padding), 0, sizeof record.Padding);
  PutInt(out + offsetof(SSaveData, ContinuesLeft), record.ContinuesLeft);
}

// Sets every field, so record may be uninitialised on entry.
void DecodeSaveData(const unsigned char* in, SSaveData& record) {
  record.Chapter = GetInt(in + offsetof(SSaveData, Chapter));
  std::memcpy(record.Cleared, in + offsetof(SSaveData, Cleared), sizeof record.Cleared);
  std::memcpy(record.Route, in + offsetof(SSaveData, Route), sizeof record.Route);
  std::memcpy(record.EventSeen, in + offsetof(SSaveData, EventSeen), sizeof record.EventSeen);
  std::memset(record.Padding, 0, sizeof record.Padding);
  record.ContinuesLeft = GetInt(in + offsetof(SSaveData, ContinuesLeft));
}

CSaveRecords::CSaveRecords(std::string gameFolder) : folder_(std::move(gameFolder)) {
  InitSaveData(Progress);
  InitSaveData(Suspended);
  // InitSaveData leaves chapter 0, which in this record would mean a suspended game in that
  // chapter.
  Suspended.Chapter = -1;
}

std::string CSaveRecords::SaveDataPath() const {
  return qm::ResolveGamePath(folder_, "\\data\\SaveData.dat");
}

void CSaveRecords::InitSaveData(SSaveData& record) {
  std::memset(&record, 0, sizeof record);
  record.ContinuesLeft = -1;
}

void CSaveRecords::CopySaveData(const SSaveData& source, SSaveData& target) {
  target.Chapter = source.Chapter;
  std::memcpy(target.Cleared, source.Cleared, sizeof target.Cleared);
  std::memcpy(target.Route, source.Route, sizeof target.Route);
  std::memcpy(target.EventSeen, source.EventSeen, sizeof target.EventSeen);
}

// Counts the nonzero flags of one chapter: chapter 2 covers Cleared[10] to Cleared[14]. A chapter
// outside 0 to 8 counts 0.
int CSaveRecords::CountClearedInChapter(int chapter, const SSaveData& record) {
  if (!ValidChapter(chapter)) return 0;
  int n = 0;
  for (int s = 0; s < kStagesPerChapter; ++s)
    if (record.Cleared[chapter * kStagesPerChapter + s]) ++n;
  return n;
}

// Chapters 0, 7 and 8 need all five stages, and 1 to 5 need three of any kind. Chapter 6 needs
// three including its stage 4, at Cleared[34]: stages 0, 1 and 2 are not enough, but 0, 1 and 4
// are.
bool CSaveRecords::IsChapterCleared(int chapter, const SSaveData& record) {
  const int n = CountClearedInChapter(chapter, record);
  switch (chapter) {
    case 0:
    case 7:
    case 8:
      return n >= 5;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
      return n >= 3;
    case 6:
      return n >= 3 && record.Cleared[6 * kStagesPerChapter + 4];
    default:
      return false;
  }
}

// Independent of IsChapterCleared: the five stages that may be missing can all belong to one
// chapter.
bool CSaveRecords::HasClearedStages() const {
  int n = 0;
  for (int c = 0; c <= 6; ++c) n += CountClearedInChapter(c, Progress);
  return n >= 30;
}

void CSaveRecords::RecordStageClear(int chapter, int stage, int route) {
  if (!ValidChapter(chapter) || stage < 0 || stage >= kStagesPerChapter) {
    qm::LogLine("stage clear of chapter " + std::to_string(chapter) + " stage " +
                std::to_string(stage) + " ignored: no such stage");
    return;
  }
  Progress.Chapter = chapter;
  Progress.Cleared[chapter * kStagesPerChapter + stage] = 1;
  // A route number that is too large loses only the route flag; the stage clear above stays
  // recorded.
  if (route >= kRouteCount) {
    qm::LogLine("route " + std::to_string(route) + " ignored: no such route");
  } else if (route >= 0) {
    Progress.Route[route] = 1;
  }
}

void CSaveRecords::ResetChapterFlags(int chapter) {
  if (!ValidChapter(chapter)) {
    qm::LogLine("chapter reset of " + std::to_string(chapter) + " ignored: no such chapter");
    return;
  }
  // Each flag is one byte, so the stage count is also the byte count: chapter 4 clears Cleared[20]
  // to Cleared[24]. Routes, events and Progress.Chapter stay.
  std::memset(Progress.Cleared + chapter * kStagesPerChapter, 0, kStagesPerChapter);
}

void CSaveRecords::MarkEventSeen(int n) {
  if (n < 0 || n >= kEventFlagCount) {
    qm::LogLine("event " + std::to_string(n) + " ignored: no such event flag");
    return;
  }
  Progress.EventSeen[n] = 1;
}

bool CSaveRecords::SaveProgress(int chapter) {
  if (!ValidChapter(chapter)) {
    // Saving it would leave a file that no longer loads.
    qm::LogLine("save of chapter " + std::to_string(chapter) + " refused: no such chapter");
    return false;
  }
  // Set before the write, so Progress keeps the new chapter even when the write fails.
  Progress.Chapter = chapter;
  return WriteSaveData(Progress, Suspended);
}

// The order matters: LoadSaveData reads the first 88 bytes as Progress and the rest as Suspended.
bool CSaveRecords::WriteSaveData(const SSaveData& first, const SSaveData& second) {
  unsigned char bytes[kSaveFileSize];
  EncodeSaveData(first, bytes);
  EncodeSaveData(second, bytes + kSaveDataSize);
  return qm::WriteFileAtomic(SaveDataPath(), bytes, sizeof bytes);
}

bool CSaveRecords::LoadSaveData() {
  const std::string path = SaveDataPath();
  std::vector<unsigned char> bytes;
  // The file holds its two records and nothing after them is read, however large.
  if (!qm::ReadWholeFile(path, bytes, kSaveFileSize)) {
    // No file is no saved game; anything else in its place is worth a word.
    if (errno != ENOENT) qm::LogLine("cannot read " + path + ": " + std::strerror(errno));
    return false;
  }
  // A short file fills the records as far as it goes; the rest of each keeps what it
  // held.
  unsigned char records[kSaveFileSize];
  // Starting from the current records is what lets a short file keep the rest: 100 bytes replace
  // all of Progress and 12 bytes of Suspended, its Chapter and first eight Cleared flags.
  EncodeSaveData(Progress, records);
  EncodeSaveData(Suspended, records + kSaveDataSize);
  // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
  // bytes. The size fits records because of the limit passed to ReadWholeFile.
  if (!bytes.empty()) std::memcpy(records, bytes.data(), bytes.size());
  if (bytes.size() < kSaveFileSize) {
    qm::LogLine(path + " is short: " + std::to_string(bytes.size()) + " bytes, not " +
                std::to_string(kSaveFileSize) + "; the records keep what they held past its end");
  }
  // Decoded into locals, so a refusal below leaves both members untouched.
  SSaveData progress, suspended;
  DecodeSaveData(records, progress);
  DecodeSaveData(records + kSaveDataSize, suspended);
  if (!Plausible(progress, 0)) {
    qm::LogLine(path + " is damaged: chapter or continues out of range");
    return false;
  }
  if (!Plausible(suspended, -1)) {
    // The progress is still good: only the game to resume is lost.
    qm::LogLine(path + ": the suspended game is damaged (chapter " +
                std::to_string(suspended.Chapter) + ", continues " +
                std::to_string(suspended.ContinuesLeft) + "); no game is suspended");
    suspended.Chapter = -1;
    // A continues count that is in range is kept even though the chapter is dropped.
    if (suspended.ContinuesLeft < -1) suspended.ContinuesLeft = -1;
  }
  Progress = progress;
  Suspended = suspended;
  return true;
}
