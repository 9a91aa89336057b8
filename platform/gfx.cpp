/*
 * Holds the device's state and enforces its rules, then hands what passes to a backend through the
 * Do hooks. Resources register themselves in the device's live set when built and leave it when
 * destroyed; Shutdown cuts loose those still held. Bindings own references, and Reset compares
 * them with each object's count to find what the game still holds. A backend calls Initialize
 * after construction and Shutdown from its own destructor. Draws use the vertex format, stream and
 * device state left by earlier calls.
 */
#include "platform/gfx.h"

#include <algorithm>
#include <cstring>

#include "platform/log.h"
#include "platform/window.h"

namespace qm {

uint32_t Unknown::AddRef() { return ++refs_; }

uint32_t Unknown::Release() {
  if (refs_ == 0) return 0;
  uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

// Bytes per vertex, or 0 for a format the device cannot draw, which the draw calls then refuse. A
// transformed position takes 16 bytes, so with a diffuse colour and one texture set the result is
// 16 + 4 + 8 = 28.
uint32_t VertexSize(uint32_t fvf) {
  if ((fvf & kFvfXyzRhw) == 0) return 0;
  uint32_t size = 16;
  if (fvf & kFvfDiffuse) size += 4;
  uint32_t sets = (fvf & kFvfTexCountMask) >> kFvfTexCountShift;
  if (sets > 2) return 0;
  return size + sets * 8;
}

// Two strip triangles need 4 vertices, two list triangles 6. Zero primitives must give 0 before
// the switch, as a strip would otherwise claim 2 vertices.
uint32_t VertexCount(PrimitiveType type, uint32_t n) {
  if (n == 0) return 0;
  switch (type) {
    case PrimitiveType::PointList:
      return n;
    case PrimitiveType::LineList:
      return n * 2;
    case PrimitiveType::LineStrip:
      return n + 1;
    case PrimitiveType::TriangleList:
      return n * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan:
      return n + 2;
  }
  return 0;
}

// 640 gives 1024 and 256 stays 256. The cap keeps the shift inside int, so an n above 1 << 30 gets
// a result smaller than itself.
int NextPowerOfTwo(int n) {
  int p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

// ---- resources

Resource::Resource(Device* device, ResourceType type, Pool pool, bool tracked)
    : device_(device), type_(type), pool_(pool), tracked_(tracked) {
  if (device_ && tracked_) device_->live_.insert(this);
}

Resource::~Resource() {
  if (device_ && tracked_) {
    // By this point the derived part of the object is destroyed, so a DoFree called from here can
    // rely only on what Resource itself holds. After Shutdown device_ is null and the hook is not
    // called a second time.
    device_->DoFree(*this);
    device_->live_.erase(this);
  }
}

Surface::Surface(Device* device, Kind kind, Texture* container, const SurfaceDesc& desc)
    : Resource(device, ResourceType::Surface, desc.pool, kind != Kind::TextureLevel),
      kind_(kind),
      container_(container),
      desc_(desc) {}

// A texture's level surface has no life of its own. Its references are the texture's, so holding
// the surface keeps the texture alive and releasing the last one destroys both.
uint32_t Surface::AddRef() { return container_ ? container_->AddRef() : Unknown::AddRef(); }
uint32_t Surface::Release() { return container_ ? container_->Release() : Unknown::Release(); }
uint32_t Surface::RefCount() const {
  return container_ ? container_->RefCount() : Unknown::RefCount();
}

bool Surface::GetDesc(SurfaceDesc& desc) const {
  desc = desc_;
  return true;
}

// Records for each kBlock-sized square whether all its pixels are fully opaque, so IsOpaque need
// not scan texels. The pitch counts texels, not bytes. Missing texels or an empty size give an
// empty map.
Opacity::Opacity(const uint32_t* texels, int width, int height, int pitch)
    : width_(width), height_(height), columns_((width + kBlock - 1) / kBlock) {
  if (!texels || width <= 0 || height <= 0) {
    *this = Opacity();
    return;
  }
  const int rows = (height + kBlock - 1) / kBlock;
  blocks_.assign(static_cast<size_t>(columns_) * rows, 0);
  std::vector<uint32_t> all(static_cast<size_t>(columns_));
  for (int by = 0; by < rows; ++by) {
    // All ones leave an AND unchanged. One pixel with alpha 0x80 among pixels with 0xFF pulls the
    // top byte down to 0x80, and the block no longer counts as opaque.
    std::fill(all.begin(), all.end(), 0xFFFFFFFFu);
    for (int y = by * kBlock; y < std::min(height, (by + 1) * kBlock); ++y) {
      const uint32_t* row = texels + static_cast<size_t>(y) * pitch;
      for (int x = 0; x < width; ++x) all[static_cast<size_t>(x / kBlock)] &= row[x];
    }
    for (int bx = 0; bx < columns_; ++bx)
      blocks_[static_cast<size_t>(by) * columns_ + bx] =
          (all[static_cast<size_t>(bx)] >> 24) == 0xFF;
  }
}

// Takes a half-open rectangle and needs every block it touches to be opaque. It can therefore
// answer false for an opaque rectangle, when a translucent pixel lies elsewhere in a touched
// block.
bool Opacity::IsOpaque(int x0, int y0, int x1, int y1) const {
  if (blocks_.empty() || x0 < 0 || y0 < 0 || x1 > width_ || y1 > height_ || x0 >= x1 || y0 >= y1)
    return false;
  // Subtracting 1 keeps a rectangle that ends exactly on a block boundary from testing the next
  // block, which may not exist at the edge.
  for (int by = y0 / kBlock; by <= (y1 - 1) / kBlock; ++by)
    for (int bx = x0 / kBlock; bx <= (x1 - 1) / kBlock; ++bx)
      if (!blocks_[static_cast<size_t>(by) * columns_ + bx]) return false;
  return true;
}

Texture::Texture(Device* device, const SurfaceDesc& desc, int storageWidth, int storageHeight)
    : Resource(device, ResourceType::Texture, desc.pool, true),
      desc_(desc),
      storageWidth_(storageWidth),
      storageHeight_(storageHeight),
      level0_(new Surface(device, Surface::Kind::TextureLevel, this, desc)) {}

// Deleted directly, since Release on the level surface would be passed back to this texture.
Texture::~Texture() { delete level0_; }

bool Texture::GetLevelDesc(int level, SurfaceDesc& desc) const {
  if (level != 0) return false;
  desc = desc_;
  return true;
}

bool Texture::GetSurfaceLevel(int level, Surface** out) {
  if (!out) return false;
  *out = nullptr;
  if (level != 0) return false;
  AddRef();
  *out = level0_;
  return true;
}

// Hands out a temporary buffer that reaches the backend only in UnlockRect. Its rows have the
// logical width: a 1024 by 512 texture stored as 640 by 480 gets a pitch of 4096 bytes, and only
// the top-left 640 by 480 is read or uploaded.
bool Texture::LockRect(int level, LockedRect* out, uint32_t flags) {
  if (!out) return false;
  *out = LockedRect{};
  if (!GetDevice() || level != 0 || locked_ || (desc_.usage & kUsageRenderTarget)) return false;
  int width = std::max(desc_.width, storageWidth_);
  int height = std::max(desc_.height, storageHeight_);
  lockBuffer_.assign(static_cast<size_t>(width) * height, 0);
  // With the discard flag the buffer stays zero, so pixels the caller leaves unwritten become zero
  // in the texture and lose their former value.
  if (!(flags & kLockDiscard)) GetDevice()->DoReadTexture(*this, lockBuffer_.data(), width);
  locked_ = true;
  out->pitch = width * 4;
  out->bits = lockBuffer_.data();
  return true;
}

// The width must be worked out as in LockRect, because it is the pitch of the buffer. If the
// device has gone in between, the pixels are dropped and the lock still ends.
bool Texture::UnlockRect(int level) {
  if (level != 0 || !locked_) return false;
  locked_ = false;
  if (GetDevice()) {
    int width = std::max(desc_.width, storageWidth_);
    GetDevice()->DoUploadTexture(*this, lockBuffer_.data(), width);
    opacity_ = Opacity(lockBuffer_.data(), storageWidth_, storageHeight_, width);
  }
  lockBuffer_.clear();
  lockBuffer_.shrink_to_fit();
  return true;
}

VertexBuffer::VertexBuffer(Device* device, uint32_t length, uint32_t usage, uint32_t fvf, Pool pool)
    : Resource(device, ResourceType::VertexBuffer, pool, true),
      data_(length, 0),
      usage_(usage),
      fvf_(fvf) {}

// Gives a pointer straight into the data, so Unlock has nothing to copy. Size 0 means the rest of
// the buffer: with 100 bytes and offset 40 it becomes 60.
bool VertexBuffer::Lock(uint32_t offset, uint32_t size, void** out, uint32_t) {
  if (!out) return false;
  *out = nullptr;
  if (!GetDevice() || locked_ || offset > data_.size()) return false;
  if (size == 0) size = static_cast<uint32_t>(data_.size()) - offset;
  if (size > data_.size() - offset) return false;
  locked_ = true;
  *out = data_.data() + offset;
  return true;
}

bool VertexBuffer::Unlock() {
  if (!locked_) return false;
  locked_ = false;
  return true;
}

// ---- device

Device::Device(const PresentParameters& params) : params_(params) {}

Device::~Device() = default;

// Separate from the constructor because it calls hooks that only a fully built derived object can
// answer. Sizes of zero must be resolved before this call; they are refused here.
bool Device::Initialize() {
  if (params_.backBufferWidth <= 0 || params_.backBufferHeight <= 0 ||
      params_.backBufferWidth > kMaxSurfaceSide || params_.backBufferHeight > kMaxSurfaceSide)
    return false;
  if (!MakeSwapChainSurfaces()) return false;
  SetDefaultStates();
  ApplyTarget();
  return true;
}

void Device::Shutdown() {
  UnbindAll();
  SafeRelease(backBuffer_);
  SafeRelease(autoDepth_);
  // What the game still holds outlives the device as an empty shell.
  for (Resource* r : live_) {
    DoFree(*r);
    // A null device tells the destructor to skip DoFree and the live set, neither of which may be
    // reached once the device is gone.
    r->device_ = nullptr;
  }
  live_.clear();
}

bool Device::MakeSwapChainSurfaces() {
  SurfaceDesc color;
  color.format = params_.backBufferFormat;
  color.usage = kUsageRenderTarget;
  color.pool = Pool::Default;
  color.width = params_.backBufferWidth;
  color.height = params_.backBufferHeight;
  backBuffer_ = new Surface(this, Surface::Kind::BackBuffer, nullptr, color);
  if (params_.enableAutoDepthStencil) {
    SurfaceDesc depth = color;
    depth.format = params_.autoDepthStencilFormat;
    depth.usage = kUsageDepthStencil;
    autoDepth_ = new Surface(this, Surface::Kind::AutoDepth, nullptr, depth);
  }
  if (!DoCreateBackBuffer(*backBuffer_, autoDepth_)) {
    SafeRelease(backBuffer_);
    SafeRelease(autoDepth_);
    return false;
  }
  return true;
}

// Needs nothing bound beforehand: it overwrites renderTarget_ and depthStencil_ without releasing
// them, so a surface still bound would never be freed. That is why Reset calls UnbindAll first.
void Device::SetDefaultStates() {
  auto rs = [this](RenderState s, uint32_t v) { renderStates_[static_cast<int>(s)] = v; };
  rs(RenderState::ZEnable, params_.enableAutoDepthStencil ? 1 : 0);
  rs(RenderState::ZWriteEnable, 1);
  rs(RenderState::ZFunc, kCmpLessEqual);
  rs(RenderState::AlphaBlendEnable, 0);
  rs(RenderState::SrcBlend, kBlendOne);
  rs(RenderState::DestBlend, kBlendZero);
  rs(RenderState::CullMode, kCullCCW);
  rs(RenderState::DitherEnable, 0);
  rs(RenderState::SpecularEnable, 0);
  rs(RenderState::Lighting, 1);
  rs(RenderState::ScissorTestEnable, 0);
  for (int i = 0; i < kMaxTextureStages; ++i) {
    uint32_t* t = stageStates_[i];
    t[static_cast<int>(TextureStageState::ColorOp)] = i == 0 ? kTopModulate : kTopDisable;
    t[static_cast<int>(TextureStageState::ColorArg1)] = kTaTexture;
    t[static_cast<int>(TextureStageState::ColorArg2)] = kTaCurrent;
    t[static_cast<int>(TextureStageState::AlphaOp)] = i == 0 ? kTopSelectArg1 : kTopDisable;
    t[static_cast<int>(TextureStageState::AlphaArg1)] = kTaTexture;
    t[static_cast<int>(TextureStageState::AlphaArg2)] = kTaCurrent;
    uint32_t* s = samplerStates_[i];
    s[static_cast<int>(SamplerState::AddressU)] = kAddressWrap;
    s[static_cast<int>(SamplerState::AddressV)] = kAddressWrap;
    s[static_cast<int>(SamplerState::MagFilter)] = kFilterPoint;
    s[static_cast<int>(SamplerState::MinFilter)] = kFilterPoint;
    s[static_cast<int>(SamplerState::MipFilter)] = kFilterNone;
    s[static_cast<int>(SamplerState::BorderColor)] = 0;
  }
  rowShifts_.clear();
  rowShiftLimit_ = 0;
  fvf_ = 0;
  for (Matrix& m : transforms_) m = Matrix{};
  lights_.clear();
  lightEnabled_.clear();
  if (backBuffer_) {
    backBuffer_->AddRef();
    renderTarget_ = backBuffer_;
  }
  if (autoDepth_) {
    autoDepth_->AddRef();
    depthStencil_ = autoDepth_;
  }
}

void Device::UnbindAll() {
  for (Texture*& t : textures_) SafeRelease(t);
  SafeRelease(stream_);
  SafeRelease(renderTarget_);
  SafeRelease(depthStencil_);
}

// Sets the scissor back to the whole target, so a caller must set its own scissor after changing
// surfaces. A texture target counts with its storage size, the area that really has pixels.
void Device::ApplyTarget() {
  targetWidth_ = 0;
  targetHeight_ = 0;
  if (renderTarget_) {
    if (Texture* t = renderTarget_->GetContainer()) {
      targetWidth_ = t->StorageWidth();
      targetHeight_ = t->StorageHeight();
    } else {
      targetWidth_ = renderTarget_->desc_.width;
      targetHeight_ = renderTarget_->desc_.height;
    }
  }
  scissor_ = Rect{0, 0, targetWidth_, targetHeight_};
  if (observer_) observer_->OnSetTarget(renderTarget_);
  DoSetTarget(renderTarget_, depthStencil_);
}

// Counts the references the device's bindings hold on r. A texture bound to stages 0 and 1 counts
// 2, and one more if its level surface is the render target.
uint32_t Device::BindingsOf(const Resource* r) const {
  uint32_t n = 0;
  for (Texture* t : textures_) n += t == r;
  if (stream_ == r) ++n;
  auto holds = [r](const Surface* s) {
    return s && (s == r || (s->GetContainer() && s->GetContainer() == r));
  };
  if (holds(renderTarget_)) ++n;
  if (holds(depthStencil_)) ++n;
  return n;
}

// Whatever a count has beyond the device's share is held by the game. A back buffer with count 3,
// one reference from the device and one from the render target binding, adds 1. Objects outside
// the default pool do not block a reset.
size_t Device::BlockingReferenceCount() const {
  size_t held = 0;
  for (const Resource* r : live_) {
    uint32_t refs = r->RefCount();
    uint32_t own = BindingsOf(r);
    if (r == backBuffer_ || r == autoDepth_) ++own;  // the device's own
    if (refs <= own) continue;
    bool counts = r->GetPool() == Pool::Default || r == backBuffer_ || r == autoDepth_;
    if (counts) held += refs - own;
  }
  return held;
}

// Polling drives the recovery: after SimulateLoss(2) the first two calls answer Lost and the third
// NotReset, which then stays until a Reset succeeds.
DeviceState Device::TestCooperativeLevel() {
  if (state_ == DeviceState::Lost) {
    if (lostPolls_ > 0) {
      --lostPolls_;
      return DeviceState::Lost;
    }
    state_ = DeviceState::NotReset;
  }
  return state_;
}

void Device::SimulateLoss(int lostPolls) {
  state_ = DeviceState::Lost;
  lostPolls_ = std::max(lostPolls, 0);
}

// The refusals come before anything is unbound, so a refused call keeps surfaces, bindings and
// states. Sizes left at zero are filled in from the window's client area, at least 1, and the
// caller sees them in params. After success the states are back at their defaults.
bool Device::Reset(PresentParameters& params) {
  size_t held = BlockingReferenceCount();
  if (held > 0) {
    LogLine("device reset refused: " + std::to_string(held) +
            " references to device memory are still held");
    // Only a working device becomes NotReset here; one that is Lost stays Lost, and its remaining
    // polls still count down.
    if (state_ == DeviceState::Ok) state_ = DeviceState::NotReset;
    return false;
  }
  if (params.backBufferWidth <= 0 || params.backBufferHeight <= 0) {
    int w = 0, h = 0;
    if (params.deviceWindow) params.deviceWindow->GetClientSize(w, h);
    if (params.backBufferWidth <= 0) params.backBufferWidth = std::max(w, 1);
    if (params.backBufferHeight <= 0) params.backBufferHeight = std::max(h, 1);
  }
  if (params.backBufferWidth > kMaxSurfaceSide || params.backBufferHeight > kMaxSurfaceSide) {
    LogLine("device reset refused: a back buffer of " + std::to_string(params.backBufferWidth) +
            "x" + std::to_string(params.backBufferHeight) + " is too large");
    if (state_ == DeviceState::Ok) state_ = DeviceState::NotReset;
    return false;
  }
  UnbindAll();
  if (!DoReset(params)) {
    state_ = DeviceState::NotReset;
    // The old back buffer and params_ are still in place, so the defaults bind the old surfaces
    // again and a later Reset can try once more.
    SetDefaultStates();
    ApplyTarget();
    return false;
  }
  SafeRelease(backBuffer_);
  SafeRelease(autoDepth_);
  // Set before the surfaces are made, because MakeSwapChainSurfaces takes sizes and formats from
  // params_.
  params_ = params;
  if (!MakeSwapChainSurfaces()) {
    state_ = DeviceState::NotReset;
    ApplyTarget();
    return false;
  }
  SetDefaultStates();
  ApplyTarget();
  inScene_ = false;
  state_ = DeviceState::Ok;
  return true;
}

bool Device::Present() {
  if (state_ != DeviceState::Ok || inScene_ || !backBuffer_) return false;
  if (observer_) observer_->OnPresent();
  if (!DoPresent()) return false;
  ++presents_;
  return true;
}

bool Device::BeginScene() {
  if (inScene_) return false;
  inScene_ = true;
  return true;
}

bool Device::EndScene() {
  if (!inScene_) return false;
  inScene_ = false;
  return true;
}

// A device that is not Ok reports success and does nothing, so a frame can run to its end during a
// loss. Asking for a depth clear with no depth surface is no error: that flag is dropped.
bool Device::Clear(uint32_t flags, uint32_t color, float z, uint32_t) {
  if (state_ != DeviceState::Ok) return true;
  if (!renderTarget_) return false;
  if ((flags & kClearZBuffer) && !depthStencil_) flags &= ~kClearZBuffer;
  if (observer_) observer_->OnClear(flags, color, Rect{0, 0, targetWidth_, targetHeight_});
  DoClear(flags, color, std::clamp(z, 0.0f, 1.0f));
  return true;
}

bool Device::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil, const Rect& rect) {
  if (state_ != DeviceState::Ok) return true;
  if (!renderTarget_) return false;
  Rect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, targetWidth_),
         std::min(rect.bottom, targetHeight_)};
  // On a 640 by 480 target, (-10, 0, 700, 480) clips to the whole target and takes the full clear
  // path. A rectangle that misses the target clears nothing and succeeds.
  if (r.left == 0 && r.top == 0 && r.right == targetWidth_ && r.bottom == targetHeight_)
    return Clear(flags, color, z, stencil);
  if (r.left >= r.right || r.top >= r.bottom) return true;
  if ((flags & kClearZBuffer) && !depthStencil_) flags &= ~kClearZBuffer;
  if (observer_) observer_->OnClear(flags, color, r);
  DoClearRect(flags, color, std::clamp(z, 0.0f, 1.0f), r);
  return true;
}

