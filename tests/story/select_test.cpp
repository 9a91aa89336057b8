// The chapter select: its rows by the progress record, saving and suspending into
// SaveData.dat, entering a stage, and the ways between chapters with checkpoints.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/log.h"
#include "puzzle/player_pzl.h"
#include "puzzle/stage_pzl.h"
#include "story/stage_select.h"
#include "story/stage_title.h"
#include "tests/story/story_fixture.h"
#include "ui/menu.h"
#include "ui/text.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Drives the chapter select by button presses alone and judges it by the stage index, the menu
// objects, the two in-memory records and the bytes of the save file. GoogleTest builds a new
// fixture for each test, so records and files don't carry over between tests, but the turns of a
// loop inside one test do share them.
class Select : public ::testing::Test {
 protected:
  // FirstSelect, FirstPlay, FirstEvent and FirstTitle are read from the game, so the stage list
  // has to be made before a helper uses them.
  void SetUp() override { s.Make(); }
  // Returns the screen that is current at the moment of the call. After a stage change, fetch the
  // new one with s.Current, as the suspend of chapter 4 below does.
  CStageSelect& Enter(int chapter) {
    s.Enter(s.G().FirstSelect + chapter);
    return *s.Current<CStageSelect>();
  }
  void Down(int n) {
    for (int i = 0; i < n; ++i) s.Tap(KEY_DOWN);
  }
  // The chapter menu's cursor to row, then key 4.
  void Choose(CStageSelect& select, int row) {
    while (select.ChapterMenu->GetCursor() != row) s.Tap(KEY_DOWN);
    // The walk above has no tick limit, so row must be one the cursor can reach by going down.
    s.Tick({KEY_Z});
    // Where no question comes up, the fade is already running during these two ticks, so a test
    // that times it has to subtract them.
    s.Ticks(2);
  }
  // Key 4 on the question shown: "はい" or, a step down first, "いいえ".
  void Answer(bool yes) {
    // The question gets idle ticks before the first key. The helper ends with key 4 still down,
    // which is why tests let idle ticks pass before pressing it again.
    s.Ticks(5);
    if (!yes) s.Tap(KEY_DOWN);
    s.Tick({KEY_Z});
  }
  // Counts from 1: a result of 15 means the 15th tick from here made the switch. The starting
  // stage is read on entry, so a switch that happened earlier goes unseen and ends in -1 after
  // limit ticks.
  int UntilStageChanges(int limit = 200) {
    const int from = s.G().CurrentStage;
    for (int i = 1; i <= limit; ++i) {
      s.Tick();
      if (s.G().CurrentStage != from) return i;
    }
    return -1;
  }
  // Record 0 is the game to continue, record 1 the suspended one, which starts kSaveDataSize bytes
  // in. A file of any other size than kSaveFileSize yields a freshly initialised record, so a
  // failed expectation here can also mean that nothing was written.
  SSaveData FileRecord(int index) {
    const std::string file = s.SaveFile();
    SSaveData record;
    CACTGame::InitSaveData(record);
    if (file.size() == kSaveFileSize)
      DecodeSaveData(reinterpret_cast<const unsigned char*>(file.data()) + index * kSaveDataSize,
                     record);
    return record;
  }
  StoryGame s;
};

