/*
 * Keeps one drawing device in step with the window by turning the fields the setters fill into
 * presentation parameters and handing them to the graphics system. Size, screen mode and refresh
 * rate take effect only at the next Reset, which then overwrites size and rate with what the
 * device reports. The constructor already runs Reset and drops its result, so the device may be
 * null afterwards; the drawing calls check for that and do nothing. The debug font lives only
 * between one successful reset and the next attempt.
 */
#include "engine/graphics_device.h"

#include <sys/stat.h>

#include <cmath>

#include "platform/debug_font.h"
#include "platform/gl_device.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "platform/path.h"
#include "platform/texture_loader.h"
#include "platform/window.h"

// SavedStyle is taken here, before any change of screen mode, so that Reset can bring back the
// window's own style when full screen ends.
CGraphicsDevice::CGraphicsDevice(qm::Window* window, qm::GraphicsSystem* system, int width,
                                 int height)
    : Direct3D(system ? system : &qm::OpenGLGraphics()),
      Window(window),
      SavedStyle(window ? window->Style() : 0) {
  if (Window) Window->GetClientSize(Width, Height);
  // With a size given, the client size just read moves to the window size and the back buffer
  // takes the given one: a 1280x960 client area with 640x480 asked for keeps its size and shows a
  // 640x480 picture. Otherwise the back buffer follows the client area.
  if (width > 0 && height > 0) {
    SetWindowSize(Width, Height);
    Width = width;
    Height = height;
  }
  Reset();
}

CGraphicsDevice::~CGraphicsDevice() {
  // The font goes before the device because it holds memory of that device.
  delete DebugFont;
  DebugFont = nullptr;
  qm::SafeRelease(Device);
}

// Returns false with the font already gone when an existing device refuses the reset. The device
// itself is kept, so a later call tries the reset again and does not create a new one.
bool CGraphicsDevice::Reset() {
  if (Window) {
    if (!FullScreen) {
      Window->SetStyle(SavedStyle);
      Window->SetPlacement(0, 0, WindowWidth > 0 ? WindowWidth : Width,
                           WindowHeight > 0 ? WindowHeight : Height);
      Window->Show();
    } else {
      Window->SetStyle(qm::kStyleVisible);
    }
  }

  qm::PresentParameters params;
  params.backBufferWidth = Width;
  params.backBufferHeight = Height;
  params.backBufferFormat = qm::Format::A8R8G8B8;
  params.deviceWindow = Window;
  params.windowed = !FullScreen;
  params.enableAutoDepthStencil = true;
  params.autoDepthStencilFormat = DepthFormat;
  params.fullScreenRefreshRate = FullScreen ? RefreshRate : 0;
  params.presentationInterval = 1;

  if (Device) {
    // The font holds device memory too; it is made anew below.
    delete DebugFont;
    DebugFont = nullptr;
    if (!Device->Reset(params)) return false;
  } else {
    static const struct {
      qm::DeviceType type;
      qm::VertexProcessing processing;
    } order[] = {
        {qm::DeviceType::Hal, qm::VertexProcessing::Mixed},
        {qm::DeviceType::Hal, qm::VertexProcessing::Hardware},
        {qm::DeviceType::Hal, qm::VertexProcessing::Software},
        {qm::DeviceType::Ref, qm::VertexProcessing::Software},
    };
    if (!Window) {
      qm::LogLine("no drawing device without a window");
      return false;
    }
    // Tried in order until one succeeds. Each try gets a fresh copy of the parameters, so nothing
    // a failed call writes into them reaches the next.
    for (const auto& mode : order) {
      qm::PresentParameters attempt = params;
      if (Direct3D->CreateDevice(0, mode.type, mode.processing, Window, attempt, &Device)) break;
    }
    if (!Device) {
      qm::LogLine("no drawing device could be made");
      return false;
    }
  }

  qm::Surface* back = nullptr;
  qm::SurfaceDesc desc;
  if (Device->GetBackBuffer(0, 0, &back) && back->GetDesc(desc)) {
    Width = desc.width;
    Height = desc.height;
  } else {
    Width = Height = 0;
  }
  qm::SafeRelease(back);

  qm::DisplayMode mode;
  // Replaces the rate asked for with the display's, so a wanted full-screen rate has to be set
  // again before a later Reset. 0 means unknown.
  RefreshRate = Device->GetDisplayMode(0, mode) ? mode.refreshRate : 0;

  DebugFont = qm::DebugFont::Create(Device, 16, 8, 700);
  FlipParity = 1;
  return true;
}

