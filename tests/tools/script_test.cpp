// The table compiler of the demo data generator: what it refuses, with the source
// line named, and the bytes it writes.
#include "tools/datagen/script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Checks the table compiler from the outside: a test writes a few source texts into a folder of
// its own, compiles them, and looks at the errors or at the exact bytes of the .bin files. Sources
// holds that folder, kItems and StageSource supply the least a stage needs, and Slurp and Bytes
// turn results into something to compare. Refusals come first, then accepted output, then the unit
// counter called directly. The last test runs the generator program itself, when the build names
// one, to see that a refusal reaches its output and exit status.
std::string Bytes(const std::string& s) {
  std::string out;
  // Unsigned, because a plain char may be signed: 0x82 would then widen to FFFFFF82 and overrun
  // the two digits expected here.
  for (unsigned char c : s) {
    // Two hex digits, a space and the terminator fill these four bytes exactly.
    char b[4];
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

// Binary mode keeps line ends and CP932 bytes as they are on disk. A file that cannot be opened
// reads as an empty string, so a comparison with expected text fails.
std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A source folder of a few files in a temporary folder of its own.
class Sources {
 public:
  Sources() {
    // The process id separates test programs running side by side, and the counter separates
    // several Sources within one, as when a test holds two at once.
    root_ = fs::temp_directory_path() /
            ("qm_script_" + std::to_string(getpid()) + "_" + std::to_string(counter_++));
    fs::remove_all(root_);
    // Only src is made here. The output folder is left to the compiler, so a check that a file is
    // absent starts from nothing.
    fs::create_directories(root_ / "src");
  }
  // The object owns its folder on disk. A copy would name the same folder and delete it under the
  // other, so keep one object to a folder.
  ~Sources() { fs::remove_all(root_); }
  void Add(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the file is complete before Run
    // reads it.
    std::ofstream(root_ / "src" / name, std::ios::binary) << text;
  }
  fs::path Src() const { return root_ / "src"; }
  fs::path Out() const { return root_ / "out"; }
  bool Run(std::vector<std::string>& errors) const {
    return datagen::WriteScripts(Src().string(), Out().string(), errors);
  }

 private:
  static inline int counter_ = 0;
  fs::path root_;
};

// The smallest set a stage compiles against, and a stage drawing around a grid.
const char kItems[] =
    "#0\nBlock\n0\n0\n0\n0\n32,32\n0,0,32,32\n16\n13\n24\n19\n0\n"
    "#1\nWarpPad\n0\n0\n0\n0\n32,48\n0,0,32,32\n16\n0\n48\n16\n0\n"
    "#2\nSign\n0\n0\n0\n0\n32,32\n0,0,32,32\n16\n13\n42\n12\n0\n";
std::string StageSource(const std::string& grid, const std::string& more = "") {
  return "title t\ncharges 1\nbackground 0,0,1,0,4\ngrid\n" + grid + "end\n" + more +
         "solution R\n";
}
const char kGrid[] = "#####\n#@.G#\n#####\n";
// Starts with a comma so that it can be glued to a text: the text and these 13 numbers make the 14
// cells a line needs. The last number, 0, marks a line that is not a choice; the choice lines in
// the tests end with 1 there.
const char kTalk[] = ",40,368,24,9,2,8,2,1,1,0,4,0,0;18,30";

// n counts characters, not bytes: 81 copies of a three-byte character are 243 bytes of UTF-8 but
// just one character over the limit of 80.
std::string Many(const char* utf8, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += utf8;
  return s;
}

TEST(ScriptCompiler, RefusesWhatTheGameWouldMisread) {
  struct Case {
    const char* file;
    std::string text;
    const char* says;  // part of the message
    int line;          // the source line it names, 0 for none
  } const cases[] = {
      {"Player.txt", "#0\nMina Two\n", "white space inside a line", 2},
      {"Player.txt", "#0\nA\n#2\nB\n", "expected #1", 3},
      {"Player.txt", "Mina\n#0\n", "the first line is a record's", 1},
      {"Player.txt", "#0\n{NOPE}\n", "no macro named {NOPE}", 2},
      {"EventStagePZL0.txt", "#0\n" + Many("\xE3\x81\x82", 81) + kTalk, "more than 80", 2},
      {"EventStagePZL0.txt", "#0\ncaf\xC3\xA9_" + std::string(kTalk), "cannot be written in CP932",
       2},
      {"EventStagePZL0.txt", "#0\nAB" + std::string(kTalk), "\"A\" is not followed by \"_\"", 2},
      {"EventStagePZL0.txt", "#0\nA_B" + std::string(kTalk), "half a character unit", 2},
      {"EventStagePZL0.txt", "#0\n\xE3\x81\x82,40,368;18,30", "14 cells before", 2},
      {"EventStagePZL0.txt", "#0\n\xE3\x81\x82,40,368,24,9,2,0,2,1,1,0,4,0,0;18,30", "fade-in", 2},
      {"EventStagePZL0.txt", "#0\n\xE3\x81\x82,40,368,24,9,2,8,2,1,1,0,4,0,0;99,30",
       "names no texture", 2},
      {"EventStagePZL0.txt", "#0\nA_@B_,40,368,24,9,2,8,2,1,1,0,4,0,1;18,30",
       "only events 17, 18 and 19", 2},
      {"EventStagePZL17.txt", "#0\n\xE3\x81\x82" + std::string(kTalk), "end with their choice", 2},
      {"EventStagePZL19.txt", "#0\nA_@B_@C_,0,0,24,9,2,8,2,1,1,0,0,0,1;18,30", "first 4 items", 2},
      {"EventStagePZL18.txt", "#0\nA_@B_,0,0,24,9,2,8,2,1,1,0,0,0,1;18,30\nC_" + std::string(kTalk),
       "no line can follow it", 2},
      {"StagePZL1.txt", StageSource(kGrid), "numbers leave a gap", 0},
      {"StagePZL0.txt", StageSource("#####\n#@.G.\n#####\n"), "the border is unbreakable", 6},
      {"StagePZL0.txt", StageSource("#####\n#@@G#\n#####\n"), "a second start", 6},
      {"StagePZL0.txt", StageSource("#####\n#@QG#\n#####\n"), "drawn as 'Q'", 6},
      {"StagePZL0.txt", StageSource("#####\n#@.G#\n####\n"), "as long as the first", 7},
      {"StagePZL0.txt", StageSource("######\n#@1.G#\n######\n", "label 1 WarpPad\n"),
       "names its target", 9},
      {"StagePZL0.txt", StageSource("######\n#@1.G#\n######\n", "label 1 Sign\n"),
       "a sign says something", 9},
      {"StagePZL0.txt",
       StageSource("######\n#@1.G#\n######\n",
                   "label 1 Sign\nsay 1 A_/_B_,16,392,18,9,2,6,1,1,1,0,1,0,0;-1,0\n"),
       "cut the placement line", 10},
      {"StagePZL0.txt", StageSource("#####\n#@.G#\n#####\n", "label 3 Block\n"),
       "not drawn in the grid", 9},
      {"StagePZL0.txt",
       "title t\ncharges 1\nbackground 0,0,1,0,4\ngrid\n" + std::string(kGrid) +
           "end\nsolution R X\n",
       "a solution is moves", 9},
  };
  for (const Case& c : cases) {
    Sources s;
    // A valid item table goes with each case, so that labels can find their item names and there
    // is a good file whose output must still be missing.
    s.Add("Item.txt", kItems);
    s.Add(c.file, c.text);
    std::vector<std::string> errors;
    EXPECT_FALSE(s.Run(errors)) << c.file << ": " << c.says;
    ASSERT_FALSE(errors.empty()) << c.says;
    std::string where = std::string(c.file) + (c.line ? ":" + std::to_string(c.line) : "") + ":";
    // All messages are joined before the search, so a case may raise other errors beside the one
    // it is about, in any order.
    std::string all;
    for (const std::string& e : errors) all += e + "\n";
    EXPECT_NE(all.find(where), std::string::npos) << all;
    EXPECT_NE(all.find(c.says), std::string::npos) << all;
    // A refused folder writes nothing, not even the files that were fine.
    EXPECT_FALSE(fs::exists(s.Out() / "Item.bin")) << c.says;
  }
}

TEST(ScriptCompiler, WritesShiftJisWithoutALineEndAfterTheLastLine) {
  // "あ" 82 A0, "ＮＬ" 82 6D 82 6B, "～" 81 60, and "①" 87 40, which only CP932
  // holds (SHIFT_JIS has no such character).
  const std::map<std::string, std::string> pins = {
      {"\xE3\x81\x82", "82 A0"},
      {"\xEF\xBC\xAE\xEF\xBC\xAC", "82 6D 82 6B"},
      {"\xEF\xBD\x9E", "81 60"},
      {"\xE2\x91\xA0", "87 40"},
  };
  for (const auto& [utf8, want] : pins) {
    std::string out, why;
    ASSERT_TRUE(datagen::Utf8ToCp932(utf8, out, why)) << why;
    EXPECT_EQ(Bytes(out), want);
  }

  Sources s;
  s.Add("Item.txt", kItems);
  // The macro stands for the 13 numbers after a text; the expected output below has them written
  // out where the source says {TALK}.
  s.Add("presets.txt", "define TALK 40,368,24,9,2,8,2,1,1,0,4,0,0\n");
  // The comment line, the indent, the trailing comment with the blanks before it and the empty
  // line must all vanish, leaving one line end between records' lines.
  s.Add("EventStagePZL0.txt",
        "// a comment\n#0\n  \xE3\x81\x82@nA_B_,{TALK};18,30   // trailing comment\n\n"
        "\xEF\xBC\xAE\xEF\xBC\xAC,{TALK};-1,0\n");
  // Label 1 is drawn at 2,1 and becomes the object 2,1,2,1,1: item row 1 is WarpPad, placement 1
  // is its own. Its target is label 2 at 4,1, which shows up as the 4,1 in that placement. Label 2
  // is plain floor and makes no object. The B at 3,1 uses row 0 and the shared placement 0.
  s.Add("StagePZL0.txt",
        StageSource("######\n#@1B2#\n#..G.#\n######\n", "label 1 WarpPad to 2\nlabel 2 Floor\n"));
  std::vector<std::string> errors;
  ASSERT_TRUE(s.Run(errors)) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(Slurp(s.Out() / "EventStagePZL0.bin"),
            "#0\n\x82\xA0@nA_B_,40,368,24,9,2,8,2,1,1,0,4,0,0;18,30\n"
            "\x82\x6D\x82\x6B,40,368,24,9,2,8,2,1,1,0,4,0,0;-1,0");
  // The drawing becomes the record: size, mode 1 of stage 0, start and goal, chips,
  // then objects as x,y,2,item row,placement and the placements, the pad's with its
  // target tile.
  EXPECT_EQ(Slurp(s.Out() / "StagePZL0.bin"),
            "#0\n0\nt\n6,4\n0,0\n1\n1,1\n3,2\n1\n0,0,1,0,4\n"
            "6,6,6,6,6,6\n6,2,2,2,2,6\n6,2,2,2,2,6\n6,6,6,6,6,6\n"
            "2,1,2,1,1/3,1,2,0,0\n"
            "plain,0,0,0,0,0,255,255,255/label1,1,0,0,4,1,255,255,255");
}

TEST(ScriptCompiler, ChoiceItemsAreCutOnCharactersOnly) {
  // "機" is 8B 40 and "ァ" 83 40: their trail byte is that of "@".
  Sources s;
  s.Add("Item.txt", kItems);
  // Choices are accepted in events 17 to 19 only, and these plain events fill the numbers before
  // 17.
  for (int n = 0; n < 17; ++n)
    s.Add("EventStagePZL" + std::to_string(n) + ".txt", "#0\nA_" + std::string(kTalk) + "\n");
  // The text holds three 40 bytes, in 8B 40 8A 42 40 83 40, and only the one standing between
  // whole characters separates the items.
  s.Add("EventStagePZL17.txt",
        "#0\n\xE6\xA9\x9F\xE6\xA2\xB0@\xE3\x82\xA1,0,0,24,9,2,8,2,1,1,0,0,0,1;18,30\n");
  std::vector<std::string> errors;
  ASSERT_TRUE(s.Run(errors)) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(Slurp(s.Out() / "EventStagePZL17.bin"),
            "#0\n\x8B\x40\x8A\x42@\x83\x40,0,0,24,9,2,8,2,1,1,0,0,0,1;18,30");

  Sources single;
  single.Add("Item.txt", kItems);
  for (int n = 0; n < 17; ++n)
    single.Add("EventStagePZL" + std::to_string(n) + ".txt", "#0\nA_" + std::string(kTalk) + "\n");
  // A cut at every 40 byte would split this lone character 8B 40 and could take it for two items.
  single.Add("EventStagePZL17.txt", "#0\n\xE6\xA9\x9F,0,0,24,9,2,8,2,1,1,0,0,0,1;18,30\n");
  // The vector is used again, and errors[0] below has to come from the second run.
  errors.clear();
  EXPECT_FALSE(single.Run(errors));
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find("at least two items"), std::string::npos)
      << errors[0] << ": one item is no choice, whatever its trail byte";
}

TEST(ScriptCompiler, CountsCharacterUnitsAsTheLayoutDoes) {
  struct Case {
    std::string text;
    int units;
  } const cases[] = {
      {"\x82\xA0\x82\xA2", 2},  // two full-width characters
      {"S_T_A_G_E_", 5},
      {"\x82\xA0@n@c\x82\xA2@c", 2},  // mark-up takes no unit
      {"\x82\x6D\x82\x6B", 0},        // "ＮＬ": the empty line
      {"@_", 1},                      // a shown "@"
      {"\x83\x5F\x81\x5F", 2},        // ダ＼: their trail byte is that of "_", no mark
      {"\xB1_", 1},                   // a half-width kana with its "_"
      {"A", -1},
      {"@x", -1},
  };
  for (const Case& c : cases) {
    std::string why;
    // The texts are already CP932 bytes, so a failure prints them in hex. With mark-up allowed,
    // the third case has five byte pairs, three of them marks, which leaves 2 units.
    EXPECT_EQ(datagen::CountTextUnits(c.text, true, why), c.units) << Bytes(c.text) << " " << why;
  }
  std::string why;
  // Here "@" separates items, so the "@n" that would pass as mark-up in a spoken line makes the
  // count fail.
  EXPECT_EQ(datagen::CountTextUnits("A_@nB_", false, why), -1) << "no mark-up in a choice item";
}

TEST(ScriptCompiler, TheGeneratorFailsWithTheSourceLine) {
#ifndef QM_DATAGEN
  GTEST_SKIP() << "built without the generator";
#else
  Sources s;
  s.Add("Player.txt", "#0\nMina Two\n");
  // The quotes keep paths with spaces whole, and 2>&1 is needed because popen hands back standard
  // output only.
  std::string cmd = std::string("\"") + QM_DATAGEN + "\" --game-dir \"" + s.Out().string() +
                    "\" --work-dir \"" + s.Out().string() + "\" --script-source \"" +
                    s.Src().string() + "\" --only script 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string text;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) text += buf;
  // Called after reading to the end, so the program is not cut off while still writing. The value
  // is a wait status rather than the bare exit code, hence the test against 0 alone.
  int status = pclose(p);
  EXPECT_NE(status, 0);
  EXPECT_NE(text.find("Player.txt:2: white space inside a line"), std::string::npos) << text;
  // The program puts its tables in a script folder under the game folder, while Sources::Run
  // writes straight into Out().
  EXPECT_FALSE(fs::exists(s.Out() / "script" / "Player.bin"));
#endif
}

}  // namespace
