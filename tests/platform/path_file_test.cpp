/*
 * Checks how game paths are resolved and how files are replaced on disk, working in fresh folders
 * under /tmp. The path tests turn backslash paths into real ones, with a lookup that ignores case.
 * The write tests call WriteFileAtomic under conditions that let it succeed or fail, then inspect
 * the file's content, the names left in the folder, modes, links and the captured log. Some of
 * them change state of the whole process (current folder, umask, file-size limit) and must put it
 * back before going on.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/file.h"
#include "platform/log.h"
#include "platform/path.h"
#include "tests/game/temp_files.h"

namespace {

// The trailing slash lets callers append a name directly. Removing the folder is left to the
// caller.
std::string MakeTempDir() {
  char templ[] = "/tmp/qm-test-XXXXXX";
  return std::string(mkdtemp(templ)) + "/";
}

TEST(GamePath, JoinsAndFoldsSeparators) {
  // Separators at the start of the path are dropped, runs of them become one slash, and a slash is
  // added after the folder only where it lacks one. An empty folder adds none: "report.txt" stays
  // relative and does not become "/report.txt".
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
  // The folder and the file both differ in case from what is on disk, so the lookup has to work on
  // each part of the path, not just on the last.
  EXPECT_EQ(qm::ResolveGamePath(dir, "\\script\\Player.bin"), dir + "Script/PLAYER.bin");
  // A file that does not exist in any case keeps the joined path, so it can be created.
  EXPECT_EQ(qm::ResolveGamePath(dir, "\\script\\New.bin"), dir + "script/New.bin");
}

TEST(GamePath, AsciiPathEscapesWhatNotEveryDisplayCanDraw) {
  EXPECT_EQ(qm::AsciiPath("/home/ren/Quillmere 1.0/font/a_b.TTF"),
            "/home/ren/Quillmere 1.0/font/a_b.TTF");
  // Bytes outside printable ASCII become \x and two upper-case hex digits, one escape per byte, so
  // a three-byte UTF-8 character gives three.
  EXPECT_EQ(qm::AsciiPath("/g/\xE3\x82\xB2/x"), "/g/\\xE3\\x82\\xB2/x");
  // The backslash is escaped too, so an escape in the result cannot be mistaken for characters of
  // the name.
  EXPECT_EQ(qm::AsciiPath("a\\b\tc\x7F"), "a\\x5Cb\\x09c\\x7F");
}

TEST(GamePath, ExecutableFolderEndsInSlash) {
  std::string folder = qm::ExecutableFolder();
  // This must stop the test, because back() on an empty string is undefined.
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
    // "third" is five bytes, so a limit of three stops the write partway. The limit has to end
    // with this block: "kept", written further down, is four bytes and must succeed.
    FileSizeLimit limit(3);
    qm::LogCapture log;
    EXPECT_FALSE(qm::WriteFileAtomic(path, std::string("third")));
    EXPECT_NE(log.Text().find("cannot write"), std::string::npos);
  }
  // A folder of that name cannot be replaced: it stays as it was.
  ASSERT_EQ(mkdir((dir + "taken").c_str(), 0755), 0);
  // A file inside the folder shows later that the failed replacement neither removed the folder
  // nor emptied it.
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
  // Read once more at the end, so that the old content is proved to have outlived all three
  // failures.
  ASSERT_TRUE(qm::ReadWholeFile(path, data));
  EXPECT_EQ(std::string(data.begin(), data.end()), "second");
}

// Lists one level only, without subfolders' contents. A set makes the comparison independent of
// the order in which the folder is read.
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

// EXPECT is used because ASSERT returns without a value and does not compile in a function that
// returns a string. A failed read is reported here with its path.
std::string ReadText(const std::string& path) {
  std::vector<unsigned char> data;
  EXPECT_TRUE(qm::ReadWholeFile(path, data)) << path;
  return std::string(data.begin(), data.end());
}

TEST(AtomicWrite, LeavesOnlyTheWholeFileBehind) {
  std::string dir = MakeTempDir();
  const std::string big(300000, 'b');
  ASSERT_TRUE(qm::WriteFileAtomic(dir + "save.dat", std::string("first")));
  ASSERT_TRUE(qm::WriteFileAtomic(dir + "save.dat", big));
  EXPECT_EQ(ReadText(dir + "save.dat"), big);
  // A name that is a folder: the rename fails and its temporary goes too.
  mkdir((dir + "config.ini").c_str(), 0755);
  qm::LogCapture log;
  EXPECT_FALSE(qm::WriteFileAtomic(dir + "config.ini", std::string("x")));
  EXPECT_NE(log.Text().find("cannot write " + dir + "config.ini"), std::string::npos);
  // Comparing the whole listing shows that neither the two good writes nor the failed one left a
  // temporary under any name.
  EXPECT_EQ(Names(dir), (std::set<std::string>{"save.dat", "config.ini"}));
  std::filesystem::remove_all(dir);
}

// A stale temporary is a regular, unlocked file beside the target, named after it with ".tmp-" and
// six letters or digits. Everything else set up here misses one of these conditions and must
// survive.
TEST(AtomicWrite, RemovesOnlyItsOwnStaleTemporaries) {
  std::string dir = MakeTempDir();
  mkdir((dir + "sub").c_str(), 0755);
  auto put = [](const std::string& path) { std::ofstream(path) << "torn"; };
  put(dir + "save.dat");
  put(dir + "save.dat.tmp-a1B2c3");  // a write killed before its rename
  put(dir + "save.dat.tmp-ZZZZZZ");
  // In order: five characters, seven, a hyphen among the six, a wrong separator, another case, an
  // extra first letter, another file, and a name one letter short.
  const std::set<std::string> lookAlikes = {
      "save.dat.tmp-a1B2c",  "save.dat.tmp-a1B2c3d", "save.dat.tmp-a1B2-3",  "save.dat.tmpXa1B2c3",
      "Save.dat.tmp-a1B2c3", "xsave.dat.tmp-a1B2c3", "other.dat.tmp-a1B2c3", "save.da.tmp-a1B2c3"};
  for (const std::string& name : lookAlikes) put(dir + name);
  put(dir + "sub/save.dat.tmp-a1B2c3");
  put(dir + "victim");
  // The link's name fits the pattern exactly, as do the folder's and the locked file's below, so
  // only the kind of entry or the lock can spare them. The victim's content is checked too, in
  // case the link was followed.
  symlink((dir + "victim").c_str(), (dir + "save.dat.tmp-Link00").c_str());
  mkdir((dir + "save.dat.tmp-Folder").c_str(), 0755);
  // Another writer's temporary, still locked: in use, not stale.
  put(dir + "save.dat.tmp-InUse0");
  int live = open((dir + "save.dat.tmp-InUse0").c_str(), O_RDONLY);
  ASSERT_GE(live, 0);
  // A flock belongs to the open file, not to the process, so it also holds against a second open
  // made by this same process. That lets one process play both writers. LOCK_NB makes a conflict
  // fail instead of hanging the test.
  ASSERT_EQ(flock(live, LOCK_EX | LOCK_NB), 0);

  qm::LogCapture log;
  ASSERT_TRUE(qm::WriteFileAtomic(dir + "save.dat", std::string("new")));
  // Closing releases the lock, so it must wait until the write has looked for stale files.
  close(live);
  EXPECT_EQ(ReadText(dir + "save.dat"), "new");
  std::set<std::string> expected = lookAlikes;
  // Missing from this list are save.dat.tmp-a1B2c3 and save.dat.tmp-ZZZZZZ, the only two that
  // should be gone.
  expected.insert({"save.dat", "sub", "victim", "save.dat.tmp-Link00", "save.dat.tmp-Folder",
                   "save.dat.tmp-InUse0"});
  EXPECT_EQ(Names(dir), expected);
  EXPECT_EQ(ReadText(dir + "victim"), "torn");
  EXPECT_EQ(Names(dir + "sub"), std::set<std::string>{"save.dat.tmp-a1B2c3"});
  EXPECT_NE(log.Text().find("save.dat.tmp-a1B2c3"), std::string::npos) << log.Text();

  // A bare name works in the current folder.
  const std::string here = std::filesystem::current_path();
  // A bare name has no folder part, so both the temporary and the stale search must use the
  // current folder. The stale file put in "sub" earlier was spared by the first write and has to
  // go now. The old folder is restored before "sub" is deleted.
  ASSERT_EQ(chdir((dir + "sub").c_str()), 0);
  EXPECT_TRUE(qm::WriteFileAtomic("save.dat", std::string("here")));
  EXPECT_EQ(Names(dir + "sub"), std::set<std::string>{"save.dat"});
  ASSERT_EQ(chdir(here.c_str()), 0);
  std::filesystem::remove_all(dir);
}

// Follows links, so it gives the mode of the file itself. A failed stat gives 0, which equals no
// mode expected in these tests.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// What the player set up stays as it was: read-only marks (for root as well), the
// permission bits, and symbolic links.
TEST(AtomicWrite, KeepsTheModesAndLinksThePlayerSetUp) {
  // Replacing by rename needs write permission on the folder, not on the old file. A mode of 0444
  // would therefore not stop it by itself; the writer has to look at the mode and refuse.
  struct Case {
    const char* name;
    mode_t mode;        // of the old file, "config.ini" in the folder
    mode_t folderMode;  // of the folder
    const char* link;   // written through this link to "config.ini" when not empty
    bool written;
  } cases[] = {
      {"ordinary", 0644, 0755, "", true},
      {"private", 0600, 0700, "", true},
      {"group", 0640, 0755, "", true},
      {"read-only", 0444, 0755, "", false},
      {"read-only for the owner only", 0044, 0755, "", false},
      {"in a read-only folder", 0644, 0555, "", false},
      {"through a link", 0600, 0755, "settings.ini", true},
      {"through a link to a read-only file", 0444, 0755, "settings.ini", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = MakeTempDir();
    const std::string file = dir + "config.ini";
    WriteFileText(file, "old");
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
    const std::string path = *c.link ? dir + c.link : file;
    if (*c.link) {
      ASSERT_EQ(symlink("config.ini", path.c_str()), 0);
    }
    // The folder's mode is set last, because a folder of 0555 would refuse the file and the link
    // made above.
    ASSERT_EQ(chmod(dir.c_str(), c.folderMode), 0);
    {
      qm::LogCapture log;
      EXPECT_EQ(qm::WriteFileAtomic(path, std::string("new")), c.written);
      // The message must name the path the caller gave, which is the link and not the file behind
      // it.
      const bool told =
          log.Text().find("cannot write " + path + ": it is read-only") != std::string::npos;
      EXPECT_EQ(told, !c.written) << log.Text();
    }
    // Write permission comes back first; without it remove_all could not delete the file from a
    // 0555 folder.
    chmod(dir.c_str(), 0755);
    EXPECT_EQ(ReadFileText(file), c.written ? "new" : "old");
    EXPECT_EQ(ModeOf(file), c.mode);
    struct stat st;
    // lstat looks at the link itself; stat would follow it and never report one.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), *c.link != 0);
    // The file, plus the link where there is one: any further entry would be a temporary left
    // behind.
    EXPECT_EQ(Names(dir).size(), *c.link ? 2u : 1u);
    std::filesystem::remove_all(dir);
  }
}

TEST(AtomicWrite, FollowsLinksToTheFileTheyNameAndMakesNewFilesAsAnOpenWould) {
  const std::string dir = MakeTempDir();
  mkdir((dir + "real").c_str(), 0755);
  // A chain of links, relative and absolute; the last names a file not there yet.
  ASSERT_EQ(symlink("real/second", (dir + "first").c_str()), 0);
  ASSERT_EQ(symlink((dir + "real/save.dat").c_str(), (dir + "real/second").c_str()), 0);
  // A new file gets 0666 less the umask: with 027 that is 0640, not the 0600 that mkstemp gives.
  // The umask belongs to the whole process, so it is put back right after the write.
  const mode_t mask = umask(027);
  EXPECT_TRUE(qm::WriteFileAtomic(dir + "first", std::string("made")));
  umask(mask);
  EXPECT_EQ(ReadFileText(dir + "real/save.dat"), "made");
  EXPECT_EQ(ModeOf(dir + "real/save.dat"), 0640u);
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "first"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "real/second"));
  // The new file appears where the chain ends, with no temporary beside it, and both links are
  // still links.
  EXPECT_EQ(Names(dir + "real"), (std::set<std::string>{"second", "save.dat"}));

  // A loop of links is a failed write that touches nothing.
  ASSERT_EQ(symlink("loop-b", (dir + "loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", (dir + "loop-b").c_str()), 0);
  qm::LogCapture log;
  EXPECT_FALSE(qm::WriteFileAtomic(dir + "loop-a", std::string("x")));
  EXPECT_NE(log.Text().find("cannot write " + dir + "loop-a"), std::string::npos) << log.Text();
  EXPECT_EQ(Names(dir), (std::set<std::string>{"first", "real", "loop-a", "loop-b"}));
  std::filesystem::remove_all(dir);
}

TEST(AtomicWrite, ReadingAFolderFails) {
  std::vector<unsigned char> data;
  // On Linux a folder can be opened for reading and only the read itself fails, so a successful
  // open is not enough for the reader to report success.
  EXPECT_FALSE(qm::ReadWholeFile(MakeTempDir(), data));
}

}  // namespace
