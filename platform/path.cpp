/*
 * Turns the game's backslash paths into paths of this file system and finds the files they mean
 * when the case differs. Joining is pure text work; resolving tries the joined path as it is
 * first, and only when that is missing reads directories, one component at a time.
 */
#include "platform/path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace qm {

std::string ExecutableFolder() {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink neither terminates the text nor reports that it cut it, so a completely filled
    // buffer counts as cut and is tried again at twice the size.
    if (static_cast<size_t>(n) < buffer.size()) {
      return FolderOf(std::string(buffer.data(), static_cast<size_t>(n)));
    }
    buffer.resize(buffer.size() * 2);  // no fixed limit on the path's length
  }
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string AsciiPath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (char c : path) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && u != '\\') {
      text += c;
    } else {
      text += "\\x";
      text += kHex[u >> 4];
      text += kHex[u & 15];
    }
  }
  return text;
}

std::string JoinGamePath(const std::string& folder, const std::string& gamePath) {
  std::string joined = folder + "/" + gamePath;
  std::string out;
  out.reserve(joined.size());
  for (char c : joined) {
    if (c == '\\') c = '/';
    // Folder "/g/" and game path "\data\a.dat" join as "/g//\data\a.dat" and come out as
    // "/g/data/a.dat".
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  // With no folder, the separator put in above would turn the relative "data/a.dat" into the
  // absolute "/data/a.dat", so it is taken off again.
  if (folder.empty() && !out.empty() && out.front() == '/' && !gamePath.empty() &&
      gamePath.front() != '/') {
    out.erase(0, 1);
  }
  return out;
}

static bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Finds an entry of dir whose name equals name without regard to ASCII case.
static bool FindNoCase(const std::string& dir, const std::string& name, std::string& found) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool ok = false;
  while (dirent* e = readdir(d)) {
    // The first match in directory order wins when several names differ only in case.
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      ok = true;
      break;
    }
  }
  closedir(d);
  return ok;
}

std::string ResolveGamePath(const std::string& folder, const std::string& gamePath) {
  std::string joined = JoinGamePath(folder, gamePath);
  if (Exists(joined)) return joined;

  // Walk the game-relative part component by component; the folder itself is trusted.
  std::string base = JoinGamePath(folder, "");
  std::string rest = joined.substr(base.size());
  std::string current = base;
  size_t pos = 0;
  while (pos <= rest.size()) {
    size_t slash = rest.find('/', pos);
    std::string part =
        rest.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    // After the last component pos lies past the end of rest, which ends the loop and keeps a
    // slash from being added below.
    pos = slash == std::string::npos ? rest.size() + 1 : slash + 1;
    if (part.empty()) continue;
    std::string next = current + part;
    if (!Exists(next)) {
      std::string found;
      if (!FindNoCase(current, part, found)) return joined;
      next = current + found;
    }
    current = next;
    if (pos <= rest.size()) current += '/';
  }
  return current;
}

}  // namespace qm
