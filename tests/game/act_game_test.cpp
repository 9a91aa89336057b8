#include "game/act_game.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "engine/archiver.h"
#include "engine/font_tex.h"
#include "engine/graphics_device.h"
#include "engine/sound.h"
#include "engine/texture.h"
#include "game/map_data.h"
#include "game_fixture.h"
#include "platform/log.h"
#include "platform/png.h"
#include "platform/script_host.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Builds "\data\MainData.bin" holding a picture of the given size for each name.
void WritePackage(HeadlessGame& h, const std::vector<std::pair<std::string, int>>& pictures) {
  std::filesystem::create_directories(h.dir.path + "data");
  CArchiveWriter writer;
  writer.SetKey(PackageKeySetting());
  std::map<int, std::string> encoded;  // one encoding per size
  for (const auto& [name, size] : pictures) {
    std::string& png = encoded[size];
    if (png.empty()) {
      qm::Image image;
      image.width = image.height = size;
      image.pixels.assign(static_cast<size_t>(size) * size, 0xFF00FF00);
      std::vector<unsigned char> bytes;
      ASSERT_TRUE(qm::EncodePng(image, bytes));
      png.assign(bytes.begin(), bytes.end());
    }
    const std::string file = h.dir.path + name + ".src";
    WriteFileText(file, png);
    ASSERT_TRUE(writer.AddFile(name + ".png", file));
  }
  ASSERT_TRUE(writer.Save(h.dir.path + "data/MainData.bin"));
}

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  // The search resumes one character on, so overlapping matches count too: "aa" is found twice in
  // "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Writes "\data\MainData.bin" anew, each entry's bytes as edit leaves them.
void RewritePackage(HeadlessGame& h,
                    const std::function<void(const std::string& name, std::string& bytes)>& edit) {
  CArchiveReader reader;
  reader.SetKey(PackageKeySetting());
  ASSERT_TRUE(reader.Open(h.dir.path + "data/MainData.bin"));
  CArchiveWriter writer;
  writer.SetKey(PackageKeySetting());
  for (const ARCHIVE_ENTRY& entry : reader.GetEntries()) {
    std::string bytes(reinterpret_cast<const char*>(entry.data), entry.size);
    edit(entry.name, bytes);
    WriteFileText(h.dir.path + "entry", bytes);
    ASSERT_TRUE(writer.AddFile(entry.name, h.dir.path + "entry"));
  }
  ASSERT_TRUE(writer.Save(h.dir.path + "data/MainData.bin"));
}

TEST(GameObject, StartsInAnEmptyFolderWithEveryResourceInPlace) {
  HeadlessGame h;
  CACTGame& g = h.Make();

  EXPECT_EQ(g_game, &g);
  ASSERT_EQ(g.Textures.size(), 54u);
  for (CTexture* texture : g.Textures) {
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetTexture(), nullptr);
  }
  // Only the font is reported, once, through the message-box handler, with the file it
  // tried on a second line.
  ASSERT_EQ(h.boxes.size(), 1u);
  EXPECT_EQ(h.boxes[0].text, "フォント読込失敗\n" + h.dir.path + "font/PelkR04N_.TTF");
  EXPECT_EQ(h.boxes[0].caption, "");

  for (int n = 0; n < 16; ++n) EXPECT_NE(g.SoundEffect(n), nullptr) << n;
  ASSERT_NE(g.Tasks, nullptr);
  EXPECT_EQ(g.Tasks->GetNumFreeTask(), kTaskSlotCount);
  EXPECT_GE(g.Tasks->MaxTaskSize, 750);
  EXPECT_TRUE(g.MapDefs.empty());
  EXPECT_TRUE(g.Stages.empty());
  EXPECT_EQ(g.Suspended.Chapter, -1);
  EXPECT_EQ(g.Progress.Chapter, 0);
  EXPECT_EQ(g.Continues, -1);
  EXPECT_EQ(g.UseSystemFont, 0);
  EXPECT_EQ(g.ConfirmQuit, 0);
  EXPECT_EQ(g.CatchUp, 0);
  EXPECT_EQ(g.PauseWhenInactive, 1);
  EXPECT_EQ(g.TicksPerSecond, 60.0);
  EXPECT_LT(h.windows.CursorCount(), 0);

  ASSERT_EQ(g.TargetCount, 5);
  for (int i = 0; i < g.TargetCount; ++i) {
    qm::SurfaceDesc desc;
    ASSERT_NE(g.Targets[i], nullptr);
    ASSERT_TRUE(g.Targets[i]->GetLevelDesc(0, desc));
    EXPECT_EQ(desc.width, 1024);
    EXPECT_EQ(desc.usage, qm::kUsageRenderTarget);
    EXPECT_NE(g.TargetDepth[i], nullptr);
  }
  ASSERT_NE(g.QuadBuffer, nullptr);
  EXPECT_EQ(g.QuadBuffer->Length(), 144u);
  EXPECT_NE(g.BackBuffer, nullptr);
  EXPECT_NE(g.BackDepth, nullptr);

  qm::ScriptVM* vm = ScriptVMInstance();
  ASSERT_NE(vm, nullptr);
  EXPECT_EQ(vm->StackSize(), 1024);
  EXPECT_THAT(vm->Libraries(), ElementsAre("io", "blob", "math", "string"));
  EXPECT_TRUE(vm->HasErrorHandlers());
  EXPECT_EQ(vm->PrintFunction(), &CACTGame::ScriptPrint);

  h.game.reset();
  EXPECT_EQ(g_game, nullptr);
  EXPECT_EQ(ScriptVMInstance(), nullptr);
}

