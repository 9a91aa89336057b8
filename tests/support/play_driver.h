// Plays the real game the way a player does: the game object over a copy of the demo
// data, keys pressed on the fake input's keyboard one tick at a time, and nothing
// else. Stage solutions come from the stage sources (gamedata/script), written in
// their notation; the main route runs from the logo screen through the title, every
// event and chapter select of the story and every puzzle stage to the congratulation
// screen and back to the logo. No test framework here: the tests and the soak
// program both use it, and every step reports why it could not go on.
//
//   play::Rig rig({"build/game"});       // or {dir, true, 30, true}: real GL and glyphs
//   play::Driver driver(rig);
//   std::string why;
//   driver.PlayMainRoute("gamedata/script", why);   // once round; call again to go on
//
// PlayCurrentStage plays one stage to its exit; PlayPuzzle, PlayMove, EnterFromSelect
// and Save are its parts. Visits() tells which stages came, and by which exit each
// was left.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "engine/input.h"
#include "engine/task.h"
#include "game/act_game.h"
#include "game/mover.h"
#include "game/save_data.h"
#include "game/screen.h"
#include "platform/log.h"
#include "puzzle/item.h"
#include "puzzle/player_pzl.h"
#include "puzzle/stage_pzl.h"
#include "story/stage_credit.h"
#include "story/stage_event.h"
#include "story/stage_list.h"
#include "story/stage_result.h"
#include "story/stage_select.h"
#include "story/stage_title.h"
#include "tests/game/game_fixture.h"
#include "tests/support/stage_sources.h"
#include "ui/chat.h"
#include "ui/menu.h"