// The caller owns the returned reference. Until it is released, BlockingReferenceCount counts it
// and Reset refuses.
bool Device::GetBackBuffer(int swapChain, int index, Surface** out) {
  if (!out) return false;
  *out = nullptr;
  if (swapChain != 0 || index != 0 || !backBuffer_) return false;
  backBuffer_->AddRef();
  *out = backBuffer_;
  return true;
}

bool Device::GetRenderTarget(int index, Surface** out) {
  if (!out) return false;
  *out = nullptr;
  if (index != 0 || !renderTarget_) return false;
  renderTarget_->AddRef();
  *out = renderTarget_;
  return true;
}

// A target can be replaced but not unset: null is refused. A texture qualifies through its level
// surface, and only if it was created with render target usage.
bool Device::SetRenderTarget(int index, Surface* surface) {
  if (index != 0 || !surface || surface->GetDevice() != this || surface->IsDepth()) return false;
  if (Texture* t = surface->GetContainer()) {
    SurfaceDesc d;
    t->GetLevelDesc(0, d);
    if (!(d.usage & kUsageRenderTarget)) return false;
  }
  // Added before the old reference is dropped, so setting the surface that is already bound cannot
  // destroy it in between. The other binding setters keep the same order.
  surface->AddRef();
  SafeRelease(renderTarget_);
  renderTarget_ = surface;
  ApplyTarget();
  return true;
}