TEST(GameObject, TexturesKeepTheirIndicesWhatEverThePackageLacks) {
  HeadlessGame h;
  WritePackage(h, {{"logo", 8}, {"Title2", 16}, {"player", 4}});
  CACTGame& g = h.Make();
  ASSERT_EQ(g.Textures.size(), 54u);
  for (int i = 0; i < 54; ++i) {
    // The package lists logo, Title2, player, but the widths below show player (4) at index 0,
    // logo (8) at 11 and Title2 (16) at 53. A picture's slot follows its name, not its place in
    // the package.
    const bool present = i == 0 || i == 11 || i == 53;
    EXPECT_EQ(g.Textures[i]->GetTexture() != nullptr, present) << kTextureNames[i];
  }
  EXPECT_EQ(g.Textures[0]->GetImageWidth(), 4);
  EXPECT_EQ(g.Textures[11]->GetImageWidth(), 8);
  EXPECT_EQ(g.Textures[53]->GetImageWidth(), 16);
}

// Each picture that comes out empty is named by its package entry, in the log and in
// report.txt: a damaged one with what is wrong, a missing one as missing. A package
// that did not open says so once, not once per picture.
TEST(GameObject, EveryPictureThatComesOutEmptyIsNamed) {
  HeadlessGame h;
  WritePackage(h, {{"logo", 8}, {"map", 8}, {"title", 8}});
  // Its bytes replaced: "map" no PNG at all, "title" cut in its middle.
  RewritePackage(h, [](const std::string& name, std::string& bytes) {
    if (name == "map.png") bytes = "GIF89a, not a PNG";
    if (name == "title.png") bytes.resize(bytes.size() / 2);
  });
  qm::LogCapture log;
  CACTGame& g = h.Make();
  EXPECT_NE(g.Textures[11]->GetTexture(), nullptr);
  const std::string report = ReadFileText(h.ReportPath());
  for (const std::string& told : {log.Text(), report}) {
    EXPECT_THAT(told, HasSubstr("map.png: not a PNG picture: no PNG signature\n"));
    EXPECT_THAT(told, HasSubstr("title.png: not a PNG picture: the data ends early\n"));
    EXPECT_THAT(told, HasSubstr("player.png: not in the data package"));
    EXPECT_THAT(told, HasSubstr("Title2.png: not in the data package"));
    EXPECT_EQ(CountOf(told, ": not in the data package"), 51) << told;
    EXPECT_THAT(told, Not(HasSubstr("logo.png")));
  }

  HeadlessGame bare;
  qm::LogCapture bareLog;
  bare.Make();
  EXPECT_EQ(CountOf(bareLog.Text(), "MainData.bin: cannot open"), 1);
  EXPECT_EQ(CountOf(bareLog.Text(), ".png"), 0) << bareLog.Text();
}

