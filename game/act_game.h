// CACTGame: the one game object. It owns everything that lives for the whole run
// (textures, glyph textures, sounds, music, tables, map definitions, the task pool,
// the stage list, the save records, the render targets) and the state that the tick
// and the frame share. Every other part of the game reaches it through g_game.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/game_app.h"
#include "engine/table.h"
#include "game/config.h"
#include "game/report_log.h"
#include "game/save_data.h"
#include "game/vector2.h"

class CTexture;
class CFontTex;
class CArchiveReader;
class CPictureDecoder;
struct ARCHIVE_ENTRY;
class CSoundPlayer;
class CSoundEffect;
class CMusic;
class CTaskList;
class CMapData;
class CStage;
struct SKeyState;

namespace qm {
class Texture;
class Surface;
class VertexBuffer;
class ScriptVM;
struct ColorValue;
}  // namespace qm

// The stage classes live in the layers below the game object; the entry point hands
// in how to make each of them before the stage list is built.
struct SStageFactory {
  std::function<CStage*()> Credit;
  std::function<CStage*()> Title;
  std::function<CStage*(int record)> Event;
  std::function<CStage*(int chapter)> Select;
  std::function<CStage*(int record)> Play;
  std::function<CStage*()> Result;
  std::function<CStage*()> ConvTest;
};

// Texture indices, by the images' names.
constexpr int kTextureCount = 54;
extern const char* const kTextureNames[kTextureCount];
// The texels of all the package's pictures together, as decoded: 64 Mi (256 MiB), over
// four times the demo's and room for every picture at 1024 x 1024. The decoder bounds
// each picture; a picture that would pass this sum is left empty, with a log line.
constexpr uint64_t kMaxPictureTexels = uint64_t{64} << 20;

// The sound-effect files are the folder's "\sound\SE" + n + ".wav"; this is their
// load order.
constexpr int kSoundEffectCount = 16;
extern const int kSoundEffectLoadOrder[kSoundEffectCount];

// The stage flow of the story addresses this many event and puzzle stages.
constexpr int kNeededEventStages = 28;
constexpr int kNeededPuzzleStages = 45;

constexpr int kRenderTargetSize = 1024;

// The file the log goes to, in the current working folder.
inline constexpr const char* kReportFileName = "report.txt";

// The data package, opened before anything else of the game object is made, and its
// pictures set decoding on worker threads as soon as the window is made: making the
// device and the rest, which its CGame base does next, takes about as long as the
// decoding.
class CPackageLoad {
 protected:
  explicit CPackageLoad(const CGameSetup& setup);
  ~CPackageLoad();
  CPackageLoad(const CPackageLoad&) = delete;
  CPackageLoad& operator=(const CPackageLoad&) = delete;

  // setup, with the decoding to start once its window is made.
  CGameSetup DecodingOnceTheWindowIsMade(const CGameSetup& setup);
  // Starts the decoding, when it has not started yet.
  void StartDecoding();

  // Logs what opening the package logged, at the place in start-up where it is opened.
  void TellPackageOpened();
  // The package's pictures by texture index, for as long as the textures are being made.
  std::unique_ptr<CArchiveReader> Package;
  std::unique_ptr<CPictureDecoder> Pictures;
  // By texture index: its entry (null when the package has none), the size its header
  // gives, and whether it was sent to be decoded.
  struct SPackagePicture {
    const ARCHIVE_ENTRY* entry = nullptr;
    int width = 0, height = 0;
    bool decoding = false;
  };
  std::vector<SPackagePicture> PackagePictures;

 private:
  std::vector<std::string> openLog_;
  int pictureThreads_;
};