bool Device::GetDepthStencilSurface(Surface** out) {
  if (!out) return false;
  *out = nullptr;
  if (!depthStencil_) return false;
  depthStencil_->AddRef();
  *out = depthStencil_;
  return true;
}

// Null is allowed and unbinds depth. ApplyTarget runs here too, so changing only the depth surface
// also resets the scissor.
bool Device::SetDepthStencilSurface(Surface* surface) {
  if (surface && (surface->GetDevice() != this || !surface->IsDepth())) return false;
  if (surface) surface->AddRef();
  SafeRelease(depthStencil_);
  depthStencil_ = surface;
  ApplyTarget();
  return true;
}

bool Device::GetDisplayMode(int swapChain, DisplayMode& mode) {
  mode = DisplayMode{};
  if (swapChain != 0) return false;
  return DoDisplayMode(mode);
}

bool Device::CreateTexture(int width, int height, int, uint32_t usage, Format format, Pool pool,
                           Texture** out) {
  // Mipmaps are never sampled, so a texture always has its one level.
  if ((usage & kUsageRenderTarget) && pool != Pool::Default) {
    if (out) *out = nullptr;
    return false;
  }
  return MakeTexture(width, height, width, height, usage, format, pool, out);
}

bool Device::CreateTextureWithStorage(int width, int height, int storageWidth, int storageHeight,
                                      Format format, Pool pool, Texture** out,
                                      std::vector<uint32_t> texels, const Opacity* opacity) {
  return MakeTexture(width, height, storageWidth, storageHeight, 0, format, pool, out,
                     std::move(texels), opacity);
}