// A desktop without Japanese fonts draws the first line as boxes; the second, the
// file, is plain ASCII whatever the folder is called.
TEST(GameObject, TheFontBoxNamesTheFileInAscii) {
  HeadlessGame h;
  const std::string folder = h.dir.path + "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 1/";
  std::filesystem::create_directories(folder);
  CGameSetup setup = h.Setup();
  setup.exeDir = folder;
  h.game = std::make_unique<CACTGame>(setup, h.ReportPath());
  ASSERT_EQ(h.boxes.size(), 1u);
  EXPECT_EQ(h.boxes[0].text,
            "フォント読込失敗\n" + h.dir.path +
                "\\xE3\\x82\\xB2\\xE3\\x83\\xBC\\xE3\\x83\\xA0 1/font/PelkR04N_.TTF");
}

// Pictures each within the decoder's bounds, together over the game's: the first four
// of 4096 x 4096 fill the sum, the next is left empty without being decoded, and its
// index stays.
TEST(GameObject, ThePicturesTogetherStayWithinTheirBound) {
  HeadlessGame h;
  WritePackage(h, {{"player", 4096},
                   {"map", 4096},
                   {"enemy", 4096},
                   {"effect_test", 4096},
                   {"BG1", 4096},
                   {"logo", 8}});
  qm::LogCapture log;
  CACTGame& g = h.Make();
  ASSERT_EQ(g.Textures.size(), 54u);
  uint64_t texels = 0;
  for (CTexture* texture : g.Textures)
    texels += static_cast<uint64_t>(texture->GetImageWidth()) * texture->GetImageHeight();
  EXPECT_LE(texels, kMaxPictureTexels);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g.Textures[i]->GetImageWidth(), 4096) << i;
  EXPECT_EQ(g.Textures[4]->GetTexture(), nullptr);
  EXPECT_EQ(g.Textures[11]->GetTexture(), nullptr);
  EXPECT_THAT(log.Text(), HasSubstr("picture BG1.png (4096x4096) left empty: the pictures would "
                                    "pass the 67108864 texels they may take together\n"));
  EXPECT_THAT(log.Text(), HasSubstr("picture logo.png (8x8) left empty"));
}

// The sum counts what the pictures before one came to, decoded: a picture whose
// header alone would pass it, after one that said it was large and did not decode,
// still fits, and is decoded where its texture is made.
TEST(GameObject, ThePicturesTogetherCountWhatThoseBeforeCameTo) {
  HeadlessGame h;
  WritePackage(
      h, {{"player", 4096}, {"map", 4096}, {"enemy", 4096}, {"effect_test", 4096}, {"BG1", 4096}});
  RewritePackage(h, [](const std::string& name, std::string& bytes) {
    // Its header still says 4096 x 4096.
    if (name == "map.png") bytes.resize(bytes.size() / 2);
  });
  qm::LogCapture log;
  CACTGame& g = h.Make();
  EXPECT_EQ(g.Textures[1]->GetTexture(), nullptr);
  for (int i : {0, 2, 3, 4}) EXPECT_EQ(g.Textures[i]->GetImageWidth(), 4096) << i;
  EXPECT_THAT(log.Text(), Not(HasSubstr("left empty")));
}

// The package is opened, and its pictures decoded on worker threads, before the window
// is made; what that logs still comes where start-up opens the package and makes each
// texture, in texture order.
TEST(GameObject, TheStartUpLogReadsAsIfThePackageWereOpenedInItsPlace) {
  auto lines = [](const std::string& text, const std::vector<std::string>& parts) {
    std::vector<size_t> at;
    for (const std::string& part : parts) at.push_back(text.find(part));
    return at;
  };
  {
    HeadlessGame h;
    qm::LogCapture log;
    h.Make();
    const auto at = lines(log.Text(), {"locale:", "MainData.bin: cannot open"});
    ASSERT_NE(at[0], std::string::npos) << log.Text();
    ASSERT_NE(at[1], std::string::npos) << log.Text();
    EXPECT_LT(at[0], at[1]);
  }
  {
    HeadlessGame h;
    std::filesystem::create_directories(h.dir.path + "data");
    CArchiveWriter writer;
    writer.SetKey(PackageKeySetting());
    // Two broken pictures, the later one first in the package.
    for (const char* name : {"Title2", "map"}) {
      const std::string file = h.dir.path + name + ".src";
      WriteFileText(file, std::string("not a picture of ") + name);
      ASSERT_TRUE(writer.AddFile(std::string(name) + ".png", file));
    }
    ASSERT_TRUE(writer.Save(h.dir.path + "data/MainData.bin"));
    qm::LogCapture log;
    h.Make();
    const std::string text = log.Text();
    const auto at = lines(text, {"locale:", "map.png: not a PNG", "Title2.png: not a PNG"});
    for (size_t i : at) ASSERT_NE(i, std::string::npos) << text;
    EXPECT_LT(at[0], at[1]);
    EXPECT_LT(at[1], at[2]);
  }
}