class CACTGame : private CReportLog,
                 private CPackageLoad,
                 public CGame,
                 public CTableSet,
                 public CConfig,
                 public CSaveRecords {
 public:
  // setup.exeDir empty: the executable's folder; tests pass a folder, fake backends
  // and a report path of their own.
  explicit CACTGame(const CGameSetup& setup = CGameSetup(),
                    const std::string& reportPath = kReportFileName);
  ~CACTGame() override;

  // The tick, the frame and the engine's device hooks.
  void Move() override;
  void Draw() override;
  void Start() override;
  void OnLostDevice() override;
  void OnResetDevice() override;

  // Stage list and stage changes.
  void CreateStages();
  // Clears every task and enters stage (count + i) mod count.
  void SetStage(int32_t i);
  void ChangeStage(int32_t n);
  int32_t StageCount() const { return static_cast<int32_t>(Stages.size()); }
  CStage* GetCurrentStage() const;
  // The switch of a fade plate that found no slot: it is made where the plate's own
  // would have been, after this tick's task walk (and not while the stage is paused),
  // so that its caller and every task still finish with their stage. A stage change
  // before then supersedes it.
  void DeferStageSwitch(int32_t target);
  bool HasDeferredStageSwitch() const { return switchDeferred_; }

  // Key-log switches.
  void StartInputRecording();
  void StartInputPlayback();
  void LoadReplay(const std::vector<std::string>& record);
  void StopInputRecording();
  void StopReplay();
  // Writes the input's key log to the replay file of the game folder; false, with the
  // old file kept, when it cannot.
  bool SaveReplay();

  // Glyph-texture cache.
  CFontTex* AddFontTex(CFontTex* texture, int32_t group);
  void ReleaseFontTex(int32_t group);
  void ReleaseAllFontTex();

  // Settings.
  int32_t ReadConfigValue(const std::string& path, const char* section, const char* key) const;
  void ApplyMusicVolume();
  CInput* GetInput() const { return Input; }
  void LoadKeyConfig(bool apply);
  // False, with the old file kept and the file and reason in the log, when the
  // settings file cannot be read or written.
  bool SaveKeyConfig();

  // Sound front end.
  CSoundEffect* LoadSE(const std::string& suffix);
  void PlaySE(CSoundEffect* effect);
  void PlayBGM(int track);
  void StopBGM();
  void PauseBGM(bool pause);
  void SetBGMVolume(float fraction);
  void SetSEVolume(float fraction);
  bool IsMusicPlaying() const { return MusicPlaying != 0; }
  // SE0 to SE15 by number; null outside 0..15.
  CSoundEffect* SoundEffect(int n) const;

  // Script VM.
  static void ScriptPrint(qm::ScriptVM* vm, const char* format, ...)
      __attribute__((format(printf, 2, 3)));
  void ShutdownScriptVM();

  // The texture-fill callback: the texel becomes the colour data points to
  // (a qm::ColorValue).
  static void FillColorCallback(qm::ColorValue* out, const float* texCoord, const float* texelSize,
                                void* data);

  // Frame pipeline.
  bool SetRenderTarget(qm::Texture* texture, qm::Surface* depth);
  void RestoreRenderTarget();
  bool DrawTextureRect(qm::Texture* texture, float x0, float y0, float x1, float y1, float tu0,
                       float tv0, float tu1, float tv1, uint32_t color);
  // Corners top-left, top-right, bottom-left, bottom-right.
  bool DrawTextureQuad(qm::Texture* texture, float x0, float y0, float x1, float y1, float x2,
                       float y2, float x3, float y3, float tu0, float tv0, float tu1, float tv1,
                       uint32_t color);
  bool DrawQuadVB(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3,
                  float tu0, float tv0, float tu1, float tv1, uint32_t color);
  static int RandomMod(int n, int seed);
  void ResetTimeScale();

  std::vector<CTexture*> Textures;
  std::map<int32_t, std::vector<CFontTex*>> FontTexGroups;
  CSoundPlayer* SoundPlayer = nullptr;
  CSoundEffect* SE3 = nullptr;
  CSoundEffect* SE1 = nullptr;
  CSoundEffect* SE0 = nullptr;
  CSoundEffect* SE2 = nullptr;
  CSoundEffect* SE4 = nullptr;
  CSoundEffect* SE5 = nullptr;
  CSoundEffect* SE8 = nullptr;
  CSoundEffect* SE6 = nullptr;
  CSoundEffect* SE7 = nullptr;
  CSoundEffect* SE9 = nullptr;
  CSoundEffect* SE10 = nullptr;
  CSoundEffect* SE11 = nullptr;
  CSoundEffect* SE12 = nullptr;
  CSoundEffect* SE13 = nullptr;
  CSoundEffect* SE14 = nullptr;
  CSoundEffect* SE15 = nullptr;
  CMusic* Music = nullptr;
  uint8_t MusicPlaying = 0;
  uint8_t UseSystemFont = 0;
  // Progress, Suspended and Continues come from CSaveRecords.
  CTaskList* Tasks = nullptr;
  std::vector<CMapData*> MapDefs;
  std::vector<CStage*> Stages;
  int32_t CurrentStage = 0;
  uint8_t StageRunning = 0;
  int32_t FirstCredit = 0;
  int32_t FirstTitle = 0;
  int32_t FirstEvent = 0;
  int32_t FirstPlay = 0;
  int32_t FirstResult = 0;
  int32_t FirstSelect = 0;
  // Puzzle objects start their event lines only while this is on.
  uint8_t EventsEnabled = 0;
  // The eight tables come from CTableSet.
  float TimeScale = 1.0f;
  float Zoom = 1.0f;
  SVector2 ViewCenter{320.0f, 240.0f};
  float SavedZoom = 1.0f;
  uint8_t CursorControl = 0;
  uint8_t ReplayMode = 0;
  uint32_t ScreenColor = 0xFF000000;
  int32_t PassTarget = 0;
  int32_t TrailTarget = 2;
  float TrailScale = 1.02f;
  float TrailAlpha = 0.9999f;
  uint8_t Trail = 0;
  uint8_t GlowPass = 1;
  int32_t ShakeFrames = 0;
  int32_t ShakeRange = 5;
  int32_t WhiteFadeFrames = 0;
  int32_t WhiteFadeCounter = 0;
  float WhiteFadeStep = 0.0f;
  qm::VertexBuffer* QuadBuffer = nullptr;
  std::vector<qm::Texture*> Targets;      // 0 world, 1 screen, 2 and 3 afterimage, 4 white
  std::vector<qm::Surface*> TargetDepth;  // one per target
  int32_t TargetCount = 5;
  qm::Surface* BackBuffer = nullptr;
  qm::Surface* BackDepth = nullptr;

  // How the stage list makes its stages; set before CreateStages.
  SStageFactory StageFactory;

 private:
  // One tick's walk of the task list; it ends at a stage change.
  void WalkTasks(const SKeyState& keys);

  bool switchDeferred_ = false;
  int32_t deferredTarget_ = 0;
};

extern CACTGame* g_game;

// The members SE0 to SE15, by number.
extern CSoundEffect* CACTGame::*const kEffectMembers[kSoundEffectCount];

// The one script VM of the run, as the binding kit keeps it; null before the game
// object starts it and after it shuts it down.
qm::ScriptVM* ScriptVMInstance();