// Both texture creation calls end here. Storage may be smaller than the logical size but not
// larger, and given texels must fill the storage exactly: 640 by 480 needs 307200.
bool Device::MakeTexture(int width, int height, int storageWidth, int storageHeight, uint32_t usage,
                         Format format, Pool pool, Texture** out, std::vector<uint32_t> texels,
                         const Opacity* opacity) {
  if (!out) return false;
  *out = nullptr;
  if (width <= 0 || height <= 0 || storageWidth <= 0 || storageHeight <= 0 ||
      storageWidth > width || storageHeight > height || width > kMaxSurfaceSide ||
      height > kMaxSurfaceSide)
    return false;
  if (!texels.empty() && texels.size() != static_cast<size_t>(storageWidth) * storageHeight)
    return false;
  if (format == Format::Unknown) format = Format::A8R8G8B8;
  if (format != Format::A8R8G8B8 && format != Format::X8R8G8B8) return false;
  SurfaceDesc desc;
  desc.format = format;
  desc.usage = usage;
  desc.pool = pool;
  desc.width = width;
  desc.height = height;
  auto* t = new Texture(this, desc, storageWidth, storageHeight);
  // Must come before the move, which hands the texels away. A map passed in is taken as it is;
  // without texels there is no map, and IsOpaque answers false until an unlock builds one.
  if (!texels.empty())
    t->opacity_ =
        opacity ? *opacity : Opacity(texels.data(), storageWidth, storageHeight, storageWidth);
  if (!DoCreateTexture(*t, std::move(texels))) {
    t->Release();
    return false;
  }
  *out = t;
  return true;
}

