// What the tick's task walk asks of each task: whether it stands still while the
// stage is paused, its Move and its Update. Kept apart so the walk does not depend
// on how the objects on screen are built.
#pragma once

class CTask;
struct SKeyState;

struct STaskCalls {
  bool (*FreezeOnPause)(CTask* task) = nullptr;
  void (*Move)(CTask* task, const SKeyState& keys) = nullptr;
  // False: the walk destroys the task.
  bool (*Update)(CTask* task, const SKeyState& keys) = nullptr;
};

// The calls the walk makes; a missing one is skipped (a missing Update keeps the task).
STaskCalls& TaskCalls();