// Rows 0 to 4 are the stages and row 5 saves or suspends. The row back is missing in chapter 0,
// and the row onward appears once enough stages are cleared: chapter 1 has 7 rows, and 8 with
// marks 5, 6 and 7. In the last case mark 40 opens row 1 and 42 opens row 3, while rows 2 and 4
// stay disabled because 41 and 43 are unset.
TEST_F(Select, RowsFollowTheChapterAndItsProgress) {
  const struct {
    int chapter;
    std::vector<int> marks;
    size_t rows;
    std::vector<int> disabled;
    uint8_t suspend;
  } cases[] = {
      {0, {}, 6, {}, 0},
      {0, {0, 1, 2, 3, 4}, 7, {}, 0},
      {1, {}, 7, {}, 0},
      {1, {5, 6, 7}, 8, {}, 0},
      {4, {}, 7, {}, 1},
      {4, {20, 21, 22}, 8, {}, 0},
      {6, {30, 31, 32}, 7, {}, 0},  // chapter 6 wants its fifth stage too
      {7, {}, 7, {1, 2, 3, 4}, 1},
      {7, {35, 36}, 7, {3, 4}, 1},
      {8, {40, 41, 42, 43, 44}, 8, {}, 0},
      {8, {40, 42}, 7, {2, 4}, 0},  // each stage opens on the one before it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chapter);
    // All cases run in one game, so the marks of the case before must go first.
    CACTGame::InitSaveData(s.G().Progress);
    for (int mark : c.marks) s.G().Progress.Cleared[mark] = 1;
    CStageSelect& select = Enter(c.chapter);
    ASSERT_NE(select.ChapterMenu, nullptr);
    EXPECT_EQ(select.ChapterMenu->Items.size(), c.rows);
    EXPECT_THAT(select.ChapterMenu->Disabled, ElementsAreArray(c.disabled));
    EXPECT_EQ(select.Suspend, c.suspend);
    std::vector<int> locked;
    // Every row after the five stages is expected in Locked: 6 rows give {5}, 8 rows give {5, 6,
    // 7}.
    for (size_t row = 5; row < c.rows; ++row) locked.push_back(static_cast<int>(row));
    EXPECT_THAT(select.ChapterMenu->Locked, ElementsAreArray(locked));
    // "S_T_A_G_E_1_-_1_" is eight glyphs, and a cleared stage has its star.
    const int first = c.chapter * kStagesPerChapter;
    EXPECT_EQ(select.ChapterMenu->Items[0]->GlyphCount(), s.G().Progress.Cleared[first] ? 9 : 8);
  }
}

TEST_F(Select, TheActorAndTheBackgroundAreThere) {
  CStageSelect& select = Enter(2);
  ASSERT_NE(select.Actor(), nullptr);
  EXPECT_EQ(select.Actor()->Ghost, 1);
  ASSERT_EQ(select.Backgrounds.size(), 1u);
  EXPECT_EQ(s.OpenedTrack(), 5);
}

TEST_F(Select, SavingWritesTheProgressFirstAndStaysOnTheScreen) {
  s.G().Progress.Cleared[10] = 1;
  // Differs from the chapter entered, so the 2 found in the file must come from the select screen
  // and not from this record as set here.
  s.G().Progress.Chapter = 1;
  CStageSelect& select = Enter(2);
  Choose(select, 5);
  ASSERT_NE(select.SaveConfirm, nullptr);
  EXPECT_EQ(select.Paused, 1);
  EXPECT_EQ(select.ChapterMenu->Ready, 0);
  s.ClearSounds();
  Answer(true);
  // Effect 14 goes with a write that succeeded; "いいえ" and a failed write play 6 instead.
  EXPECT_EQ(s.Plays(14), 1);
  EXPECT_EQ(select.SaveConfirm, nullptr);
  EXPECT_EQ(select.Paused, 0);
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstSelect + 2);
  EXPECT_EQ(select.ChapterMenu->GetCursor(), 5);
  EXPECT_EQ(FileRecord(0).Chapter, 2);
  EXPECT_EQ(FileRecord(0).Cleared[10], 1);
  // A plain save leaves no suspended game: the second record carries chapter -1.
  EXPECT_EQ(FileRecord(1).Chapter, -1);

  // "いいえ" writes nothing.
  const std::string before = s.SaveFile();
  s.Ticks(2);
  // The cursor is still on row 5, so key 4 alone brings the question back.
  s.Tick({KEY_Z});
  s.Ticks(2);
  s.ClearSounds();
  Answer(false);
  EXPECT_EQ(s.Plays(6), 1);
  EXPECT_EQ(select.SaveConfirm, nullptr);
  EXPECT_EQ(s.SaveFile(), before);
}

