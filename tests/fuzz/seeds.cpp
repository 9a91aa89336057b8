// quillmere-fuzz-seeds GAME_DIR OUT_DIR: the seed corpus of every harness, made from
// the demo data of the build's game folder and by the game's own writers, one folder
// per harness under OUT_DIR (fuzz_<name> takes OUT_DIR/<name>).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/archiver.h"
#include "engine/input.h"
#include "engine/table.h"
#include "game/config.h"
#include "game/save_data.h"
#include "platform/file.h"
#include "platform/log.h"
#include "platform/profile.h"

namespace fs = std::filesystem;

namespace {

fs::path g_out;

void Write(const std::string& harness, const std::string& name, const std::string& bytes) {
  fs::create_directories(g_out / harness);
  std::ofstream(g_out / harness / name, std::ios::binary) << bytes;
}

std::string Read(const fs::path& path) {
  std::vector<unsigned char> bytes;
  qm::ReadWholeFile(path.string(), bytes);
  return std::string(bytes.begin(), bytes.end());
}

// Scrambling is its own inverse: it turns a package into its plain layout.
class CPlainer : public CArchiver {
 public:
  std::string Plain(std::string image) {
    SetKey(PackageKeySetting());
    Scramble(reinterpret_cast<unsigned char*>(image.data()), image.size());
    return image;
  }
};

// The smallest pictures of the demo package, and a small package made of three of
// them, scrambled and plain.
void Pictures(const fs::path& game) {
  CArchiveReader reader;
  reader.SetKey(PackageKeySetting());
  if (!reader.Open((game / "data/MainData.bin").string())) return;
  std::vector<const ARCHIVE_ENTRY*> entries;
  for (const ARCHIVE_ENTRY& e : reader.GetEntries()) entries.push_back(&e);
  std::sort(entries.begin(), entries.end(),
            [](const ARCHIVE_ENTRY* a, const ARCHIVE_ENTRY* b) { return a->size < b->size; });
  const fs::path work = g_out / "work";
  fs::create_directories(work);
  CArchiveWriter writer;
  writer.SetKey(PackageKeySetting());
  for (size_t i = 0; i < entries.size() && i < 12; ++i) {
    const std::string bytes(reinterpret_cast<const char*>(entries[i]->data), entries[i]->size);
    Write("png", entries[i]->name, bytes);
    if (i < 3) {
      std::ofstream(work / entries[i]->name, std::ios::binary) << bytes;
      writer.AddFile(entries[i]->name, (work / entries[i]->name).string());
    }
  }
  const fs::path package = work / "small.bin";
  if (writer.Save(package.string())) {
    const std::string image = Read(package);
    Write("archive", "small.bin", image);
    Write("archive", "small-plain.bin", CPlainer().Plain(image));
  }
  fs::remove_all(work);
}

void TableFiles(const fs::path& game) {
  for (const fs::directory_entry& e : fs::directory_iterator(game / "script")) {
    const std::string name = e.path().filename().string();
    const std::string bytes = Read(e.path());
    Write("table", name, bytes);
    const std::string stem = e.path().stem().string();
    if (stem.rfind("StagePZL", 0) == 0) Write("stage_pzl", name, bytes);
    if (stem.rfind("EventStagePZL", 0) == 0) Write("event_lines", name, bytes);
    if (stem == "Map") Write("map", name, bytes);
    if (stem == "Stage") Write("stage_act", name, bytes);
    if (stem == "Player") Write("player", name, bytes);
    if (stem == "Enemy") Write("enemy", name, bytes);
    if (stem == "Item") Write("item", name, bytes);
  }
}

// The placement line of every puzzle stage that has one.
void PlacementLines(const fs::path& game) {
  CTableSet tables;
  tables.TableFolder = game.string() + "/";
  for (int n = 0; n <= 99; ++n)
    tables.LoadTableFile(tables.StagePZLTable, "\\script\\StagePZL" + std::to_string(n) + ".bin",
                         true);
  for (size_t i = 0; i < tables.StagePZLTable.size(); ++i) {
    const TableRecord& record = tables.StagePZLTable[i];
    if (record.size() < 4) continue;
    const std::vector<std::string> shape = Split(record[3], ",");
    if (shape.size() < 2) continue;
    const size_t line = 11 + static_cast<size_t>(std::max(0, std::atoi(shape[1].c_str())));
    if (line < record.size() && !record[line].empty())
      Write("placement", "stage" + std::to_string(i), record[line] + "\n");
  }
}

void Icon(const fs::path& game) {
  if (fs::exists(game / "exe.ico")) Write("icon", "exe.ico", Read(game / "exe.ico"));
}

// Settings files as the options and key-assignment screens leave them.
void Settings() {
  const fs::path dir = g_out / "settings";
  fs::create_directories(dir);
  qm::ProfileFile file;
  file.SetStructInt("Screen", "Full", 0);
  file.SetStructInt("Font", "Use", 0);
  file.SetStructInt("Volume", "Music", 80);
  file.SetStructInt("Volume", "Sound", 100);
  for (int k = 0; k < kConfigKeyCount; ++k) file.SetStructInt("Key", kConfigKeyNames[k], 5 - k);
  file.Save((dir / "config.ini").string());
  qm::ProfileFile other;
  other.SetString("Other", "Name", "value");
  other.SetStructInt("Volume", "Music", -1);
  other.Save((dir / "partial.ini").string());
}

// A fresh save file and one of a game under way with a suspended game.
void SaveFiles() {
  const fs::path dir = g_out / "save";
  fs::create_directories(dir / "data");
  CSaveRecords records(dir.string() + "/");
  records.SaveProgress(0);
  fs::rename(dir / "data/SaveData.dat", dir / "fresh.dat");
  for (int s = 0; s < 5; ++s) records.RecordStageClear(s < 3 ? 1 : 2, s % 5, s == 4 ? 1 : -1);
  records.MarkEventSeen(3);
  records.Suspended = records.Progress;
  records.Suspended.Chapter = 2;
  records.Suspended.ContinuesLeft = 5;
  records.SaveProgress(3);
  fs::rename(dir / "data/SaveData.dat", dir / "underway.dat");
  fs::remove_all(dir / "data");
}

// Key logs as the replay writer writes them: every flag value a tick can hold.
void KeyLogs() {
  const fs::path dir = g_out / "keylog";
  fs::create_directories(dir / "data");
  CInput input;
  std::vector<std::string> lines;
  const char* flags[] = {"0", "1", "128", "129"};
  for (int t = 0; t < 90; ++t) {
    std::string line;
    for (int b = 0; b < KEY_COUNT; ++b)
      line += std::string(b ? "," : "") + flags[b % 3 == 0 ? (t + b) % 4 : 0];
    lines.push_back(line);
  }
  input.LoadReplay(lines);
  if (input.SaveReplay(dir.string() + "/")) fs::rename(dir / "data/replay.bin", dir / "replay.bin");
  fs::remove_all(dir / "data");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: quillmere-fuzz-seeds GAME_DIR OUT_DIR\n", stderr);
    return 2;
  }
  const fs::path game = argv[1];
  g_out = argv[2];
  // The table reader echoes every line it reads.
  std::ostringstream log;
  qm::SetLogStream(&log);
  fs::remove_all(g_out);
  fs::create_directories(g_out);
  Pictures(game);
  TableFiles(game);
  PlacementLines(game);
  Icon(game);
  Settings();
  SaveFiles();
  KeyLogs();
  return 0;
}
