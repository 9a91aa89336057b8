// The game's sound front end: the sixteen effects and the six music tracks.
#include <string>

#include "engine/music.h"
#include "engine/sound.h"
#include "game/act_game.h"
#include "platform/log.h"
#include "platform/path.h"

namespace {

constexpr int kTrackCount = 6;

}  // namespace

// The effect is created and returned even without a SoundPlayer; it is then just not downloaded.
CSoundEffect* CACTGame::LoadSE(const std::string& suffix) {
  auto* effect = new CSoundEffect(qm::ResolveGamePath(ExeDir, "\\sound\\SE" + suffix), Audio());
  if (SoundPlayer) SoundPlayer->Download(effect);
  return effect;
}

void CACTGame::PlaySE(CSoundEffect* effect) {
  if (SoundPlayer && effect) SoundPlayer->Play(effect);
}

void CACTGame::PlayBGM(int track) {
  if (!Music) return;
  // Checked before Open, so a bad number leaves the current track and MusicPlaying as they were.
  if (track < 0 || track >= kTrackCount) {
    qm::LogLine("music: there is no track " + std::to_string(track));
    return;
  }
  // Opening closes whatever played; a file that cannot be opened plays nothing.
  Music->Open(qm::ResolveGamePath(ExeDir, "\\music\\BGM" + std::to_string(track) + ".mp3"));
  // Each track starts at full volume; a level set earlier through SetBGMVolume does not carry
  // over.
  Music->SetVolume(1.0f);
  Music->Play();
  MusicPlaying = 1;
}

void CACTGame::StopBGM() {
  if (Music) Music->Stop();
  MusicPlaying = 0;
}

// MusicPlaying is left alone, so it stays 1 while a started track is paused.
void CACTGame::PauseBGM(bool pause) {
  if (!Music) return;
  if (pause) {
    Music->Pause();
  } else {
    Music->Play();
  }
}

void CACTGame::SetBGMVolume(float fraction) {
  if (Music) Music->SetVolume(fraction);
}

void CACTGame::SetSEVolume(float fraction) {
  if (SoundPlayer) SoundPlayer->SetVolume(fraction);
}

CSoundEffect* CACTGame::SoundEffect(int n) const {
  // The range check must precede the table lookup; PlaySE ignores the null given for a bad n.
  return n >= 0 && n < kSoundEffectCount ? this->*kEffectMembers[n] : nullptr;
}
