// CGoal: the stage's goal, an item of kind 8 and role 1 built without a record.
#pragma once

#include "engine/task.h"
#include "puzzle/item.h"

class CGoal : public CItem {
 public:
  // At pixel (x, y), the goal tile times 32; the sprite stands 16 pixels higher.
  CGoal(int x, int y);
  ~CGoal() override;
};
QM_TASK_FITS(CGoal);