TEST(GameObject, ReadsSettingsAndMapsAtStart) {
  HeadlessGame h;
  {
    // These settings must be on disk before Make, which reads them once at the start.
    CConfig config(h.dir.path);
    ASSERT_TRUE(config.SetConfigInt("Volume", "Sound", 50));
    ASSERT_TRUE(config.SetConfigInt("Font", "Use", 1));
  }
  // The line after the sheet name is 1 in the first record and 2 in the second, so the
  // TextureIndex check below also proves that the records keep their order.
  h.Write("script/Map.bin", "#0\nsheet\n1\n1,1\n0\n0\n#1\nsheet2\n2\n1,1\n1\n0\n");
  CACTGame& g = h.Make();
  EXPECT_EQ(g.UseSystemFont, 1);
  // The file holds a percentage and the sound player takes a fraction: 50 becomes 0.5.
  EXPECT_EQ(h.audio.EffectsLevel, CSoundPlayer::VolumeLevel(0.5f));
  ASSERT_EQ(g.MapDefs.size(), 2u);
  EXPECT_EQ(g.MapDefs[1]->TextureIndex, 2);
}

TEST(GameSettings, AKeyAssignmentThatCannotBeSavedSaysWhichFileAndWhy) {
  HeadlessGame h;
  CACTGame& g = h.Make();
  const std::string path = h.dir.path + "config.ini";
  // A key slot is stored less 4: slot value 11 is written to the file as 7.
  g.GetInput()->SetKeySlot(0, 4 + 7);
  ASSERT_TRUE(g.SaveKeyConfig());
  EXPECT_EQ(ReadConfigValue(path, "Key", "Destruction"), 7);
  const std::string saved = ReadFileText(path);

  // A different key from the saved one, so that a write that got through would change the file.
  g.GetInput()->SetKeySlot(0, 4 + 2);
  {
    qm::LogCapture log;
    // Eight bytes are too few for the settings, so the write fails part way; the old file must
    // survive it whole.
    FileSizeLimit limit(8);
    EXPECT_FALSE(g.SaveKeyConfig());
    EXPECT_THAT(log.Text(), HasSubstr("cannot write " + path + ": File too large"));
  }
  EXPECT_EQ(ReadFileText(path), saved);

  // With a folder in the file's place the save already stops at reading the existing settings,
  // hence "cannot read" and not "cannot write".
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  qm::LogCapture log;
  EXPECT_FALSE(g.SaveKeyConfig());
  EXPECT_THAT(log.Text(), HasSubstr("cannot read " + path + ": Is a directory"));
}

TEST(GameReport, StartsWithTheBuildStampAndTakesTheLogUntilTheEnd) {
  // Captured before the game exists, because this is the log the game must restore when it ends.
  qm::LogCapture before;
  HeadlessGame h;
  h.Write("script/Player.bin", "#0\nPLAYERLINE");
  CACTGame& g = h.Make();

  // The table reader's echo went to the log as it was; the file starts with the stamp.
  EXPECT_THAT(before.Text(), HasSubstr("PLAYERLINE"));
  std::string report = ReadFileText(h.ReportPath());
  EXPECT_TRUE(StartsWithBuildStamp(report)) << report;
  EXPECT_THAT(report, Not(HasSubstr("PLAYERLINE")));

  CACTGame::ScriptPrint(nullptr, "score %d of %s\n", 12, "stage");
  // The game takes the stage over, and the test never deletes it. Its farewell is logged during
  // the teardown, so the report must stay open until the stages are gone.
  auto* stage = new CScriptedStage("last");
  stage->farewell = "last words of the teardown";
  g.Stages.push_back(stage);
  h.game.reset();

  report = ReadFileText(h.ReportPath());
  EXPECT_THAT(report, HasSubstr("score 12 of stage\n"));
  EXPECT_THAT(report, HasSubstr("last words of the teardown"));
  EXPECT_THAT(before.Text(), Not(HasSubstr("score 12")));
  // After the game, the log is back where it was.
  qm::LogLine("after the game");
  EXPECT_THAT(before.Text(), HasSubstr("after the game"));
  EXPECT_THAT(ReadFileText(h.ReportPath()), Not(HasSubstr("after the game")));
}

