/*
 * Checks how table text is cut into pieces, how its numbers are read, and how whole table files
 * become records of words. The file tests write their input into a fresh temporary directory,
 * point a CTableSet's TableFolder at it, load, and compare the resulting rows. Loading also echoes
 * the words to the log, so the tests capture that output or swap in a stream of their own, which
 * has to be swapped back before it goes out of scope. Tables handed to the loader often hold a row
 * already, because loading appends and must leave earlier rows alone.
 */
#include "engine/table.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <climits>
#include <fstream>
#include <sstream>

#include "platform/log.h"

namespace {

std::string MakeTempDir() {
  // mkdtemp fills in the X's in place, hence the writable array. The slash is added because
  // callers append file names directly.
  char templ[] = "/tmp/qm-table-XXXXXX";
  return std::string(mkdtemp(templ)) + "/";
}

void WriteText(const std::string& path, const std::string& text) {
  // Binary mode keeps line ends and Shift-JIS bytes as given. The temporary stream closes at the
  // end of the statement, so the file is complete before a test loads it.
  std::ofstream(path, std::ios::binary) << text;
}

TEST(Split, DropsEmptyPiecesAndCutsAtEveryDelimiter) {
  using Pieces = std::vector<std::string>;
  struct Case {
    const char* text;
    // A set of single characters, not one separator string: ",/" cuts at either of them.
    const char* delimiters;
    Pieces expected;
  } cases[] = {
      {"1,,2", ",", {"1", "2"}},
      {",a,", ",", {"a"}},
      {"", ",", {}},
      {",,,", ",", {}},
      {"abc", ",", {"abc"}},
      {"1,2/3,4", ",/", {"1", "2", "3", "4"}},
      {"a#b$c", "#", {"a", "b$c"}},
      // Byte by byte: the full-width space 81 40 is cut at "@"; 82 A0 is untouched.
      {"\x82\xa0@\x81\x40x", "@", {"\x82\xa0", "\x81", "x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.text, c.delimiters), c.expected) << c.text;
}

// Blanks and a sign may lead, and reading stops at the first character that is no digit. Values
// outside int stick to the nearest limit; 4294967296 is listed because wrapping to 32 bits would
// turn it into 0.
TEST(AtoiSaturating, FollowsAtoiAndSaturates) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {
      {"12", 12},
      {"-7", -7},
      {"+3", 3},
      {"5abc", 5},
      {"abc", 0},
      {"", 0},
      {"  42", 42},
      {"-", 0},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"4294967296", INT_MAX},
      {"99999999999999999999", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-99999999999", INT_MIN},
      {"0000000000000001", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(qm::AtoiSaturating(c.text), c.expected) << c.text;
}

// White space separates words, and a word starting with # opens a new record with itself as the
// first word. A # whose number reads as 0, which includes a bare # and #x, also discards the
// records this file has produced so far. #4294967296 saturates instead of wrapping to 0, so the X
// before it survives. White space at the end of the file leaves one empty word in the last record.
TEST(TableFile, CutsFilesIntoRecords) {
  struct Case {
    const char* what;
    std::string content;
    // When set, just the file's last record is added to the table.
    bool lastOnly;
    Table expected;
  } cases[] = {
      {"records by number",
       "#0\nA\nB\n#1\nC\n#2\nD",
       false,
       {{"#0", "A", "B"}, {"#1", "C"}, {"#2", "D"}}},
      {"final line feed",
       "#0\nA\nB\n#1\nC\n#2\nD\n",
       false,
       {{"#0", "A", "B"}, {"#1", "C"}, {"#2", "D", ""}}},
      {"last only", "#0\nA\nB\n#1\nC\n#2\nD", true, {{"#2", "D"}}},
      {"last only, final line feed", "#0\nA\n#1\nD\n", true, {{"#1", "D", ""}}},
      {"#0 drops what came before", "#0\nA\n#0\nB", false, {{"#0", "B"}}},
      {"# without number drops too", "#0\nA\n#\nB\n#x\nC", false, {{"#x", "C"}}},
      {"a blank cuts a line", "#0\n1,2 3", false, {{"#0", "1,2", "3"}}},
      {"every ASCII white space", "#0\tA\vB\fC\r\nD  E", false, {{"#0", "A", "B", "C", "D", "E"}}},
      {"carriage returns", "#0\r\nA\r\n#1\r\nB\r\n", false, {{"#0", "A"}, {"#1", "B", ""}}},
      {"empty file", "", false, {{""}}},
      {"empty file, last only", "", true, {{""}}},
      {"white space only", " \n\n", false, {{""}}},
      {"lines before the first #", "X\nY\n#1\nA", false, {{"X", "Y"}, {"#1", "A"}}},
      {"lines before a first #0", "X\n#0\nA", false, {{"#0", "A"}}},
      {"huge and negative numbers",
       "X\n#4294967296\nA\n#-1\nB",
       false,
       {{"X"}, {"#4294967296", "A"}, {"#-1", "B"}}},
      // Bytes 0x85 and 0xA0 inside Shift-JIS characters are not white space.
      {"Shift-JIS bytes",
       "#0\n\x82\xa0\x83\x85,\x81\x40",
       false,
       {{"#0", "\x82\xa0\x83\x85,\x81\x40"}}},
  };
  std::string dir = MakeTempDir();
  for (const Case& c : cases) {
    WriteText(dir + "t.bin", c.content);
    CTableSet tables;
    tables.TableFolder = dir;
    // This row was there before loading; it shows that records are appended and that a #0 discards
    // nothing from outside its own file.
    Table table = {{"kept"}};
    qm::LogCapture log;
    tables.LoadTableFile(table, "\\t.bin", c.lastOnly);
    Table expected = {{"kept"}};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(table, expected) << c.what;
  }
}

TEST(TableFile, EchoesEveryLineToTheLog) {
  std::string dir = MakeTempDir();
  WriteText(dir + "t.bin", "#0 A\r\nB\n");
  CTableSet tables;
  tables.TableFolder = dir;
  Table table;
  qm::LogCapture log;
  tables.LoadTableFile(table, "t.bin", false);
  // One word per line, not one source line per line: "#0 A" takes two. The blank line at the end
  // is the empty word after the final line feed.
  EXPECT_EQ(log.Text(), "#0\nA\nB\n\n");
}

// The log stream's flushes: a flush per line made a large file cost seconds.
class FlushCounter : public std::stringbuf {
 public:
  int Syncs = 0;

 protected:
  // Flushing a std::ostream, as std::endl does, ends up here, so the count equals the flushes that
  // reached the buffer.
  int sync() override {
    ++Syncs;
    return std::stringbuf::sync();
  }
};

TEST(TableFile, EchoesWithoutAFlushPerLine) {
  std::string dir = MakeTempDir();
  std::string text;
  // No line starts with #, so the whole file is one record: 1000 words and the empty one after the
  // last line feed, 1001 in all.
  for (int i = 0; i < 1000; ++i) text += "0,1\n";
  WriteText(dir + "t.bin", text);
  CTableSet tables;
  tables.TableFolder = dir;
  Table table;
  FlushCounter buffer;
  std::ostream stream(&buffer);
  std::ostream* old = qm::SetLogStream(&stream);
  tables.LoadTableFile(table, "t.bin", false);
  // Put back before the assertions, since a failing ASSERT leaves the function and would leave the
  // log pointing at a destroyed local stream.
  qm::SetLogStream(old);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].size(), 1001u);
  // The echo repeats the text, 4000 bytes, plus one line feed for the empty last word.
  EXPECT_EQ(buffer.str().size(), text.size() + 1);
  EXPECT_LE(buffer.Syncs, 1);
}

// A replay log of "0" lines as large as the limit is read; one byte more and the file is
// refused whole, as a missing one adds nothing.
TEST(TableFile, AFileOverTheLimitIsNotRead) {
  std::string dir = MakeTempDir();
  mkdir((dir + "data").c_str(), 0755);
  std::string text;
  // Leaves room for the extra byte of the second round, so appending it does not copy the whole
  // text.
  text.reserve(kMaxTableFileBytes + 1);
  while (text.size() < kMaxTableFileBytes) text += "0\n";
  // Cuts the text to exactly the limit, should the two-byte steps have gone past it.
  text.resize(kMaxTableFileBytes);
  CTableSet tables;
  tables.TableFolder = dir;
  for (bool over : {false, true}) {
    if (over) text += "0";
    WriteText(dir + "data/replay.bin", text);
    Table table = {{"kept"}};
    std::ostringstream echo;
    std::ostream* old = qm::SetLogStream(&echo);
    tables.LoadTableFile(table, "\\data\\replay.bin", false);
    qm::SetLogStream(old);
    if (!over) {
      ASSERT_EQ(table.size(), 2u);
      // Each "0" takes two bytes with its line feed, and the final line feed adds an empty word.
      EXPECT_EQ(table[1].size(), kMaxTableFileBytes / 2 + 1);
      continue;
    }
    EXPECT_EQ(table, (Table{{"kept"}}));
    EXPECT_EQ(echo.str(), "table " + dir + "data/replay.bin: larger than the " +
                              std::to_string(kMaxTableFileBytes) +
                              " bytes a table file may hold; not read\n");
  }
}

TEST(TableFile, MissingOrUnreadableFilesAddNothing) {
  std::string dir = MakeTempDir();
  mkdir((dir + "script").c_str(), 0755);
  // A directory with a table file's name: it exists but cannot be read as a file, which is
  // reported, unlike a missing one.
  mkdir((dir + "script/Folder.bin").c_str(), 0755);
  CTableSet tables;
  tables.TableFolder = dir;
  Table table = {{"kept"}};
  {
    qm::LogCapture log;
    tables.LoadTableFile(table, "\\script\\Missing.bin", false);
    EXPECT_EQ(log.Text(), "");  // a missing file is normal and not reported
  }
  {
    qm::LogCapture log;
    tables.LoadTableFile(table, "\\script\\Folder.bin", false);
    EXPECT_EQ(log.Text(), "table " + dir + "script/Folder.bin: cannot be read\n");
  }
  EXPECT_EQ(table, (Table{{"kept"}}));
}

TEST(TableFile, LoadTablesReadsEveryFileAndPacksStageFiles) {
  std::string dir = MakeTempDir();
  mkdir((dir + "script").c_str(), 0755);
  mkdir((dir + "data").c_str(), 0755);
  WriteText(dir + "script/Player.bin", "#0\nP");
  WriteText(dir + "script/enemy.bin", "#0\nE");  // authored with other case
  WriteText(dir + "script/Map.bin", "#0\nM0\n#1\nM1");
  WriteText(dir + "script/Item.bin", "#0\nI");
  WriteText(dir + "data/replay.bin", "#0\nR");
  // Of a stage file only the last record is kept, so the "old" one must not show up in the result.
  WriteText(dir + "script/StagePZL0.bin", "#0\nold\n#1\nS0");
  WriteText(dir + "script/StagePZL1.bin", "#0\nS1");
  WriteText(dir + "script/StagePZL3.bin", "#0\nS3");
  // Stage numbers end at 99, which the event file below still reaches; this one must be passed
  // over.
  WriteText(dir + "script/StagePZL100.bin", "#0\nbeyond");
  WriteText(dir + "script/EventStagePZL99.bin", "#0\nV99");

  CTableSet tables;
  tables.TableFolder = dir;
  // None of the files written here refills this table, so it has to be cleared even when there is
  // nothing to load.
  tables.StageTable = {{"stale"}};
  qm::LogCapture log;
  tables.LoadTables();
  tables.LoadTables();  // a second reading replaces the first
  EXPECT_EQ(tables.PlayerTable, (Table{{"#0", "P"}}));
  EXPECT_EQ(tables.EnemyTable, (Table{{"#0", "E"}}));
  EXPECT_EQ(tables.MapTable, (Table{{"#0", "M0"}, {"#1", "M1"}}));
  EXPECT_TRUE(tables.StageTable.empty());
  EXPECT_EQ(tables.ItemTable, (Table{{"#0", "I"}}));
  EXPECT_EQ(tables.ReplayTable, (Table{{"#0", "R"}}));
  // Rows follow stage order but leave no gap for the missing stage 2, so a row's index is not its
  // stage number: stage 3 sits at index 2.
  EXPECT_EQ(tables.StagePZLTable, (Table{{"#1", "S0"}, {"#0", "S1"}, {"#0", "S3"}}));
  EXPECT_EQ(tables.EventStagePZLTable, (Table{{"#0", "V99"}}));
}

}  // namespace
