// The game's text tables: plain-text files cut into records of words.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A record's lines in file order; line 0 is the "#" line that opened it.
using TableRecord = std::vector<std::string>;
// Records in the order they were read.
using Table = std::vector<TableRecord>;

// The pieces of text between delimiter bytes, empty pieces left out. Byte by byte:
// a delimiter can cut a double-byte character apart.
std::vector<std::string> Split(std::string text, std::string delimiters);

namespace qm {

// atoi's rules (leading white space, optional sign, digits; 0 when there are none),
// but a number too large for an int saturates at INT_MAX or INT_MIN.
int AtoiSaturating(std::string_view text);

}  // namespace qm

// The largest table file read. The game's own are a few kilobytes and a replay of
// half an hour's play is under 3 MB. A larger file is refused whole, with a log line,
// as if it were missing: reading it would cost seconds and gigabytes at every title
// visit.
constexpr size_t kMaxTableFileBytes = 4u << 20;

// The eight tables the game reads, and the reader. The game object derives from it
// and sets TableFolder to its own folder.
class CTableSet {
 public:
  virtual ~CTableSet() = default;

  // Empties and rereads all eight tables.
  void LoadTables();
  // Reads TableFolder + path (a game path such as "\script\Player.bin") and appends
  // its records to table, or only its last record when lastOnly is set. A missing
  // file adds nothing; so does one that cannot be read or is larger than
  // kMaxTableFileBytes, which is logged. Every line read is echoed to the log.
  void LoadTableFile(Table& table, const std::string& path, bool lastOnly);

  std::string TableFolder;
  Table PlayerTable;
  Table EnemyTable;
  Table MapTable;
  Table StageTable;
  Table ItemTable;
  Table ReplayTable;
  Table StagePZLTable;       // the last record of each existing StagePZL<n>.bin
  Table EventStagePZLTable;  // the last record of each existing EventStagePZL<n>.bin
};