namespace play {

// The buttons a move of the notation holds down for its one tick; empty for a word
// that is no move.
inline std::vector<int> MoveButtons(const std::string& move) {
  auto direction = [](char c) {
    switch (c) {
      case 'R':
        return int{KEY_RIGHT};
      case 'L':
        return int{KEY_LEFT};
      case 'U':
        return int{KEY_UP};
      case 'D':
        return int{KEY_DOWN};
      default:
        return -1;
    }
  };
  if (move == "B") return {KEY_Z};
  if (move.size() == 1 && direction(move[0]) >= 0) return {direction(move[0])};
  if (move.size() == 2 && move[0] == 'T' && direction(move[1]) >= 0)
    return {direction(move[1]), KEY_S};
  return {};
}

// Where the game runs and what it runs on.
struct RigOptions {
  // The demo data folder the build lays out (build/game); it is copied, so the
  // game's writes (save file, settings) stay with the rig.
  std::string demoDir;
  // The SDL window and the OpenGL device under the offscreen driver, in place of the
  // fakes; a frame is drawn on the first tick of every stage and every drawEvery
  // ticks (0: only then).
  bool realGraphics = false;
  int drawEvery = 1;
  // The real glyph rasteriser with the game's font, in place of the fake.
  bool realGlyphs = false;
};

// The game object over a copy of the demo data, with fake window, clock, audio and
// input (and graphics and glyphs unless asked for the real ones), started as the
// entry point starts it: on the logo screen.
class Rig {
 public:
  explicit Rig(const RigOptions& options) : options_(options) {
    // The first reading of the tables echoes every line before the game sends its
    // log to report.txt.
    previousLog_ = qm::SetLogStream(&startLog_);
    h.realGlyphs = options_.realGlyphs;
    if (!CopyDemoData()) return;
    CGameSetup setup = h.Setup();
    if (options_.realGraphics) {
      setup.windows = nullptr;
      setup.graphics = nullptr;
    }
    h.game = std::make_unique<CACTGame>(setup, h.ReportPath());
    CACTGame& game = *h.game;
    game.StageFactory = MakeStageFactory();
    game.CreateStages();
    game.SetStage(0);
    game.StageRunning = 1;
    game.CurrentStage = 0;
    game.Start();
    // As the main loop does before its first pass.
    game.OnResetDevice();
  }
  ~Rig() {
    h.game.reset();
    qm::SetLogStream(previousLog_);
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  bool Ok() const { return h.game != nullptr; }
  const std::string& Error() const { return error_; }
  CACTGame& Game() { return *h.game; }
  std::string SaveFilePath() const { return h.dir.path + "data/SaveData.dat"; }

  // One pass of the main loop with exactly these buttons down on the keyboard.
  void Tick(const std::vector<int>& buttons) {
    for (uint8_t code : kButtonCodes) h.input.Press(code, false);
    for (int b : buttons) h.input.Press(kButtonCodes[b]);
    if (beforeTick) beforeTick();
    h.game->Move();
    ++ticks_;
    if (options_.drawEvery > 0 && ticks_ % options_.drawEvery == 0) Draw();
    if (afterTick) afterTick();
  }
  void Tick(std::initializer_list<int> buttons = {}) { Tick(std::vector<int>(buttons)); }
  void Idle(int n) {
    for (int i = 0; i < n; ++i) Tick();
  }
  // Down for one tick, then up for two: the next press counts as a new one.
  void Tap(int button) {
    Tick({button});
    Idle(2);
  }
  // A frame on the real device; nothing on the fakes.
  void Draw() {
    if (options_.realGraphics) h.game->Render();
  }
  int64_t Ticks() const { return ticks_; }

  // Called around every tick, for watchers.
  std::function<void()> beforeTick;
  std::function<void()> afterTick;

  // The fakes, the game folder and the message boxes shown.
  HeadlessGame h;

 private:
  bool CopyDemoData() {
    namespace fs = std::filesystem;
    const fs::path from(options_.demoDir);
    std::error_code error;
    for (const char* needed : {"data/MainData.bin", "script/Player.bin", "script/StagePZL44.bin",
                               "script/EventStagePZL27.bin"}) {
      if (!fs::is_regular_file(from / needed, error)) {
        error_ = "the demo data has no " + std::string(needed) + " in " + options_.demoDir;
        return false;
      }
    }
    for (const char* folder : {"data", "script", "sound", "music", "font"}) {
      if (!fs::is_directory(from / folder, error)) continue;
      fs::create_directories(fs::path(h.dir.path) / folder, error);
      for (const fs::directory_entry& e : fs::directory_iterator(from / folder, error)) {
        if (!e.is_regular_file() || e.path().filename() == "SaveData.dat") continue;
        fs::copy_file(e.path(), fs::path(h.dir.path) / folder / e.path().filename(), error);
        if (error) {
          error_ = "copying " + e.path().string() + ": " + error.message();
          return false;
        }
      }
    }
    if (fs::is_regular_file(from / "exe.ico", error))
      fs::copy_file(from / "exe.ico", fs::path(h.dir.path) / "exe.ico", error);
    return true;
  }

  RigOptions options_;
  std::ostringstream startLog_;
  std::ostream* previousLog_ = nullptr;
  std::string error_;
  int64_t ticks_ = 0;
};

// What ended a visit of a stage, as the stage itself had armed it on the tick before.
struct Visit {
  int stage = -1;    // stage index
  std::string exit;  // the exit the stage took; empty when none of its own was armed
  int64_t firstTick = 0;
  int tasksAtEntry = 0;  // tasks in the list after the tick that entered the stage
  int slotsAtEntry = 0;  // pool slots taken then
};

// Plays whatever stage is current the way the main route wants, one tick at a time.
class Driver {
 public:
  explicit Driver(Rig& rig) : rig_(rig) {
    rig_.beforeTick = [this] { armed_ = ArmedExit(); };
    rig_.afterTick = [this] { Watch(); };
    generation_ = Tasks()->Generation();
    StartVisit();
  }
  ~Driver() {
    rig_.beforeTick = nullptr;
    rig_.afterTick = nullptr;
  }
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  CACTGame& G() { return rig_.Game(); }
  CTaskList* Tasks() { return G().Tasks; }
  CStage* Current() { return G().GetCurrentStage(); }
  // The visits so far, the current one last; a long run may forget the earlier ones.
  const std::vector<Visit>& Visits() const { return visits_; }
  void ForgetVisits() { visits_.erase(visits_.begin(), visits_.end() - 1); }
  // Answers of the story's questions by event, for the route taken.
  int AnswerOf(int event) const {
    // 17: "次へ進む" is the second item; 18 and 19: the first leads on.
    return event == 17 ? 1 : 0;
  }

  // ---- Puzzle stages ----

  CStagePZL* Puzzle() {
    CStage* s = Current();
    if (dynamic_cast<CStageEvent*>(s)) return nullptr;
    return dynamic_cast<CStagePZL*>(s);
  }
  CPlayerPZL* PuzzlePlayer() {
    CStagePZL* s = Puzzle();
    return s ? s->PuzzlePlayer : nullptr;
  }