bool Device::CreateDepthStencilSurface(int width, int height, Format format, int, int, bool,
                                       Surface** out) {
  if (!out) return false;
  *out = nullptr;
  if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide ||
      format != Format::D16)
    return false;
  SurfaceDesc desc;
  desc.format = format;
  desc.usage = kUsageDepthStencil;
  desc.pool = Pool::Default;
  desc.width = width;
  desc.height = height;
  auto* s = new Surface(this, Surface::Kind::DepthStencil, nullptr, desc);
  if (!DoCreateDepth(*s)) {
    s->Release();
    return false;
  }
  *out = s;
  return true;
}

bool Device::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                VertexBuffer** out) {
  if (!out) return false;
  *out = nullptr;
  if (length == 0 || length > (64u << 20)) return false;
  *out = new VertexBuffer(this, length, usage, fvf, pool);
  return true;
}

bool Device::SetScissorRect(const Rect& rect) {
  if (rect.left > rect.right || rect.top > rect.bottom) return false;
  scissor_ = rect;
  return true;
}

// Copies the shifts, so the caller's array may go away. Null or no rows turns shifting off, while
// too many rows is refused and leaves the earlier shifts in force.
bool Device::SetRowShifts(const int16_t* shifts, int rows, int limit) {
  if (rows > kMaxShiftedRows) return false;
  if (!shifts || rows <= 0) {
    rowShifts_.clear();
    rowShiftLimit_ = 0;
    return true;
  }
  rowShifts_.assign(shifts, shifts + rows);
  rowShiftLimit_ = limit;
  return true;
}

