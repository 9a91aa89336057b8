// Values of the comma-separated lines of Item.bin and Player.bin records. A missing
// line or value reads as 0, by the C library's number rules.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/table.h"
#include "game/mover.h"
#include "game/record_values.h"
#include "platform/log.h"

namespace item_record {

// Frame lengths of the puzzle animations.
inline constexpr int kTenTicks[] = {10, 10, 10, 10};
inline constexpr int kTwinkle[] = {8, 6, 4, 4, 6, 8};
inline constexpr int kWalkTicks[] = {8, 8, 8, 8};

// Value i of the line, cut at ",", with atoi's rules; 0 when absent.
inline int IntOf(const std::vector<std::string>& record, size_t line, size_t i = 0) {
  return record_values::IntAt(Split(record_values::At(record, line), ","), i);
}

// Value i of the line, cut at ",", with atof's rules; 0 when absent.
inline float FloatOf(const std::vector<std::string>& record, size_t line, size_t i = 0) {
  const std::vector<std::string> values = Split(record_values::At(record, line), ",");
  return record_values::FloatAt(values, i);
}

// Sheet columns of a sheet width / cell width, never below 1.
inline int SheetColumns(float sheetWidth, float cellWidth) {
  if (!(cellWidth > 0.0f)) return 1;
  const float columns = sheetWidth / cellWidth;
  return columns >= 1.0f && columns < 1e6f ? static_cast<int>(columns) : 1;
}

}  // namespace item_record

namespace item_record {

// The game's texture at index; an index outside the list logs one line and gives none.
inline CTexture* TextureOf(int index, const std::string& owner) {
  CTexture* texture = GameTexture(index);
  if (!texture) {
    qm::LogLine(owner + ": texture " + std::to_string(index) +
                " is not in the texture list; it is not drawn");
  }
  return texture;
}

}  // namespace item_record
