#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/file.h"
#include "platform/log.h"
#include "platform/path.h"
#include "tests/game/temp_files.h"

namespace {

std::string MakeTempDir() {
  char templ[] = "/tmp/qm-test-XXXXXX";
  return std::string(mkdtemp(templ)) + "/";
}

TEST(GamePath, JoinsAndFoldsSeparators) {
  struct Case {
    const char* folder;
    const char* path;
    const char* expected;
  } cases[] = {
      {"/g/", "\\data\\SaveData.dat", "/g/data/SaveData.dat"},
      {"/g", "\\\\script\\\\Player.bin", "/g/script/Player.bin"},
      {"/g/", "config.ini", "/g/config.ini"},
      {"", "report.txt", "report.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(qm::JoinGamePath(c.folder, c.path), c.expected) << c.path;
}

TEST(GamePath, FallsBackToCaseInsensitiveLookup) {
  std::string dir = MakeTempDir();
  mkdir((dir + "Script").c_str(), 0755);
  std::ofstream(dir + "Script/PLAYER.bin") << "#0";
  EXPECT_EQ(qm::ResolveGamePath(dir, "\\script\\Player.bin"), dir + "Script/PLAYER.bin");
  // A file that does not exist in any case keeps the joined path, so it can be created.
  EXPECT_EQ(qm::ResolveGamePath(dir, "\\script\\New.bin"), dir + "script/New.bin");
}

TEST(GamePath, ExecutableFolderEndsInSlash) {
  std::string folder = qm::ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
}

TEST(AtomicWrite, ReplacesWholeFileAndKeepsOldOnFailure) {
  std::string dir = MakeTempDir();
  std::string path = dir + "save.dat";
  ASSERT_TRUE(qm::WriteFileAtomic(path, std::string("first")));
  ASSERT_TRUE(qm::WriteFileAtomic(path, std::string("second")));
  std::vector<unsigned char> data;
  ASSERT_TRUE(qm::ReadWholeFile(path, data));
  EXPECT_EQ(std::string(data.begin(), data.end()), "second");

  // The disk takes only part of the new bytes (a file-size limit holds for root too):
  // the write fails, says so, and the file stays whole.
  {
    FileSizeLimit limit(3);
    qm::LogCapture log;
    EXPECT_FALSE(qm::WriteFileAtomic(path, std::string("third")));
    EXPECT_NE(log.Text().find("cannot write"), std::string::npos);
  }
  // A folder of that name cannot be replaced: it stays as it was.
  ASSERT_EQ(mkdir((dir + "taken").c_str(), 0755), 0);
  ASSERT_TRUE(qm::WriteFileAtomic(dir + "taken/inside", std::string("kept")));
  {
    qm::LogCapture log;
    EXPECT_FALSE(qm::WriteFileAtomic(dir + "taken", std::string("x")));
    EXPECT_NE(log.Text().find("cannot write"), std::string::npos);
  }
  ASSERT_TRUE(qm::ReadWholeFile(dir + "taken/inside", data));
  EXPECT_EQ(std::string(data.begin(), data.end()), "kept");
  // A path whose folder does not exist fails too, and is reported.
  qm::LogCapture log;
  EXPECT_FALSE(qm::WriteFileAtomic(dir + "missing/save.dat", std::string("x")));
  EXPECT_NE(log.Text().find("cannot write"), std::string::npos);
  ASSERT_TRUE(qm::ReadWholeFile(path, data));
  EXPECT_EQ(std::string(data.begin(), data.end()), "second");
}

TEST(AtomicWrite, ReadingAFolderFails) {
  std::vector<unsigned char> data;
  EXPECT_FALSE(qm::ReadWholeFile(MakeTempDir(), data));
}

}  // namespace
