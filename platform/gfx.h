// The drawing device the game's code was written against: a graphics system that
// makes a device for a window (with device types and vertex-processing modes to fall
// back through), reference-counted textures, surfaces and vertex buffers, render,
// texture-stage and sampler states, pre-transformed vertices, render targets with
// depth surfaces, and the lost / ready-to-reset cycle.
//
// The rules of the original fixed-function pipeline hold: positions in pixels with
// y down, pixel centres on whole numbers, row 0 at the top of every target, blending
// with the same factors for alpha as for colour, counter-clockwise culling judged on
// screen. Backends: OpenGL 3.3 core (gl_device.h) and a fake without pixels
// (fake_gfx.h). The bookkeeping that decides whether a reset may go ahead lives here,
// shared by both.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

namespace qm {

class Device;
class Window;

enum class Format : uint32_t { Unknown = 0, A8R8G8B8, X8R8G8B8, D16 };
enum class Pool : uint32_t { Default = 0, Managed, SystemMem };
enum : uint32_t { kUsageRenderTarget = 0x1, kUsageDepthStencil = 0x2, kUsageDynamic = 0x200 };
enum : uint32_t { kLockReadOnly = 0x10, kLockDiscard = 0x2000 };
enum : uint32_t { kClearTarget = 0x1, kClearZBuffer = 0x2, kClearStencil = 0x4 };

// Vertex formats: position x, y, z, rhw; then a diffuse ARGB colour; then texture
// coordinate sets of two floats each.
enum : uint32_t { kFvfXyzRhw = 0x004, kFvfDiffuse = 0x040, kFvfTex1 = 0x100, kFvfTex2 = 0x200 };
constexpr uint32_t kFvfTexCountMask = 0xF00;
constexpr uint32_t kFvfTexCountShift = 8;

enum class PrimitiveType : uint32_t {
  PointList = 1,
  LineList,
  LineStrip,
  TriangleList,
  TriangleStrip,
  TriangleFan
};

enum class RenderState : uint32_t {
  ZEnable,
  ZWriteEnable,
  ZFunc,
  AlphaBlendEnable,
  SrcBlend,
  DestBlend,
  CullMode,
  DitherEnable,
  SpecularEnable,
  Lighting,
  ScissorTestEnable,
  Count
};
enum : uint32_t {
  kBlendZero = 1,
  kBlendOne,
  kBlendSrcColor,
  kBlendInvSrcColor,
  kBlendSrcAlpha,
  kBlendInvSrcAlpha,
  kBlendDestAlpha,
  kBlendInvDestAlpha,
  kBlendDestColor,
  kBlendInvDestColor
};
enum : uint32_t { kCullNone = 1, kCullCW, kCullCCW };
enum : uint32_t {
  kCmpNever = 1,
  kCmpLess,
  kCmpEqual,
  kCmpLessEqual,
  kCmpGreater,
  kCmpNotEqual,
  kCmpGreaterEqual,
  kCmpAlways
};

enum class TextureStageState : uint32_t {
  ColorOp,
  ColorArg1,
  ColorArg2,
  AlphaOp,
  AlphaArg1,
  AlphaArg2,
  Count
};
enum : uint32_t {
  kTopDisable = 1,
  kTopSelectArg1,
  kTopSelectArg2,
  kTopModulate,
  kTopModulate2x,
  kTopModulate4x,
  kTopAdd
};
enum : uint32_t { kTaDiffuse = 0, kTaCurrent = 1, kTaTexture = 2 };

enum class SamplerState : uint32_t {
  AddressU,
  AddressV,
  MagFilter,
  MinFilter,
  MipFilter,
  BorderColor,  // ARGB, what border addressing samples outside 0 to 1
  Count
};
enum : uint32_t { kFilterNone = 0, kFilterPoint, kFilterLinear };
enum : uint32_t { kAddressWrap = 1, kAddressMirror, kAddressClamp, kAddressBorder };

enum class TransformState : uint32_t { World, View, Projection, Count };

enum class DeviceType : uint32_t { Hal, Ref };
enum class VertexProcessing : uint32_t { Mixed, Hardware, Software };

// What a device answers when asked whether it can draw.
enum class DeviceState : uint32_t { Ok, Lost, NotReset };

constexpr int kMaxTextureStages = 8;
// Rows a ripple may shift (SetRowShifts).
constexpr int kMaxShiftedRows = 512;
// No surface is larger than this on either side.
constexpr int kMaxSurfaceSide = 16384;
constexpr int kMaxLights = 8;

struct Matrix {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};
struct ColorValue {
  float r = 0, g = 0, b = 0, a = 0;
};
struct Vector3 {
  float x = 0, y = 0, z = 0;
};
enum : uint32_t { kLightPoint = 1, kLightSpot, kLightDirectional };
struct Light {
  uint32_t type = kLightDirectional;
  ColorValue diffuse, specular, ambient;
  Vector3 position, direction;
  float range = 0, falloff = 0, attenuation0 = 0, attenuation1 = 0, attenuation2 = 0, theta = 0,
        phi = 0;
};

struct SurfaceDesc {
  Format format = Format::Unknown;
  uint32_t usage = 0;
  Pool pool = Pool::Default;
  int width = 0;
  int height = 0;
};
// Pixels of a surface from (left, top) up to but not including (right, bottom).
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};
struct LockedRect {
  int pitch = 0;
  void* bits = nullptr;
};
struct DisplayMode {
  int width = 0;
  int height = 0;
  int refreshRate = 0;  // 0: unknown, or not paced by the display
  Format format = Format::X8R8G8B8;
};

