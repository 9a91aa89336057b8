// The game's tick, its stage list and the stage changes.
#include <string>

#include "engine/input.h"
#include "engine/music.h"
#include "engine/task.h"
#include "game/act_game.h"
#include "game/mover.h"
#include "game/screen.h"
#include "game/stage.h"
#include "platform/log.h"
#include "platform/path.h"

namespace {

// A maker that is missing or makes nothing still gets its place in the list, so the
// indices of every later stage hold.
CStage* Checked(CStage* stage, const char* group, int arg) {
  if (stage) return stage;
  qm::LogLine(std::string("stage list: no ") + group + " stage " + std::to_string(arg) +
              " could be made; an empty stage stands in");
  return new CStage();
}

template <class Maker, class... Args>
CStage* Make(const Maker& maker, const char* group, int arg, Args... args) {
  return Checked(maker ? maker(args...) : nullptr, group, arg);
}

}  // namespace

void CACTGame::Move() {
  // The music loops; with no track open this does nothing.
  if (Music && Music->IsFinished()) {
    Music->SetPosition(0.0f);
    Music->Play();
  }

  SKeyState keys;
  keys.Clear();
  if (Input) {
    Input->Poll();
    Input->Update();
    keys = Input->GetState();
  }

  if (Pause) return;
  if (!StageRunning) return;
  CStage* stage = GetCurrentStage();
  if (!stage) return;
  StageRunning = stage->Move(keys) ? 1 : 0;

  // Whatever the stage's Move returned, its tasks run this tick. A stage change in
  // Move came first, so this walks the new stage's tasks.
  WalkTasks(keys);

  if (switchDeferred_) {
    CStage* current = GetCurrentStage();
    if (!(current && current->Paused)) {
      switchDeferred_ = false;
      SwitchStageAndStopKeyLog(deferredTarget_);
    }
  }
}

void CACTGame::WalkTasks(const SKeyState& keys) {
  if (!Tasks) return;
  const uint64_t generation = Tasks->Generation();
  CTaskIterator it(Tasks);
  while (it.HasNext()) {
    // Every task of the game's list is a mover.
    auto* mover = static_cast<CMover*>(it.Next());
    if (!mover) break;
    CStage* current = GetCurrentStage();
    if (current && current->Paused && mover->FreezeOnPause) continue;
    mover->Move(keys);
    // A stage change destroyed every task, this one too: the walk ends untouched.
    if (Tasks->Generation() != generation) return;
    const bool keep = mover->Update(keys);
    if (Tasks->Generation() != generation) return;
    if (!keep) it.Erase();
  }
}

void CACTGame::DeferStageSwitch(int32_t target) {
  switchDeferred_ = true;
  deferredTarget_ = target;
}

void CACTGame::CreateStages() {
  const int events = static_cast<int>(EventStagePZLTable.size());
  const int puzzles = static_cast<int>(StagePZLTable.size());
  if (events < kNeededEventStages || puzzles < kNeededPuzzleStages) {
    qm::LogLine("stage list: " + std::to_string(events) + " event stages and " +
                std::to_string(puzzles) + " puzzle stages found; the story needs " +
                std::to_string(kNeededEventStages) + " and " + std::to_string(kNeededPuzzleStages));
  }
  const SStageFactory& f = StageFactory;

  FirstCredit = 0;
  Stages.push_back(Make(f.Credit, "logo", 0));
  FirstTitle = StageCount();
  Stages.push_back(Make(f.Title, "title", 0));
  FirstEvent = StageCount();
  for (int i = 0; i < events; ++i) Stages.push_back(Make(f.Event, "event", i, i));
  FirstSelect = StageCount();
  for (int c = 0; c < kChapterCount; ++c) Stages.push_back(Make(f.Select, "chapter select", c, c));
  FirstPlay = StageCount();
  for (int i = 0; i < puzzles; ++i) Stages.push_back(Make(f.Play, "puzzle", i, i));
  FirstResult = StageCount();
  Stages.push_back(Make(f.Result, "congratulation", 0));
  Stages.push_back(Make(f.ConvTest, "conversation tester", 0));
}

void CACTGame::SetStage(int32_t i) {
  if (Tasks) Tasks->DeleteAll();
  switchDeferred_ = false;
  const int32_t count = StageCount();
  if (count == 0) {
    qm::LogLine("stage change to " + std::to_string(i) + " with no stage list");
    return;
  }
  // A true modulo: any index, however far below zero, lands inside the list.
  int32_t index = i % count;
  if (index < 0) index += count;
  CurrentStage = index;
  Stages[index]->Init();
}

void CACTGame::ChangeStage(int32_t n) {
  SetStage(n);
  // CurrentStage keeps the stage SetStage entered, which is n for every valid n.
  StageRunning = 1;
  Start();
}

void CACTGame::StartInputRecording() {
  if (Input) Input->StartRecording();
}

void CACTGame::StartInputPlayback() {
  if (Input) Input->StartPlayback();
}

void CACTGame::LoadReplay(const std::vector<std::string>& record) {
  if (Input) Input->LoadReplay(record);
}

void CACTGame::StopInputRecording() {
  if (Input) Input->StopRecording();
}

void CACTGame::StopReplay() {
  if (Input) Input->StopPlayback();
  ReplayMode = 0;
}

bool CACTGame::SaveReplay() {
  if (Input && Input->SaveReplay(ExeDir)) return true;
  // The file writer has said why; this says what the player loses.
  qm::LogLine("the key log of this run was not saved to " +
              qm::ResolveGamePath(ExeDir, ReplayFileName) +
              (Input ? "; the old replay is kept" : ": there is no input"));
  return false;
}
