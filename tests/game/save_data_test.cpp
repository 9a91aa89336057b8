/*
 * Checks how progress and a suspended game are kept together in one 176-byte file: the exact
 * bytes, what a load does with damaged, short, huge or missing files, and what a failed write
 * leaves behind. The fixture gives each of its tests a scratch folder and a record keeper bound to
 * it. Tests write bytes there or save through the keeper, and often load with a second keeper so
 * that the result comes from disk and not from memory. The later tests need no folder and work on
 * the records themselves: chapter clears, route and event marks, and copying.
 */
#include "game/save_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/log.h"
#include "tests/game/temp_files.h"

namespace {

// Compares raw bytes, padding included, so two records with equal fields still differ if one of
// them carries stray padding.
bool SameRecord(const SSaveData& a, const SSaveData& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Marks all five stages of chapter 0, stage 2 of chapter 1 (index 5 * 1 + 2 = 7), the last route
// and the last event. InitSaveData runs first because SameRecord also looks at the bytes not set
// here.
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
  // dir.path already ends in a slash, so the parts are joined without one.
  std::string SavePath() const { return dir.path + "data/SaveData.dat"; }
  void WriteBytes(const std::vector<unsigned char>& bytes) {
    WriteFileText(SavePath(), std::string(bytes.begin(), bytes.end()));
  }
  TempGameDir dir;
  // Must stay below dir: members are built in the order of their declaration, and this one reads
  // dir.path.
  CSaveRecords saves{dir.path};
};

TEST_F(SaveDataTest, StartsClearedWithNoSuspendedGame) {
  EXPECT_EQ(saves.Progress.Chapter, 0);
  EXPECT_EQ(saves.Progress.ContinuesLeft, -1);
  // Chapter -1 is what marks the suspended record as empty, since 0 is a real chapter.
  EXPECT_EQ(saves.Suspended.Chapter, -1);
  EXPECT_EQ(saves.Suspended.ContinuesLeft, -1);
  EXPECT_EQ(saves.Continues, -1);
}

TEST_F(SaveDataTest, FileHoldsBothRecordsLittleEndian) {
  saves.Progress = SampleRecord();
  saves.Progress.Padding[0] = 0xAB;  // never reaches the file
  // The argument becomes the chapter in the file: the sample holds 3, yet byte 0 must be 4.
  ASSERT_TRUE(saves.SaveProgress(4));

  // Two records of 88 bytes. Within each: chapter at 0, 45 stage marks from 4, 3 routes from 49,
  // 30 events from 52, two zero bytes at 82, continues at 84.
  std::vector<unsigned char> expected(176, 0);
  expected[0] = 4;
  for (int i = 4; i < 9; ++i) expected[i] = 1;
  expected[4 + 7] = 1;
  expected[49 + 2] = 1;
  expected[52 + 29] = 1;
  expected[84] = 5;
  // A save made before any file was read: the suspended record is "none".
  for (int i = 88; i < 92; ++i) expected[i] = 0xFF;
  // 172 = 88 + 84, the suspended record's continues; -1 is four bytes of 0xFF.
  for (int i = 172; i < 176; ++i) expected[i] = 0xFF;
  const std::string file = ReadFileText(SavePath());
  EXPECT_EQ(std::vector<unsigned char>(file.begin(), file.end()), expected);

  CSaveRecords loaded(dir.path);
  ASSERT_TRUE(loaded.LoadSaveData());
  SSaveData want = SampleRecord();
  want.Chapter = 4;
  // The match includes padding, so it also shows that the 0xAB set above was not carried through
  // the file.
  EXPECT_TRUE(SameRecord(loaded.Progress, want));
  EXPECT_TRUE(SameRecord(loaded.Suspended, saves.Suspended));
}

TEST_F(SaveDataTest, DamagedFilesLoadNothingButADamagedSuspendedGameOnlyEndsIt) {
  // A valid file to start from; each row below overwrites four bytes of it at its offset.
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
    // Rows that refuse to load never reach this check, so their 0 has no meaning.
    int32_t suspendedChapter;  // after a load
    bool logged;
  } cases[] = {
      {"whole", 176, 0, 0, true, -1, false},
      {"longer", 200, 0, 8, true, -1, false},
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
    // Stores the value low byte first: -2 is 0xFFFFFFFE as unsigned and lands as FE FF FF FF.
    for (int i = 0; i < 4; ++i) bytes[c.offset + i] = static_cast<unsigned char>(u >> (8 * i));
    // Changes only the 200-byte row, where 24 bytes of 0x77 follow the records and must be
    // ignored.
    bytes.resize(c.size, 0x77);
    WriteBytes(bytes);

    CSaveRecords records(dir.path);
    // Filled with sample data first, so that a refused load which had already overwritten part of
    // the record would show in the comparison below.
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
    // The sample leaves event 0 unseen, so a 1 here must have come from byte 52 of the file.
    EXPECT_EQ(records.Progress.EventSeen[0], 1) << c.what;
    EXPECT_EQ(records.Suspended.Chapter, c.suspendedChapter) << c.what;
    // Matters for the row with suspended continues -2: the bad number must not stay in the record.
    EXPECT_GE(records.Suspended.ContinuesLeft, -1) << c.what;
  }

