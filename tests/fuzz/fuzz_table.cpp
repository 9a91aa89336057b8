// Table files and Split: the file read both ways the game reads tables (every record,
// and the last record only), and every line cut at each delimiter the record readers
// use.
#include <cstdint>
#include <string>

#include "engine/table.h"
#include "tests/fuzz/fuzz_game.h"

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteGameFile("script/fuzz.bin", data, size);
  const Table all = fuzz::ReadTable("\\script\\fuzz.bin", false);
  const Table last = fuzz::ReadTable("\\script\\fuzz.bin", true);
  // Both readings end in the same record: what follows the file's last "#" line.
  if (all.empty() || last.size() != 1 || last[0] != all.back()) __builtin_trap();
  for (const TableRecord& record : all) {
    for (const std::string& line : record) {
      for (char c : line)
        if (IsSpace(c)) __builtin_trap();
      for (const char* delimiters : {",", "/", "#", "$", ";", "@", ",/"}) {
        for (const std::string& piece : Split(line, delimiters)) {
          if (piece.empty() || piece.find_first_of(delimiters) != std::string::npos)
            __builtin_trap();
        }
      }
    }
  }
  return 0;
}
