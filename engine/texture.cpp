/*
 * Owns one device texture and draws rectangles with it. The constructors create a blank render
 * target or load a picture from memory, a file or an already decoded image; when loading fails,
 * Texture stays null and the drawing methods show nothing. Those methods set the blending stage
 * and then call the free DrawQuad and DrawRect, which build the vertices. DrawColorRect shares
 * that path but sets the stage to ignore textures.
 */
#include "engine/texture.h"

#include "platform/log.h"
#include "platform/texture_loader.h"

CTexture::CTexture(qm::Device* device) : Device(device) {}

// The sizes come straight from the arguments, even when there is no device, whereas the loading
// constructors record sizes only once a texture exists.
CTexture::CTexture(qm::Device* device, int width, int height)
    : Device(device),
      SurfaceWidth(width),
      SurfaceHeight(height),
      ImageWidth(width),
      ImageHeight(height) {
  if (Device) {
    Device->CreateTexture(width, height, 1, qm::kUsageRenderTarget, qm::Format::A8R8G8B8,
                          qm::Pool::Default, &Texture);
  }
}

CTexture::CTexture(qm::Device* device, const ARCHIVE_ENTRY* entry) : Device(device) {
  if (entry && entry->data) LoadMemory(entry->data, entry->size, entry->name);
}

void CTexture::LoadEntry(const ARCHIVE_ENTRY* entry, const char* name, bool packageOpened) {
  if (entry && entry->data) {
    LoadMemory(entry->data, entry->size, entry->name);
  } else if (packageOpened) {
    TellLacking(name);
  }
}

void CTexture::TellLacking(const char* name) {
  // A package that did not open has said so once; a picture it lacks is said here.
  qm::LogLine(std::string(name ? name : "") + ": not in the data package; the picture stays empty");
}

CTexture::CTexture(qm::Device* device, const char* path) : Device(device) { LoadFile(path); }

// Takes over a picture decoded beforehand, so only the texture creation is left for the device. An
// empty image is skipped and leaves Texture null, whether or not it was reported as lacking.
CTexture::CTexture(qm::Device* device, const char* name, qm::Picture&& picture, bool lacking)
    : Device(device) {
  if (lacking) TellLacking(name);
  qm::ImageInfo info;
  if (Device && !picture.image.Empty() &&
      qm::CreateTextureFromPicture(Device, std::move(picture), qm::Pool::Managed, &Texture, &info,
                                   name ? name : "")) {
    TakeSizes(info.width, info.height);
  }
}

CTexture::~CTexture() { qm::SafeRelease(Texture); }

void CTexture::LoadMemory(const void* data, size_t size, const std::string& name) {
  qm::ImageInfo info;
  if (Device &&
      qm::CreateTextureFromMemory(Device, data, size, qm::Pool::Managed, &Texture, &info, name)) {
    TakeSizes(info.width, info.height);
  }
}

void CTexture::LoadFile(const char* path) {
  qm::ImageInfo info;
  if (Device && path &&
      qm::CreateTextureFromFile(Device, path, qm::Pool::Managed, &Texture, &info)) {
    TakeSizes(info.width, info.height);
  }
}

// Call only after a create call has succeeded, since Texture is used here without a test. The
// surface size is read back from level 0 of the texture, while the image size is the picture's
// own, so neither is assumed to equal the other.
void CTexture::TakeSizes(int imageWidth, int imageHeight) {
  qm::SurfaceDesc desc;
  Texture->GetLevelDesc(0, desc);
  SurfaceWidth = desc.width;
  SurfaceHeight = desc.height;
  ImageWidth = imageWidth;
  ImageHeight = imageHeight;
}