bool Device::SetRenderState(RenderState state, uint32_t value) {
  if (state >= RenderState::Count) return false;
  renderStates_[static_cast<int>(state)] = value;
  return true;
}

uint32_t Device::GetRenderState(RenderState state) const {
  return state < RenderState::Count ? renderStates_[static_cast<int>(state)] : 0;
}

bool Device::SetTextureStageState(int stage, TextureStageState state, uint32_t value) {
  if (stage < 0 || stage >= kMaxTextureStages || state >= TextureStageState::Count) return false;
  stageStates_[stage][static_cast<int>(state)] = value;
  return true;
}

uint32_t Device::GetTextureStageState(int stage, TextureStageState state) const {
  if (stage < 0 || stage >= kMaxTextureStages || state >= TextureStageState::Count) return 0;
  return stageStates_[stage][static_cast<int>(state)];
}

bool Device::SetSamplerState(int sampler, SamplerState state, uint32_t value) {
  if (sampler < 0 || sampler >= kMaxTextureStages || state >= SamplerState::Count) return false;
  samplerStates_[sampler][static_cast<int>(state)] = value;
  return true;
}

uint32_t Device::GetSamplerState(int sampler, SamplerState state) const {
  if (sampler < 0 || sampler >= kMaxTextureStages || state >= SamplerState::Count) return 0;
  return samplerStates_[sampler][static_cast<int>(state)];
}

