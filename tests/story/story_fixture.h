// The game headless with the real stage list, for the story's screens: the game
// folder holds small tables, 28 event-stage and 45 puzzle-stage files, the sixteen
// effects and the six tracks, and the tests press the buttons tick by tick.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/task.h"
#include "game/act_game.h"
#include "game/mover.h"
#include "game/save_data.h"
#include "story/stage_list.h"
#include "tests/game/game_fixture.h"
#include "tests/puzzle/puzzle_fixture.h"
#include "ui/text.h"

// One event line: a text at (32, 352) revealed a glyph per tick, waiting for key 4
// (autoAdvance 0) or advancing by itself; choice makes it a choice menu of the
// "@"-separated items of text.
inline std::string EventLine(const std::string& text, int autoAdvance = 0, bool choice = false) {
  return text + ",32,352,24,9,2,1,0,1,1," + std::to_string(autoAdvance) + ",1,0," +
         (choice ? "1" : "0") + ";-1,0";
}

class StoryGame {
 public:
  StoryGame() {
    WritePuzzleFiles(h);
    for (int n = 0; n < kNeededPuzzleStages; ++n) WritePuzzleStage(n);
    // Every event a single line ("あいう" in Shift-JIS) that waits for key 4. Spelt in
    // bytes: a header's literal is compiled with whatever character set the source
    // that includes it has.
    for (int n = 0; n < kNeededEventStages; ++n)
      WriteEvent(n, {EventLine("\x82\xA0\x82\xA2\x82\xA4")});
  }

  void WriteEvent(int n, const std::vector<std::string>& lines) {
    std::string text = "#0\n";
    for (const std::string& line : lines) text += line + "\n";
    h.Write("script/EventStagePZL" + std::to_string(n) + ".bin", text);
  }
  // A bare 3 x 3 floor; nobody walks to its goal.
  void WritePuzzleStage(int n) {
    h.Write("script/StagePZL" + std::to_string(n) + ".bin",
            "#0\n0\nstage\n3,3\n0,0\n1\n0,0\n2,2\n3\n0,0,1,0,4\n0,0,0\n0,0,0\n0,0,0\n0,0,0\n");
  }
  void WriteSave(const SSaveData& first, const SSaveData& second) {
    std::string bytes(kSaveFileSize, '\0');
    EncodeSaveData(first, reinterpret_cast<unsigned char*>(bytes.data()));
    EncodeSaveData(second, reinterpret_cast<unsigned char*>(bytes.data()) + kSaveDataSize);
    h.Write("data/SaveData.dat", bytes);
  }
  std::string SaveFile() const { return ReadFileText(h.dir.path + "data/SaveData.dat"); }
  std::string ConfigFile() const { return ReadFileText(h.dir.path + "config.ini"); }

  // Builds the game and its stage list; the game then stands before stage 0.
  CACTGame& Make() {
    CACTGame& g = h.Make();
    g.StageFactory = MakeStageFactory();
    g.CreateStages();
    return g;
  }
  CACTGame& G() { return *h.game; }

  // Enters a stage as a stage switch does.
  void Enter(int index) { G().ChangeStage(index); }
  template <class T>
  T* Current() {
    return dynamic_cast<T*>(G().GetCurrentStage());
  }

  // One tick with exactly these buttons down.
  void Tick(std::initializer_list<int> buttons = {}) { h.TickButtons(buttons); }
  void Ticks(int n) { h.IdleTicks(n); }
  void Tap(int button) { h.TapButton(button); }

  // How often effect n was started since the last ClearSounds.
  int Plays(int n) const { return h.Plays(n); }
  void ClearSounds() { h.audio.Events.clear(); }
  // The track most recently opened, or -1.
  int OpenedTrack() const {
    for (auto it = h.audio.Events.rbegin(); it != h.audio.Events.rend(); ++it) {
      const size_t at = it->rfind("BGM");
      if (it->rfind("music-open ", 0) == 0 && at != std::string::npos)
        return std::stoi(it->substr(at + 3));
    }
    return -1;
  }

  // The texts laid out since MarkGlyphs, in the order they were made, as the glyph
  // layer was asked to draw them: the CP932 bytes of each glyph's character, "@n"
  // where a glyph starts a new line. Needs h.glyphs.NoFont off before Make.
  void MarkGlyphs() { h.glyphs.Codes.clear(); }
  std::vector<std::string> DrawnTexts() const;

  // The table reader's echo while the game starts stays out of the test output.
  qm::LogCapture quiet;
  HeadlessGame h;
};

inline std::vector<std::string> StoryGame::DrawnTexts() const {
  std::vector<CMover*> tasks;
  std::vector<const CEachText*> glyphs;
  CTaskIterator it(h.game->Tasks);
  while (it.HasNext()) {
    auto* mover = static_cast<CMover*>(it.Next());
    tasks.push_back(mover);
    if (auto* glyph = dynamic_cast<const CEachText*>(mover)) glyphs.push_back(glyph);
  }
  // Each glyph asks for its character once, when it is made; the newest glyphs are the
  // last of the task list.
  const std::vector<unsigned>& codes = h.glyphs.Codes;
  if (glyphs.size() < codes.size()) {
    ADD_FAILURE() << codes.size() << " glyphs made, " << glyphs.size() << " left to read";
    return {};
  }
  std::map<const CEachText*, unsigned> codeOf;
  const size_t first = glyphs.size() - codes.size();
  for (size_t i = 0; i < codes.size(); ++i) codeOf[glyphs[first + i]] = codes[i];

  std::vector<std::string> texts;
  for (CMover* mover : tasks) {
    const auto* text = dynamic_cast<const CText*>(mover);
    if (!text || text->GlyphCount() == 0 || !codeOf.count(text->Glyphs[0])) continue;
    std::string bytes;
    for (int k = 0; k < text->GlyphCount(); ++k) {
      const CEachText* glyph = text->Glyphs[k];
      if (!glyph || !codeOf.count(glyph)) continue;
      if (k > 0 && glyph->Pos.y != text->Glyphs[k - 1]->Pos.y) bytes += "@n";
      const unsigned code = codeOf[glyph];
      if (code > 0xFF) bytes += static_cast<char>(code >> 8);
      bytes += static_cast<char>(code & 0xFF);
    }
    texts.push_back(bytes);
  }
  return texts;
}

inline int AlphaOf(const CMover* m) { return static_cast<int>(m->Color.ToARGB() >> 24); }

// A record with the given stages of the given chapters cleared.
inline SSaveData SaveWith(int chapter, std::initializer_list<int> clearedMarks) {
  SSaveData record;
  CACTGame::InitSaveData(record);
  record.Chapter = chapter;
  for (int mark : clearedMarks) record.Cleared[mark] = 1;
  return record;
}

// Every mark of chapters first to last set.
inline void ClearChapters(SSaveData& record, int first, int last) {
  for (int c = first; c <= last; ++c)
    for (int s = 0; s < kStagesPerChapter; ++s) record.Cleared[c * kStagesPerChapter + s] = 1;
}
