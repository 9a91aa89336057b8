// CGraphicsDevice: the one drawing device of the application window. It makes the
// device with its fallbacks, resets it for a new size or screen mode (and after a
// loss), keeps the real back-buffer size and the display's refresh rate, clears,
// presents, and keeps the debug-text font.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gfx.h"

namespace qm {
class DebugFont;
class Window;
struct Effect;
}  // namespace qm

class CGraphicsDevice {
 public:
  // system null: the OpenGL backend. width x height: the back buffer's size, which the
  // window's own size then leaves alone (presenting scales the picture to fit the
  // window or the display, black bars on the other sides); 0: the window's client size.
  explicit CGraphicsDevice(qm::Window* window, qm::GraphicsSystem* system = nullptr, int width = 0,
                           int height = 0);
  ~CGraphicsDevice();
  CGraphicsDevice(const CGraphicsDevice&) = delete;
  CGraphicsDevice& operator=(const CGraphicsDevice&) = delete;

  // True when the device exists and matches the asked-for settings.
  bool Reset();

  // The back buffer's size.
  void SetWidth(int width) { Width = width; }
  void SetHeight(int height) { Height = height; }
  // The window's client size in windowed mode; 0: the back buffer's.
  void SetWindowSize(int width, int height) {
    WindowWidth = width;
    WindowHeight = height;
  }
  void SetFullScreen(bool fullScreen) { FullScreen = fullScreen; }
  void SetRefreshRate(int rate) { RefreshRate = rate; }
  bool IsFullScreen() const { return FullScreen != 0; }
  int GetRefreshRate() const { return RefreshRate; }
  int GetWidth() const { return Width; }
  int GetHeight() const { return Height; }
  // Null before the first successful creation.
  qm::Device* GetDevice() const { return Device; }

  // The whole current render target to the colour, its depth to 1.0.
  void Clear(uint32_t color);
  bool BeginScene();
  void EndScene();
  // Toggles FlipParity on success; a failure changes nothing.
  bool Present();
  // Presents once more when FlipParity is 0.
  void FixFlip();

  void DrawDebugText(const char* text, int x, int y);
  void DrawDebugText(const char* text, int x, int y, uint32_t color);

  void SetLight(int index, int type, float x, float y, float z, float dx, float dy, float dz,
                float r, float g, float b, float a, float range);
  void SetWhiteLight(int index, int type, float x, float y, float z, float range);
  void SetBlendMode(bool additive);
  // Effect files cannot be compiled here: a missing file and any other both end the
  // program through the quit message, as a failed load always did.
  qm::Effect* LoadEffect(const std::string& path);
  // A texture from a picture file with the loader's defaults, or null.
  qm::Texture* LoadTextureFile(const std::string& path);

  qm::GraphicsSystem* Direct3D;
  qm::Device* Device = nullptr;
  qm::DebugFont* DebugFont = nullptr;
  qm::Window* Window;
  uint32_t SavedStyle;
  int Width = 0;
  int Height = 0;
  int WindowWidth = 0;
  int WindowHeight = 0;
  uint8_t FullScreen = 0;
  int RefreshRate = 60;
  uint8_t FlipParity = 1;
  qm::Format DepthFormat = qm::Format::D16;
};