bool Device::SetTexture(int stage, Texture* texture) {
  if (stage < 0 || stage >= kMaxTextureStages) return false;
  if (texture && texture->GetDevice() != this) return false;
  if (texture) texture->AddRef();
  SafeRelease(textures_[stage]);
  textures_[stage] = texture;
  return true;
}

Texture* Device::GetTexture(int stage) const {
  return stage >= 0 && stage < kMaxTextureStages ? textures_[stage] : nullptr;
}

bool Device::SetTransform(TransformState state, const Matrix& matrix) {
  if (state >= TransformState::Count) return false;
  transforms_[static_cast<int>(state)] = matrix;
  return true;
}

bool Device::GetTransform(TransformState state, Matrix& matrix) const {
  if (state >= TransformState::Count) return false;
  matrix = transforms_[static_cast<int>(state)];
  return true;
}

bool Device::SetLight(int index, const Light& light) {
  if (index < 0) return false;
  lights_[index] = light;
  return true;
}

bool Device::GetLight(int index, Light& light) const {
  auto found = lights_.find(index);
  if (found == lights_.end()) return false;
  light = found->second;
  return true;
}

// Enabling or disabling a light that was never set creates it with default values, so GetLight
// succeeds for it afterwards.
bool Device::LightEnable(int index, bool enable) {
  if (index < 0) return false;
  if (!lights_.count(index)) lights_[index] = Light{};
  lightEnabled_[index] = enable;
  return true;
}

