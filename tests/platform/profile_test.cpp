/*
 * Checks how integers are kept as text in an ini-style file, first the ten-digit encoding by
 * itself and then whole files. The encoding tests work on strings in memory. The file tests start
 * from a fresh temporary folder, change values through the write function, compare the complete
 * text on disk and read values back from the same path.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/log.h"

namespace {

struct TempDir {
  TempDir() {
    // mkdtemp overwrites the X characters with the name it picked, so this must be a writable
    // array and not a pointer to a literal.
    char templ[] = "/tmp/qm-profile-XXXXXX";
    path = std::string(mkdtemp(templ)) + "/";
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string path;
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  // A file that is empty or cannot be opened adds no characters, so the result is then an empty
  // string.
  s << in.rdbuf();
  return s.str();
}

// The fifth byte is the sum of the first four, cut to eight bits: -1 gives 4 * 0xFF = 0x3FC, which
// is stored as FC.
TEST(ProfileStruct, EncodesLittleEndianBytesAndTheirSum) {
  const struct {
    int32_t value;
    const char* text;
  } cases[] = {
      {100, "6400000064"},        {-1, "FFFFFFFFFC"},      {0, "0000000000"},
      {0x12345678, "7856341214"}, {INT_MIN, "0000008080"}, {255, "FF000000FF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qm::EncodeProfileInt(c.value), c.text) << c.value;
    // 7 is none of the expected values, so a decoder that reports success without storing a result
    // is caught.
    int32_t back = 7;
    EXPECT_TRUE(qm::DecodeProfileInt(c.text, back)) << c.text;
    EXPECT_EQ(back, c.value) << c.text;
  }
}

// Lower-case digits and blanks around the text are accepted, but a blank inside it is not, even
// when the length is ten.
TEST(ProfileStruct, RejectsWrongLengthChecksumOrDigits) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"6400000064", true},   {"fffffffffc", true},  {"  6400000064\t", true}, {"640000006", false},
      {"64000000640", false}, {"6400000065", false}, {"64000000G4", false},    {"", false},
      {"64 0000064", false},
  };
  for (const auto& c : cases) {
    int32_t value = 42;
    EXPECT_EQ(qm::DecodeProfileInt(c.text, value), c.ok) << '"' << c.text << '"';
    if (!c.ok) {
      EXPECT_EQ(value, 42) << "a rejected text leaves the value alone";
    }
  }
}

TEST(ProfileFile, EditKeepsOtherLinesAndSections) {
  TempDir dir;
  const std::string path = dir.path + "config.ini";
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the first write call reads it.
  std::ofstream(path, std::ios::binary) << "; the player's settings\n"
                                           "[screen]\n"
                                           "Full=0000000000\n"
                                           "\n"
                                           "[VOLUME]\n"
                                           "  music = 6400000064\n"
                                           "Other=text\n"
                                           "\n"
                                           "[Key]\n"
                                           "Menu=0300000003\n";
  // The match ignores case and the key keeps the file's spelling, while its indent and the blanks
  // around the equals sign go. 50 is 0x32, hence 3200000032.
  ASSERT_TRUE(qm::WriteProfileInt(path, "Volume", "Music", 50));  // replaced in place
  // The new line goes after the section's last entry, ahead of the blank line that parts it from
  // [Key].
  ASSERT_TRUE(qm::WriteProfileInt(path, "volume", "Sound", 20));  // added to its section
  ASSERT_TRUE(qm::WriteProfileInt(path, "Font", "Use", 1));       // a new section
  EXPECT_EQ(ReadText(path),
            "; the player's settings\r\n"
            "[screen]\r\n"
            "Full=0000000000\r\n"
            "\r\n"
            "[VOLUME]\r\n"
            "music=3200000032\r\n"
            "Other=text\r\n"
            "Sound=1400000014\r\n"
            "\r\n"
            "[Key]\r\n"
            "Menu=0300000003\r\n"
            "[Font]\r\n"
            "Use=0100000001\r\n");

  int32_t value = 0;
  EXPECT_TRUE(qm::ReadProfileInt(path, "SCREEN", "FULL", value));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(qm::ReadProfileInt(path, "Volume", "MUSIC", value));
  EXPECT_EQ(value, 50);
  EXPECT_FALSE(qm::ReadProfileInt(path, "Volume", "Other", value)) << "not a struct";
  EXPECT_FALSE(qm::ReadProfileInt(path, "Volume", "Menu", value)) << "key of another section";
  EXPECT_FALSE(qm::ReadProfileInt(path, "Missing", "Menu", value));
}

TEST(ProfileFile, CreatesAMissingFileAndRefusesOneItCannotRead) {
  TempDir dir;
  const std::string path = dir.path + "config.ini";
  ASSERT_TRUE(qm::WriteProfileInt(path, "Volume", "Music", 100));
  EXPECT_EQ(ReadText(path), "[Volume]\r\nMusic=6400000064\r\n");

  // A folder in the file's place cannot be read, so it must not be written over.
  const std::string blocked = dir.path + "blocked.ini";
  ASSERT_EQ(mkdir(blocked.c_str(), 0755), 0);
  qm::LogCapture log;
  int32_t value = 0;
  EXPECT_FALSE(qm::ReadProfileInt(blocked, "Volume", "Music", value));
  EXPECT_FALSE(qm::WriteProfileInt(blocked, "Volume", "Music", 1));
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
  EXPECT_NE(log.Text().find("cannot read"), std::string::npos);
}

}  // namespace
