/*
 * Drives a CInput through a fake device, so that presses, stick positions and device failures can
 * be set by hand and the result read back. A poll gathers key and joystick bytes into Down, and an
 * update turns them into the up, pushed, held and released states; tests of Down alone therefore
 * poll without updating. The later tests follow the key log, which recording fills, LoadReplay
 * replaces, playback feeds into ticks and SaveReplay writes as text. The Replay tests need neither
 * a device nor Init, and the saving tests write into fresh folders under /tmp.
 */
#include "engine/input.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/file.h"
#include "platform/input.h"
#include "platform/log.h"
#include "tests/game/temp_files.h"

namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { qm::SetForegroundQuery(nullptr); }
  // The query outlives a test and may hold a lambda that refers to the test's locals, so it is
  // cleared before the next test polls.
  void TearDown() override { qm::SetForegroundQuery(nullptr); }
  // Poll comes first, so that a press set on the fake shows in State within the same tick.
  void Tick() {
    input.Poll();
    input.Update();
  }
  // Declared before input, which keeps its address: members are built in this order and destroyed
  // in reverse. Assigning a new FakeInput resets the contents but leaves the address valid.
  qm::FakeInput fake;
  CInput input{&fake};
};

std::string MakeGameDir() {
  // mkdtemp writes the final name into this buffer, so it has to be a writable array and not a
  // string literal.
  char templ[] = "/tmp/qm-input-XXXXXX";
  std::string dir = std::string(mkdtemp(templ)) + "/";
  mkdir((dir + "data").c_str(), 0755);
  return dir;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ButtonState, Transitions) {
  // Any nonzero byte counts as down, whichever device set it. A released button that goes down
  // again becomes held, not pushed, so a gap of one tick makes no second push.
  struct Case {
    int32_t from;
    uint8_t down;
    int32_t to;
  } cases[] = {
      {KEYSTATE_UP, 0x80, KEYSTATE_PUSHED},    {KEYSTATE_PUSHED, 0x01, KEYSTATE_HELD},
      {KEYSTATE_HELD, 0x81, KEYSTATE_HELD},    {KEYSTATE_RELEASED, 0x80, KEYSTATE_HELD},
      {KEYSTATE_PUSHED, 0, KEYSTATE_RELEASED}, {KEYSTATE_HELD, 0, KEYSTATE_RELEASED},
      {KEYSTATE_RELEASED, 0, KEYSTATE_UP},     {KEYSTATE_UP, 0, KEYSTATE_UP},
  };
  for (const Case& c : cases) {
    int32_t state = c.from;
    CInput::UpdateButtonState(c.down, state);
    // Streamed as a uint8_t, the byte would print as a character, hence the int.
    EXPECT_EQ(state, c.to) << "from " << c.from << " down " << int(c.down);
  }
}

TEST_F(InputTest, KeySequencesGiveTheStates) {
  ASSERT_TRUE(input.Init());
  // Held three ticks, let go, idle; then a one-tick gap between two presses.
  const bool downs[] = {true, true, true, false, false, true, false, true};
  // In numbers, 0 is up, 1 released, 2 pushed and 3 held. The last three ticks give 2, 1, 3: the
  // second press after the short gap goes straight to held.
  const int32_t expected[] = {2, 3, 3, 1, 0, 2, 1, 3};
  for (size_t i = 0; i < std::size(downs); ++i) {
    fake.Press(qm::SC_Z, downs[i]);
    Tick();
    EXPECT_EQ(input.GetState().State[KEY_Z], expected[i]) << "tick " << i;
  }
}