  // Everything at rest: no step, carry, warp, break freeze or conversation under way
  // on the player, no step or warp on any block. The clear's hold is rest: the
  // player has arrived.
  bool Settled() {
    CPlayerPZL* p = PuzzlePlayer();
    if (!p) return false;
    const bool held = p->Frozen || (p->Holds & ~CPlayerPZL::kHoldClear);
    if (p->Warping || held || p->FreezeCountdown > 0 || (p->Moving && p->StepCounter < 16))
      return false;
    if (p->Chat || p->ChoiceMenu || p->TalkCooldown > 0) return false;
    bool resting = true;
    WalkMovers([&](CMover* m) {
      if (m->Kind != kKindBlock) return true;
      auto* block = dynamic_cast<CItem*>(m);
      if (block && (block->Warping || (block->Moving && block->StepCounter < 16))) resting = false;
      return resting;
    });
    return resting;
  }
  // What tells one resting state of the grid from another.
  uint64_t Signature() {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    WalkMovers([&](CMover* m) {
      if (m->Kind == kKindPlayer || m->Kind == kKindBlock || m->IsItem || m->Kind == kKindWall ||
          m->Kind == kKindFloor) {
        mix(static_cast<uint64_t>(m->Kind));
        mix(static_cast<uint64_t>(static_cast<int64_t>(m->Pos.x * 4)));
        mix(static_cast<uint64_t>(static_cast<int64_t>(m->Pos.y * 4)));
      }
      return true;
    });
    if (CPlayerPZL* p = PuzzlePlayer()) mix(static_cast<uint64_t>(p->Direction));
    return h;
  }

  // Reads the conversation the talker shows, if any, to its end: the decide key on
  // each line once it is all out, the choice's answer picked first. True when it
  // ended, or the stage changed under it (a choice that routes).
  bool ReadConversation(CPlayerPZL* talker, int answer, std::string& why) {
    const uint64_t generation = Tasks()->Generation();
    for (int guard = 0; guard < 20000; ++guard) {
      if (Tasks()->Generation() != generation) return true;
      if (!talker->Chat && !talker->ChoiceMenu) return true;
      // A choice that routes changes the stage: the talker is gone then.
      if (talker->ChoiceMenu) {
        if (!Choose(talker->ChoiceMenu, answer, why)) return false;
        continue;
      }
      CChat* chat = talker->Chat;
      if (chat->Finished && chat->AutoAdvance == 0) {
        rig_.Tap(KEY_Z);
      } else {
        rig_.Tick();
      }
    }
    why = "a conversation does not end";
    return false;
  }

  // Ticks until the intro of the current puzzle stage is over, reading what the
  // player is told on the way.
  bool WaitIntro(std::string& why) {
    for (int guard = 0; guard < 1000; ++guard) {
      CStagePZL* s = Puzzle();
      if (!s) {
        why = "no puzzle stage";
        return false;
      }
      if (s->PuzzlePlayer && !ReadConversation(s->PuzzlePlayer, 0, why)) return false;
      if (s->IntroCounter > 120 && Settled()) return true;
      rig_.Tick();
    }
    why = "the intro does not end";
    return false;
  }

  // One move of the notation: its keys down for one tick, then nothing until the
  // player, every block and every warp have come to rest and two more ticks have
  // passed unchanged; conversations are read on the way.
  bool PlayMove(const std::string& move, std::string& why) {
    const std::vector<int> buttons = MoveButtons(move);
    if (buttons.empty()) {
      why = "no move " + move;
      return false;
    }
    CStagePZL* stage = Puzzle();
    if (!stage) {
      why = "no puzzle stage for " + move;
      return false;
    }
    rig_.Tick(buttons);
    uint64_t last = 0;
    int quiet = 0;
    for (int guard = 0; guard < 3000; ++guard) {
      if (Puzzle() != stage) return true;  // the stage was left
      CPlayerPZL* p = stage->PuzzlePlayer;
      if (p && (p->Chat || p->ChoiceMenu)) {
        if (!ReadConversation(p, 0, why)) return false;
        quiet = 0;
        continue;
      }
      rig_.Tick();
      const uint64_t sum = Signature();
      quiet = Settled() && sum == last ? quiet + 1 : 0;
      last = sum;
      if (quiet >= 2) return true;
    }
    why = "the stage does not come to rest after " + move;
    return false;
  }

  // Ticks until the current stage is left, at most limit ticks.
  bool UntilLeft(int limit, std::string& why) {
    const size_t visits = visits_.size();
    for (int i = 0; i < limit && visits_.size() == visits; ++i) rig_.Tick();
    if (visits_.size() != visits) return true;
    why = "the stage is not left within " + std::to_string(limit) + " ticks";
    return false;
  }