void CGraphicsDevice::Clear(uint32_t color) {
  if (Device) Device->Clear(qm::kClearTarget | qm::kClearZBuffer, color, 1.0f, 0);
}

bool CGraphicsDevice::BeginScene() { return Device && Device->BeginScene(); }

void CGraphicsDevice::EndScene() {
  if (Device) Device->EndScene();
}

bool CGraphicsDevice::Present() {
  if (!Device || !Device->Present()) return false;
  FlipParity = !FlipParity;
  return true;
}

// Parity is 1 after a reset and flips with each successful present, so it is 0 after an odd
// number. After three presents this makes a fourth; after four it does nothing.
void CGraphicsDevice::FixFlip() {
  if (FlipParity == 0) Present();
}

void CGraphicsDevice::DrawDebugText(const char* text, int x, int y) {
  DrawDebugText(text, x, y, 0xFFFFFFFF);
}

void CGraphicsDevice::DrawDebugText(const char* text, int x, int y, uint32_t color) {
  if (DebugFont) DebugFont->DrawText(text, x, y, color);
}

void CGraphicsDevice::SetLight(int index, int type, float x, float y, float z, float dx, float dy,
                               float dz, float r, float g, float b, float a, float range) {
  if (!Device) return;
  qm::Light light{};
  light.type = static_cast<uint32_t>(type);
  light.diffuse = {r, g, b, a};
  light.position = {x, y, z};
  // The direction is normalised, so callers may pass one of any length: (3, 0, 4) has length 5 and
  // becomes (0.6, 0, 0.8). A zero vector stays zero, which avoids dividing by 0.
  float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  light.direction =
      length > 0 ? qm::Vector3{dx / length, dy / length, dz / length} : qm::Vector3{0, 0, 0};
  light.range = range;
  Device->SetLight(index, light);
  Device->LightEnable(index, true);
  // Lighting is switched on for the whole device here and stays on after the call.
  Device->SetRenderState(qm::RenderState::Lighting, 1);
}

void CGraphicsDevice::SetWhiteLight(int index, int type, float x, float y, float z, float range) {
  SetLight(index, type, x, y, z, x, y, z, 1, 1, 1, 1, range);
}

void CGraphicsDevice::SetBlendMode(bool additive) {
  if (!Device) return;
  Device->SetRenderState(qm::RenderState::AlphaBlendEnable, 1);
  Device->SetRenderState(qm::RenderState::SrcBlend, qm::kBlendSrcAlpha);
  // Additive adds the source, scaled by its alpha, to the full destination; otherwise the
  // destination is scaled by one minus alpha. At alpha 0.25 it keeps all of its colour in the
  // first case and 0.75 of it in the second.
  Device->SetRenderState(qm::RenderState::DestBlend,
                         additive ? qm::kBlendOne : qm::kBlendInvSrcAlpha);
}

qm::Effect* CGraphicsDevice::LoadEffect(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    qm::ShowMessageBox(Window, path, "Shader File Not Found", qm::MessageBoxButtons::Ok);
  } else {
    qm::ShowMessageBox(Window, "effect files are not supported: " + path, "Shader Compile Error",
                       qm::MessageBoxButtons::Ok);
  }
  // This only posts the message: the caller goes on running with a null effect until the message
  // loop reads it.
  if (Window && Window->System()) Window->System()->PostQuitMessage(1);
  return nullptr;
}

qm::Texture* CGraphicsDevice::LoadTextureFile(const std::string& path) {
  qm::Texture* texture = nullptr;
  if (Device) qm::CreateTextureFromFile(Device, path, qm::Pool::Managed, &texture, nullptr);
  return texture;
}
