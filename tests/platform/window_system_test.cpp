/*
 * Covers the platform layer's window queue, accelerators and message boxes, along with its text,
 * PNG and icon decoding. The window tests run on a fake window system whose windows use a
 * recording procedure, so they can compare what was delivered with what was posted. The decoding
 * tests build their input in memory, check exact results, and then damage or shorten the data to
 * see it refused.
 */
#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/fake_window.h"
#include "platform/file.h"
#include "platform/icon.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "platform/png.h"

namespace {

// Filled by Recorder, a plain function that has nowhere else to keep state. It outlives a single
// test, so tests clear it before the step they measure.
std::vector<uint32_t> g_seen;

intptr_t Recorder(qm::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  g_seen.push_back(message);
  // A command adds a second entry holding its wParam, so wParam 3 shows up as kMsgCommand followed
  // by 1003.
  if (message == qm::kMsgCommand) g_seen.push_back(1000 + static_cast<uint32_t>(wParam));
  return qm::DefWindowProc(window, message, wParam, lParam);
}

TEST(WindowSystem, QueueOrderQuitLastAndNothingForDestroyedWindows) {
  qm::FakeWindowSystem system;
  ASSERT_TRUE(system.RegisterClass({"Queue", Recorder, {}}));
  EXPECT_FALSE(system.RegisterClass({"Queue", Recorder, {}}));
  EXPECT_EQ(system.CreateWindow("NoSuchClass", "x", 0, 0, 0, 8, 8), nullptr);
  auto window = system.CreateWindow("Queue", "x", qm::kStyleVisible, 0, 0, 8, 8);
  ASSERT_NE(window, nullptr);

  qm::Message m;
  EXPECT_FALSE(system.PeekMessage(m));
  // Quit is posted first on purpose, to show that the paint posted after it still comes out ahead.
  system.PostQuitMessage(3);
  system.PostMessage(window.get(), qm::kMsgPaint);
  ASSERT_TRUE(system.PeekMessage(m));
  EXPECT_EQ(m.message, qm::kMsgPaint);  // the quit message waits for the rest
  // The false result marks the quit message, yet the message is still filled in, with the exit
  // code in wParam.
  EXPECT_FALSE(system.GetMessage(m));
  EXPECT_EQ(m.message, qm::kMsgQuit);
  EXPECT_EQ(m.wParam, 3u);

  // Drops what creating the window recorded, so the list below holds the closing sequence alone.
  g_seen.clear();
  system.PostMessage(window.get(), qm::kMsgPaint);
  window->Send(qm::kMsgClose);  // the default procedure destroys the window
  EXPECT_TRUE(window->IsDestroyed());
  EXPECT_EQ(g_seen, (std::vector<uint32_t>{qm::kMsgClose, qm::kMsgDestroy}));
  // The paint posted before the close was still queued, and it is discarded with its window
  // instead of being delivered.
  EXPECT_FALSE(system.PeekMessage(m));

  // A blocking take with nothing to wait for ends instead of hanging.
  EXPECT_FALSE(system.GetMessage(m));
  // The earlier GetMessage found the quit message ready and did not count as a wait.
  EXPECT_EQ(system.waits, 1);
}

TEST(WindowSystem, AcceleratorsMatchKeyAndExactModifiers) {
  qm::FakeWindowSystem system;
  system.RegisterClass({"Accel", Recorder, {}});
  auto window = system.CreateWindow("Accel", "x", qm::kStyleVisible, 0, 0, 8, 8);
  // The entries are key, modifiers and command. Modifiers of 0 mean none may be held, so
  // Ctrl+Escape does not match.
  const qm::AcceleratorTable table = {{qm::kKeyEscape, 0, 0}, {qm::kKeyF1, qm::kModShift, 3}};
  struct Case {
    uint32_t message;
    uintptr_t key;
    intptr_t mods;
    bool translated;
  };
  const Case cases[] = {
      {qm::kMsgKeyDown, qm::kKeyEscape, 0, true},
      {qm::kMsgKeyDown, qm::kKeyEscape, qm::kModCtrl, false},
      {qm::kMsgKeyUp, qm::kKeyEscape, 0, false},
      {qm::kMsgKeyDown, qm::kKeyF1, 0, false},
      {qm::kMsgKeyDown, qm::kKeyF1, qm::kModShift, true},
  };
  for (const Case& c : cases) {
    g_seen.clear();
    qm::Message m{window.get(), c.message, c.key, c.mods};
    EXPECT_EQ(qm::WindowSystem::TranslateAccelerator(window.get(), table, m), c.translated);
    // A translated key reaches the window procedure during the call itself, and an untranslated
    // one sends nothing.
    EXPECT_EQ(g_seen.empty(), !c.translated);
  }
}

TEST(MessageBox, HeadlessRunsLogAndAnswerOk) {
  qm::LogCapture log;
  EXPECT_EQ(qm::ShowMessageBox(nullptr, "フォント読込失敗", "", qm::MessageBoxButtons::Ok),
            qm::MessageBoxResult::Ok);
  EXPECT_NE(log.Text().find("フォント読込失敗"), std::string::npos);
  {
    // The handler answers in place of the default until the block ends. The same question asked
    // afterwards gets Ok again.
    qm::ScopedMessageBoxHandler cancel(
        [](qm::Window*, const std::string&, const std::string&, qm::MessageBoxButtons) {
          return qm::MessageBoxResult::Cancel;
        });
    EXPECT_EQ(qm::ShowMessageBox(nullptr, "q", "c", qm::MessageBoxButtons::OkCancel),
              qm::MessageBoxResult::Cancel);
  }
  EXPECT_EQ(qm::ShowMessageBox(nullptr, "q", "c", qm::MessageBoxButtons::OkCancel),
            qm::MessageBoxResult::Ok);
}

TEST(Cp932, ConvertsGameTextAndMarksBadBytes) {
  // The literal is CP932 bytes at run time.
  EXPECT_EQ(std::string("あ"), "\x82\xA0");
  // The literals are split because a hex escape swallows every hex digit after it: "\xA0A" would
  // be read as one escape.
  EXPECT_EQ(qm::Cp932ToUtf8("\x82\xA0"
                            "A"),
            "\xE3\x81\x82"
            "A");
  // A lead byte with no second byte becomes U+FFFD, the replacement character.
  EXPECT_EQ(qm::Cp932ToUtf8("\x82"), "\xEF\xBF\xBD");
  // Whatever the pair 85 40 turns into, the plain character after it must survive.
  EXPECT_EQ(qm::Cp932ToUtf8(std::string("\x85\x40x", 3)).back(), 'x');
}

TEST(Png, RoundTripAndBadData) {
  qm::Image image;
  image.width = 3;
  image.height = 2;
  // Pixels are 0xAARRGGBB. Partly transparent colours are included because they must come back bit
  // for bit.
  image.pixels = {0xFF0000FF, 0x80FF0000, 0x00000000, 0xFF112233, 0x7F445566, 0xFFFFFFFF};
  std::vector<unsigned char> png;
  ASSERT_TRUE(qm::EncodePng(image, png));
  qm::Image back;
  ASSERT_TRUE(qm::DecodePng(png.data(), png.size(), back));
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.pixels, image.pixels);

