/*
 * Loads effects into samples and plays them through the audio device. An effect gets its sample
 * from a copied package entry or from a file, and a failed load leaves Segment null. The player
 * checks for that, for a null effect and for a null device before each call on the device, so a
 * missing sound is simply silent.
 */
#include "engine/sound.h"

#include <cmath>
#include <cstring>

#include "platform/log.h"
#include "platform/path.h"

// --- CSoundEffect ---

CSoundEffect::CSoundEffect(const std::string& path, qm::AudioDevice* device) {
  Load(device, path, nullptr, false);
}

CSoundEffect::CSoundEffect(const std::string& path, CArchiveReader* reader,
                           qm::AudioDevice* device) {
  // A null entry alone would be ambiguous, so the last argument tells Load whether a package was
  // searched: with one, a missing entry is logged; without one, the file is read.
  Load(device, path, reader ? reader->Find(path) : nullptr, reader != nullptr);
}

void CSoundEffect::Load(qm::AudioDevice* loader, const std::string& path,
                        const ARCHIVE_ENTRY* entry, bool fromPackage) {
  // The old sample goes before the bytes it reads from.
  Segment.reset();
  Memory.reset();
  if (loader == nullptr) return;
  if (fromPackage) {
    if (entry == nullptr) {
      qm::LogLine("sound: " + path + " is not in the data package");
      return;
    }
    if (entry->size > 0 && entry->data == nullptr) {
      qm::LogLine("sound: the package entry " + path + " holds no data");
      return;
    }
    // An empty entry still gets one byte, so LoadSample is handed a real pointer along with size
    // 0.
    Memory.reset(new unsigned char[entry->size > 0 ? entry->size : 1]);
    if (entry->size > 0) std::memcpy(Memory.get(), entry->data, entry->size);
    Segment = loader->LoadSample(Memory.get(), entry->size);
  } else {
    Segment = loader->LoadSample(qm::ResolveGamePath("", path));
  }
}

CSoundEffect::~CSoundEffect() {
  // Members are destroyed in reverse order of declaration, which would free Memory while the
  // sample still refers to it, so the sample is released by hand first.
  Segment.reset();
  Memory.reset();
}

void CSoundEffect::SetPlayCount(int n) {
  // Repeats counts the plays after the first: 3 plays store 2, and zero or a negative n stores 0,
  // a single play.
  if (Segment) Segment->Repeats = n > 0 ? n - 1 : 0;
}

// --- CSoundPlayer ---

CSoundPlayer::CSoundPlayer(qm::AudioDevice* device, bool use3D, int /*channels*/)
    : Performance(device) {
  if (Performance != nullptr && use3D) Buffer3D = std::make_unique<SBuffer3D>();
}

CSoundPlayer::~CSoundPlayer() {
  Buffer3D.reset();
  Performance = nullptr;
}

// Effects are decoded when they load, so there is nothing left to prepare.
void CSoundPlayer::Download(CSoundEffect* /*effect*/) {}

void CSoundPlayer::Play(CSoundEffect* effect) {
  if (effect == nullptr || !effect->IsLoaded() || Performance == nullptr) return;
  Performance->Play(*effect->GetSegment());
}

void CSoundPlayer::Stop(CSoundEffect* effect) {
  if (effect == nullptr || !effect->IsLoaded() || Performance == nullptr) return;
  Performance->Stop(*effect->GetSegment());
}

bool CSoundPlayer::IsPlaying(CSoundEffect* effect) {
  if (effect == nullptr || !effect->IsLoaded() || Performance == nullptr) return false;
  // Overlapping plays of one effect are counted together, so this stays true until the last of
  // them has ended.
  return Performance->PlayingInstances(*effect->GetSegment()) > 0;
}

int32_t CSoundPlayer::VolumeLevel(float v) { return qm::LevelFromFraction(v, 2000.0f, -9600); }

void CSoundPlayer::SetVolume(float v) {
  if (Performance == nullptr) return;
  Performance->SetEffectsLevel(VolumeLevel(v));
}

// The position is kept; the mixer has no 3-D placement of its own.
void CSoundPlayer::SetPosition(float x, float y, float z) {
  if (!Buffer3D) return;
  Buffer3D->X = x;
  Buffer3D->Y = y;
  Buffer3D->Z = z;
}
