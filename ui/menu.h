// CMenu: a vertical list of choices. It colours its items, moves a cursor over them
// with buttons 1 and 2 (wrapping, skipping disabled items) and raises Decided on
// button 4. The owner reads Decided and Cursor, acts, and then releases the menu.
// A menu keeps running while its stage is paused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/task.h"
#include "game/mover.h"

class CText;

inline constexpr uint32_t kMenuItemColor = 0xC0C8C8FF;
inline constexpr uint32_t kMenuDisabledColor = 0xC09696C8;
inline constexpr uint32_t kMenuCursorColor = 0xFFFFFFFF;
inline constexpr uint32_t kMenuDimColor = 0x80202020;
inline constexpr int kMenuDimTexture = 4;
inline constexpr int kMenuDefaultInputDelay = 5;

class CMenu : public CMover {
 public:
  // dim: a dark layer over the whole screen under the items.
  CMenu(int x, int y, int itemHeight, int spacing, int layer, uint8_t dim);
  // Frees the lists only; the texts and the dim layer go with Release or the stage.
  ~CMenu() override = default;

  bool Update(const SKeyState& keys) override;

  // count texts of that style and font kind; count beyond the texts given is ignored.
  template <class... Texts>
  void AddItems(uint8_t style, int fontKind, int count, Texts... texts) {
    AddItemList(style, fontKind, Take(count, std::vector<std::string>{std::string(texts)...}));
  }
  void AddItemList(uint8_t style, int fontKind, const std::vector<std::string>& texts);
  // Button 4 is refused on these items.
  template <class... Indices>
  void Lock(int count, Indices... indices) {
    for (int i : Take(count, std::vector<int>{static_cast<int>(indices)...})) Locked.push_back(i);
  }
  // Drawn dim and skipped by the cursor.
  template <class... Indices>
  void DisableItems(int count, Indices... indices) {
    for (int i : Take(count, std::vector<int>{static_cast<int>(indices)...})) Disabled.push_back(i);
  }

  int GetCursor() const { return Cursor; }
  void SetCursor(int n) { Cursor = n; }
  bool IsLastSelected() const;
  // CText::CenterLines (first) on every item.
  void CenterItems(int first);
  // Each item centred on its own start x.
  void RefreshItems();
  // The dim layer, the items and the message; the menu itself stays, empty.
  void Release();
  void ReleaseItems();

  int32_t ItemHeight = 0;
  int32_t Spacing = 0;
  int32_t Cursor = 0;  // -1: no item under the cursor
  CMover* Dim = nullptr;
  uint8_t Decided = 0;
  std::vector<CText*> Items;  // null where the pool had no slot
  uint8_t Colouring = 1;
  uint8_t Ready = 0;
  CText* Message = nullptr;
  std::vector<int> Locked;
  std::vector<int> Disabled;
  int32_t InputDelay = kMenuDefaultInputDelay;

 private:
  template <class T>
  static std::vector<T> Take(int count, std::vector<T> values) {
    if (count < 0) count = 0;
    if (static_cast<size_t>(count) < values.size()) values.resize(static_cast<size_t>(count));
    return values;
  }
  bool IsDisabled(int index) const;
  bool IsLocked(int index) const;
  void SkipDown();
  void SkipUp();
};
QM_TASK_FITS(CMenu);
