#include "engine/table.h"

#include <climits>
#include <filesystem>
#include <ostream>

#include "platform/file.h"
#include "platform/log.h"
#include "platform/path.h"

namespace {

// The six ASCII white-space bytes. No locale: 0x85 and 0xA0 occur inside Shift-JIS
// characters.
bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::vector<std::string> Split(std::string text, std::string delimiters) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    size_t p = text.find_first_of(delimiters, start);
    size_t end = p == std::string::npos ? text.size() : p;
    if (end > start) pieces.push_back(text.substr(start, end - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return pieces;
}

namespace qm {

int AtoiSaturating(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(static_cast<unsigned char>(text[i]))) i++;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;  // magnitude, held just past INT_MAX at most
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++) {
    value = value * 10 + (text[i] - '0');
    if (value > limit) value = limit;
  }
  return static_cast<int>(negative ? -value : value);
}

}  // namespace qm

void CTableSet::LoadTables() {
  struct {
    Table* table;
    const char* path;
  } const files[] = {
      {&PlayerTable, "\\script\\Player.bin"}, {&EnemyTable, "\\script\\Enemy.bin"},
      {&MapTable, "\\script\\Map.bin"},       {&StageTable, "\\script\\Stage.bin"},
      {&ItemTable, "\\script\\Item.bin"},     {&ReplayTable, "\\data\\replay.bin"},
  };
  for (const auto& f : files) {
    f.table->clear();
    LoadTableFile(*f.table, f.path, false);
  }
  StagePZLTable.clear();
  for (int n = 0; n <= 99; n++) {
    LoadTableFile(StagePZLTable, "\\script\\StagePZL" + std::to_string(n) + ".bin", true);
  }
  EventStagePZLTable.clear();
  for (int n = 0; n <= 99; n++) {
    LoadTableFile(EventStagePZLTable, "\\script\\EventStagePZL" + std::to_string(n) + ".bin", true);
  }
}

void CTableSet::LoadTableFile(Table& table, const std::string& path, bool lastOnly) {
  std::string file = qm::ResolveGamePath(TableFolder, path);
  std::vector<unsigned char> bytes;
  if (!qm::ReadWholeFile(file, bytes, kMaxTableFileBytes + 1)) {
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) qm::LogLine("table " + file + ": cannot be read");
    return;
  }
  if (bytes.size() > kMaxTableFileBytes) {
    qm::LogLine("table " + file + ": larger than the " + std::to_string(kMaxTableFileBytes) +
                " bytes a table file may hold; not read");
    return;
  }

  // Words as a stream's string extraction reads them: after a word that ends in white
  // space comes one more read, which yields the empty string when only white space was
  // left, so a file ending in white space gives its last record an empty last line.
  std::ostream& echo = qm::Log();
  TableRecord record;
  const size_t n = bytes.size();
  size_t i = 0;
  for (;;) {
    while (i < n && IsSpace(bytes[i])) i++;
    size_t start = i;
    while (i < n && !IsSpace(bytes[i])) i++;
    std::string line(reinterpret_cast<const char*>(bytes.data()) + start, i - start);
    echo << line << '\n';
    if (!line.empty() && line[0] == '#') {
      if (!lastOnly && qm::AtoiSaturating(std::string_view(line).substr(1)) != 0) {
        table.push_back(std::move(record));
      }
      record = TableRecord{line};
    } else {
      record.push_back(std::move(line));
    }
    if (i == n) break;
  }
  echo.flush();
  table.push_back(std::move(record));
}
