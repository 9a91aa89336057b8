// CStageSelect: the chapter select of one chapter, the hub between the story and the
// puzzles: the chapter's five stages, save (or suspend in the chapters without
// saving), and the ways to the previous and the next chapter.
#pragma once

#include <cstdint>

#include "story/notice.h"
#include "story/stage_event.h"

class CMenu;

class CStageSelect : public CStageEvent {
 public:
  explicit CStageSelect(int chapter);

  void Init() override;
  // Always true.
  bool Move(const SKeyState& keys) override;
  // Nothing: the select reads no file and plays nothing of its own.
  bool Play(const SKeyState& keys) override;

  // Tasks of the current visit; null when not shown.
  CMenu* ChapterMenu = nullptr;
  CMenu* SaveConfirm = nullptr;
  CMenu* EntryConfirm = nullptr;
  CMenu* BackConfirm = nullptr;
  // Shown when a save or suspend did not reach the disk.
  CNotice Notice;
  uint8_t Suspend = 0;  // offers "中断する" instead of "セーブ"

  // Chapters 4 and 7 allow no saving until they are cleared.
  static bool IsChapterWithoutSaving(int chapter);

 private:
  int Chapter() const { return StageNo; }
  bool Cleared(int chapter) const;
  void BuildChapterMenu();
  // Sets the pause flag and shows the question.
  void OpenConfirm(CMenu*& confirm, const char* message, int size);
  void CloseConfirm(CMenu*& confirm);
  // Whether key 4 answered the confirmation; yes when it was "はい". Plays the cursor
  // and "いいえ" sounds, and the one of "はい" with soundYes.
  bool Answered(const SKeyState& keys, CMenu* confirm, bool& yes, bool soundYes);
  // Saves the progress, or with the suspend flag writes the game to resume; false,
  // with a log line and the game in memory as it was, when the file is not written.
  bool Save();
  void GoToNextChapter();
  // The progress so far becomes the game to come back to, with 30 continues.
  void MakeCheckpoint();
};