// The records trade places on the way out: the checkpoint in Suspended becomes record 0 and the
// running progress record 1, with Continues stored as its ContinuesLeft. Mark 20 tells them apart,
// as only the progress has it.
TEST_F(Select, SuspendingInChapterFourWritesTheGameSecondAndGoesToTheTitle) {
  ClearChapters(s.G().Progress, 0, 3);
  // One cleared stage leaves chapter 4 unfinished, which is what makes row 5 a suspend and not a
  // save.
  s.G().Progress.Cleared[20] = 1;
  s.G().Suspended.Chapter = 3;  // the checkpoint
  s.G().Continues = 12;
  CStageSelect& select = Enter(4);
  ASSERT_EQ(select.Suspend, 1);
  Choose(select, 5);
  Answer(true);
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstTitle);
  EXPECT_EQ(FileRecord(0).Chapter, 3);
  EXPECT_EQ(FileRecord(0).Cleared[20], 0);
  EXPECT_EQ(FileRecord(1).Chapter, 4);
  EXPECT_EQ(FileRecord(1).Cleared[20], 1);
  EXPECT_EQ(FileRecord(1).ContinuesLeft, 12);
}

TEST_F(Select, AStageRowFadesIntoItsPuzzleStage) {
  CStageSelect& select = Enter(3);
  Down(2);
  // Pressed directly and not through Choose, whose two extra ticks would shorten the 15 counted
  // below.
  s.Tick({KEY_Z});
  EXPECT_EQ(s.G().MusicPlaying, 0);
  ASSERT_NE(select.Fade, nullptr);
  EXPECT_EQ(UntilStageChanges(), 15);
  // Puzzle stages are numbered through all chapters, five to each: chapter 3, row 2 is 17.
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstPlay + 3 * 5 + 2);
  EXPECT_NE(s.Current<CStagePZL>(), nullptr);
  s.Ticks(5);
}

TEST_F(Select, EnteringChapterFourAsksFirstAndMakesACheckpoint) {
  ClearChapters(s.G().Progress, 0, 3);
  s.G().Continues = 4;
  CStageSelect& select = Enter(3);
  // With chapter 3 cleared, the last row, 7, leads on to chapter 4.
  ASSERT_EQ(select.ChapterMenu->Items.size(), 8u);
  Choose(select, 7);
  ASSERT_NE(select.EntryConfirm, nullptr);
  EXPECT_EQ(select.EntryConfirm->Message->CharSize, 20);
  // Key 7 opens no pause menu over the question.
  s.Tap(KEY_A);
  EXPECT_EQ(select.Menu, nullptr);
  Answer(true);
  EXPECT_EQ(select.EntryConfirm, nullptr);
  // Saying yes refills the continues, 4 becoming 30, and copies the progress into Suspended, so
  // mark 19, the last of chapter 3, must be found there.
  EXPECT_EQ(s.G().Continues, 30);
  EXPECT_EQ(s.G().Suspended.Chapter, s.G().Progress.Chapter);
  EXPECT_EQ(s.G().Suspended.Cleared[19], 1);
  EXPECT_EQ(UntilStageChanges(), 30);
  // Event 8 opens chapter 4 and has not been seen in this record; had it been, the way would lead
  // straight to the select screen.
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstEvent + 8);
}

