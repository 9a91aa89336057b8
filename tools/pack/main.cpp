// quillmere-pack: makes, lists and unpacks the game's data package.
//   quillmere-pack [--key KEY] create PACKAGE FILE...
//   quillmere-pack [--key KEY] list PACKAGE
//   quillmere-pack [--key KEY] extract PACKAGE DIR
// Errors are one line on standard error and exit status 1; usage errors exit 2.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/archiver.h"
#include "platform/file.h"
#include "platform/log.h"

namespace {

const char kUsage[] =
    "usage: quillmere-pack [--key KEY] create PACKAGE FILE... | list PACKAGE | extract PACKAGE "
    "DIR\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

int Fail(const std::string& file, const std::string& reason) {
  std::fprintf(stderr, "quillmere-pack: %s: %s\n", file.c_str(), reason.c_str());
  return 1;
}

// The last line the engine logged, which says why a write failed.
std::string LastLogLine(const qm::LogCapture& log) {
  std::string text = log.Text();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  size_t nl = text.rfind('\n');
  return nl == std::string::npos ? text : text.substr(nl + 1);
}

// Why an entry name could not be written inside a folder; empty when it can.
std::string UnsafeName(const std::string& name) {
  if (name.empty()) return "an entry has an empty name";
  if (name == "." || name == "..") return "entry name \"" + name + "\" would leave the folder";
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
    return "entry name \"" + name + "\" holds a path separator";
  }
  return {};
}

std::string WhyUnreadable(const std::string& path) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) return "no such file";
  if (std::filesystem::is_directory(status)) return "is a folder, not a file";
  return "cannot be read";
}

int Create(const std::string& key, const std::string& package,
           const std::vector<std::string>& files, const qm::LogCapture& log) {
  CArchiveWriter writer;
  writer.SetKey(key);
  for (const std::string& file : files) {
    size_t slash = file.find_last_of('/');
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return Fail(file, WhyUnreadable(file));
    std::string unsafe = UnsafeName(name);
    if (!unsafe.empty()) return Fail(file, unsafe);
    if (!writer.AddFile(name, file)) return Fail(file, writer.LastError());
  }
  if (!writer.Save(package)) return Fail(package, LastLogLine(log));
  return 0;
}

bool OpenPackage(const std::string& key, const std::string& package, CArchiveReader& reader) {
  reader.SetKey(key);
  if (reader.Open(package)) return true;
  Fail(package, reader.LastError());
  return false;
}

int List(const std::string& key, const std::string& package) {
  CArchiveReader reader;
  if (!OpenPackage(key, package, reader)) return 1;
  for (const ARCHIVE_ENTRY& entry : reader.GetEntries()) {
    std::fwrite(entry.name.data(), 1, entry.name.size(), stdout);
    std::printf("\t%u\t%u\n", entry.size, entry.offset);
  }
  return std::fflush(stdout) == 0 ? 0 : Fail("standard output", "cannot be written");
}

int Extract(const std::string& key, const std::string& package, const std::string& dir,
            const qm::LogCapture& log) {
  CArchiveReader reader;
  if (!OpenPackage(key, package, reader)) return 1;
  for (const ARCHIVE_ENTRY& entry : reader.GetEntries()) {
    std::string unsafe = UnsafeName(entry.name);
    if (!unsafe.empty()) return Fail(package, unsafe);
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return Fail(dir, ec.message());
  // The game reads the first entry of a name; a later one of the same name is dead.
  std::set<std::string> written;
  for (const ARCHIVE_ENTRY& entry : reader.GetEntries()) {
    if (!written.insert(entry.name).second) {
      std::fprintf(stderr, "quillmere-pack: %s: skipped a second entry named \"%s\"\n",
                   package.c_str(), entry.name.c_str());
      continue;
    }
    if (!qm::WriteFileAtomic(dir + "/" + entry.name, entry.data, entry.size)) {
      return Fail(dir + "/" + entry.name, LastLogLine(log));
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string key = PackageKeySetting();
  size_t i = 0;
  while (i < args.size() && args[i].rfind("--", 0) == 0) {
    if (args[i] == "--key" && i + 1 < args.size()) {
      key = args[i + 1];
      i += 2;
    } else if (args[i] == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      return Usage();
    }
  }
  if (i >= args.size()) return Usage();
  const std::string command = args[i++];
  std::vector<std::string> rest(args.begin() + static_cast<long>(i), args.end());

  // The engine logs to standard output by default; keep that clear for listings.
  qm::LogCapture log;
  if (command == "create" && rest.size() >= 2) {
    return Create(key, rest[0], std::vector<std::string>(rest.begin() + 1, rest.end()), log);
  }
  if (command == "list" && rest.size() == 1) return List(key, rest[0]);
  if (command == "extract" && rest.size() == 2) return Extract(key, rest[0], rest[1], log);
  return Usage();
}
