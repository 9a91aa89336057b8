/*
 * Checks how CSaveRecords keeps its two records, Progress and Suspended, in memory and in
 * data/SaveData.dat. The fixture tests work on a temporary folder: they save, compare the file
 * byte by byte, then load it through a second CSaveRecords so that nothing can be carried over in
 * memory. A damaged progress record must fail the whole load, while a damaged suspended one is
 * merely dropped. The SaveRecords tests need no file and cover the chapter rules, index limits and
 * copying.
 */
#include "game/save_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/log.h"
#include "tests/game/temp_files.h"

namespace {

// Compares raw bytes, the Padding field included, so both records must have been through
// InitSaveData or a load before their first use here.
bool SameRecord(const SSaveData& a, const SSaveData& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Marks all of chapter 0, stage 2 of chapter 1 (5 * 1 + 2 = 7) and the last event, so that a
// shifted field shows up in a comparison.
SSaveData SampleRecord() {
  SSaveData r;
  CSaveRecords::InitSaveData(r);
  r.Chapter = 3;
  for (int s = 0; s < 5; ++s) r.Cleared[s] = 1;
  r.Cleared[7] = 1;
  r.Route[2] = 1;
  r.EventSeen[29] = 1;
  r.ContinuesLeft = 5;
  return r;
}

class SaveDataTest : public ::testing::Test {
 protected:
  std::string SavePath() const { return dir.path + "data/SaveData.dat"; }
  void WriteBytes(const std::vector<unsigned char>& bytes) {
    // Built from iterators because the bytes contain zeros, at which a C string would end.
    WriteFileText(SavePath(), std::string(bytes.begin(), bytes.end()));
  }
  // Must stay above saves, whose initializer reads dir.path; members are built in the order they
  // are declared.
  TempGameDir dir;
  CSaveRecords saves{dir.path};
};

TEST_F(SaveDataTest, StartsClearedWithNoSuspendedGame) {
  EXPECT_EQ(saves.Progress.Chapter, 0);
  EXPECT_EQ(saves.Progress.ContinuesLeft, -1);
  EXPECT_EQ(saves.Suspended.Chapter, -1);
  EXPECT_EQ(saves.Suspended.ContinuesLeft, -1);
  EXPECT_EQ(saves.Continues, -1);
}

TEST_F(SaveDataTest, FileHoldsBothRecordsLittleEndian) {
  saves.Progress = SampleRecord();
  saves.Progress.Padding[0] = 0xAB;  // never reaches the file
  ASSERT_TRUE(saves.SaveProgress(4));

  // Two records of 88 bytes. In each, Chapter is at 0, the 45 Cleared marks at 4, the 3 Route
  // marks at 49, the 30 EventSeen marks at 52, two padding bytes at 82 and ContinuesLeft at 84.
  // The second record therefore has its chapter at 88 and its continues at 172.
  std::vector<unsigned char> expected(176, 0);
  expected[0] = 4;
  for (int i = 4; i < 9; ++i) expected[i] = 1;
  expected[4 + 7] = 1;
  expected[49 + 2] = 1;
  expected[52 + 29] = 1;
  expected[84] = 5;
  // A save made before any file was read: the suspended record is "none".
  for (int i = 88; i < 92; ++i) expected[i] = 0xFF;
  for (int i = 172; i < 176; ++i) expected[i] = 0xFF;
  const std::string file = ReadFileText(SavePath());
  EXPECT_EQ(std::vector<unsigned char>(file.begin(), file.end()), expected);

  CSaveRecords loaded(dir.path);
  ASSERT_TRUE(loaded.LoadSaveData());
  SSaveData want = SampleRecord();
  // The chapter passed to SaveProgress is what gets stored, not the 3 set in the sample.
  want.Chapter = 4;
  EXPECT_TRUE(SameRecord(loaded.Progress, want));
  EXPECT_TRUE(SameRecord(loaded.Suspended, saves.Suspended));
}

TEST_F(SaveDataTest, ShortOrDamagedFilesLoadNothingButADamagedSuspendedGameOnlyEndsIt) {
  std::vector<unsigned char> good(176, 0);
  for (int i = 88; i < 92; ++i) good[i] = 0xFF;    // suspended: none
  for (int i = 172; i < 176; ++i) good[i] = 0xFF;  // unlimited continues
  for (int i = 84; i < 88; ++i) good[i] = 0xFF;
  good[52] = 1;  // an event seen in the progress, which must survive a bad suspended record

  const struct {
    const char* what;
    size_t size;
    size_t offset;
    int32_t value;
    bool loads;
    int32_t suspendedChapter;  // after a load
    bool logged;
  } cases[] = {
      {"whole", 176, 0, 0, true, -1, false},
      {"longer", 200, 0, 8, true, -1, false},
      {"empty", 0, 0, 0, false, 0, true},
      {"one byte short", 175, 0, 0, false, 0, true},
      {"progress chapter 9", 176, 0, 9, false, 0, true},
      {"progress chapter -1", 176, 0, -1, false, 0, true},
      {"continues -2", 176, 84, -2, false, 0, true},
      {"suspended chapter 8", 176, 88, 8, true, 8, false},
      {"suspended chapter -2", 176, 88, -2, true, -1, true},
      {"suspended chapter 9", 176, 88, 9, true, -1, true},
      {"suspended chapter 2000000000", 176, 88, 2000000000, true, -1, true},
      {"suspended continues -2", 176, 172, -2, true, -1, true},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> bytes = good;
    const uint32_t u = static_cast<uint32_t>(c.value);
    // Puts the value in low byte first, before the resize, so a short case may cut it off again
    // and a long one gets 0x77 after the records.
    for (int i = 0; i < 4; ++i) bytes[c.offset + i] = static_cast<unsigned char>(u >> (8 * i));
    bytes.resize(c.size, 0x77);
    WriteBytes(bytes);

    CSaveRecords records(dir.path);
    // Differs from the file in several fields, so a failed load that had already copied some of
    // them would be noticed.
    records.Progress = SampleRecord();
    const SSaveData progressBefore = records.Progress, suspendedBefore = records.Suspended;
    qm::LogCapture log;
    EXPECT_EQ(records.LoadSaveData(), c.loads) << c.what;
    EXPECT_EQ(log.Text().find("damaged") != std::string::npos, c.logged) << c.what;
    if (!c.loads) {
      EXPECT_TRUE(SameRecord(records.Progress, progressBefore)) << c.what;
      EXPECT_TRUE(SameRecord(records.Suspended, suspendedBefore)) << c.what;
      continue;
    }
    EXPECT_EQ(records.Progress.EventSeen[0], 1) << c.what;
    EXPECT_EQ(records.Suspended.Chapter, c.suspendedChapter) << c.what;
    // In the "suspended continues -2" case the chapter is -1 already, so this check and the log
    // are what show that the bad count was replaced.
    EXPECT_GE(records.Suspended.ContinuesLeft, -1) << c.what;
  }

  std::filesystem::remove(SavePath());
  EXPECT_FALSE(saves.LoadSaveData()) << "no file";
}

TEST_F(SaveDataTest, AHugeFileIsReadOnlyAsFarAsItsRecords) {
  saves.Progress = SampleRecord();
  ASSERT_TRUE(saves.SaveProgress(3));
  // Six gigabytes of nothing after the records, on disk as a hole.
  ASSERT_EQ(truncate(SavePath().c_str(), 6LL << 30), 0);
  CSaveRecords records(dir.path);
  EXPECT_TRUE(records.LoadSaveData());
  EXPECT_TRUE(SameRecord(records.Progress, saves.Progress));
  EXPECT_EQ(records.Suspended.Chapter, -1);
}

TEST_F(SaveDataTest, AFailedWriteIsReportedAndKeepsTheOldFile) {
  saves.Progress = SampleRecord();
  ASSERT_TRUE(saves.SaveProgress(3));
  const std::string before = ReadFileText(SavePath());
  qm::LogCapture log;
  {
    // 100 bytes is less than the 176 of a save, so the write breaks off midway; the old file must
    // still be whole afterwards.
    FileSizeLimit limit(100);
    saves.Progress.Chapter = 5;
    EXPECT_FALSE(saves.WriteSaveData(saves.Progress, saves.Suspended));
  }
  EXPECT_EQ(ReadFileText(SavePath()), before);

  // A data "folder" that is a regular file.
  TempGameDir other;
  // Removes a directory only while it is empty, so this has to come before anything is saved
  // there.
  std::filesystem::remove(other.path + "data");
  WriteFileText(other.path + "data", "not a folder");
  CSaveRecords blocked(other.path);
  EXPECT_FALSE(blocked.SaveProgress(0));
  EXPECT_EQ(ReadFileText(other.path + "data"), "not a folder");
  EXPECT_NE(log.Text().find("cannot write"), std::string::npos);
}

// Chapter 0 needs all five stages, and three are enough for chapters 1 and 5. In chapter 6 the
// count alone does not decide: stages 0, 1 and 4 clear it, but 0 to 3 do not.
TEST(SaveRecords, ChapterClearedRules) {
  const struct {
    int chapter;
    std::vector<int> stages;
    bool cleared;
  } cases[] = {
      {0, {0, 1, 2, 3}, false},   {0, {0, 1, 2, 3, 4}, true}, {1, {0, 1}, false},
      {1, {2, 3, 4}, true},       {5, {0, 2, 4}, true},       {6, {0, 1, 2}, false},
      {6, {0, 1, 4}, true},       {6, {0, 1, 2, 3}, false},   {7, {0, 1, 2, 3}, false},
      {8, {0, 1, 2, 3, 4}, true},
  };
  for (const auto& c : cases) {
    SSaveData r;
    CSaveRecords::InitSaveData(r);
    for (int s : c.stages) r.Cleared[5 * c.chapter + s] = 1;
    EXPECT_EQ(CSaveRecords::CountClearedInChapter(c.chapter, r), static_cast<int>(c.stages.size()));
    EXPECT_EQ(CSaveRecords::IsChapterCleared(c.chapter, r), c.cleared)
        << "chapter " << c.chapter << " with " << c.stages.size() << " stages";
  }
  SSaveData all;
  CSaveRecords::InitSaveData(all);
  // With every mark set, a chapter number that was clamped or wrapped into range would give a
  // count above 0.
  std::memset(all.Cleared, 1, sizeof all.Cleared);
  for (int chapter : {-1, 9, 100}) {
    EXPECT_EQ(CSaveRecords::CountClearedInChapter(chapter, all), 0);
    EXPECT_FALSE(CSaveRecords::IsChapterCleared(chapter, all));
  }
}

TEST(SaveRecords, ClearedStagesCountOnlyChaptersZeroToSix) {
  CSaveRecords saves("/nonexistent/");
  // These 29 marks are one short, and the ten at 35 to 44, chapters 7 and 8, must not make up for
  // it. The mark at 29 brings the count to 30.
  for (int i = 0; i < 29; ++i) saves.Progress.Cleared[i] = 1;
  for (int i = 35; i < 45; ++i) saves.Progress.Cleared[i] = 1;
  EXPECT_FALSE(saves.HasClearedStages());
  saves.Progress.Cleared[29] = 1;
  EXPECT_TRUE(saves.HasClearedStages());
}

TEST(SaveRecords, ProgressChangesStayInsideTheRecord) {
  CSaveRecords saves("/nonexistent/");
  saves.RecordStageClear(2, 3, -1);
  EXPECT_EQ(saves.Progress.Chapter, 2);
  EXPECT_EQ(saves.Progress.Cleared[13], 1);
  EXPECT_EQ(saves.Progress.Route[0] + saves.Progress.Route[1] + saves.Progress.Route[2], 0);
  saves.RecordStageClear(2, 4, 2);
  EXPECT_EQ(saves.Progress.Route[2], 1);
  saves.MarkEventSeen(29);
  EXPECT_EQ(saves.Progress.EventSeen[29], 1);

  const SSaveData before = saves.Progress;
  qm::LogCapture log;
  saves.RecordStageClear(9, 0, 0);
  saves.RecordStageClear(-1, 0, 0);
  // Stage 5 of chapter 0 would be index 5, still inside Cleared but belonging to chapter 1, so the
  // stage has to be checked by itself and not just the final index.
  saves.RecordStageClear(0, 5, 0);
  saves.RecordStageClear(0, -1, 0);
  saves.MarkEventSeen(30);
  saves.MarkEventSeen(-1);
  saves.ResetChapterFlags(9);
  EXPECT_FALSE(saves.SaveProgress(9));
  EXPECT_TRUE(SameRecord(saves.Progress, before));
  EXPECT_NE(log.Text().find("ignored"), std::string::npos);

  // A route past the last one records the clear and no route.
  saves.RecordStageClear(1, 0, 3);
  EXPECT_EQ(saves.Progress.Cleared[5], 1);
  EXPECT_EQ(std::memcmp(saves.Progress.Route, before.Route, 3), 0);

  // Clears indexes 10 to 14, of which 13 and 14 were set above.
  saves.ResetChapterFlags(2);
  for (int s = 0; s < 5; ++s) EXPECT_EQ(saves.Progress.Cleared[10 + s], 0);
  EXPECT_EQ(saves.Progress.Cleared[5], 1) << "other chapters keep their marks";
}

TEST(SaveRecords, CopyKeepsTheTargetsContinues) {
  SSaveData source = SampleRecord(), target;
  CSaveRecords::InitSaveData(target);
  target.ContinuesLeft = 2;
  CSaveRecords::CopySaveData(source, target);
  EXPECT_EQ(target.ContinuesLeft, 2);
  // Once the one field that was held back is made equal, a full match proves that everything else
  // was copied.
  target.ContinuesLeft = source.ContinuesLeft;
  EXPECT_TRUE(SameRecord(target, source));
}

}  // namespace