  std::filesystem::remove(SavePath());
  EXPECT_FALSE(saves.LoadSaveData()) << "no file";
}

// A short file is read as far as it goes: what lies past its end stays as the records
// held it, and each record is then checked as a whole one is.
TEST_F(SaveDataTest, AShortFileFillsTheRecordsAsFarAsItGoes) {
  SSaveData before[2] = {SampleRecord(), SampleRecord()};
  before[1].Chapter = 5;
  before[1].Cleared[40] = 1;
  before[1].ContinuesLeft = 9;
  SSaveData file[2] = {SampleRecord(), SampleRecord()};
  file[0].Chapter = 6;
  std::memset(file[0].Cleared, 1, sizeof file[0].Cleared);
  file[1].Chapter = 7;
  file[1].Route[0] = 1;
  // Four different bytes, stored as 04 03 02 01, make a cut inside the number visible. With 175
  // bytes the last one comes from memory, where 9 has a zero there, and the result is 0x00020304.
  file[1].ContinuesLeft = 0x01020304;

  // The sizes cut before anything, inside the first chapter, between the records and inside the
  // second one. In the 90-byte row only FE FF of the -2 arrives over a chapter 5 in memory, giving
  // 0xFFFE, which is out of range as well.
  const struct {
    size_t size;
    int32_t suspendedChapter;  // in the file
    bool suspendedDamaged;
  } cases[] = {
      {0, 7, false},   {2, 7, false},   {88, 7, false},  {100, 7, false},
      {120, 7, false}, {175, 7, false}, {100, 12, true}, {90, -2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    file[1].Chapter = c.suspendedChapter;
    unsigned char bytes[kSaveFileSize], expected[kSaveFileSize];
    EncodeSaveData(file[0], bytes);
    EncodeSaveData(file[1], bytes + kSaveDataSize);
    WriteBytes(std::vector<unsigned char>(bytes, bytes + c.size));
    EncodeSaveData(before[0], expected);
    EncodeSaveData(before[1], expected + kSaveDataSize);
    // Models a partial read: the records in memory, encoded, with the file's first bytes laid over
    // them. At size 2, 06 00 replaces the low half of chapter 3 and makes it 6.
    std::memcpy(expected, bytes, c.size);
    SSaveData want[2];
    DecodeSaveData(expected, want[0]);
    DecodeSaveData(expected + kSaveDataSize, want[1]);

    CSaveRecords records(dir.path);
    records.Progress = before[0];
    records.Suspended = before[1];
    qm::LogCapture log;
    ASSERT_TRUE(records.LoadSaveData());
    EXPECT_NE(log.Text().find("is short: " + std::to_string(c.size) + " bytes"), std::string::npos)
        << log.Text();
    EXPECT_TRUE(SameRecord(records.Progress, want[0]));
    // A bad suspended record is dropped on its own; the load still succeeds and the progress has
    // been checked above.
    if (c.suspendedDamaged) {
      EXPECT_EQ(records.Suspended.Chapter, -1);
      EXPECT_NE(log.Text().find("suspended game is damaged"), std::string::npos);
    } else {
      EXPECT_TRUE(SameRecord(records.Suspended, want[1]));
    }
  }
  // Two bytes 0xFF over the records' chapter 3 make chapter 0xFFFF, which no game has:
  // the file is refused and the records stay as they were.
  WriteBytes({0xFF, 0xFF});
  CSaveRecords records(dir.path);
  records.Progress = before[0];
  qm::LogCapture log;
  EXPECT_FALSE(records.LoadSaveData());
  EXPECT_TRUE(SameRecord(records.Progress, before[0]));
  EXPECT_NE(log.Text().find("is damaged"), std::string::npos);
}

TEST_F(SaveDataTest, ASaveFileThatIsAFolderIsToldAndLoadsNothing) {
  // Puts a folder under the save file's own name, so the read fails for a reason other than
  // absence and has to be logged.
  std::filesystem::create_directories(SavePath());
  qm::LogCapture log;
  EXPECT_FALSE(saves.LoadSaveData());
  EXPECT_NE(log.Text().find("cannot read " + SavePath() + ": Is a directory"), std::string::npos)
      << log.Text();
  std::filesystem::remove(SavePath());
  qm::LogCapture quiet;
  EXPECT_FALSE(saves.LoadSaveData());
  EXPECT_EQ(quiet.Text(), "") << "a missing file is no saved game, nothing to tell";
}

// The length no longer fits in 32 bits, so the load has to stop after the two records and not
// depend on the size of the file.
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
    // A save needs 176 bytes, so a limit of 100 makes it fail. The braces lift the limit before
    // the next file is written.
    FileSizeLimit limit(100);
    saves.Progress.Chapter = 5;
    EXPECT_FALSE(saves.WriteSaveData(saves.Progress, saves.Suspended));
  }
  EXPECT_EQ(ReadFileText(SavePath()), before);

  // A data "folder" that is a regular file.
  TempGameDir other;
  // A plain remove is enough because the folder was created empty and nothing has been saved in
  // it.
  std::filesystem::remove(other.path + "data");
  WriteFileText(other.path + "data", "not a folder");
  CSaveRecords blocked(other.path);
  EXPECT_FALSE(blocked.SaveProgress(0));
  EXPECT_EQ(ReadFileText(other.path + "data"), "not a folder");
  EXPECT_NE(log.Text().find("cannot write"), std::string::npos);
}

