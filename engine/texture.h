// CTexture: one texture with the two sizes drawing needs (the level's size as the
// device made it, and the source picture's size), made from a package entry, from a
// file, or empty as a render target; and the 2-D quads drawn with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/archiver.h"
#include "platform/gfx.h"
#include "platform/texture_loader.h"

// The engine's screen vertex: pre-transformed position, diffuse colour, one
// texture coordinate set.
struct SScreenVertex {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};
static_assert(sizeof(SScreenVertex) == 28);
constexpr uint32_t kScreenVertexFvf = qm::kFvfXyzRhw | qm::kFvfDiffuse | qm::kFvfTex1;
static_assert(kScreenVertexFvf == 0x144);

// One corner of a quad, in screen pixels.
struct SQuadCorner {
  float x, y;
  uint32_t color;
  float u, v;
};

class CTexture {
 public:
  // A render target: one level, A8R8G8B8, default pool; both sizes are the asked-for ones.
  CTexture(qm::Device* device, int width, int height);
  // From a package entry; null (no such entry) makes no texture and reads no file.
  CTexture(qm::Device* device, const ARCHIVE_ENTRY* entry);
  // From the entry of that name when a reader is given, else from the file at that path.
  // Reader is the package reader; its Find(name) yields the entry or null, and its
  // LastError() is empty when the package opened. An entry the package lacks is told.
  template <class Reader>
  CTexture(qm::Device* device, const char* name, Reader* reader) : CTexture(device) {
    if (reader) {
      LoadEntry(reader->Find(name), name, reader->LastError().empty());
    } else {
      LoadFile(name);
    }
  }
  CTexture(qm::Device* device, const char* name, std::nullptr_t) : CTexture(device, name) {}
  // From a file.
  CTexture(qm::Device* device, const char* path);
  // From the picture decoded from the package entry of that name, whose texels it takes
  // over; an empty picture makes no texture. lacking: the package opened without such
  // an entry, which is told, as above.
  CTexture(qm::Device* device, const char* name, qm::Picture&& picture, bool lacking);
  virtual ~CTexture();
  CTexture(const CTexture&) = delete;
  CTexture& operator=(const CTexture&) = delete;

  int GetWidth() const { return SurfaceWidth; }
  int GetHeight() const { return SurfaceHeight; }
  int GetImageWidth() const { return ImageWidth; }
  int GetImageHeight() const { return ImageHeight; }
  qm::Device* GetDevice() const { return Device; }
  // Null when loading failed.
  qm::Texture* GetTexture() const { return Texture; }

  // Corners top-left, top-right, bottom-left, bottom-right. Colour and alpha are the
  // texel's times the vertex's; blending is the caller's. A texture without a picture
  // draws nothing.
  void DrawQuad(const SQuadCorner& topLeft, const SQuadCorner& topRight,
                const SQuadCorner& bottomLeft, const SQuadCorner& bottomRight);
  void DrawRect(float x, float y, float width, float height, float u, float v, float uWidth,
                float vHeight, uint32_t color);
  // Every texel to one colour (channels 0 to 1).
  void Fill(float r, float g, float b, float a);

 protected:
  // For textures that make their own texels (glyphs): no texture, all sizes 0.
  explicit CTexture(qm::Device* device);
  // Stage 0: colour and alpha are texture times diffuse; this texture on stage 0.
  void SetModulateStage();

  qm::Device* Device;
  qm::Texture* Texture = nullptr;
  int SurfaceWidth = 0;
  int SurfaceHeight = 0;
  int ImageWidth = 0;
  int ImageHeight = 0;

 private:
  void LoadEntry(const ARCHIVE_ENTRY* entry, const char* name, bool packageOpened);
  static void TellLacking(const char* name);
  void LoadMemory(const void* data, size_t size, const std::string& name);
  void LoadFile(const char* path);
  void TakeSizes(int imageWidth, int imageHeight);
};

// The quad as given, each corner moved by -0.5 so texel centres fall on pixel centres,
// drawn as one strip of two triangles from memory with the current stage states.
void DrawQuad(qm::Device* device, const SQuadCorner& topLeft, const SQuadCorner& topRight,
              const SQuadCorner& bottomLeft, const SQuadCorner& bottomRight);
void DrawRect(qm::Device* device, float x, float y, float width, float height, float u, float v,
              float uWidth, float vHeight, uint32_t color);
// A rectangle of the vertex colour alone.
void DrawColorRect(qm::Device* device, float x, float y, float width, float height, uint32_t color);