// Multiplies each texel by the vertex colour, alpha included: opaque white leaves the picture
// unchanged, and an alpha of 0x80 about halves its opacity. It is repeated for every draw because
// DrawColorRect leaves the stage on the vertex colour alone. Callers have already tested Device.
void CTexture::SetModulateStage() {
  Device->SetTextureStageState(0, qm::TextureStageState::ColorOp, qm::kTopModulate);
  Device->SetTextureStageState(0, qm::TextureStageState::ColorArg1, qm::kTaTexture);
  Device->SetTextureStageState(0, qm::TextureStageState::ColorArg2, qm::kTaDiffuse);
  Device->SetTextureStageState(0, qm::TextureStageState::AlphaOp, qm::kTopModulate);
  Device->SetTextureStageState(0, qm::TextureStageState::AlphaArg1, qm::kTaTexture);
  Device->SetTextureStageState(0, qm::TextureStageState::AlphaArg2, qm::kTaDiffuse);
  Device->SetTexture(0, Texture);
}

void CTexture::DrawQuad(const SQuadCorner& topLeft, const SQuadCorner& topRight,
                        const SQuadCorner& bottomLeft, const SQuadCorner& bottomRight) {
  // Without a picture there is nothing to show; drawing untextured would paint a black box.
  if (!Device || !Texture) return;
  SetModulateStage();
  ::DrawQuad(Device, topLeft, topRight, bottomLeft, bottomRight);
}

void CTexture::DrawRect(float x, float y, float width, float height, float u, float v, float uWidth,
                        float vHeight, uint32_t color) {
  if (!Device || !Texture) return;
  SetModulateStage();
  ::DrawRect(Device, x, y, width, height, u, v, uWidth, vHeight, color);
}

void CTexture::Fill(float r, float g, float b, float a) {
  qm::FillTexture(Texture, qm::ColorValue{r, g, b, a});
}

// Sets neither texture nor blending stage, so the quad is drawn with whatever the caller last set
// up.
void DrawQuad(qm::Device* device, const SQuadCorner& topLeft, const SQuadCorner& topRight,
              const SQuadCorner& bottomLeft, const SQuadCorner& bottomRight) {
  if (!device) return;
  // Strip order: the triangles are top left, top right, bottom left and then top right, bottom
  // left, bottom right. Swapping the last two corners would fold the quad over itself.
  const SQuadCorner* corners[4] = {&topLeft, &topRight, &bottomLeft, &bottomRight};
  SScreenVertex vertices[4];
  for (int i = 0; i < 4; ++i) {
    const SQuadCorner& c = *corners[i];
    // The half-pixel shift lines texels up with pixel centres under Direct3D 9 rules: a corner at
    // (10, 20) goes out as (9.5, 19.5).
    vertices[i] = SScreenVertex{c.x - 0.5f, c.y - 0.5f, 0.0f, 1.0f, c.color, c.u, c.v};
  }
  device->SetFVF(kScreenVertexFvf);
  device->DrawPrimitiveUP(qm::PrimitiveType::TriangleStrip, 2, vertices, sizeof(SScreenVertex));
}

// uWidth and vHeight are extents, not end coordinates: x 10, width 32, u 0.25 and uWidth 0.5 put
// the right edge at 42 with u 0.75. A negative extent mirrors the picture.
void DrawRect(qm::Device* device, float x, float y, float width, float height, float u, float v,
              float uWidth, float vHeight, uint32_t color) {
  DrawQuad(device, SQuadCorner{x, y, color, u, v}, SQuadCorner{x + width, y, color, u + uWidth, v},
           SQuadCorner{x, y + height, color, u, v + vHeight},
           SQuadCorner{x + width, y + height, color, u + uWidth, v + vHeight});
}

void DrawColorRect(qm::Device* device, float x, float y, float width, float height,
                   uint32_t color) {
  if (!device) return;
  // Selecting the second argument, the vertex colour, keeps a texture that is still bound from
  // showing, so it need not be unbound and the zero texture coordinates below do not matter.
  device->SetTextureStageState(0, qm::TextureStageState::ColorOp, qm::kTopSelectArg2);
  device->SetTextureStageState(0, qm::TextureStageState::ColorArg2, qm::kTaDiffuse);
  device->SetTextureStageState(0, qm::TextureStageState::AlphaOp, qm::kTopSelectArg2);
  device->SetTextureStageState(0, qm::TextureStageState::AlphaArg2, qm::kTaDiffuse);
  DrawRect(device, x, y, width, height, 0, 0, 0, 0, color);
}
