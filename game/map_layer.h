// A sparse map layer: a list of ints per cell (x, y), and the layer's size in cells.
// Any cell may be set, whatever the size.
#pragma once

#include <map>
#include <utility>
#include <vector>

class CMapLayer {
 public:
  void SetSize(int w, int h);
  std::pair<int, int> GetSize() const;

  void SetCell(int x, int y, const std::vector<int>& list);
  void SetCell(int x, int y, int value);
  // A copy; empty for a cell never set.
  std::vector<int> GetCell(int x, int y) const;

 private:
  std::map<std::pair<int, int>, std::vector<int>> cells_;
  int width_ = 0;
  int height_ = 0;
};