// Two marks are too few to finish either chapter, so row 6 has to ask. Chapter 4 uses marks 20 and
// 21, chapter 7 marks 35 and 36.
TEST_F(Select, GoingBackFromAnUnclearedChapterFourOrSevenClearsItsMarksOnYesOnly) {
  for (int chapter : {4, 7}) {
    SCOPED_TRACE(chapter);
    const int first = chapter * kStagesPerChapter;
    CACTGame::InitSaveData(s.G().Progress);
    s.G().Progress.Cleared[first] = 1;
    s.G().Progress.Cleared[first + 1] = 1;
    s.G().Continues = 9;
    CStageSelect& select = Enter(chapter);
    Choose(select, 6);
    ASSERT_NE(select.BackConfirm, nullptr);
    Answer(false);
    EXPECT_EQ(select.BackConfirm, nullptr);
    EXPECT_EQ(s.G().Progress.Cleared[first], 1);

    s.Ticks(2);
    s.Tick({KEY_Z});
    s.Ticks(2);
    ASSERT_NE(select.BackConfirm, nullptr);
    Answer(true);
    EXPECT_EQ(s.G().Progress.Cleared[first], 0);
    EXPECT_EQ(s.G().Progress.Cleared[first + 1], 0);
    EXPECT_EQ(s.G().Continues, 9);
    EXPECT_EQ(UntilStageChanges(), 15);
    EXPECT_EQ(s.G().CurrentStage, s.G().FirstSelect + chapter - 1);
  }
}

