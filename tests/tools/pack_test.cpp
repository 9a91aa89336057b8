// Runs the package tool binary as a user would.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/archiver.h"
#include "platform/file.h"
#include "platform/log.h"

namespace {

// Drives the built package tool through the shell and judges it by exit status, standard output,
// standard error and the files it leaves. RunTool quotes the arguments, sends both streams to
// files and returns them in a Result. Each test works in a temporary folder of its own and builds
// its inputs there first. Two tests also use the game's archive classes in process, to read what
// the tool wrote or to write entry names that its create command does not produce. The tests
// expect status 0 for success, 1 for failed work and 2 for a wrong command line.
const std::string kTool = QM_BINARY_DIR "/quillmere-pack";

// mkdtemp writes the unique name over the X's, so the template has to be a writable array. The
// slash added at the end lets callers append file names directly.
std::string MakeTempDir() {
  char templ[] = "/tmp/qm-pack-XXXXXX";
  return std::string(mkdtemp(templ)) + "/";
}

// The result of the read is dropped, so a failed read is not reported here. A test that expects
// empty content has to check separately that the file exists.
std::string ReadText(const std::string& path) {
  std::vector<unsigned char> data;
  qm::ReadWholeFile(path, data);
  return std::string(data.begin(), data.end());
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Single quotes keep the shell from interpreting spaces, backslashes and dollar signs. A quote
// inside the text closes the string, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Result {
  int status;
  std::string out;
  std::string err;
  // Counts line ends, so a message without a final newline counts as 0. A result of 1 therefore
  // means exactly one terminated line.
  int ErrLines() const { return static_cast<int>(std::count(err.begin(), err.end(), '\n')); }
};

// env is a prefix of shell assignments, e.g. "QUILLMERE_PACKAGE_KEY=x".
Result RunTool(const std::vector<std::string>& args, const std::string& env = "") {
  // Shared by all calls in the process. Each run overwrites out and err, so both are read into the
  // Result before returning.
  static const std::string scratch = MakeTempDir();
  std::string command = env.empty() ? "" : env + " ";
  command += Quote(kTool);
  for (const std::string& a : args) command += " " + Quote(a);
  command += " >" + scratch + "out 2>" + scratch + "err";
  int raw = std::system(command.c_str());
  // -1 marks a shell that did not exit normally; it cannot be mistaken for a real exit status,
  // which lies between 0 and 255.
  Result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(scratch + "out"),
           ReadText(scratch + "err")};
  return r;
}

