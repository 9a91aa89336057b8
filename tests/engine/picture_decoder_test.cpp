// The start-up's pictures decoded on worker threads: each comes out whole and in its
// place whatever thread decoded it, and the log reads as if they were decoded one by
// one, in order, by the thread that takes them.
#include "engine/picture_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/png.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Png(int w, int h, uint32_t seed) {
  qm::Image image;
  image.width = w;
  image.height = h;
  for (int i = 0; i < w * h; ++i) image.pixels.push_back(0xFF000000u | (seed * 2654435761u + i));
  Bytes png;
  EXPECT_TRUE(qm::EncodePng(image, png));
  return png;
}

std::string Name(size_t i) { return "p" + std::to_string(i) + ".png"; }

TEST(PictureDecoder, EveryPictureInItsPlaceAndTheLogInOrder) {
  // Pictures, broken ones and missing ones mixed, more of them than workers.
  std::vector<Bytes> files;
  for (int i = 0; i < 24; ++i) {
    if (i % 7 == 3)
      files.push_back(Bytes{'n', 'o', 't', static_cast<unsigned char>('a' + i)});
    else if (i % 7 == 5)
      files.push_back({});
    else
      files.push_back(Png(16 + i, 8 + i % 5, static_cast<uint32_t>(i)));
  }
  Bytes truncated = Png(64, 64, 99);
  truncated.resize(truncated.size() / 2);
  files[10] = truncated;
  // The first takes long enough for the workers to decode, and fail, the ones after it
  // before it is taken.
  files[0] = Png(1024, 768, 7);

  std::string serialLog;
  std::vector<qm::Picture> serial(files.size());
  {
    qm::LogCapture log;
    for (size_t i = 0; i < files.size(); ++i) {
      if (!files[i].empty())
        qm::DecodePicture(files[i].data(), files[i].size(), serial[i], Name(i));
      qm::LogLine("taken " + std::to_string(i));
    }
    serialLog = log.Text();
  }
  // Each line names its picture.
  ASSERT_NE(serialLog.find("p3.png: "), std::string::npos) << serialLog;

  for (unsigned threads : {0u, 1u, 3u, 7u}) {
    std::vector<CPictureDecoder::SSource> sources;
    for (size_t i = 0; i < files.size(); ++i)
      sources.push_back(files[i].empty()
                            ? CPictureDecoder::SSource{}
                            : CPictureDecoder::SSource{files[i].data(), files[i].size(), Name(i)});
    qm::LogCapture log;
    CPictureDecoder decoder(sources, threads);
    ASSERT_EQ(decoder.Count(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
      const qm::Picture picture = decoder.Take(i);
      qm::LogLine("taken " + std::to_string(i));
      EXPECT_EQ(picture.image.width, serial[i].image.width) << i << " with " << threads;
      EXPECT_EQ(picture.image.height, serial[i].image.height) << i;
      EXPECT_EQ(picture.image.pixels, serial[i].image.pixels) << i;
      EXPECT_EQ(picture.opacity.IsOpaque(0, 0, 16, 8), !serial[i].image.Empty()) << i;
    }
    EXPECT_EQ(log.Text(), serialLog) << threads << " threads";
  }
}

// A decoder let go before its pictures are taken stops its workers and frees them.
TEST(PictureDecoder, LetGoUntakenStopsItsWorkers) {
  const Bytes png = Png(300, 200, 1);
  std::vector<CPictureDecoder::SSource> sources(
      40, CPictureDecoder::SSource{png.data(), png.size(), "big.png"});
  for (int round = 0; round < 5; ++round) {
    CPictureDecoder decoder(sources, 4);
    if (round % 2) {
      EXPECT_EQ(decoder.Take(0).image.width, 300);
    }
  }
}

}  // namespace