TEST_F(Select, AFailedSaveOrSuspendIsToldAndKeepsTheGameOnTheScreen) {
  // The save file's name is a folder: no write can replace it, not even as root.
  const std::string savePath = s.h.dir.path + "data/SaveData.dat";
  s.h.glyphs.NoFont = false;
  for (int chapter : {2, 4}) {
    SCOPED_TRACE(chapter);
    // Made anew for each chapter, because every turn ends by removing it.
    std::filesystem::create_directories(savePath);
    ClearChapters(s.G().Progress, 0, 3);
    // A suspend that succeeds stores Continues in ContinuesLeft. Starting from -1 against 12 shows
    // whether a failed one leaves its value behind in the progress.
    s.G().Progress.ContinuesLeft = -1;
    s.G().Continues = 12;
    const SSaveData progress = s.G().Progress, suspended = s.G().Suspended;
    CStageSelect& select = Enter(chapter);
    ASSERT_EQ(select.Suspend, chapter == 4);
    Choose(select, 5);
    s.ClearSounds();
    qm::LogCapture log;
    // Set after the question was laid out, so only the notice's glyphs are counted.
    s.MarkGlyphs();
    Answer(true);
    EXPECT_EQ(s.Plays(14), 0);
    EXPECT_EQ(s.Plays(6), 1);
    EXPECT_NE(log.Text().find(chapter == 4 ? "could not be suspended" : "could not be saved"),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(select.SaveConfirm, nullptr);
    // In the question's place, the notice.
    ASSERT_TRUE(select.Notice.Shown());
    // DrawnTexts returns CP932 bytes, so the literals match only if this source is compiled with
    // that execution character set.
    EXPECT_EQ(s.DrawnTexts(), std::vector<std::string>{chapter == 4 ? "中断できませんでした"
                                                                    : "セーブできませんでした"});
    ASSERT_NE(select.Notice.Menu->Message, nullptr);
    EXPECT_EQ(select.Notice.Menu->Message->Glyphs[0]->Pos.y, 128.0f);
    EXPECT_NE(select.Notice.Menu->Dim, nullptr);
    EXPECT_EQ(select.Paused, 1);
    EXPECT_TRUE(std::filesystem::is_directory(savePath));
    // The button that ends it is spent on it: the cursor stays on the save row.
    s.Ticks(30);
    EXPECT_TRUE(select.Notice.Shown());
    EXPECT_EQ(select.ChapterMenu->Ready, 0);
    s.Tap(KEY_DOWN);
    EXPECT_FALSE(select.Notice.Shown());
    EXPECT_EQ(select.Paused, 0);
    EXPECT_EQ(select.ChapterMenu->GetCursor(), 5);
    EXPECT_EQ(s.G().CurrentStage, s.G().FirstSelect + chapter);
    EXPECT_EQ(s.G().Continues, 12);
    EXPECT_EQ(s.G().Progress.ContinuesLeft, progress.ContinuesLeft);
    EXPECT_EQ(s.G().Suspended.Chapter, suspended.Chapter);
    EXPECT_EQ(select.ChapterMenu->Ready, 1);

    // Again: unanswered, the notice goes by itself after about two seconds.
    s.Tick({KEY_Z});
    s.Ticks(2);
    Answer(true);
    ASSERT_TRUE(select.Notice.Shown());
    // Lifetime is counted from the answer's tick: still shown after kTicks - 1 more, gone on the
    // next.
    s.Ticks(CNotice::kTicks - 1);
    EXPECT_TRUE(select.Notice.Shown());
    s.Tick();
    EXPECT_FALSE(select.Notice.Shown());
    EXPECT_EQ(select.Paused, 0);

    // The player tries again once the file can be written.
    std::filesystem::remove(savePath);
    s.Tick({KEY_Z});
    s.Ticks(2);
    ASSERT_NE(select.SaveConfirm, nullptr);
    s.ClearSounds();
    Answer(true);
    EXPECT_EQ(s.Plays(14), 1);
    EXPECT_FALSE(select.Notice.Shown());
    EXPECT_EQ(FileRecord(chapter == 4 ? 1 : 0).Chapter, chapter);
    s.Ticks(2);
    EXPECT_EQ(s.G().CurrentStage, chapter == 4 ? s.G().FirstTitle : s.G().FirstSelect + chapter);
    // The save has left a regular file here, and create_directories would fail on it in the next
    // turn.
    std::filesystem::remove(savePath);
  }
}

// Whatever the game writes, it reads back as written: a save, a suspend, the resume's
// rewrite, and a suspend of a game continued from the file that rewrite left, whose
// checkpoint came back with chapter -1.
TEST_F(Select, EveryRecordTheGameWritesLoadsBack) {
  // Loads the file into fresh records, wants no word in the log, then encodes them again and
  // compares byte for byte, so a value changed on loading shows up. An ASSERT inside a lambda
  // leaves only the lambda; the test itself goes on.
  auto loadsBack = [this](const char* what) {
    SCOPED_TRACE(what);
    const std::string file = s.SaveFile();
    ASSERT_EQ(file.size(), kSaveFileSize);
    CSaveRecords records(s.h.dir.path);
    qm::LogCapture log;
    ASSERT_TRUE(records.LoadSaveData()) << log.Text();
    EXPECT_EQ(log.Text(), "");
    unsigned char back[kSaveFileSize];
    EncodeSaveData(records.Progress, back);
    EncodeSaveData(records.Suspended, back + kSaveDataSize);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back), kSaveFileSize), file);
  };
  // Picks a title row by its index and idles long enough for the chosen stage to be current.
  auto title = [this](int item) {
    s.Enter(s.G().FirstTitle);
    s.Ticks(9);
    for (int i = 0; i < item; ++i) s.Tap(KEY_DOWN);
    s.Tick({KEY_Z});
    s.Ticks(32);
  };

  Choose(Enter(0), 5);
  Answer(true);
  loadsBack("a save before any file was read");

  ClearChapters(s.G().Progress, 0, 3);
  // With event 8 seen, the row onward goes straight to chapter 4's select screen.
  s.G().Progress.EventSeen[8] = 1;
  // The last clear was in chapter 4, before the player went back from it.
  s.G().Progress.Chapter = 4;
  Choose(Enter(3), 7);
  Answer(true);
  UntilStageChanges();
  ASSERT_EQ(s.G().CurrentStage, s.G().FirstSelect + 4);
  ASSERT_EQ(s.G().Suspended.Chapter, 4);
  Choose(*s.Current<CStageSelect>(), 5);
  Answer(true);
  ASSERT_EQ(s.G().CurrentStage, s.G().FirstTitle);
  loadsBack("a suspend");

  title(CStageTitle::kResume);
  ASSERT_EQ(s.G().CurrentStage, s.G().FirstSelect + 4);
  loadsBack("the resume's rewrite");

  title(CStageTitle::kContinue);
  ASSERT_EQ(s.G().CurrentStage, s.G().FirstSelect + 4);
  // The resume moved the game into record 0 and left record 1 empty, so continuing brings no
  // checkpoint chapter along. The suspend after it must still write a valid one: record 0 is
  // expected to hold 4, not -1.
  ASSERT_EQ(s.G().Suspended.Chapter, -1);
  Choose(*s.Current<CStageSelect>(), 5);
  Answer(true);
  ASSERT_EQ(s.G().CurrentStage, s.G().FirstTitle);
  loadsBack("a suspend of a continued game");
  EXPECT_EQ(FileRecord(0).Chapter, 4);
  CStageTitle& menu = *s.Current<CStageTitle>();
  s.Tick();
  EXPECT_TRUE(menu.TitleMenu->Disabled.empty());
}

