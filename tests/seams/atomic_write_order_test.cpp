// The order of the atomic write's system calls, which no file on disk can show: the
// new file's bytes are synced before the rename puts it in place, and the folder is
// synced after, so a power loss leaves the old file or the whole new one. This program
// is linked with the sync and rename calls wrapped (-Wl,--wrap), so it sees every one
// the writer makes and can make a sync fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/log.h"

namespace {

struct SCall {
  std::string what;  // "sync file", "sync folder" or "rename"
  ino_t inode = 0;   // of what was synced, or of the file that was renamed
  off_t size = 0;    // bytes the synced or renamed file held
};

bool g_recording = false;
bool g_failFileSync = false;
std::vector<SCall> g_calls;

int Sync(int fd, int (*real)(int)) {
  struct stat st {};
  const bool known = fstat(fd, &st) == 0;
  if (g_recording && known) {
    g_calls.push_back({S_ISDIR(st.st_mode) ? "sync folder" : "sync file", st.st_ino, st.st_size});
  }
  if (g_failFileSync && known && S_ISREG(st.st_mode)) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}

void NoteRename(int folder, const char* from) {
  struct stat st {};
  if (g_recording && fstatat(folder, from, &st, AT_SYMLINK_NOFOLLOW) == 0)
    g_calls.push_back({"rename", st.st_ino, st.st_size});
}

}  // namespace

extern "C" {
int __real_fsync(int fd);
int __real_fdatasync(int fd);
int __real_rename(const char* from, const char* to);
int __real_renameat(int fromFolder, const char* from, int toFolder, const char* to);

int __wrap_fsync(int fd) { return Sync(fd, __real_fsync); }
int __wrap_fdatasync(int fd) { return Sync(fd, __real_fdatasync); }
int __wrap_rename(const char* from, const char* to) {
  NoteRename(AT_FDCWD, from);
  return __real_rename(from, to);
}
int __wrap_renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  NoteRename(fromFolder, from);
  return __real_renameat(fromFolder, from, toFolder, to);
}
}

namespace {

class AtomicWriteOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/qm-order-XXXXXX";
    dir = std::string(mkdtemp(templ)) + "/";
    path = dir + "SaveData.dat";
    ASSERT_TRUE(qm::WriteFileAtomic(path, std::string("old save")));
    g_calls.clear();
  }
  void TearDown() override {
    g_recording = g_failFileSync = false;
    std::filesystem::remove_all(dir);
  }
  std::string Text() const {
    std::vector<unsigned char> data;
    qm::ReadWholeFile(path, data);
    return std::string(data.begin(), data.end());
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      names.push_back(entry.path().filename().string());
    return names;
  }
  // The first call of what on inode from index from on, or -1.
  static int Find(const std::string& what, ino_t inode, int from = 0) {
    for (size_t i = static_cast<size_t>(from); i < g_calls.size(); ++i)
      if (g_calls[i].what == what && g_calls[i].inode == inode) return static_cast<int>(i);
    return -1;
  }
  static std::string Calls() {
    std::string text = "calls:";
    for (const SCall& call : g_calls) text += " " + call.what + " " + std::to_string(call.inode);
    return text;
  }
  static ino_t Inode(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  std::string dir;
  std::string path;
};

TEST_F(AtomicWriteOrder, TheNewFileIsSyncedWholeBeforeItsRenameAndTheFolderAfter) {
  const std::string data = "the new save, longer than the old";
  g_recording = true;
  ASSERT_TRUE(qm::WriteFileAtomic(path, data));
  g_recording = false;
  EXPECT_EQ(Text(), data);
  const ino_t file = Inode(path), folder = Inode(dir);
  const int renamed = Find("rename", file);
  ASSERT_GE(renamed, 0) << Calls();
  const int synced = Find("sync file", file);
  ASSERT_GE(synced, 0) << Calls();
  EXPECT_LT(synced, renamed) << Calls();
  EXPECT_EQ(g_calls[synced].size, static_cast<off_t>(data.size())) << "synced after every byte";
  EXPECT_GT(Find("sync folder", folder, renamed + 1), renamed) << Calls();
}

TEST_F(AtomicWriteOrder, AFailedSyncKeepsTheOldFile) {
  g_recording = true;
  g_failFileSync = true;
  qm::LogCapture log;
  EXPECT_FALSE(qm::WriteFileAtomic(path, std::string("a save the disk never took")));
  g_recording = g_failFileSync = false;
  ASSERT_FALSE(g_calls.empty());
  for (const SCall& call : g_calls) EXPECT_NE(call.what, "rename");
  EXPECT_NE(log.Text().find("cannot write " + path), std::string::npos) << log.Text();
  EXPECT_EQ(Text(), "old save");
  EXPECT_EQ(Names(), std::vector<std::string>{"SaveData.dat"}) << "no temporary is left";
}

}  // namespace