struct PresentParameters {
  int backBufferWidth = 0;  // 0: the window's client size
  int backBufferHeight = 0;
  Format backBufferFormat = Format::A8R8G8B8;
  Window* deviceWindow = nullptr;
  bool windowed = true;
  bool enableAutoDepthStencil = false;
  Format autoDepthStencilFormat = Format::D16;
  int fullScreenRefreshRate = 0;
  int presentationInterval = 1;  // 1: wait for the vertical retrace; 0: do not
};

// Reference counting as the original's interfaces do it: made with one reference,
// freed when the last is released. The device's own bindings (current render
// target, bound textures, ...) hold references too.
class Unknown {
 public:
  Unknown(const Unknown&) = delete;
  Unknown& operator=(const Unknown&) = delete;
  virtual uint32_t AddRef();
  virtual uint32_t Release();
  virtual uint32_t RefCount() const { return refs_; }

 protected:
  Unknown() = default;
  virtual ~Unknown() = default;

 private:
  uint32_t refs_ = 1;
};

// Releases p when it is set and nulls it.
template <class T>
void SafeRelease(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

enum class ResourceType : uint32_t { Texture, Surface, VertexBuffer };

class Resource : public Unknown {
 public:
  // Null once the device is gone; every operation then fails.
  Device* GetDevice() const { return device_; }
  Pool GetPool() const { return pool_; }
  ResourceType Type() const { return type_; }

  // Backend-private storage: an object name and what kind of object it names (read
  // when the resource is freed, after its own class has already gone).
  uint32_t handle = 0;
  uint32_t handleKind = 0;

 protected:
  Resource(Device* device, ResourceType type, Pool pool, bool tracked);
  ~Resource() override;

 private:
  friend class Device;
  Device* device_;
  ResourceType type_;
  Pool pool_;
  bool tracked_;
};

class Texture;

class Surface : public Resource {
 public:
  enum class Kind { BackBuffer, AutoDepth, TextureLevel, DepthStencil };

  bool GetDesc(SurfaceDesc& desc) const;
  Kind GetKind() const { return kind_; }
  // The texture a level belongs to; null for other surfaces.
  Texture* GetContainer() const { return container_; }
  bool IsDepth() const { return kind_ == Kind::AutoDepth || kind_ == Kind::DepthStencil; }

  // A texture's level shares the texture's reference count.
  uint32_t AddRef() override;
  uint32_t Release() override;
  uint32_t RefCount() const override;

 private:
  friend class Device;
  friend class Texture;
  Surface(Device* device, Kind kind, Texture* container, const SurfaceDesc& desc);

  Kind kind_;
  Texture* container_;
  SurfaceDesc desc_;
};

// Which texels of a picture are wholly opaque, kept in blocks of kBlock x kBlock: what
// is drawn opaquely over a target replaces what was there, so it needs no blending.
class Opacity {
 public:
  static constexpr int kBlock = 8;
  // Nothing known: no texel counts as opaque.
  Opacity() = default;
  // Of width x height texels, rows pitch texels apart.
  Opacity(const uint32_t* texels, int width, int height, int pitch);
  // Whether every texel of [x0, x1) x [y0, y1) is known to be opaque; an empty or
  // out-of-range rectangle is not.
  bool IsOpaque(int x0, int y0, int x1, int y1) const;

 private:
  int width_ = 0, height_ = 0, columns_ = 0;
  std::vector<uint8_t> blocks_;  // 1: every texel of the block is opaque
};

class Texture : public Resource {
 public:
  bool GetLevelDesc(int level, SurfaceDesc& desc) const;
  int GetLevelCount() const { return 1; }
  // Adds a reference to the texture, which the surface's release gives back.
  bool GetSurfaceLevel(int level, Surface** out);
  // The whole of level 0, as the size GetLevelDesc reports. Render targets cannot be locked.
  bool LockRect(int level, LockedRect* out, uint32_t flags);
  bool UnlockRect(int level);

  // The size the texels are stored at; a loaded picture is kept at its own size while
  // its description reports the size rounded up to powers of two.
  int StorageWidth() const { return storageWidth_; }
  int StorageHeight() const { return storageHeight_; }
  // What its texels are known to hold, in storage texels; nothing for a render target.
  const Opacity& GetOpacity() const { return opacity_; }

  // Texel store of backends that keep pixels in memory (the fake).
  std::vector<uint32_t> cpuPixels;

 private:
  friend class Device;
  Texture(Device* device, const SurfaceDesc& desc, int storageWidth, int storageHeight);
  ~Texture() override;

  SurfaceDesc desc_;
  int storageWidth_;
  int storageHeight_;
  Surface* level0_;
  Opacity opacity_;
  std::vector<uint32_t> lockBuffer_;
  bool locked_ = false;
};

class VertexBuffer : public Resource {
 public:
  // size 0 locks from offset to the end. Fails for a range outside the buffer.
  bool Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags);
  bool Unlock();
  uint32_t Length() const { return static_cast<uint32_t>(data_.size()); }
  uint32_t Fvf() const { return fvf_; }
  const unsigned char* Data() const { return data_.data(); }

 private:
  friend class Device;
  VertexBuffer(Device* device, uint32_t length, uint32_t usage, uint32_t fvf, Pool pool);

  std::vector<unsigned char> data_;
  uint32_t usage_;
  uint32_t fvf_;
  bool locked_ = false;
};

