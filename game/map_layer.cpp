/*
 * Stores just the cells that were set, keyed by (x, y); setting a cell again replaces its whole
 * list, and the size never limits them.
 */
#include "game/map_layer.h"

void CMapLayer::SetSize(int w, int h) {
  width_ = w;
  height_ = h;
}

std::pair<int, int> CMapLayer::GetSize() const { return {width_, height_}; }

void CMapLayer::SetCell(int x, int y, const std::vector<int>& list) { cells_[{x, y}] = list; }

void CMapLayer::SetCell(int x, int y, int value) { cells_[{x, y}] = {value}; }

std::vector<int> CMapLayer::GetCell(int x, int y) const {
  const auto it = cells_.find({x, y});
  return it == cells_.end() ? std::vector<int>{} : it->second;
}
