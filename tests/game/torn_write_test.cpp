// Everything the game writes (the settings file, the save file, the key log) is, on
// disk, either the old file or the new one, whole: a child process rewrites the file
// over and over through the game's own writer and is killed with SIGKILL at many
// points, and each time the file must hold exactly one of the two versions. A write
// that fails (a full disk: here a file-size limit, which binds root too) says so and
// leaves the old file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/input.h"
#include "game/config.h"
#include "game/save_data.h"
#include "platform/log.h"
#include "tests/game/temp_files.h"

namespace {

// One of the game's writers; version 0 and 1 are two different files of its kind.
struct SWriter {
  const char* what;
  const char* file;  // in the game folder
  std::function<bool(const std::string& dir, int version)> write;
};

std::vector<std::string> KeyLogLines(int ticks, int flag) {
  std::vector<std::string> lines;
  for (int t = 0; t < ticks; ++t) {
    std::string line;
    for (int b = 0; b < KEY_COUNT; ++b) line += (b ? "," : "") + std::to_string((t + b) % 2 * flag);
    lines.push_back(line);
  }
  return lines;
}

const SWriter kWriters[] = {
    {"settings", "config.ini",
     [](const std::string& dir, int v) {
       CConfig config(dir);
       std::array<int, kConfigKeyCount> slots;
       for (int k = 0; k < kConfigKeyCount; ++k) slots[k] = v ? kConfigKeyCount - 1 - k : k;
       return config.WriteKeySlots(slots);
     }},
    {"save file", "data/SaveData.dat",
     [](const std::string& dir, int v) {
       CSaveRecords records(dir);
       records.Progress.Chapter = v ? 7 : 2;
       for (int s = 0; s < kStagesPerChapter * kChapterCount; ++s) records.Progress.Cleared[s] = v;
       records.Suspended.Chapter = v ? -1 : 1;
       return records.WriteSaveData(records.Progress, records.Suspended);
     }},
    // Logs of different lengths, so a cut-short file cannot pass for either.
    {"key log", "data/replay.bin",
     [](const std::string& dir, int v) {
       CInput input;
       input.LoadReplay(KeyLogLines(v ? 3000 : 1800, v ? 129 : 128));
       return input.SaveReplay(dir);
     }},
};

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// What version v of the writer leaves when it replaces the other version.
std::string VersionText(const SWriter& w, int v) {
  TempGameDir dir;
  EXPECT_TRUE(w.write(dir.path, 1 - v) && w.write(dir.path, v)) << w.what;
  return ReadFileText(dir.path + w.file);
}

// How long one write of the writer takes here, so that the kills spread over it.
double WriteSeconds(const SWriter& w) {
  TempGameDir dir;
  const double start = Now();
  for (int i = 0; i < 4; ++i) w.write(dir.path, i % 2);
  return (Now() - start) / 4;
}

// A child that rewrites the file, alternating the versions, until it is killed; it
// reports on the pipe that it has begun. False when it never began.
bool StartWriter(const SWriter& w, const std::string& dir, pid_t& child) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  child = fork();
  if (child == 0) {
    close(fds[0]);
    const char ready = 1;
    if (write(fds[1], &ready, 1) != 1) _exit(2);
    for (int v = 1;; v = 1 - v)
      if (!w.write(dir, v)) _exit(1);
  }
  close(fds[1]);
  pollfd p{fds[0], POLLIN, 0};
  char ready = 0;
  const bool began = child > 0 && poll(&p, 1, 30000) == 1 && read(fds[0], &ready, 1) == 1;
  close(fds[0]);
  return began;
}

TEST(TornWrites, AKilledWriterLeavesTheOldFileOrTheNewOneWhole) {
  constexpr int kRounds = 48;
  for (const SWriter& w : kWriters) {
    const std::string versions[2] = {VersionText(w, 0), VersionText(w, 1)};
    ASSERT_NE(versions[0], versions[1]) << w.what;
    const double span = 2.5 * WriteSeconds(w);
    TempGameDir dir;
    ASSERT_TRUE(w.write(dir.path, 0)) << w.what;
    int seen[2] = {0, 0};
    for (int round = 0; round < kRounds; ++round) {
      pid_t child = -1;
      ASSERT_TRUE(StartWriter(w, dir.path, child)) << w.what;
      // The kill lands anywhere in the first writes: before, inside or after one.
      const double until = Now() + span * round / kRounds;
      while (Now() < until) {
      }
      kill(child, SIGKILL);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status)) << w.what << ": the writer failed on its own";
      const std::string text = ReadFileText(dir.path + w.file);
      const bool whole = text == versions[0] || text == versions[1];
      ASSERT_TRUE(whole) << w.what << ", round " << round << ": " << text.size()
                         << " bytes, neither version";
      ++seen[text == versions[1]];
    }
    RecordProperty(std::string(w.what) + " old/new",
                   std::to_string(seen[0]) + "/" + std::to_string(seen[1]));
  }
}

TEST(TornWrites, AFailedWriteSaysSoAndKeepsTheOldFile) {
  for (const SWriter& w : kWriters) {
    TempGameDir dir;
    ASSERT_TRUE(w.write(dir.path, 0)) << w.what;
    const std::string before = ReadFileText(dir.path + w.file);
    qm::LogCapture log;
    bool written;
    {
      FileSizeLimit full(64);
      written = w.write(dir.path, 1);
    }
    EXPECT_FALSE(written) << w.what;
    EXPECT_EQ(ReadFileText(dir.path + w.file), before) << w.what;
    EXPECT_NE(log.Text().find("cannot write"), std::string::npos) << w.what;
  }
}

}  // namespace