  // The moves of the current puzzle stage, from its intro to its goal; the clear
  // then leaves the stage.
  bool PlayPuzzle(const std::vector<std::string>& moves, std::string& why,
                  const std::function<bool(size_t move, std::string& why)>& afterMove = {}) {
    if (moves.empty()) {
      why = "no moves";
      return false;
    }
    const size_t visits = visits_.size();
    if (!WaitIntro(why)) return false;
    for (size_t i = 0; i < moves.size(); ++i) {
      if (!PlayMove(moves[i], why)) {
        why = "move " + std::to_string(i + 1) + " " + moves[i] + ": " + why;
        return false;
      }
      if (afterMove && !afterMove(i, why)) return false;
      if (visits_.size() != visits) {
        if (i + 1 == moves.size()) return true;
        why = "the stage was left after move " + std::to_string(i + 1) + " of " +
              std::to_string(moves.size());
        return false;
      }
    }
    return UntilLeft(400, why);
  }

  // ---- Chapter selects ----

  CStageSelect* Select() { return dynamic_cast<CStageSelect*>(Current()); }

  // Puts a menu's cursor on row and decides it; false when the menu is gone first.
  bool Choose(CMenu* const& menu, int row, std::string& why) {
    for (int guard = 0; guard < 200; ++guard) {
      if (!menu) {
        why = "the menu went away";
        return false;
      }
      if (!menu->Ready) {
        rig_.Tick();
      } else if (menu->GetCursor() != row) {
        rig_.Tap(KEY_DOWN);
      } else {
        rig_.Tap(KEY_Z);
        return true;
      }
    }
    why = "row " + std::to_string(row) + " cannot be reached";
    return false;
  }

  // Enters stage row of the current chapter select, as a player picks it there.
  bool EnterFromSelect(int row, std::string& why) {
    CStageSelect* select = Select();
    if (!select) {
      why = "no chapter select";
      return false;
    }
    if (!Choose(select->ChapterMenu, row, why)) return false;
    return UntilLeft(100, why);
  }

  // Saves from the current chapter select: "セーブ", then "はい".
  bool Save(std::string& why) {
    CStageSelect* select = Select();
    if (!select || select->Suspend) {
      why = "no save offered";
      return false;
    }
    if (!Choose(select->ChapterMenu, 5, why)) return false;
    if (!Choose(select->SaveConfirm, 0, why)) return false;
    for (int guard = 0; select->SaveConfirm && guard < 10; ++guard) rig_.Tick();
    saved_ = G().Progress;
    hasSaved_ = true;
    return true;
  }

  // The main route's turn at a chapter select: save what changed since the last
  // save where saving is offered, then the first stage not cleared, or on to the
  // next chapter (answering the question before chapter 4 with "はい").
  bool PlaySelect(std::string& why) {
    CStageSelect* select = Select();
    const int chapter = select->StageNo;
    const SSaveData& progress = G().Progress;
    const bool changed = !hasSaved_ || std::memcmp(&saved_, &progress, sizeof(SSaveData)) != 0;
    // The menu starts taking keys on its first tick.
    rig_.Tick();
    if (!select->Suspend && changed && !Save(why)) return false;
    for (int k = 0; k < 5; ++k)
      if (!progress.Cleared[chapter * 5 + k]) return EnterFromSelect(k, why);
    if (!Choose(select->ChapterMenu, chapter > 0 ? 7 : 6, why)) return false;
    if (select->EntryConfirm && !Choose(select->EntryConfirm, 0, why)) return false;
    return UntilLeft(100, why);
  }

  // ---- Events and screens ----

  bool PlayEvent(std::string& why) {
    auto* event = dynamic_cast<CStageEvent*>(Current());
    const size_t visits = visits_.size();
    for (int guard = 0; guard < 20000 && visits_.size() == visits; ++guard) {
      CPlayerPZL* actor = event->Actor();
      if (actor && (actor->Chat || actor->ChoiceMenu)) {
        if (!ReadConversation(actor, AnswerOf(event->StageNo), why)) return false;
      } else {
        rig_.Tick();
      }
    }
    if (visits_.size() != visits) return true;
    why = "event " + std::to_string(event->StageNo) + " does not end";
    return false;
  }

  bool PlayTitleNewGame(std::string& why) {
    auto* title = dynamic_cast<CStageTitle*>(Current());
    for (int guard = 0; guard < 100 && title->Counter < 10; ++guard) rig_.Tick();
    if (!Choose(title->TitleMenu, 0, why)) return false;  // "最初から始める"
    return UntilLeft(100, why);
  }

  bool PlayResult(std::string& why) {
    auto* result = dynamic_cast<CStageResult*>(Current());
    for (int guard = 0; guard < 400 && result->Counter < 192; ++guard) rig_.Tick();
    rig_.Tap(KEY_Z);
    return UntilLeft(200, why);
  }

