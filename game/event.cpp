/*
 * Builds a placement record from one line of text, cutting it first at each $ and then cutting the
 * first piece at its commas.
 */
#include "game/event.h"

#include "game/record_values.h"
#include "platform/log.h"

using record_values::At;
using record_values::IntAt;

CEvent::CEvent(const std::string& line) {
  std::vector<std::string> pieces = Split(line, "$");
  const std::vector<std::string> values = Split(At(pieces, 0), ",");
  // A short record is only logged; construction carries on.
  if (values.size() < 9)
    qm::LogLine("placement record " + At(values, 0) + ": " + std::to_string(values.size()) +
                " of its 9 values, the rest read as 0");
  RecordName = At(values, 0);
  TableRow = IntAt(values, 1);
  Value1 = IntAt(values, 2);
  Value2 = IntAt(values, 3);
  Target = {static_cast<float>(IntAt(values, 4)), static_cast<float>(IntAt(values, 5))};
  // Keeps the low byte, so 256 becomes 0, -1 becomes 255, and no channel spills into its
  // neighbour.
  const uint32_t red = static_cast<uint32_t>(IntAt(values, 6)) & 255;
  const uint32_t green = static_cast<uint32_t>(IntAt(values, 7)) & 255;
  const uint32_t blue = static_cast<uint32_t>(IntAt(values, 8)) & 255;
  Color = 0xFF000000u | red << 16 | green << 8 | blue;
  if (pieces.size() > 1) Lines.assign(pieces.begin() + 1, pieces.end());
}
