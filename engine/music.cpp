/*
 * Drives one music stream from the audio device, converting seconds, volume and balance into the
 * stream's integer units on the way. Graph is null until an Open succeeds and again after Close,
 * so the methods test it before use; without it the setters do nothing and the position and
 * balance getters report 0.
 */
#include "engine/music.h"

#include <cmath>
#include <limits>

#include "platform/log.h"
#include "platform/numbers.h"
#include "platform/path.h"

CMusic::CMusic(qm::AudioDevice* device) : Device(device), Volume(1.0f) {}

CMusic::~CMusic() { Close(); }

bool CMusic::Open(const std::string& path) {
  Close();
  if (Device == nullptr) return false;
  Graph = Device->OpenMusic(qm::ResolveGamePath("", path));
  if (!Graph) return false;
  SetBalance(0);
  return true;
}

void CMusic::Close() { Graph.reset(); }

void CMusic::Play() {
  if (Graph) Graph->Run();
}

void CMusic::Pause() {
  if (Graph) Graph->Pause();
}

void CMusic::Stop() {
  if (!Graph) return;
  Graph->Stop();
  Graph->SetPosition(0);
}

bool CMusic::IsFinished() { return !Graph || Graph->HasEnded(); }

float CMusic::GetPosition() {
  if (!Graph) return 0;
  return static_cast<float>(static_cast<double>(Graph->GetPosition()) / 10000000.0);
}

int64_t CMusic::PositionUnits(float seconds) {
  // No number and positions out of range must not reach the integer conversion.
  if (!(seconds > 0)) return 0;
  // Multiplied as a double to keep precision: 1.5 seconds becomes 15,000,000 units.
  return qm::TruncSaturating<int64_t>(static_cast<double>(seconds) * 10000000.0);
}

void CMusic::SetPosition(float seconds) {
  if (Graph) Graph->SetPosition(PositionUnits(seconds));
}

float CMusic::GetStopPosition() {
  if (!Graph) return 0;
  return static_cast<float>(static_cast<double>(Graph->GetDuration()) / 10000000.0);
}

void CMusic::Seek(float delta) {
  // A step back past the start lands on it: at 2 seconds, Seek(-5) asks for -3, which
  // PositionUnits turns into 0.
  if (Graph) SetPosition(GetPosition() + delta);
}

int32_t CMusic::VolumeLevel(float v) { return qm::LevelFromFraction(v, 5000.0f, -10000); }

void CMusic::SetVolume(float v) {
  if (!Graph) return;
  // NaN fails both comparisons below, so the clamps alone would let it through into Volume.
  if (std::isnan(v)) {
    qm::LogLine("music: a volume that is not a number counts as 0");
    v = 0;
  }
  if (v < 0) v = 0;
  if (v > 1) v = 1;
  Volume = v;
  Graph->SetVolume(VolumeLevel(v));
}

int32_t CMusic::BalanceLevel(float b) {
  if (std::isnan(b)) return 0;
  float level = b * 10000.0f;
  if (level < -10000.0f) return -10000;
  if (level > 10000.0f) return 10000;
  // In range by now, so the cast is defined: 0.5 gives 5000, while 3 has already returned 10000.
  return static_cast<int32_t>(level);
}

void CMusic::SetBalance(float b) {
  if (Graph) Graph->SetBalance(BalanceLevel(b));
}

float CMusic::GetBalance() {
  if (!Graph) return 0;
  return static_cast<float>(Graph->GetBalance()) / 10000.0f;
}