// A missing folder gives an empty list. Names are sorted because directory iteration has no fixed
// order.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  if (!std::filesystem::exists(dir)) return names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PackTool, CreateListExtractRoundTrip) {
  ASSERT_TRUE(std::filesystem::exists(kTool)) << kTool;
  std::string dir = MakeTempDir();
  std::filesystem::create_directories(dir + "src/sub");
  WriteText(dir + "src/a.txt", "hello");
  // The length is passed because construction from a plain literal would stop at the zero byte and
  // store only "x".
  WriteText(dir + "src/sub/b.png", std::string("x\0y", 3));
  WriteText(dir + "src/empty", "");

  Result created = RunTool(
      {"create", dir + "p.bin", dir + "src/a.txt", dir + "src/sub/b.png", dir + "src/empty"});
  ASSERT_EQ(created.status, 0) << created.err;
  EXPECT_EQ(created.err, "");

  Result listed = RunTool({"list", dir + "p.bin"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  // Table 8 + (6 + 8) + (6 + 8) + (6 + 8) = 50; each datum is followed by a zero byte.
  EXPECT_EQ(listed.out, "a.txt\t5\t50\nb.png\t3\t56\nempty\t0\t60\n");

  Result extracted = RunTool({"extract", dir + "p.bin", dir + "out"});
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  EXPECT_EQ(ReadText(dir + "out/a.txt"), "hello");
  EXPECT_EQ(ReadText(dir + "out/b.png"), std::string("x\0y", 3));
  EXPECT_TRUE(std::filesystem::exists(dir + "out/empty"));
  EXPECT_EQ(ReadText(dir + "out/empty"), "");

  // The game's reader opens what the tool made, under the same key setting.
  CArchiveReader reader;
  // The tool inherits this process's environment, so both sides work from the same key setting.
  reader.SetKey(PackageKeySetting());
  ASSERT_TRUE(reader.Open(dir + "p.bin"));
  EXPECT_EQ(reader.GetEntries().size(), 3u);
}

// The game reads the first entry of a name, so extract keeps that one and says it left
// the other out.
TEST(PackTool, ExtractKeepsTheFirstOfTwoEntriesOfAName) {
  std::string dir = MakeTempDir();
  std::filesystem::create_directories(dir + "src/sub");
  WriteText(dir + "src/a.txt", "first");
  // Longer than the first text, so extracting the second entry over the first, or appending it,
  // would show in the content check.
  WriteText(dir + "src/sub/a.txt", "the second, longer");
  ASSERT_EQ(RunTool({"create", dir + "p.bin", dir + "src/a.txt", dir + "src/sub/a.txt"}).status, 0);

  Result r = RunTool({"extract", dir + "p.bin", dir + "out"});
  // A skipped duplicate is only a notice: the status stays 0 although standard error holds a line.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "quillmere-pack: " + dir + "p.bin: skipped a second entry named \"a.txt\"\n");
  EXPECT_EQ(Listing(dir + "out"), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(ReadText(dir + "out/a.txt"), "first");
}

TEST(PackTool, KeyFromOptionOrSetting) {
  std::string dir = MakeTempDir();
  WriteText(dir + "d", "data");
  ASSERT_EQ(RunTool({"--key", "secret1", "create", dir + "p.bin", dir + "d"}).status, 0);

  Result wrong = RunTool({"list", dir + "p.bin"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.ErrLines(), 1);
  EXPECT_NE(wrong.err.find(dir + "p.bin"), std::string::npos) << wrong.err;
  EXPECT_NE(wrong.err.find("checksum"), std::string::npos) << wrong.err;

  // The data offset is 8 + (2 + 8) = 18: the name "d" takes two bytes with its terminator.
  EXPECT_EQ(RunTool({"--key", "secret1", "list", dir + "p.bin"}).out, "d\t4\t18\n");
  EXPECT_EQ(RunTool({"list", dir + "p.bin"}, "QUILLMERE_PACKAGE_KEY=secret1").out, "d\t4\t18\n");
  EXPECT_EQ(
      RunTool({"--key", "secret1", "list", dir + "p.bin"}, "QUILLMERE_PACKAGE_KEY=other").status,
      0);
}

// Entry names that would write outside the folder. The package holds a harmless entry
// first: nothing at all may be written, not even the folder.
TEST(PackTool, ExtractRefusesNamesThatLeaveTheFolder) {
  std::string dir = MakeTempDir();
  WriteText(dir + "d", "data");
  for (const std::string& name :
       {std::string("../evil"), std::string("/tmp/evil"), std::string("a/b"), std::string("a\\b"),
        std::string(".."), std::string("."), std::string("")}) {
    // The package is written with the archive class because create stores only the last part of a
    // path and refuses a backslash, so it could not produce these names.
    CArchiveWriter writer;
    // With a different key the tool could fail on the checksum, also with status 1, and the entry
    // names would never be tested.
    writer.SetKey(PackageKeySetting());
    ASSERT_TRUE(writer.AddFile("fine.txt", dir + "d"));
    ASSERT_TRUE(writer.AddFile(name, dir + "d"));
    ASSERT_TRUE(writer.Save(dir + "hostile.bin"));

    Result r = RunTool({"extract", dir + "hostile.bin", dir + "out/inner"});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.ErrLines(), 1) << name << ": " << r.err;
    EXPECT_NE(r.err.find(dir + "hostile.bin"), std::string::npos) << r.err;
    // The target is out/inner, so "../evil" would land in out. Checking that out does not exist
    // covers both an escaped file and a target folder created too early.
    EXPECT_FALSE(std::filesystem::exists(dir + "out")) << name;
  }
  EXPECT_FALSE(std::filesystem::exists("/tmp/evil"));
  EXPECT_FALSE(std::filesystem::exists(dir + "evil"));
}

TEST(PackTool, DamagedPackageChangesNothing) {
  std::string dir = MakeTempDir();
  WriteText(dir + "d", "data");
  ASSERT_EQ(RunTool({"create", dir + "p.bin", dir + "d"}).status, 0);
  std::string bytes = ReadText(dir + "p.bin");
  // Byte 9 lies inside the 18-byte table. The file keeps its length, so only a check of the
  // content can notice the change.
  bytes[9] ^= 1;
  WriteText(dir + "damaged.bin", bytes);
  WriteText(dir + "short.bin", "1234");
  std::filesystem::create_directories(dir + "out");
  WriteText(dir + "out/keep", "kept");

  for (const char* name : {"damaged.bin", "short.bin", "missing.bin"}) {
    for (const char* command : {"list", "extract"}) {
      std::vector<std::string> args = {command, dir + name};
      if (std::string(command) == "extract") args.push_back(dir + "out");
      Result r = RunTool(args);
      EXPECT_EQ(r.status, 1) << name << " " << command;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.ErrLines(), 1) << r.err;
      EXPECT_NE(r.err.find(dir + name), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(Listing(dir + "out"), std::vector<std::string>{"keep"});
  EXPECT_EQ(ReadText(dir + "out/keep"), "kept");
}

TEST(PackTool, CreateFailuresLeaveTheOldPackage) {
  std::string dir = MakeTempDir();
  WriteText(dir + "d", "data");
  WriteText(dir + "p.bin", "old");
  WriteText(dir + "back\\slash", "x");
  // A missing file, a folder and a name with a backslash. Each follows the valid input d, so the
  // failure comes after an acceptable file and must still leave the old package untouched.
  for (const std::string& input : {dir + "missing", dir, dir + "back\\slash"}) {
    Result r = RunTool({"create", dir + "p.bin", dir + "d", input});
    EXPECT_EQ(r.status, 1) << input;
    EXPECT_EQ(r.ErrLines(), 1) << r.err;
    EXPECT_NE(r.err.find(input), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(dir + "p.bin"), "old");
  }
  Result unwritable = RunTool({"create", dir + "no/such/p.bin", dir + "d"});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_EQ(unwritable.ErrLines(), 1) << unwritable.err;
  EXPECT_NE(unwritable.err.find(dir + "no/such/p.bin"), std::string::npos) << unwritable.err;
}

TEST(PackTool, UsageErrorsExitTwo) {
  std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate", "p.bin"},
      {"create", "p.bin"},
      {"list"},
      {"list", "p.bin", "extra"},
      {"extract", "p.bin"},
      {"--key"},
      {"--key", "k"},
      {"--unknown", "list", "p.bin"},
  };
  for (const auto& args : cases) {
    Result r = RunTool(args);
    EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args[0]);
    // rfind with position 0 matches only at the start, so the usage text must be the first thing
    // printed.
    EXPECT_EQ(r.err.rfind("usage: quillmere-pack", 0), 0u) << r.err;
  }
}

}  // namespace