// The log cannot tell that its own file failed, so standard error does, once.
TEST(GameReport, AReportThatCannotBeMadeOrWrittenIsToldOnceOnStandardError) {
  struct Case {
    const char* name;
    std::string path;
    std::string told;
  };
  HeadlessGame h;
  const Case cases[] = {
      {"no folder", h.dir.path + "no/such/folder/report.txt",
       "cannot create the log file " + h.dir.path +
           "no/such/folder/report.txt: No such file or directory"},
      {"a folder in its place", h.dir.path + "data",
       "cannot create the log file " + h.dir.path + "data: Is a directory"},
      {"a full disk", "/dev/full", "cannot write the log file /dev/full: No space left on device"},
  };
  for (const Case& c : cases) {
    qm::LogCapture log;
    // Capturing starts before the game is made, since a file that cannot be created is reported
    // during construction, and ends after the reset so that the teardown is covered.
    testing::internal::CaptureStderr();
    h.game = std::make_unique<CACTGame>(h.Setup(), c.path);
    for (int i = 0; i < 3; ++i) qm::LogLine("still here");
    h.game.reset();
    const std::string told = testing::internal::GetCapturedStderr();
    // Each expected message holds "log file" once, so a count of 1 means that the three log lines
    // and the teardown did not repeat it.
    EXPECT_EQ(CountOf(told, "log file"), 1) << c.name << ": " << told;
    EXPECT_THAT(told, HasSubstr(c.told)) << c.name;
    // The log stays where it was.
    EXPECT_EQ(CountOf(log.Text(), "still here"), 3) << c.name;
  }
}

// Once the file stops taking lines, the failure is told once and every later line goes
// to standard error, the one the file did not take whole first.
TEST(GameReport, ADiskThatFillsDuringTheRunSendsEveryLaterLineToStandardError) {
  HeadlessGame h;
  h.Make();
  const std::string before = ReadFileText(h.ReportPath());
  testing::internal::CaptureStderr();
  {
    FileSizeLimit limit(before.size() + 100);
    for (int i = 0; i < 5; ++i) qm::LogLine(std::string(40, 'a' + i));
  }
  qm::LogLine("room again, but the log stays where it went");
  h.game.reset();
  const std::string told = testing::internal::GetCapturedStderr();
  std::string want =
      "cannot write the log file " + h.ReportPath() + ": File too large; the log goes on here\n";
  for (int i = 2; i < 5; ++i) want += std::string(40, 'a' + i) + "\n";
  want += "room again, but the log stays where it went\n";
  EXPECT_THAT(told, HasSubstr(want));
  EXPECT_EQ(CountOf(told, "log file"), 1) << told;
  const std::string report = ReadFileText(h.ReportPath());
  EXPECT_THAT(report, HasSubstr(std::string(40, 'a') + "\n" + std::string(40, 'b') + "\n"));
  EXPECT_THAT(report, Not(HasSubstr(std::string(40, 'd'))));
}

