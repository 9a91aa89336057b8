// The demo data kit, built by the generator into a temporary game folder and read
// back through the game's own loaders: every image at its table size with the cells
// the game draws from, the package in table order under the game's key, effects and
// music that the audio device decodes, music loops of the right length, the icon.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../game/game_fixture.h"
#include "engine/archiver.h"
#include "engine/music.h"
#include "engine/sound.h"
#include "engine/texture.h"
#include "platform/audio.h"
#include "platform/file.h"
#include "platform/icon.h"
#include "platform/png.h"
#include "tools/datagen/sheets.h"

namespace fs = std::filesystem;

namespace {

#ifndef QM_DATAGEN
#error "the build passes the generator's path as QM_DATAGEN"
#endif

bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

// The real audio device (SDL_mixer over the dummy driver). Missing it fails under CI.
qm::AudioDevice* Audio() {
  qm::AudioDevice* device = qm::GetAudioDevice();
  if (!device && InCi()) ADD_FAILURE() << "no audio device";
  return device;
}

std::vector<unsigned char> Slurp(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

uint32_t U32(const std::vector<unsigned char>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<unsigned char>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

uint8_t Alpha(const qm::Image& img, int x, int y) { return img.At(x, y) >> 24; }

// Pixels of the rectangle with some coverage.
int Covered(const qm::Image& img, int x0, int y0, int w, int h) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) n += Alpha(img, x, y) > 0;
  return n;
}

qm::Image ReadPng(const fs::path& path) {
  qm::Image img;
  std::vector<unsigned char> bytes;
  if (qm::ReadWholeFile(path.string(), bytes)) qm::DecodePng(bytes.data(), bytes.size(), img);
  return img;
}

// Seconds of audio in an MPEG-1 layer III file, counted frame by frame. The
// encoder's leading Info frame carries no audio and is not counted.
double Mp3Seconds(const std::vector<unsigned char>& b, int& frames) {
  static const int kBitrates[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                    112, 128, 160, 192, 224, 256, 320, 0};
  static const int kRates[4] = {44100, 48000, 32000, 0};
  size_t p = 0;
  if (b.size() > 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3')
    p = 10 + ((b[6] & 127) << 21 | (b[7] & 127) << 14 | (b[8] & 127) << 7 | (b[9] & 127));
  frames = 0;
  int rate = 0;
  bool first = true;
  while (p + 4 <= b.size()) {
    if (b[p] != 0xFF || (b[p + 1] & 0xFE) != 0xFA) break;  // MPEG-1, layer III
    int bitrate = kBitrates[b[p + 2] >> 4], r = kRates[(b[p + 2] >> 2) & 3];
    if (bitrate == 0 || r == 0) break;
    size_t len = 144 * bitrate * 1000 / r + ((b[p + 2] >> 1) & 1);
    std::string body(b.begin() + p, b.begin() + std::min(b.size(), p + len));
    bool info =
        first && (body.find("Info") != std::string::npos || body.find("Xing") != std::string::npos);
    if (!info) ++frames;
    first = false;
    rate = r;
    p += len;
  }
  return rate ? frames * 1152.0 / rate : 0;
}

class DataKit : public ::testing::Test {
 protected:
  static fs::path root;
  static std::string skip;

  // CTest runs every test in a process of its own, many at once. The first process
  // builds the kit under a lock; the others, and later runs, use it as long as the
  // generator and the package tool it was built with have not changed.
  static void SetUpTestSuite() {
    std::string lame = QM_LAME, font = QM_VL_GOTHIC;
    if (lame.empty() || font.empty()) {
      skip = "lame or the VL Gothic font is not installed (bash setup.sh installs both)";
      return;
    }
    root = fs::path(QM_BINARY_DIR) / "tests" / "datakit";
    fs::create_directories(root);
    int lock = open((root / "lock").c_str(), O_CREAT | O_RDWR, 0644);
    ASSERT_GE(lock, 0);
    flock(lock, LOCK_EX);
    std::string cmd = std::string("\"") + QM_DATAGEN + "\" --game-dir \"" +
                      (root / "game").string() + "\" --work-dir \"" + (root / "work").string() +
                      "\" --lame \"" + lame + "\" --font-source \"" + font +
                      "\" --script-source \"" + QM_SCRIPT_SOURCE + "\"";
    std::string stamp = ToolStamp(QM_DATAGEN);
    std::set<fs::path> sources;  // the table sources change the kit too
    for (const auto& source : fs::directory_iterator(QM_SCRIPT_SOURCE)) sources.insert(source);
    for (const fs::path& source : sources) stamp += ToolStamp(source);
#ifdef QM_PACK_TOOL
    cmd += std::string(" --pack \"") + QM_PACK_TOOL + "\"";
    stamp += ToolStamp(QM_PACK_TOOL);
#else
    cmd += " --only folders,images,sounds,music,icon,font,script";
#endif
    std::ifstream old(root / "stamp");
    std::string built((std::istreambuf_iterator<char>(old)), {});
    bool ok = true;
    if (built != stamp) {
      fs::remove(root / "stamp");
      fs::remove_all(root / "game");
      fs::remove_all(root / "work");
      ok = std::system(cmd.c_str()) == 0;
      if (ok) std::ofstream(root / "stamp") << stamp;
    }
    flock(lock, LOCK_UN);
    close(lock);
    ASSERT_TRUE(ok) << cmd;
  }
  static std::string ToolStamp(const fs::path& tool) {
    std::error_code ec;
    auto time = fs::last_write_time(tool, ec).time_since_epoch().count();
    return tool.string() + " " + std::to_string(fs::file_size(tool, ec)) + " " +
           std::to_string(time) + "\n";
  }
  void SetUp() override {
    if (skip.empty()) return;
    if (InCi()) FAIL() << skip;
    GTEST_SKIP() << skip;
  }
  static fs::path Game() { return root / "game"; }
  static fs::path ImageFile(const datagen::TextureInfo& t) {
    return root / "work" / "images" / (std::string(t.name) + ".png");
  }
};

fs::path DataKit::root;
std::string DataKit::skip;

TEST_F(DataKit, EveryTextureIsAnRgbaPngOfItsTableSize) {
  for (size_t i = 0; i < datagen::kTextures.size(); ++i) {
    const datagen::TextureInfo& t = datagen::kTextures[i];
    EXPECT_EQ(t.index, static_cast<int>(i)) << t.name;
    qm::Image img = ReadPng(ImageFile(t));
    ASSERT_FALSE(img.Empty()) << t.name;
    EXPECT_EQ(img.width, t.width) << t.name;
    EXPECT_EQ(img.height, t.height) << t.name;
    EXPECT_GT(Covered(img, 0, 0, img.width, img.height), 0) << t.name << " is empty";
  }
}

TEST_F(DataKit, EveryNamedCellHoldsAPicture) {
  std::vector<qm::Image> images;
  for (const datagen::TextureInfo& t : datagen::kTextures) images.push_back(ReadPng(ImageFile(t)));
  for (const datagen::Cell& c : datagen::kCells) {
    const qm::Image& img = images[c.texture];
    ASSERT_LE(c.x + c.w, img.width) << c.what;
    ASSERT_LE(c.y + c.h, img.height) << c.what;
    EXPECT_GT(Covered(img, c.x, c.y, c.w, c.h), c.w * c.h / 50) << c.what;
  }
  // The character sheets: three rows of four facings' frames.
  const qm::Image& chars = images[0];
  for (int base : {datagen::kAnimBaseMode0, datagen::kAnimBaseMode1, datagen::kAnimBaseMode2})
    for (int n = base; n < base + 12; ++n) {
      datagen::Cell c = datagen::SheetCell(0, 512, 32, 48, n, "");
      EXPECT_GT(Covered(chars, c.x, c.y, c.w, c.h), 300) << "character cell " << n;
    }
}

TEST_F(DataKit, PlatesAreOpaqueWhiteAndPadsStandOnTheirTile) {
  // The window, band, bar and fade plate take their colour from the vertices: a
  // texel that is not opaque white would show through the black fade.
  qm::Image map = ReadPng(ImageFile(datagen::kTextures[1]));
  for (int y = 48; y < 96; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(map.At(x, y), 0xFFFFFFFFu) << x << "," << y;
  // A warp pad or switch stands at its tile's top-left: the 32 x 48 cell keeps its
  // art in the upper 32 pixels, or it would hang over the tile below.
  qm::Image chars = ReadPng(ImageFile(datagen::kTextures[0]));
  for (int first : {datagen::kWarpPadCell, datagen::kSwitchCell})
    for (int n = first; n < first + 4; ++n) {
      datagen::Cell c = datagen::SheetCell(0, 512, 32, 48, n, "");
      EXPECT_EQ(Covered(chars, c.x, c.y + 32, 32, 16), 0) << "cell " << n;
    }
}

TEST_F(DataKit, ThePackageHoldsTheImagesInTableOrder) {
#ifndef QM_PACK_TOOL
  GTEST_SKIP() << "the package tool is not part of this tree";
#else
  // Opened as the game opens it, with the key setting the game reads.
  CArchiveReader reader;
  reader.SetKey(PackageKeySetting());
  ASSERT_TRUE(reader.Open((Game() / "data" / "MainData.bin").string())) << reader.LastError();
  const std::vector<ARCHIVE_ENTRY>& entries = reader.GetEntries();
  ASSERT_EQ(entries.size(), datagen::kTextures.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const datagen::TextureInfo& t = datagen::kTextures[i];
    std::string name = std::string(t.name) + ".png";
    EXPECT_EQ(entries[i].name, name);
    const ARCHIVE_ENTRY* e = reader.Find(name);
    ASSERT_NE(e, nullptr) << name;
    qm::Image img;
    ASSERT_TRUE(qm::DecodePng(e->data, e->size, img)) << name;
    EXPECT_EQ(img.width, t.width) << name;
    EXPECT_EQ(img.height, t.height) << name;
  }
#endif
}

TEST_F(DataKit, SoundEffectsAreShortPcmWaves) {
  for (int n = 0; n < 16; ++n) {
    fs::path path = Game() / "sound" / ("SE" + std::to_string(n) + ".wav");
    std::vector<unsigned char> b = Slurp(path);
    ASSERT_GE(b.size(), 44u) << path;
    ASSERT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    ASSERT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(U16(b, 20), 1) << "PCM";
    EXPECT_EQ(U16(b, 34), 16) << "bits";
    uint32_t rate = U32(b, 24), channels = U16(b, 22), bytes = U32(b, 40);
    EXPECT_EQ(U32(b, 28), rate * channels * 2) << path << ": byte rate";
    EXPECT_EQ(U16(b, 32), channels * 2) << path << ": block align";
    ASSERT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    ASSERT_EQ(bytes + 44, b.size()) << path;
    double seconds = bytes / 2.0 / channels / rate;
    EXPECT_GT(seconds, 0.03) << path;
    EXPECT_LT(seconds, 2.0) << path;
    int peak = 0;
    for (size_t i = 44; i + 1 < b.size(); i += 2)
      peak = std::max(peak, std::abs(static_cast<int16_t>(U16(b, i))));
    EXPECT_GT(peak, 8000) << path << " is nearly silent";
    if (qm::AudioDevice* audio = Audio()) {
      EXPECT_NE(audio->LoadSample(path.string()), nullptr) << path;
    }
  }
}

TEST_F(DataKit, MusicTracksAreMp3LoopsOfTwentyToSixtySeconds) {
  for (int n = 0; n < 6; ++n) {
    std::string name = "BGM" + std::to_string(n);
    fs::path path = Game() / "music" / (name + ".mp3");
    int frames = 0;
    double seconds = Mp3Seconds(Slurp(path), frames);
    EXPECT_GT(frames, 100) << name;
    EXPECT_GE(seconds, 20) << name;
    EXPECT_LE(seconds, 60.1) << name;  // the encoder pads the last frame
    // The encoded length follows the loop as it was synthesised.
    std::vector<unsigned char> wav = Slurp(root / "work" / "music" / (name + ".wav"));
    ASSERT_GE(wav.size(), 44u);
    double loop = U32(wav, 40) / 4.0 / 44100;
    EXPECT_NEAR(seconds, loop, 0.1) << name;
    if (qm::AudioDevice* audio = Audio()) {
      std::unique_ptr<qm::MusicStream> track = audio->OpenMusic(path.string());
      ASSERT_NE(track, nullptr) << name;
      EXPECT_NEAR(track->GetDuration() / 1e7, loop, 0.1) << name;
    }
  }
}

TEST_F(DataKit, TheFoldersTheFontAndTheIconAreInPlace) {
  for (const char* sub : {"data", "script", "sound", "music", "font"})
    EXPECT_TRUE(fs::is_directory(Game() / sub)) << sub;
  EXPECT_EQ(fs::file_size(Game() / "font" / "PelkR04N_.TTF"), fs::file_size(QM_VL_GOTHIC));
  // The window takes the icon file's largest picture.
  qm::Image icon;
  ASSERT_TRUE(qm::LoadIconFile((Game() / "exe.ico").string(), icon));
  EXPECT_EQ(icon.width, 48);
  EXPECT_EQ(icon.height, 48);
  EXPECT_EQ(Alpha(icon, 24, 24), 255);
  EXPECT_EQ(Alpha(icon, 0, 0), 0);
}

// The game itself, started against the kit, finds everything the kit holds.
TEST_F(DataKit, TheGameObjectLoadsEveryTextureEffectAndTrack) {
#ifndef QM_PACK_TOOL
  GTEST_SKIP() << "the package tool is not part of this tree";
#endif
  HeadlessGame headless;
  // The real mixer (on the dummy driver) and the real font code read the files.
  headless.realAudio = true;
  headless.realGlyphs = true;
  CGameSetup setup = headless.Setup();
  setup.exeDir = Game().string() + "/";
  CACTGame game(setup, headless.ReportPath());

  ASSERT_EQ(game.Textures.size(), datagen::kTextures.size());
  for (const auto& t : datagen::kTextures) {
    const CTexture* texture = game.Textures[t.index];
    ASSERT_NE(texture, nullptr) << t.name;
    EXPECT_EQ(texture->GetImageWidth(), t.width) << t.name;
    EXPECT_EQ(texture->GetImageHeight(), t.height) << t.name;
  }
  for (int n = 0; n < 16; ++n) {
    ASSERT_NE(game.SoundEffect(n), nullptr) << n;
    EXPECT_TRUE(game.SoundEffect(n)->IsLoaded()) << "SE" << n;
  }
  EXPECT_TRUE(headless.boxes.empty()) << "the game's own font should load";
  for (int n = 0; n < 6; ++n) {
    CMusic track(qm::GetAudioDevice());
    const std::string path = (Game() / "music" / ("BGM" + std::to_string(n) + ".mp3")).string();
    ASSERT_TRUE(track.Open(path)) << path;
    EXPECT_GT(track.GetStopPosition(), 20.0f) << path;
  }
}

}  // namespace