bool Device::GetLightEnable(int index) const {
  auto found = lightEnabled_.find(index);
  return found != lightEnabled_.end() && found->second;
}

bool Device::SetFVF(uint32_t fvf) {
  fvf_ = fvf;
  return true;
}

bool Device::SetStreamSource(int stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) {
  if (stream != 0) return false;
  if (buffer && buffer->GetDevice() != this) return false;
  if (buffer) buffer->AddRef();
  SafeRelease(stream_);
  stream_ = buffer;
  streamOffset_ = offset;
  streamStride_ = stride;
  return true;
}

bool Device::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
  uint32_t count = VertexCount(type, primitiveCount);
  uint32_t size = VertexSize(fvf_);
  if (!stream_ || count == 0 || size == 0 || streamStride_ < size) return false;
  // Worked out in 64 bits, so a start plus count beyond 32 bits does not wrap. With stride 28,
  // offset 0, start 4 and 4 vertices, end is 8 * 28 = 224, and a 224-byte buffer just passes.
  uint64_t end = streamOffset_ + (static_cast<uint64_t>(startVertex) + count) * streamStride_;
  if (end > stream_->Length() || stream_->locked_) return false;
  // Comes after the argument checks, so a bad call fails even on a lost device, while a good one
  // succeeds without drawing or being counted.
  if (state_ != DeviceState::Ok) return true;
  ++draws_;
  const unsigned char* vertices =
      stream_->Data() + streamOffset_ + static_cast<uint64_t>(startVertex) * streamStride_;
  if (observer_) observer_->OnDraw(type, vertices, count, streamStride_);
  DoDraw(type, vertices, count, streamStride_);
  return true;
}

// The stream is unset even when the call is then refused. No length can be checked here: the
// caller must supply count times stride bytes, 4 * 28 = 112 for a fan of two triangles at stride
// 28.
bool Device::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                             uint32_t stride) {
  uint32_t count = VertexCount(type, primitiveCount);
  uint32_t size = VertexSize(fvf_);
  SafeRelease(stream_);  // as the original does: drawing from memory unsets stream 0
  if (!vertices || count == 0 || size == 0 || stride < size) return false;
  if (state_ != DeviceState::Ok) return true;
  ++draws_;
  if (observer_)
    observer_->OnDraw(type, static_cast<const unsigned char*>(vertices), count, stride);
  DoDraw(type, static_cast<const unsigned char*>(vertices), count, stride);
  return true;
}

// Reports the storage size, which for a texture can be smaller than its logical size. The sizes
// are filled in before the backend reads, so they can be nonzero even when the result is false.
bool Device::ReadSurfacePixels(Surface* surface, std::vector<uint32_t>& argb, int& width,
                               int& height) {
  argb.clear();
  width = height = 0;
  if (!surface || surface->GetDevice() != this || surface->IsDepth()) return false;
  if (Texture* t = surface->GetContainer()) {
    width = t->StorageWidth();
    height = t->StorageHeight();
  } else {
    width = surface->desc_.width;
    height = surface->desc_.height;
  }
  return DoReadPixels(*surface, argb);
}

}  // namespace qm
