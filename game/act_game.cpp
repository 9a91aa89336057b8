#include "game/act_game.h"

#include <cstdarg>
#include <cstdio>
#include <memory>

#include "engine/archiver.h"
#include "engine/graphics_device.h"
#include "engine/input.h"
#include "engine/music.h"
#include "engine/picture_decoder.h"
#include "engine/sound.h"
#include "engine/task.h"
#include "engine/texture.h"
#include "game/map_data.h"
#include "game/stage.h"
#include "platform/gfx.h"
#include "platform/glyph.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "platform/path.h"
#include "platform/png.h"
#include "platform/script_host.h"
#include "platform/window.h"

CACTGame* g_game = nullptr;

// A name's position here is its index in Textures, so inserting or removing one in the middle
// shifts the indices after it. The size is fixed at kTextureCount: with too few names the last
// entries are null, and the constructor would build a std::string from null.
const char* const kTextureNames[kTextureCount] = {
    "player",
    "map",
    "enemy",
    "effect_test",
    "BG1",
    "player_run",
    "title",
    "stage1",
    "tree1",
    "tree2",
    "BG1_2",
    "logo",
    "BG1__",
    "stage",
    "frame_m",
    "frame_s",
    "TXT1",
    "TXT2",
    "eventM_1",
    "eventM_2",
    "eventS_1",
    "eventS_2",
    "eventM_3",
    "eventM_4",
    "eventM_5",
    "eventM_6",
    "eventS_3",
    "eventS_4",
    "eventS_5",
    "eventS_6",
    "eventS_7",
    "eventS_8",
    "eventS_8-1",
    "eventS_8-2",
    "eventS_8-3",
    "eventSecret_1",
    "eventSecret_2",
    "eventSecret_3",
    "eventK_1",
    "eventK_2",
    "eventK_3",
    "eventX_1",
    "eventX_2",
    "eventSecret_1_2",
    "eventSecret_1_3",
    "eventSecret_1_4",
    "frame_k",
    "effect2",
    "BG3",
    "BG4",
    "BG5",
    "BG6",
    "BG7",
    "Title2",
};

// Each number from 0 to 15 stands here once. A repeated number would overwrite a member that
// already holds an effect and leak it, and a left-out one would leave its member null.
const int kSoundEffectLoadOrder[kSoundEffectCount] = {3, 2, 1,  0,  4,  5,  8,  7,
                                                      6, 9, 10, 11, 12, 13, 14, 15};

namespace {

qm::ScriptVM* g_scriptVM = nullptr;

}  // namespace

// SE0 to SE15 by number.
CSoundEffect* CACTGame::*const kEffectMembers[kSoundEffectCount] = {
    &CACTGame::SE0,  &CACTGame::SE1,  &CACTGame::SE2,  &CACTGame::SE3,
    &CACTGame::SE4,  &CACTGame::SE5,  &CACTGame::SE6,  &CACTGame::SE7,
    &CACTGame::SE8,  &CACTGame::SE9,  &CACTGame::SE10, &CACTGame::SE11,
    &CACTGame::SE12, &CACTGame::SE13, &CACTGame::SE14, &CACTGame::SE15};

namespace {

constexpr const char* kPackagePath = "\\data\\MainData.bin";
constexpr const char* kFontPath = "\\font\\PelkR04N_.TTF";

}  // namespace

qm::ScriptVM* ScriptVMInstance() { return g_scriptVM; }

CPackageLoad::CPackageLoad(const CGameSetup& setup)
    : Package(std::make_unique<CArchiveReader>()), pictureThreads_(setup.pictureThreads) {
  qm::LogHold hold;
  Package->SetKey(PackageKeySetting());
  // A missing or damaged package leaves every texture empty; nothing more is said.
  Package->Open(qm::ResolveGamePath(CGame::GameFolder(setup), kPackagePath));
  openLog_ = hold.Take();
  PackagePictures.assign(kTextureCount, SPackagePicture{});
  uint64_t headers = 0;
  for (size_t i = 0; i < PackagePictures.size(); ++i) {
    const ARCHIVE_ENTRY* entry = Package->Find(std::string(kTextureNames[i]) + ".png");
    if (!entry || !entry->data) continue;
    SPackagePicture& picture = PackagePictures[i];
    picture.entry = entry;
    qm::PngHeaderSize(entry->data, entry->size, picture.width, picture.height);
    headers += static_cast<uint64_t>(picture.width) * static_cast<uint64_t>(picture.height);
    picture.decoding = headers <= kMaxPictureTexels;
  }
}

CPackageLoad::~CPackageLoad() = default;

CGameSetup CPackageLoad::DecodingOnceTheWindowIsMade(const CGameSetup& setup) {
  CGameSetup decoding = setup;
  decoding.windowMade = [this, next = setup.windowMade] {
    if (next) next();
    StartDecoding();
  };
  return decoding;
}