// What the start tells before the file exists (here: no data package) is in the file
// right after the build line; the table reader's echo is not.
TEST(GameReport, LinesToldBeforeTheFileExistsFollowTheBuildLine) {
  qm::LogCapture before;
  HeadlessGame h;
  h.Write("script/Player.bin", "#0\nPLAYERLINE");
  h.Write("config.ini", "[Volume]\r\nMusic=123\r\n");
  h.Make();
  qm::LogLine("after the start");
  const std::string report = ReadFileText(h.ReportPath());
  ASSERT_TRUE(StartsWithBuildStamp(report)) << report;
  const std::string early = report.substr(report.find('\n') + 1);
  EXPECT_EQ(early.rfind("locale: ", 0), 0u) << report;
  const size_t package = early.find("package " + h.dir.path + "data/MainData.bin: cannot open");
  const size_t setting = early.find("[Volume] Music");
  const size_t after = early.find("after the start");
  EXPECT_NE(package, std::string::npos) << report;
  EXPECT_NE(setting, std::string::npos) << report;
  EXPECT_LT(package, after);
  EXPECT_LT(setting, after);
  EXPECT_THAT(report, Not(HasSubstr("PLAYERLINE")));
  // They were told where the log stood then, too.
  EXPECT_THAT(before.Text(), HasSubstr("data/MainData.bin: cannot open"));
  EXPECT_THAT(before.Text(), HasSubstr("PLAYERLINE"));
}

TEST(GameScript, PrintFormatsLikePrintfWhateverTheLength) {
  qm::LogCapture log;
  const std::string longText(5000, 'x');
  // The long string would overrun a modest fixed buffer, and the fields after it show that nothing
  // is cut off. "%05.1f" pads 3.14159 with zeros to five characters, "003.1".
  CACTGame::ScriptPrint(nullptr, "%s|%05.1f|%c", longText.c_str(), 3.14159, 'z');
  EXPECT_EQ(log.Text(), longText + "|003.1|z");
}

TEST(GameTextureFill, TheTexelTakesTheColourGiven) {
  qm::ColorValue colour{0.25f, 0.5f, 0.75f, 1.0f};
  qm::ColorValue texel;
  const float uv[2] = {0.5f, 0.5f};
  CACTGame::FillColorCallback(&texel, uv, uv, &colour);
  EXPECT_EQ(texel.r, 0.25f);
  EXPECT_EQ(texel.b, 0.75f);
  EXPECT_EQ(texel.a, 1.0f);
}

// A glyph that counts its own deletion.
int g_glyphsDeleted = 0;
class CCountedGlyph : public CFontTex {
 public:
  explicit CCountedGlyph(int tag) : CFontTex(nullptr, 16, "A", 0), Tag(tag) {}
  // The base destructor is virtual, so a delete through a CFontTex pointer is counted here as
  // well.
  ~CCountedGlyph() override { ++g_glyphsDeleted; }
  int Tag;
};

TEST(GlyphCache, GroupsOwnTheirGlyphsUntilReleased) {
  HeadlessGame h;
  CACTGame& g = h.Make();
  // The counter is global and would carry over if the test were repeated in one process.
  g_glyphsDeleted = 0;
  auto* a = new CCountedGlyph(1);
  EXPECT_EQ(g.AddFontTex(a, 7), a);
  g.AddFontTex(new CCountedGlyph(2), 7);
  g.AddFontTex(new CCountedGlyph(3), -2);
  g.AddFontTex(nullptr, 9);  // a glyph that was never made
  // Groups 7, -2 and 9: a null glyph still makes its group, and a negative number is a valid one.
  ASSERT_EQ(g.FontTexGroups.size(), 3u);
  EXPECT_EQ(g.FontTexGroups[7].size(), 2u);

  g.ReleaseFontTex(12345);  // not in the cache
  EXPECT_EQ(g.FontTexGroups.size(), 3u);
  EXPECT_EQ(g_glyphsDeleted, 0);

  g.ReleaseFontTex(7);
  EXPECT_EQ(g_glyphsDeleted, 2);
  // Asked with count, because the index operator would create the group again.
  EXPECT_EQ(g.FontTexGroups.count(7), 0u);

  g.AddFontTex(new CCountedGlyph(4), 7);
  g.ReleaseAllFontTex();
  // Two from group 7 earlier, then glyphs 3 and 4; the null entry in group 9 is passed over
  // without harm.
  EXPECT_EQ(g_glyphsDeleted, 4);
  EXPECT_TRUE(g.FontTexGroups.empty());

  // What the cache still holds goes with the game.
  g.AddFontTex(new CCountedGlyph(5), 1);
  h.game.reset();
  EXPECT_EQ(g_glyphsDeleted, 5);
}

}  // namespace