TEST_F(InputTest, EveryButtonReadsItsKey) {
  ASSERT_TRUE(input.Init());
  // Ordered by logical button: codes[b] has to set Down[b] and no other entry, which the inner
  // loop checks across the whole array.
  const uint8_t codes[KEY_COUNT] = {0xCD, 0xC8, 0xD0, 0xCB, 0x2C, 0x2D, 0x2E,
                                    0x1E, 0x1F, 0x20, 0x2F, 0x21, 0x10};
  for (int b = 0; b < KEY_COUNT; ++b) {
    fake = qm::FakeInput{};
    fake.Press(codes[b]);
    input.Poll();
    for (int o = 0; o < KEY_COUNT; ++o)
      EXPECT_EQ(input.GetState().Down[o], o == b ? 0x80 : 0) << "key " << b << " button " << o;
  }
}

// The stick adds 1 to a direction, not 0x80. Right and down need more than 45056, left and up less
// than 16384, so 45056 gives nothing and 45057 gives 1. The axes are judged separately: 0,65535
// sets left and down together.
TEST_F(InputTest, StickThresholdsAreStrict) {
  fake.JoystickPresent = true;
  ASSERT_TRUE(input.Init());
  struct Case {
    int32_t x, y;
    uint8_t right, up, down, left;
  } cases[] = {
      {45056, 32767, 0, 0, 0, 0}, {45057, 32767, 1, 0, 0, 0}, {32767, 16384, 0, 0, 0, 0},
      {32767, 16383, 0, 1, 0, 0}, {32767, 45057, 0, 0, 1, 0}, {16383, 32767, 0, 0, 0, 1},
      {16384, 45056, 0, 0, 0, 0}, {0, 65535, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    fake.Joystick.X = c.x;
    fake.Joystick.Y = c.y;
    input.Poll();
    const uint8_t* d = input.GetState().Down;
    EXPECT_EQ(d[KEY_RIGHT], c.right) << c.x << "," << c.y;
    EXPECT_EQ(d[KEY_UP], c.up) << c.x << "," << c.y;
    EXPECT_EQ(d[KEY_DOWN], c.down) << c.x << "," << c.y;
    EXPECT_EQ(d[KEY_LEFT], c.left) << c.x << "," << c.y;
  }
}

TEST_F(InputTest, KeysAndJoystickCombine) {
  fake.JoystickPresent = true;
  ASSERT_TRUE(input.Init());
  fake.Press(qm::SC_Z);
  fake.Joystick.Buttons[0] = 0x80;
  fake.Press(qm::SC_RIGHT);
  fake.Joystick.X = 65535;
  input.Poll();
  // The sources are merged as bits. Key and joystick button both give 0x80 and the result stays
  // 0x80, where adding them in a byte would wrap to 0; key and stick give 0x80 | 0x01 = 0x81.
  EXPECT_EQ(input.GetState().Down[KEY_Z], 0x80);
  EXPECT_EQ(input.GetState().Down[KEY_RIGHT], 0x81);
}

TEST_F(InputTest, ButtonMapsAndKeySlots) {
  fake.JoystickPresent = true;
  ASSERT_TRUE(input.Init());
  // Destruction on joystick button 3, Menu on 0, as the settings file gives them.
  input.SetKeySlot(0, 3 + 4);
  // Given values are 4 higher than the joystick button, so 7 is stored as 3. Slot i feeds logical
  // button i + 4: slot 0 is KEY_Z and slot 3 is KEY_A.
  input.SetKeySlot(3, 0 + 4);
  EXPECT_EQ(input.GetKeySlot(0), 3);
  fake.Joystick.Buttons[3] = 0x80;
  input.Poll();
  EXPECT_EQ(input.GetState().Down[KEY_Z], 0) << "configured but not applied";
  EXPECT_EQ(input.GetState().Down[KEY_A], 0x80) << "identity: button 3 drives logical 7";
  // Polling goes by the active map, which changes only here. Afterwards KEY_Z reads button 3,
  // which is down, and KEY_A reads button 0, which is up.
  input.ApplyKeySlots();
  input.Poll();
  EXPECT_EQ(input.GetState().Down[KEY_Z], 0x80);
  EXPECT_EQ(input.GetState().Down[KEY_A], 0);
  // Entries outside 0..31 read as not pressed; Q has no joystick source.
  for (uint8_t& b : fake.Joystick.Buttons) b = 0x80;
  // Less 4, these are buttons 36 and -14. With all the fake's buttons down, a 0 can only come from
  // the range check.
  input.SetKeySlot(1, 40);
  input.SetKeySlot(2, -10);
  input.ApplyKeySlots();
  input.Poll();
  EXPECT_EQ(input.GetState().Down[KEY_X], 0);
  EXPECT_EQ(input.GetState().Down[KEY_C], 0);
  EXPECT_EQ(input.GetState().Down[KEY_Q], 0);
  // Restores the configured slots and the active map together, with no ApplyKeySlots needed.
  input.ResetButtonMap();
  for (int i = 0; i < CInput::NumMappedButtons; ++i) {
    EXPECT_EQ(input.GetKeySlot(i), i);
    EXPECT_EQ(input.GetActiveButton(i), i);
  }
}

TEST_F(InputTest, UnreadableKeyboardCountsAsUpButJoystickStillCounts) {
  fake.JoystickPresent = true;
  ASSERT_TRUE(input.Init());
  fake.Press(qm::SC_X);
  fake.Joystick.Buttons[0] = 0x80;
  input.Poll();
  EXPECT_EQ(input.GetState().Down[KEY_X], 0x80);
  // The key is still pressed on the fake, so the 0 below shows that a failed read clears the byte
  // and doesn't keep the last poll's 0x80.
  fake.KeyboardReadable = false;
  input.Poll();
  EXPECT_EQ(input.GetState().Down[KEY_X], 0);
  EXPECT_EQ(input.GetState().Down[KEY_Z], 0x80);
}

TEST_F(InputTest, BackgroundWindowReadsNoDevice) {
  fake.JoystickPresent = true;
  ASSERT_TRUE(input.Init());
  bool front = false;
  // Captured by reference, so setting front later changes the answer without a new query.
  qm::SetForegroundQuery([&] { return front; });
  fake.Press(qm::SC_Z);
  fake.Joystick.Buttons[1] = 0x80;
  // Counted after Init, so that only reads made by the polls are compared.
  int keyReads = fake.KeyboardReads, joyReads = fake.JoystickReads;
  input.Poll();
  EXPECT_EQ(fake.KeyboardReads, keyReads);
  EXPECT_EQ(fake.JoystickReads, joyReads);
  EXPECT_EQ(input.GetState().Down[KEY_Z], 0);
  EXPECT_EQ(input.GetState().Down[KEY_X], 0);
  front = true;
  input.Poll();
  EXPECT_EQ(input.GetState().Down[KEY_Z], 0x80);
  EXPECT_EQ(input.GetState().Down[KEY_X], 0x80);
}

TEST_F(InputTest, InitFailures) {
  qm::LogCapture log;
  {
    fake.SystemFails = true;
    // A new CInput for each failure, so Init starts from an untouched object. Poll and Update must
    // still be callable after it fails, and leave the buttons up.
    CInput in(&fake);
    EXPECT_FALSE(in.Init());
    in.Poll();
    in.Update();
    EXPECT_EQ(in.GetState().State[KEY_Z], 0);
  }
  for (int which = 0; which < 2; ++which) {
    fake = qm::FakeInput{};
    fake.JoystickPresent = true;
    (which == 0 ? fake.FailDataFormat : fake.FailCooperativeLevel) = true;
    fake.Press(qm::SC_Z);
    CInput in(&fake);
    EXPECT_FALSE(in.Init());
    in.Poll();
    EXPECT_EQ(in.GetState().Down[KEY_Z], 0) << "everything was released";
  }
  // No keyboard and no joystick is no error.
  fake = qm::FakeInput{};
  fake.KeyboardPresent = false;
  CInput in(&fake);
  EXPECT_TRUE(in.Init());
  in.Poll();
  EXPECT_EQ(in.GetState().Down[KEY_Z], 0);
}

TEST_F(InputTest, RecordingKeepsOneEntryPerTick) {
  ASSERT_TRUE(input.Init());
  input.StartRecording();
  for (int i = 0; i < 5; ++i) {
    fake.Press(qm::SC_C, i % 2 == 0);
    Tick();
  }
  ASSERT_EQ(input.GetKeyLog().size(), 5u);
  EXPECT_EQ(input.GetKeyLog()[0].Down[KEY_C], 0x80);
  EXPECT_EQ(input.GetKeyLog()[1].Down[KEY_C], 0);
  // Stopping keeps the log, so it can still be saved; it is the next start that empties it.
  input.StopRecording();
  Tick();
  EXPECT_EQ(input.GetKeyLog().size(), 5u);
  input.StartRecording();
  EXPECT_TRUE(input.GetKeyLog().empty());
}

TEST_F(InputTest, PlaybackThenFallsThroughToTheDevices) {
  ASSERT_TRUE(input.Init());
  input.StartRecording();  // before the log is loaded, since starting empties it
  input.StartPlayback();
  // The fifth value is KEY_Z: down, down, up. The empty last line adds no entry, so the fourth
  // tick finds the log used up and reads the live X key.
  input.LoadReplay({"0,0,0,0,128", "0,0,0,0,128", "0,0,0,0,0", ""});
  fake.Press(qm::SC_X);  // live, and ignored while the log lasts
  const int32_t zStates[] = {2, 3, 1, 0};
  const uint8_t xDown[] = {0, 0, 0, 0x80};
  for (int t = 0; t < 4; ++t) {
    Tick();
    EXPECT_EQ(input.GetState().State[KEY_Z], zStates[t]) << "tick " << t;
    EXPECT_EQ(input.GetState().Down[KEY_X], xDown[t]) << "tick " << t;
  }
  // Running out of entries does not end playback: the flag stays set and the index stays at 3, the
  // number of entries played.
  EXPECT_TRUE(input.IsPlaying());
  EXPECT_EQ(input.GetPlayIndex(), 3);
  // Nothing is recorded while the log plays; the live tick after it is.
  ASSERT_EQ(input.GetKeyLog().size(), 4u);
  EXPECT_EQ(input.GetKeyLog()[3].Down[KEY_X], 0x80);
  input.StopPlayback();
  input.StartPlayback();
  Tick();
  EXPECT_EQ(input.GetPlayIndex(), 1) << "playback starts again from the first entry";
}

TEST(Replay, LinesParseIntoKeySets) {
  CInput input;
  // A short line changes only the buttons it lists; the others carry over from the line before.
  input.LoadReplay({"0,128,0", "1"});
  ASSERT_EQ(input.GetKeyLog().size(), 2u);
  EXPECT_EQ(input.GetKeyLog()[1].Down[0], 1);
  EXPECT_EQ(input.GetKeyLog()[1].Down[1], 128) << "kept from the line before";

  // A piece is read up to its first non-digit, held to the 32-bit signed range, then cut to its
  // low byte. So 300 gives 300 - 256 = 44, and 4294967297 becomes 2147483647, whose low byte is
  // 255; wrapping would have given 1.
  struct Case {
    const char* piece;
    uint8_t value;
  } cases[] = {
      {"129", 129},        {"300", 44},         {"-1", 255},
      {"12abc", 12},       {"abc", 0},          {"+7", 7},
      {"256", 0},          {"4294967297", 255}, {"99999999999999999999999", 255},
      {"-99999999999", 0},
  };
  for (const Case& c : cases) {
    input.LoadReplay({c.piece});
    ASSERT_EQ(input.GetKeyLog().size(), 1u);
    EXPECT_EQ(input.GetKeyLog()[0].Down[0], c.value) << c.piece;
  }
}

TEST(Replay, EmptyPiecesAndExtraValues) {
  CInput input;
  // Empty pieces are skipped and take no position, so 5 and 6 land in buttons 0 and 1. The second
  // line has 15 values for 13 buttons, and the last two are dropped.
  input.LoadReplay({",,5,,6,", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", "", ""});
  ASSERT_EQ(input.GetKeyLog().size(), 2u) << "trailing empty lines add no tick";
  EXPECT_EQ(input.GetKeyLog()[0].Down[0], 5);
  EXPECT_EQ(input.GetKeyLog()[0].Down[1], 6);
  EXPECT_EQ(input.GetKeyLog()[1].Down[12], 13);
}

TEST_F(InputTest, RecordSaveLoadRoundTrip) {
  fake.JoystickPresent = true;
  ASSERT_TRUE(input.Init());
  input.StartRecording();
  // Right from nothing, the stick, the key, and both; Q alongside the last.
  const struct {
    bool stick, key, q;
  } ticks[] = {
      {false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
  for (const auto& t : ticks) {
    // KEY_RIGHT is the first column, so the four ticks write 0, 1, 128 and 129 there: the file
    // keeps which source was down, not just that one was. Q fills the last column.
    fake.Joystick.X = t.stick ? 65535 : 32767;
    fake.Press(qm::SC_RIGHT, t.key);
    fake.Press(qm::SC_Q, t.q);
    Tick();
  }
  std::string dir = MakeGameDir();
  ASSERT_TRUE(input.SaveReplay(dir));
  std::string text = ReadText(dir + "data/replay.bin");
  EXPECT_EQ(text,
            "0,0,0,0,0,0,0,0,0,0,0,0,0\n1,0,0,0,0,0,0,0,0,0,0,0,0\n"
            "128,0,0,0,0,0,0,0,0,0,0,0,0\n129,0,0,0,0,0,0,0,0,0,0,0,128\n");

  // Read back as the table reader hands the file over: cut at white space, with an
  // empty line after the final line feed.
  std::vector<std::string> lines;
  std::istringstream words(text);
  for (std::string w; words >> w;) lines.push_back(w);
  lines.push_back("");
  CInput back;
  back.LoadReplay(lines);
  ASSERT_EQ(back.GetKeyLog().size(), 4u);
  for (size_t t = 0; t < 4; ++t)
    for (int b = 0; b < KEY_COUNT; ++b)
      EXPECT_EQ(back.GetKeyLog()[t].Down[b], input.GetKeyLog()[t].Down[b]) << t << "," << b;
}

TEST(Replay, FailedSaveIsReportedAndKeepsTheOldFile) {
  std::string dir = MakeGameDir();
  { std::ofstream(dir + "data/replay.bin") << "1,2,3\n"; }
  CInput input;
  input.LoadReplay({"4,5,6"});
  {
    // The disk takes no more than three bytes of the new log: for root too.
    FileSizeLimit limit(3);
    qm::LogCapture log;
    // The old file holds six bytes. A save that wrote straight over it would leave it cut short,
    // so the check after this block fails unless the old text survives whole.
    EXPECT_FALSE(input.SaveReplay(dir));
    EXPECT_NE(log.Text().find("replay.bin"), std::string::npos);
  }
  EXPECT_EQ(ReadText(dir + "data/replay.bin"), "1,2,3\n");

  // A folder where the log goes, and no data folder at all.
  std::string blocked = MakeGameDir();
  mkdir((blocked + "data/replay.bin").c_str(), 0755);
  // Made by hand because MakeGameDir would create the data folder that this case has to lack.
  char templ[] = "/tmp/qm-input-XXXXXX";
  std::string bare = std::string(mkdtemp(templ)) + "/";
  qm::LogCapture log;
  EXPECT_FALSE(input.SaveReplay(blocked));
  EXPECT_FALSE(input.SaveReplay(bare));
  struct stat st;
  // A failed save must not clear the way by removing what stands at the target path.
  ASSERT_EQ(stat((blocked + "data/replay.bin").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode)) << "the folder stays";
}

}  // namespace
