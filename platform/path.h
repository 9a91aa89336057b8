// Paths as the game writes them ("\data\SaveData.dat", relative to the game folder)
// mapped onto this file system.
#pragma once

#include <string>

namespace qm {

// The folder holding the running executable, from /proc/self/exe, ending in '/'.
// Empty when it cannot be found.
std::string ExecutableFolder();

// Joins a folder and a game-style relative path: backslashes become slashes and
// runs of separators collapse to one. No file system access.
std::string JoinGamePath(const std::string& folder, const std::string& gamePath);

// As JoinGamePath, and when the result does not exist, looks each missing component
// up without regard to ASCII case (data authored on Windows). Returns the joined
// path unchanged when no such file exists, so callers may still create it.
std::string ResolveGamePath(const std::string& folder, const std::string& gamePath);

// The folder part of a path, ending in '/' ("" for a bare name).
std::string FolderOf(const std::string& path);

// The path as text any display can draw: each byte outside printable ASCII, and the
// backslash that marks them, written as "\xNN".
std::string AsciiPath(const std::string& path);

}  // namespace qm