// The number of stages needed depends on the chapter: three do for chapter 1, while four are too
// few for chapters 0 and 7. In chapter 6 it also matters which ones: 0, 1 and 4 clear it, but 0,
// 1, 2 and 3 do not.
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
    // Marks lie in one array, five to a chapter: chapter 6, stage 4 is index 34.
    for (int s : c.stages) r.Cleared[5 * c.chapter + s] = 1;
    EXPECT_EQ(CSaveRecords::CountClearedInChapter(c.chapter, r), static_cast<int>(c.stages.size()));
    EXPECT_EQ(CSaveRecords::IsChapterCleared(c.chapter, r), c.cleared)
        << "chapter " << c.chapter << " with " << c.stages.size() << " stages";
  }
  // With every mark set, a chapter out of range must still count 0. Chapter 9 would start at index
  // 45, just past the last mark.
  SSaveData all;
  CSaveRecords::InitSaveData(all);
  std::memset(all.Cleared, 1, sizeof all.Cleared);
  for (int chapter : {-1, 9, 100}) {
    EXPECT_EQ(CSaveRecords::CountClearedInChapter(chapter, all), 0);
    EXPECT_FALSE(CSaveRecords::IsChapterCleared(chapter, all));
  }
}

// Indexes 0 to 34 belong to chapters 0 to 6. The first 29 marks plus ten in chapters 7 and 8 are
// not enough; index 29, the last stage of chapter 5, tips the answer.
TEST(SaveRecords, ClearedStagesCountOnlyChaptersZeroToSix) {
  CSaveRecords saves("/nonexistent/");
  for (int i = 0; i < 29; ++i) saves.Progress.Cleared[i] = 1;
  for (int i = 35; i < 45; ++i) saves.Progress.Cleared[i] = 1;
  EXPECT_FALSE(saves.HasClearedStages());
  saves.Progress.Cleared[29] = 1;
  EXPECT_TRUE(saves.HasClearedStages());
}

TEST(SaveRecords, ProgressChangesStayInsideTheRecord) {
  CSaveRecords saves("/nonexistent/");
  // Route -1 means that no route is recorded; the stage mark goes to 5 * 2 + 3 = 13.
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
  // Stage 5 of chapter 0 would compute index 5, which is a valid slot but belongs to chapter 1, so
  // the stage itself has to be range-checked and not just the index.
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

  // Stages 3 and 4 of chapter 2 were marked above, so the reset has something to clear at indexes
  // 10 to 14.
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
  // Continues are the one field meant to differ after the copy; once they are made equal, the
  // whole records must match.
  target.ContinuesLeft = source.ContinuesLeft;
  EXPECT_TRUE(SameRecord(target, source));
}

}  // namespace