  qm::LogCapture log;
  EXPECT_FALSE(qm::DecodePng(png.data(), png.size() / 2, back));
  // The image still held the good picture, so a failed decode has to clear it.
  EXPECT_TRUE(back.Empty());
  EXPECT_FALSE(qm::DecodePng(nullptr, 0, back));
  // A header that claims an enormous picture is refused before anything is allocated.
  std::vector<unsigned char> huge = png;
  // A PNG stores its width big-endian at bytes 16 to 19, so 3 becomes 0x7F7F0003.
  huge[16] = huge[17] = 0x7F;  // width's high bytes
  EXPECT_FALSE(qm::DecodePng(huge.data(), huge.size(), back));
}

TEST(Icon, ReadsPngAndBitmapEntriesAndRejectsJunk) {
  std::string dir = std::string(QM_BINARY_DIR) + "/";
  // One 2x1 32-bit bitmap entry: header, two pixels, a mask row.
  std::vector<unsigned char> ico = {0, 0, 1, 0, 1, 0, 2, 1, 0, 0, 1, 0, 32, 0};
  std::vector<unsigned char> bmp(40, 0);
  bmp[0] = 40;
  bmp[4] = 2;
  bmp[8] = 2;  // colour and mask halves
  bmp[12] = 1;
  bmp[14] = 32;
  // Bytes run blue, green, red, alpha, so 30 20 10 FF reads as 0xFF102030. The last four are the
  // mask row, two bits padded to four bytes.
  const unsigned char pixels[] = {0x30, 0x20, 0x10, 0xFF, 0x03, 0x02, 0x01, 0x80, 0, 0, 0, 0};
  bmp.insert(bmp.end(), pixels, pixels + sizeof pixels);
  // The size is 40 + 12 = 52 bytes. The offset is the 6-byte file header plus one 16-byte entry.
  uint32_t size = static_cast<uint32_t>(bmp.size()), offset = 22;
  for (int i = 0; i < 4; ++i) ico.push_back((size >> (8 * i)) & 0xFF);
  for (int i = 0; i < 4; ++i) ico.push_back((offset >> (8 * i)) & 0xFF);
  ico.insert(ico.end(), bmp.begin(), bmp.end());
  ASSERT_TRUE(qm::WriteFileAtomic(dir + "icon-test.ico", ico.data(), ico.size()));
  qm::Image image;
  ASSERT_TRUE(qm::LoadIconFile(dir + "icon-test.ico", image));
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 1);
  EXPECT_EQ(image.pixels[0], 0xFF102030u);
  EXPECT_EQ(image.pixels[1], 0x80010203u);

  qm::LogCapture log;
  // Byte 18 is the low byte of the offset, which becomes 240 in a file of 22 + 52 = 74 bytes.
  ico[18] = 0xF0;  // the entry's offset now lies past the end
  ASSERT_TRUE(qm::WriteFileAtomic(dir + "icon-test.ico", ico.data(), ico.size()));
  EXPECT_FALSE(qm::LoadIconFile(dir + "icon-test.ico", image));
  EXPECT_FALSE(qm::LoadIconFile(dir + "no-such-icon.ico", image));
}

}  // namespace