void CPackageLoad::StartDecoding() {
  if (Pictures) return;
  std::vector<CPictureDecoder::SSource> sources(PackagePictures.size());
  for (size_t i = 0; i < sources.size(); ++i) {
    const SPackagePicture& picture = PackagePictures[i];
    if (picture.decoding)
      sources[i] = {picture.entry->data, picture.entry->size, picture.entry->name};
  }
  Pictures = std::make_unique<CPictureDecoder>(
      std::move(sources), pictureThreads_ < 0 ? CPictureDecoder::DefaultThreads()
                                              : static_cast<unsigned>(pictureThreads_));
}

void CPackageLoad::TellPackageOpened() {
  for (const std::string& line : openLog_) qm::LogLine(line);
  openLog_.clear();
}

CACTGame::CACTGame(const CGameSetup& setup, const std::string& reportPath)
    : CPackageLoad(setup),
      CGame("Quillmere", false, DecodingOnceTheWindowIsMade(setup)),
      CConfig(CGame::ExeDir),
      CSaveRecords(CGame::ExeDir) {
  // Whatever runs during construction may already reach the game through g_game.
  if (!g_game) g_game = this;

  // Text is Shift-JIS bytes from end to end, so no named locale is needed; the one
  // the game once asked for does not exist here.
  qm::LogLine("locale: \"japanese\" is not available; text is handled as Shift-JIS bytes");

  TellPackageOpened();

  ConfirmQuit = 0;
  Windows().ShowCursor(false);
  TicksPerSecond = 60.0;
  PauseWhenInactive = 1;
  CatchUp = 0;

  qm::Device* device = Graphics ? Graphics->GetDevice() : nullptr;
  // Each texture is made here, in index order, as its picture comes from the decoding
  // threads, which start now that the window is made. The pictures together stay within
  // kMaxPictureTexels, each weighed by its header before it is decoded: one that the
  // headers before it would already take past the sum was not sent to be decoded; it
  // waits until the pictures before it are made, and is decoded here if it fits.
  StartDecoding();
  Textures.reserve(kTextureCount);
  uint64_t texels = 0;
  for (size_t i = 0; i < kTextureCount; ++i) {
    const std::string entry = std::string(kTextureNames[i]) + ".png";
    const SPackagePicture& picture = PackagePictures[i];
    const int width = picture.width, height = picture.height;
    const uint64_t weight = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // An entry that is missing still takes its place, so no index shifts.
    CTexture* texture = nullptr;
    if (picture.decoding || !picture.entry) {
      texture = new CTexture(device, entry.c_str(), Pictures->Take(i),
                             !picture.entry && Package->LastError().empty());
    } else if (texels + weight > kMaxPictureTexels) {
      qm::LogLine("picture " + entry + " (" + std::to_string(width) + "x" + std::to_string(height) +
                  ") left empty: the pictures would pass the " + std::to_string(kMaxPictureTexels) +
                  " texels they may take together");
      texture = new CTexture(device, static_cast<const ARCHIVE_ENTRY*>(nullptr));
    } else {
      texture = new CTexture(device, entry.c_str(), Package.get());
    }
    texels += static_cast<uint64_t>(texture->GetImageWidth()) *
              static_cast<uint64_t>(texture->GetImageHeight());
    Textures.push_back(texture);
  }
  // Its workers are done; nothing of them may outlast the textures.
  Pictures.reset();

  SoundPlayer = new CSoundPlayer(Audio(), false, 1);
  for (int n : kSoundEffectLoadOrder) {
    this->*kEffectMembers[n] = LoadSE(std::to_string(n) + ".wav");
  }

  TableFolder = ExeDir;
  LoadTables();

  Music = new CMusic(Audio());
  Music->SetVolume(1.0f);
  MusicPlaying = 0;

  const std::string configPath = ConfigPath();
  SetBGMVolume(ReadConfigValue(configPath, "Volume", "Music") / 100.0f);
  SetSEVolume(ReadConfigValue(configPath, "Volume", "Sound") / 100.0f);

  Tasks = new CTaskList(kTaskSlotSize, kTaskSlotCount);

  MapDefs.reserve(MapTable.size());
  for (const TableRecord& record : MapTable) MapDefs.push_back(new CMapData(record));

  TimeScale = 1.0f;
  Zoom = 1.0f;
  ViewCenter = {320.0f, 240.0f};
  ReplayMode = 0;
  PassTarget = 0;
  TrailTarget = 2;
  TrailScale = 1.02f;
  TrailAlpha = 0.9999f;
  Trail = 0;
  GlowPass = 1;
  ShakeFrames = 0;
  ShakeRange = 5;
  TargetCount = 5;

  Targets.assign(TargetCount, nullptr);
  TargetDepth.assign(TargetCount, nullptr);
  if (device) {
    for (int i = 0; i < TargetCount; ++i) {
      device->CreateTexture(kRenderTargetSize, kRenderTargetSize, 1, qm::kUsageRenderTarget,
                            qm::Format::A8R8G8B8, qm::Pool::Default, &Targets[i]);
      device->CreateDepthStencilSurface(kRenderTargetSize, kRenderTargetSize, qm::Format::D16, 0, 0,
                                        true, &TargetDepth[i]);
    }
    device->CreateVertexBuffer(4 * 36, 0, qm::kFvfXyzRhw | qm::kFvfDiffuse | qm::kFvfTex2,
                               qm::Pool::Managed, &QuadBuffer);
    device->GetRenderTarget(0, &BackBuffer);
    device->GetDepthStencilSurface(&BackDepth);
  }

  ScreenColor = 0xFF000000;

  delete g_scriptVM;
  g_scriptVM = new qm::ScriptVM(1024);
  for (const char* library : {"io", "blob", "math", "string"}) g_scriptVM->RegisterLibrary(library);
  g_scriptVM->SetErrorHandlers();
  g_scriptVM->SetPrintFunction(ScriptPrint);

  // The table reader's echo above went to the old log; the file starts with the build.
  OpenReport(reportPath, std::string(__DATE__) + __TIME__ + "\n");

  const std::string fontPath = qm::ResolveGamePath(ExeDir, kFontPath);
  if (!qm::AddGameFontFile(fontPath)) {
    // The file it tried on a line of its own, in characters any desktop can draw: one
    // without Japanese fonts shows the first line as boxes.
    qm::ShowMessageBox(nullptr, "フォント読込失敗\n" + qm::AsciiPath(fontPath), "",
                       qm::MessageBoxButtons::Ok);
  }

  Package.reset();

  SavedZoom = 1.0f;
  CursorControl = 0;

  InitSaveData(Progress);
  InitSaveData(Suspended);
  Suspended.Chapter = -1;

  UseSystemFont = ReadConfigValue(configPath, "Font", "Use") != 0;

  Continues = -1;
}