TEST_F(Select, OnceChapterFourIsClearedItSavesAndGoesBackWithoutAsking) {
  // Three of the five stages finish chapter 4, so leaving loses nothing: no question, and the
  // marks stay.
  for (int mark : {20, 21, 22}) s.G().Progress.Cleared[mark] = 1;
  CStageSelect& select = Enter(4);
  EXPECT_EQ(select.Suspend, 0);
  Choose(select, 6);
  EXPECT_EQ(select.BackConfirm, nullptr);
  EXPECT_EQ(s.G().Progress.Cleared[20], 1);
  UntilStageChanges();
  EXPECT_EQ(s.G().CurrentStage, s.G().FirstSelect + 3);
}

// An unseen opening event comes first, a seen one is skipped: from chapter 0 the target is event
// 1, then select 1. Two cases play their event although it is marked seen: chapter 6 without a
// route (15) and chapter 8 (26).
TEST_F(Select, TheNextChapterIsItsOpeningEventTheFirstTimeAndItsSelectAfterwards) {
  const struct {
    int chapter;
    std::vector<int> seen;
    std::vector<int> routes;
    bool event;  // else a select screen
    int target;
    bool checkpoint;
  } cases[] = {
      {0, {}, {}, true, 1, false},    {0, {1}, {}, false, 1, false},
      {2, {}, {}, true, 5, false},    {4, {10}, {}, false, 5, false},
      {3, {8}, {}, false, 4, false},  {5, {}, {}, true, 13, false},
      {6, {15}, {}, true, 15, true},  {6, {}, {1}, true, 17, true},
      {6, {17}, {2}, false, 7, true}, {7, {}, {}, true, 24, false},
      {7, {24}, {}, false, 8, false}, {8, {26}, {}, true, 26, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chapter);
    SSaveData& progress = s.G().Progress;
    CACTGame::InitSaveData(progress);
    // Clearing everything gives each chapter its row onward, and with chapter 4 finished, entering
    // it neither asks nor makes a checkpoint.
    ClearChapters(progress, 0, 8);
    if (c.checkpoint) {
      // Unsets marks 35 to 39: an unfinished chapter 7 is what makes the way from chapter 6 set a
      // checkpoint, here without a question.
      for (int s7 = 0; s7 < 5; ++s7) progress.Cleared[35 + s7] = 0;
    }
    for (int e : c.seen) progress.EventSeen[e] = 1;
    for (int r : c.routes) progress.Route[r] = 1;
    CACTGame::InitSaveData(s.G().Suspended);
    s.G().Suspended.Chapter = -1;
    // Reset to -1 so that a 30 afterwards can only come from a checkpoint made in this case.
    s.G().Continues = -1;

    CStageSelect& select = Enter(c.chapter);
    Choose(select, static_cast<int>(select.ChapterMenu->Items.size()) - 1);
    EXPECT_EQ(s.G().Continues, c.checkpoint ? 30 : -1);
    // Two ticks of the fade ran in Choose.
    EXPECT_EQ(UntilStageChanges(), (c.event ? 30 : 15) - 2);
    EXPECT_EQ(s.G().CurrentStage, (c.event ? s.G().FirstEvent : s.G().FirstSelect) + c.target);
  }
}

}  // namespace
