// The music player: one track at a time, started, paused, stopped and rewound by the
// game, which restarts a track each time it has played to its end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio.h"

class CMusic {
 public:
  // Tracks open on device; null: a machine without sound, where nothing opens.
  explicit CMusic(qm::AudioDevice* device);
  ~CMusic();
  CMusic(const CMusic&) = delete;
  CMusic& operator=(const CMusic&) = delete;

  // Closes what was open, then opens the track stopped at its beginning, centred.
  bool Open(const std::string& path);
  void Close();
  void Play();
  void Pause();
  // Stops and rewinds, so that the next Play starts from the beginning.
  void Stop();
  // True with nothing open, and once the track has played to its end until the
  // next Play. A stopped or paused track has not finished.
  bool IsFinished();

  // Seconds.
  float GetPosition();
  void SetPosition(float seconds);
  float GetStopPosition();
  void Seek(float delta);

  // v from 0 to 1; kept only while a track is open.
  void SetVolume(float v);
  float GetVolume() const { return Volume; }
  // b from -1 (left) to 1 (right).
  void SetBalance(float b);
  float GetBalance();

  // The track level SetVolume gives a volume already clamped to 0..1: hundredths of
  // a decibel, -10000 to 0. The balance level of b: -10000 to 10000.
  static int32_t VolumeLevel(float v);
  static int32_t BalanceLevel(float b);
  // 100-ns units of a position in seconds.
  static int64_t PositionUnits(float seconds);

 private:
  qm::AudioDevice* Device;
  std::unique_ptr<qm::MusicStream> Graph;
  float Volume;
};