// Told of every target switch, clear, draw and present a device goes ahead with,
// before its backend does it; the device's states are those the call sees. Benchmarks
// replay a frame's drawing from it.
class DeviceObserver {
 public:
  virtual ~DeviceObserver() = default;
  virtual void OnSetTarget(Surface* color) = 0;
  // rect: the part of the target cleared.
  virtual void OnClear(uint32_t flags, uint32_t color, const Rect& rect) = 0;
  virtual void OnDraw(PrimitiveType type, const unsigned char* vertices, uint32_t count,
                      uint32_t stride) = 0;
  virtual void OnPresent() = 0;
};

class Device : public Unknown {
 public:
  DeviceState TestCooperativeLevel();
  // Refused while any default-pool resource or any reference to a device surface is
  // held outside the device. Restores every state to its default.
  bool Reset(PresentParameters& params);
  bool Present();
  bool BeginScene();
  bool EndScene();
  // Clears the whole current render target; the viewport always covers it.
  bool Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil);
  // Clears the part of the current render target inside rect, cut to the target.
  bool Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil, const Rect& rect);

  bool GetBackBuffer(int swapChain, int index, Surface** out);
  bool GetRenderTarget(int index, Surface** out);
  bool SetRenderTarget(int index, Surface* surface);
  bool GetDepthStencilSurface(Surface** out);
  bool SetDepthStencilSurface(Surface* surface);
  bool GetDisplayMode(int swapChain, DisplayMode& mode);
  const PresentParameters& GetPresentParameters() const { return params_; }

  bool CreateTexture(int width, int height, int levels, uint32_t usage, Format format, Pool pool,
                     Texture** out);
  // A texture whose texels are stored at (storageWidth, storageHeight) but whose level
  // reports (width, height): the picture loader's rounded-up size. It starts with
  // texels, rows of storageWidth from the top, when they are given (with what is known
  // of their opacity, when that is), else transparent black. The device takes the
  // texels over: a managed texture may keep them until it is first used, as a managed
  // pool copies a texture to the device only when it is needed.
  bool CreateTextureWithStorage(int width, int height, int storageWidth, int storageHeight,
                                Format format, Pool pool, Texture** out,
                                std::vector<uint32_t> texels = {},
                                const Opacity* opacity = nullptr);
  bool CreateDepthStencilSurface(int width, int height, Format format, int multiSample, int quality,
                                 bool discard, Surface** out);
  bool CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                          VertexBuffer** out);

  // While ScissorTestEnable is on, draws change only the pixels inside the scissor
  // rectangle; clears are cut by their own rectangle alone. A render-target change sets
  // the rectangle to the whole new target.
  bool SetScissorRect(const Rect& rect);
  Rect GetScissorRect() const { return scissor_; }
  // A ripple for the draws that follow: a pixel (x, y) of a row y below rows shows what
  // the draw puts at (x - shifts[y], y) where that lies in [0, limit), and what it puts
  // at (x, y) elsewhere. Its texture coordinates move with it; its diffuse colour is its
  // own. Drawing into a target (not the back buffer), a lone sprite so shifted row by
  // row takes one pass. Null shifts, or no rows, end it; false for more rows than
  // kMaxShiftedRows.
  bool SetRowShifts(const int16_t* shifts, int rows, int limit);
  bool RowsShifted() const { return !rowShifts_.empty(); }
  bool SetRenderState(RenderState state, uint32_t value);
  uint32_t GetRenderState(RenderState state) const;
  bool SetTextureStageState(int stage, TextureStageState state, uint32_t value);
  uint32_t GetTextureStageState(int stage, TextureStageState state) const;
  bool SetSamplerState(int sampler, SamplerState state, uint32_t value);
  uint32_t GetSamplerState(int sampler, SamplerState state) const;
  bool SetTexture(int stage, Texture* texture);
  Texture* GetTexture(int stage) const;
  bool SetTransform(TransformState state, const Matrix& matrix);
  bool GetTransform(TransformState state, Matrix& matrix) const;
  bool SetLight(int index, const Light& light);
  bool GetLight(int index, Light& light) const;
  bool LightEnable(int index, bool enable);
  bool GetLightEnable(int index) const;

  bool SetFVF(uint32_t fvf);
  uint32_t GetFVF() const { return fvf_; }
  bool SetStreamSource(int stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride);
  bool DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount);
  bool DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                       uint32_t stride);

  // Copies a colour surface's pixels out, rows from the top, as ARGB (tests).
  bool ReadSurfacePixels(Surface* surface, std::vector<uint32_t>& argb, int& width, int& height);

  // Test hook: the device is lost for lostPolls answers, then ready to be reset.
  void SimulateLoss(int lostPolls = 1);
  // How many tracked resources exist, and how many would block a reset now.
  size_t LiveResourceCount() const { return live_.size(); }
  size_t BlockingReferenceCount() const;
  int PresentCount() const { return presents_; }
  int DrawCount() const { return draws_; }
  // Not owned; null stops the reports.
  void SetObserver(DeviceObserver* observer) { observer_ = observer; }

  // Size of the current render target.
  int TargetWidth() const { return targetWidth_; }
  int TargetHeight() const { return targetHeight_; }

 protected:
  explicit Device(const PresentParameters& params);
  ~Device() override;
  // The backend calls this at the end of its construction: makes the back buffer and
  // depth surface and sets every state to its default.
  bool Initialize();
  // Every backend's destructor calls this first, while its own objects still exist.
  void Shutdown();

  // Backend work. Objects passed here are valid for the call.
  virtual bool DoReset(const PresentParameters& params) = 0;
  virtual bool DoPresent() = 0;
  virtual void DoClear(uint32_t flags, uint32_t color, float z) = 0;
  // rect lies inside the target and leaves part of it out. A backend without its own
  // clears the whole target, a superset that callers must be able to live with.
  virtual void DoClearRect(uint32_t flags, uint32_t color, float z, const Rect& rect) {
    (void)rect;
    DoClear(flags, color, z);
  }
  virtual bool DoDisplayMode(DisplayMode& mode) = 0;
  // texels: the storage's first content, rows of StorageWidth, for the backend to keep;
  // empty: transparent black.
  virtual bool DoCreateTexture(Texture& texture, std::vector<uint32_t>&& texels) = 0;
  virtual void DoUploadTexture(Texture& texture, const uint32_t* pixels, int pitchPixels) = 0;
  virtual void DoReadTexture(Texture& texture, uint32_t* pixels, int pitchPixels) = 0;
  virtual bool DoCreateDepth(Surface& surface) = 0;
  virtual bool DoCreateBackBuffer(Surface& color, Surface* depth) = 0;
  virtual void DoFree(Resource& resource) = 0;
  virtual void DoSetTarget(Surface* color, Surface* depth) = 0;
  virtual void DoDraw(PrimitiveType type, const unsigned char* vertices, uint32_t vertexCount,
                      uint32_t stride) = 0;
  virtual bool DoReadPixels(Surface& surface, std::vector<uint32_t>& argb) = 0;

  static SurfaceDesc DescOf(const Surface& s) { return s.desc_; }

  // Current state, for the backend's draws.
  uint32_t renderStates_[static_cast<int>(RenderState::Count)] = {};
  uint32_t stageStates_[kMaxTextureStages][static_cast<int>(TextureStageState::Count)] = {};
  uint32_t samplerStates_[kMaxTextureStages][static_cast<int>(SamplerState::Count)] = {};
  Texture* textures_[kMaxTextureStages] = {};
  uint32_t fvf_ = 0;
  Surface* renderTarget_ = nullptr;
  Surface* depthStencil_ = nullptr;
  Rect scissor_;
  std::vector<int16_t> rowShifts_;
  int rowShiftLimit_ = 0;
  Surface* backBuffer_ = nullptr;
  Surface* autoDepth_ = nullptr;
  PresentParameters params_;

 private:
  friend class Resource;
  friend class Texture;
  bool MakeTexture(int width, int height, int storageWidth, int storageHeight, uint32_t usage,
                   Format format, Pool pool, Texture** out, std::vector<uint32_t> texels = {},
                   const Opacity* opacity = nullptr);
  void SetDefaultStates();
  void UnbindAll();
  bool MakeSwapChainSurfaces();
  void ApplyTarget();
  uint32_t BindingsOf(const Resource* r) const;

  std::unordered_set<Resource*> live_;
  VertexBuffer* stream_ = nullptr;
  uint32_t streamOffset_ = 0;
  uint32_t streamStride_ = 0;
  Matrix transforms_[static_cast<int>(TransformState::Count)];
  std::map<int, Light> lights_;
  std::map<int, bool> lightEnabled_;
  DeviceState state_ = DeviceState::Ok;
  int lostPolls_ = 0;
  bool inScene_ = false;
  int presents_ = 0;
  int draws_ = 0;
  DeviceObserver* observer_ = nullptr;
  int targetWidth_ = 0;
  int targetHeight_ = 0;
};

// The object that makes devices.
class GraphicsSystem {
 public:
  virtual ~GraphicsSystem() = default;
  // On success *out holds a new device with one reference. params' sizes of 0 are
  // replaced by the window's client size.
  virtual bool CreateDevice(int adapter, DeviceType type, VertexProcessing processing,
                            Window* window, PresentParameters& params, Device** out) = 0;
};

// Bytes per vertex of a vertex format; 0 for one the devices cannot draw.
uint32_t VertexSize(uint32_t fvf);
// Vertices a primitive count of that type takes.
uint32_t VertexCount(PrimitiveType type, uint32_t primitiveCount);

// Round up to a power of two (1 for 0 or less).
int NextPowerOfTwo(int n);

}  // namespace qm
