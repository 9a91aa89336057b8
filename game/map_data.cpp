/*
 * Turns the text lines of one record into two grids of cell attributes and a list of slope pieces.
 * The constructor checks the sheet's shape, fills both grids through ReadGrid and then hands each
 * slope entry to AddSlope. AddSlope takes the sheet's bounds from Attribute and writes into it, so
 * the grids must be in place before the first slope is added.
 */
#include "game/map_data.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/record_values.h"
#include "platform/log.h"
#include "platform/numbers.h"

using record_values::At;
using record_values::IntAt;

namespace {

// The grid's shape comes from cols and rows, not from the text: a short line is filled up with
// zeros and surplus values are ignored.
std::vector<std::vector<int>> ReadGrid(const std::vector<std::string>& record, size_t first,
                                       int cols, int rows) {
  std::vector<std::vector<int>> grid(static_cast<size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    const std::vector<std::string> values = Split(At(record, first + r), ",");
    grid[r].resize(static_cast<size_t>(cols));
    for (int c = 0; c < cols; ++c) grid[r][c] = IntAt(values, c);
  }
  return grid;
}

}  // namespace

CMapData::CMapData(const std::vector<std::string>& record) {
  MapName = At(record, 1);
  TextureIndex = IntAt(record, 2);
  const std::vector<std::string> shape = Split(At(record, 3), ",");
  int cols = IntAt(shape, 0), rows = IntAt(shape, 1);
  // Each side on its own too: a sheet of no columns and endless rows holds no cells,
  // yet every row is a list of its own.
  if (cols < 0 || rows < 0 || cols > kMaxSide || rows > kMaxSide ||
      static_cast<long>(cols) * rows > kMaxCells) {
    qm::LogLine("map " + MapName + ": sheet of " + std::to_string(cols) + " x " +
                std::to_string(rows) + " cells refused");
    // With both sides at 0 the grids stay empty, and AddSlope then finds no row to put a piece in.
    cols = rows = 0;
  }
  // A sheet without slopes may end before its slope line: table lines are never empty.
  const size_t slopeLine = 4 + 2 * static_cast<size_t>(rows);
  Attribute = ReadGrid(record, 4, cols, rows);
  Attribute2 = ReadGrid(record, 4 + rows, cols, rows);
  // An entry whose values read as 0 has no width, so AddSlope makes nothing of it.
  for (const std::string& entry : Split(At(record, slopeLine), "#")) {
    const std::vector<std::string> v = Split(entry, ",");
    float p[8];
    for (int i = 0; i < 8; ++i) p[i] = static_cast<float>(IntAt(v, i));
    AddSlope(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
  }
}

void CMapData::AddSlope(float x0, float y0, float /*x1*/, float y1, float /*x2*/, float y2,
                        float x3, float y3) {
  for (float v : {x0, y0, y1, y2, x3, y3}) {
    if (!std::isfinite(v)) {
      qm::LogLine("map " + MapName + ": slope with unusable corners skipped");
      return;
    }
  }
  // Saturating conversions keep huge coordinates from overflowing the integer type.
  const int64_t width = qm::TruncSaturating<int64_t>(static_cast<double>(x3) - x0);
  const int64_t col = qm::TruncSaturating(x0 / kCellPixels);
  const int64_t row = qm::TruncSaturating(y0 / kCellPixels);
  const int64_t n = width / kCellPixels;
  // Less than one whole cell of width makes no piece. This also keeps the division for k away from
  // zero.
  if (n <= 0) return;
  const float k = (y3 - y0) / (x3 - x0);
  // Heights become relative to the top of the row that holds y0; all pieces of the slope share
  // that row.
  const float top = y0 - kCellPixels * static_cast<float>(row);
  const float bottomLeft = y1 - kCellPixels * static_cast<float>(row);
  const float bottomRight = y2 - kCellPixels * static_cast<float>(row);
  const int64_t rows = static_cast<int64_t>(Attribute.size());
  const int64_t cols = rows > 0 ? static_cast<int64_t>(Attribute[0].size()) : 0;
  // Only the cells inside the grid can carry a piece.
  const bool rowInside = row >= 0 && row < rows;
  // The range is cut to the sheet: with col -2, n 5 and 4 columns, i runs from 2 to 4. For a row
  // outside the sheet both ends are n, so the loop does nothing but the skip is still logged.
  const int64_t first = rowInside ? std::max<int64_t>(0, -col) : n;
  const int64_t last = rowInside ? std::min<int64_t>(n, cols - col) : n;
  if (first > 0 || last < n)
    qm::LogLine("map " + MapName + ": slope cells outside the " + std::to_string(cols) + " x " +
                std::to_string(rows) + " sheet skipped");
  for (int64_t i = first; i < last; ++i) {
    auto piece = std::make_unique<CTrapezo>();
    const float fi = static_cast<float>(i);
    // From (0, 64) to (64, 96), k is 0.5 and top is 0: the first piece falls from 0 to 16, the
    // second from 16 to 32, so neighbours meet without a step.
    piece->Point[0] = {0.0f, top + kCellPixels * k * fi};
    piece->Point[1] = {0.0f, bottomLeft};
    piece->Point[2] = {static_cast<float>(kCellPixels), bottomRight};
    piece->Point[3] = {static_cast<float>(kCellPixels), top + kCellPixels * k * (fi + 1)};
    Slopes.push_back(std::move(piece));
    // The size already counts the new piece, so piece 0 is stored as 2 and piece 1 as 3.
    Attribute[row][col + i] = static_cast<int>(Slopes.size()) + 1;
  }
}
