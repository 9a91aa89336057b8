// Sound effects: decoded once, then played on the game's audio device so that any
// number of plays overlap and none stops another. Each effect and player works on the
// device it is given, so that two games of one process keep their sounds apart; a
// null device is a machine without sound, and everything stays silent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/archiver.h"
#include "platform/audio.h"

class CSoundEffect {
 public:
  // From a sound file.
  CSoundEffect(const std::string& path, qm::AudioDevice* device);
  // From the data package: a copy of the entry named path, or silence when the
  // package has no such entry (the disk is not tried). A null reader loads the file.
  CSoundEffect(const std::string& path, CArchiveReader* reader, qm::AudioDevice* device);
  ~CSoundEffect();
  CSoundEffect(const CSoundEffect&) = delete;
  CSoundEffect& operator=(const CSoundEffect&) = delete;

  // n plays in all (n - 1 repeats); 0 plays once.
  void SetPlayCount(int n);
  bool IsLoaded() const { return Segment != nullptr; }
  qm::SoundSample* GetSegment() const { return Segment.get(); }

 private:
  void Load(qm::AudioDevice* device, const std::string& path, const ARCHIVE_ENTRY* entry,
            bool fromPackage);

  std::unique_ptr<qm::SoundSample> Segment;
  std::unique_ptr<unsigned char[]> Memory;  // the package entry's copy the sample reads
};

class CSoundPlayer {
 public:
  explicit CSoundPlayer(qm::AudioDevice* device, bool use3D = false, int channels = 1);
  ~CSoundPlayer();
  CSoundPlayer(const CSoundPlayer&) = delete;
  CSoundPlayer& operator=(const CSoundPlayer&) = delete;

  void Download(CSoundEffect* effect);
  void Play(CSoundEffect* effect);
  void Stop(CSoundEffect* effect);
  bool IsPlaying(CSoundEffect* effect);
  // v: 0 silence, 1 full level.
  void SetVolume(float v);
  void SetPosition(float x, float y, float z);

  // The level SetVolume gives v: hundredths of a decibel, -9600 to 0.
  static int32_t VolumeLevel(float v);

 private:
  struct SBuffer3D {
    float X = 0, Y = 0, Z = 0;
  };
  qm::AudioDevice* Performance;
  std::unique_ptr<SBuffer3D> Buffer3D;  // only for a player made for 3-D sound
};