  // Plays the current stage to its own exit along the main route: the logo runs out,
  // the title starts a new game, events are read and answered, chapter selects save
  // and go on, puzzle stages are played by their solution (by their bonus run where
  // one opens a story route).
  bool PlayCurrentStage(const std::string& sourceDir, std::string& why) {
    CStage* s = Current();
    if (dynamic_cast<CStageCredit*>(s)) return UntilLeft(400, why);
    if (dynamic_cast<CStageTitle*>(s)) return PlayTitleNewGame(why);
    if (dynamic_cast<CStageResult*>(s)) return PlayResult(why);
    if (dynamic_cast<CStageSelect*>(s)) return PlaySelect(why);
    if (dynamic_cast<CStageEvent*>(s)) return PlayEvent(why);
    if (CStagePZL* puzzle = dynamic_cast<CStagePZL*>(s)) {
      const int n = puzzle->StageNo;
      std::vector<std::string> moves = SourceMoves(sourceDir, n, "bonus");
      if (moves.empty()) moves = SourceMoves(sourceDir, n, "solution");
      if (!PlayPuzzle(moves, why)) {
        why = "stage " + std::to_string(n) + ": " + why;
        return false;
      }
      return true;
    }
    why = "no way to play stage " + std::to_string(G().CurrentStage);
    return false;
  }

  // From the screen that is current (the logo, at the start) to the logo screen
  // again, at most maxVisits stages on the way.
  bool PlayMainRoute(const std::string& sourceDir, std::string& why, size_t maxVisits = 400) {
    const size_t start = visits_.size();
    do {
      if (!PlayCurrentStage(sourceDir, why)) {
        why = "at stage " + std::to_string(G().CurrentStage) + " (visit " +
              std::to_string(visits_.size()) + "): " + why;
        return false;
      }
      if (visits_.size() - start > maxVisits) {
        why = "more than " + std::to_string(maxVisits) + " stages without reaching the logo";
        return false;
      }
    } while (G().CurrentStage != G().FirstCredit);
    return true;
  }

  // The exit the current stage has armed for this tick: what will leave it if the
  // tick ends it. Empty while none is.
  std::string ArmedExit() {
    CStage* s = Current();
    // Each screen counts its tick first and then tests the count.
    if (auto* logo = dynamic_cast<CStageCredit*>(s))
      return logo->Counter >= 224 ? "logo runs out" : "";
    if (auto* title = dynamic_cast<CStageTitle*>(s))
      return title->Leaving && title->Counter >= 31 ? "title's choice" : "";
    if (auto* result = dynamic_cast<CStageResult*>(s))
      return result->Leaving && result->Counter >= 63 ? "congratulation's key" : "";
    if (auto* select = dynamic_cast<CStageSelect*>(s)) {
      CScreen* fade = select->Fade;
      return fade && fade->SwitchOnEnd && fade->FadeCounter >= fade->FadeFrames
                 ? "select's fade to " + std::to_string(fade->SwitchTarget)
                 : "";
    }
    if (auto* event = dynamic_cast<CStageEvent*>(s)) {
      const int wait = event->StageNo == CStageEvent::kStaffRoll ? 270 : 0;
      CPlayerPZL* actor = event->Actor();
      if (actor && actor->ChoiceMenu && actor->ChoiceMenu->Ready) return "event's choice";
      // Play tests the frame before Move counts it.
      return event->Clearing && event->Frame >= wait + 90 ? "event's end" : "";
    }
    if (auto* puzzle = dynamic_cast<CStagePZL*>(s))
      return puzzle->Clearing && puzzle->Frame >= (puzzle->Ending ? 330 : 190) ? "clear" : "";
    return "";
  }

 private:
  // A visit ends with the tick that clears the task list.
  void Watch() {
    const uint64_t generation = Tasks()->Generation();
    if (generation == generation_) return;
    generation_ = generation;
    if (!visits_.empty()) visits_.back().exit = armed_;
    StartVisit();
    rig_.Draw();
  }
  void StartVisit() {
    Visit v;
    v.stage = G().CurrentStage;
    v.firstTick = rig_.Ticks();
    v.slotsAtEntry = Tasks()->GetNumActiveTask();
    CTaskIterator it(Tasks());
    while (it.HasNext() && it.Next()) ++v.tasksAtEntry;
    visits_.push_back(v);
  }

  Rig& rig_;
  std::vector<Visit> visits_;
  std::string armed_;
  uint64_t generation_ = 0;
  SSaveData saved_{};
  bool hasSaved_ = false;
};

}  // namespace play
