// The table files of the game's script folder, compiled from the UTF-8 sources in
// gamedata/script (their format: gamedata/script/README.md).
#pragma once

#include <string>
#include <vector>

namespace datagen {

// Compiles every source of sourceDir into its table file in scriptDir, as Shift-JIS
// (CP932) text. Each fault is added to errors as "file:line: what"; when there is
// any, no file is written. Table files that no source makes any more are removed.
bool WriteScripts(const std::string& sourceDir, const std::string& scriptDir,
                  std::vector<std::string>& errors);

// UTF-8 to CP932; false, with the first character that CP932 cannot hold named in
// why, when the text cannot be converted whole.
bool Utf8ToCp932(const std::string& utf8, std::string& out, std::string& why);

// The character units of a text as the game lays it out (two bytes each; a half-width
// character takes a "_" as its second byte; "@n" and "@c" are mark-up and not
// counted; "ＮＬ" alone is the empty text). -1, with why set, when a unit breaks
// the rules. With markup false, "@" is not allowed at all.
int CountTextUnits(const std::string& cp932, bool markup, std::string& why);

inline constexpr int kMaxTextUnits = 80;

}  // namespace datagen