CACTGame::~CACTGame() {
  ShutdownScriptVM();

  // Tasks go first: their destructors may still reach the game, its stages and its
  // glyph cache.
  delete Tasks;
  Tasks = nullptr;
  for (CStage* stage : Stages) delete stage;
  Stages.clear();
  ReleaseAllFontTex();

  for (CTexture* texture : Textures) delete texture;
  Textures.clear();

  qm::SafeRelease(BackBuffer);
  qm::SafeRelease(BackDepth);
  qm::SafeRelease(QuadBuffer);
  for (qm::Texture*& target : Targets) qm::SafeRelease(target);
  for (qm::Surface*& depth : TargetDepth) qm::SafeRelease(depth);

  for (CMapData* map : MapDefs) delete map;
  MapDefs.clear();

  for (CSoundEffect* CACTGame::*member : kEffectMembers) {
    delete (this->*member);
    this->*member = nullptr;
  }
  delete SoundPlayer;
  SoundPlayer = nullptr;
  delete Music;
  Music = nullptr;

  // The constructor takes g_game only when it is null, so a second object destroyed here must not
  // clear the first one's pointer.
  if (g_game == this) g_game = nullptr;
  // The CGame part then deletes the input and the device, and the report closes last.
}

CStage* CACTGame::GetCurrentStage() const {
  // An empty stage list also ends here: CurrentStage 0 is not below a count of 0.
  if (CurrentStage < 0 || CurrentStage >= StageCount()) return nullptr;
  return Stages[CurrentStage];
}

int32_t CACTGame::ReadConfigValue(const std::string& path, const char* section,
                                  const char* key) const {
  // The leading :: selects the free function; without it the member would call itself without end.
  return ::ReadConfigValue(path, section, key);
}

// MusicVolume reads the settings file again on each call, so a volume just saved takes effect
// here.
void CACTGame::ApplyMusicVolume() { SetBGMVolume(MusicVolume()); }

void CACTGame::LoadKeyConfig(bool apply) {
  if (Input) ::LoadKeyConfig(static_cast<const CConfig&>(*this), *Input, apply);
}

bool CACTGame::SaveKeyConfig() {
  return Input && ::SaveKeyConfig(static_cast<CConfig&>(*this), *Input);
}

void CACTGame::ScriptPrint(qm::ScriptVM* /*vm*/, const char* format, ...) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  // Formatting takes two passes, and the measuring pass uses up its argument list, so it works on
  // a copy. "x=%d" with 12 measures 4, the buffer gets 5 bytes for the terminator, and resize
  // drops that byte again. An empty result or a format error, which gives a negative length,
  // writes nothing.
  va_list sizing;
  va_copy(sizing, args);
  const int length = std::vsnprintf(nullptr, 0, format, sizing);
  va_end(sizing);
  if (length > 0) {
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    qm::Log() << text;
    qm::Log().flush();
  }
  va_end(args);
}

void CACTGame::ShutdownScriptVM() {
  delete g_scriptVM;
  // Nulling the pointer lets the destructor call this again after an earlier shutdown, since
  // deleting null does nothing.
  g_scriptVM = nullptr;
}

void CACTGame::FillColorCallback(qm::ColorValue* out, const float* /*texCoord*/,
                                 const float* /*texelSize*/, void* data) {
  if (out && data) *out = *static_cast<const qm::ColorValue*>(data);
}
