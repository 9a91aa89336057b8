// The stage sources of the demo data (gamedata/script), read for what the tables
// do not hold: the recorded solutions.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace play {

// The moves after a directive of stage n's source ("solution R R U", "bonus ..."),
// comments dropped; empty when the source has none.
inline std::vector<std::string> SourceMoves(const std::string& sourceDir, int stage,
                                            const std::string& directive) {
  std::ifstream in(std::filesystem::path(sourceDir) /
                   ("StagePZL" + std::to_string(stage) + ".txt"));
  std::vector<std::string> words;
  for (std::string line; std::getline(in, line);) {
    const size_t comment = line.find("//");
    if (comment != std::string::npos) line.resize(comment);
    std::istringstream fields(line);
    std::string first;
    if (fields >> first && first == directive)
      for (std::string w; fields >> w;) words.push_back(w);
  }
  return words;
}

}  // namespace play
