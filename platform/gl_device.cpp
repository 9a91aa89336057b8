#include "platform/gl_device.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/log.h"
#include "platform/sdl_window.h"

namespace qm {

namespace {

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aTexCoord;
uniform vec2 uTargetSize;
out vec4 vColor;
out vec2 vTexCoord;
void main() {
  // Pre-transformed pixels, y down, centres on whole numbers: GL's centres lie half a
  // pixel further on. Row 0 of every target is its first row in memory; the window,
  // which shows its last row at the top, is drawn with the clip origin at its top.
  float w = aPosition.w > 0.0 ? 1.0 / aPosition.w : 1.0;
  vec2 ndc = (aPosition.xy + 0.5) / uTargetSize * 2.0 - 1.0;
  gl_Position = vec4(ndc * w, (aPosition.z * 2.0 - 1.0) * w, w);
  vColor = aColor;
  vTexCoord = aTexCoord;
}
)";

// Every stage-0 combination in one program, branching on uniforms: the fallback when a
// program of its own will not build.
const char* kGeneralFragmentShader = R"(#version 330 core
in vec4 vColor;
in vec2 vTexCoord;
uniform sampler2D uTexture;
uniform int uHasTexture;
uniform ivec3 uColorOp;
uniform ivec3 uAlphaOp;
out vec4 fragColor;
vec4 Arg(int a, vec4 t, vec4 d) { return a == 2 ? t : d; }
vec4 Combine(ivec3 op, vec4 t, vec4 d) {
  vec4 a1 = Arg(op.y, t, d);
  vec4 a2 = Arg(op.z, t, d);
  if (op.x == 2) return a1;
  if (op.x == 3) return a2;
  if (op.x == 4) return a1 * a2;
  if (op.x == 5) return min(a1 * a2 * 2.0, 1.0);
  if (op.x == 6) return min(a1 * a2 * 4.0, 1.0);
  if (op.x == 7) return min(a1 + a2, 1.0);
  return d;
}
void main() {
  if (uColorOp.x == 1) {
    fragColor = vColor;
    return;
  }
  vec4 t = uHasTexture != 0 ? texture(uTexture, vTexCoord) : vec4(0.0, 0.0, 0.0, 1.0);
  vec4 c = Combine(uColorOp, t, vColor);
  vec4 a = uAlphaOp.x == 1 ? vColor : Combine(uAlphaOp, t, vColor);
  fragColor = vec4(c.rgb, a.a);
}
)";

// The same arithmetic as the general program with the combination fixed, so the
// software rasteriser runs only what one combination needs, per pixel.
struct StageCombination {
  uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
  bool hasTexture;
  bool shiftedRows;  // texture coordinates move with a ripple's row shifts
};

// Codes the general program tells apart: 2-7 are the operations, 1 disables the
// stage, anything else passes the diffuse colour on.
uint32_t OpCode(uint32_t op) { return op >= kTopDisable && op <= kTopAdd ? op : 0; }

uint32_t ProgramKey(const StageCombination& c) {
  uint32_t color = OpCode(c.colorOp);
  if (color == kTopDisable) return kTopDisable;
  return color | (c.colorArg1 == kTaTexture) << 3 | (c.colorArg2 == kTaTexture) << 4 |
         OpCode(c.alphaOp) << 5 | (c.alphaArg1 == kTaTexture) << 8 |
         (c.alphaArg2 == kTaTexture) << 9 | static_cast<uint32_t>(c.hasTexture) << 10 |
         static_cast<uint32_t>(c.hasTexture && c.shiftedRows) << 11;
}

// A ripple's rows: each row's shift, four to a vector, and the texture coordinates'
// step per pixel across, which the device works out from each draw's vertices.
const char* kShiftedRowsDeclarations = R"(uniform vec4 uShifts[128];
uniform int uShiftedRows;
uniform float uShiftLimit;
uniform vec2 uTexStep;
)";
// A pixel of a shifted row shows what the draw puts where its shift takes it: its
// texture coordinates are those of that pixel. Targets hold row 0 at GL's y 0.
const char* kShiftedRowsCoordinates = R"(  vec2 tc = vTexCoord;
  int row = int(gl_FragCoord.y);
  if (row < uShiftedRows) {
    float shift = uShifts[row >> 2][row & 3];
    float from = gl_FragCoord.x - 0.5 - shift;
    if (from >= 0.0 && from < uShiftLimit) tc -= shift * uTexStep;
  }
)";

struct Expression {
  std::string text;
  bool texture = false;  // reads the texel
  bool diffuse = false;  // reads the vertex colour
};

Expression Combine(uint32_t op, uint32_t arg1, uint32_t arg2) {
  auto arg = [](uint32_t a) {
    return a == kTaTexture ? Expression{"t", true, false} : Expression{"vColor", false, true};
  };
  Expression a1 = arg(arg1), a2 = arg(arg2);
  auto both = [&](const std::string& text) {
    return Expression{text, a1.texture || a2.texture, a1.diffuse || a2.diffuse};
  };
  switch (OpCode(op)) {
    case kTopSelectArg1:
      return a1;
    case kTopSelectArg2:
      return a2;
    case kTopModulate:
      return both("(" + a1.text + " * " + a2.text + ")");
    case kTopModulate2x:
      return both("min(" + a1.text + " * " + a2.text + " * 2.0, 1.0)");
    case kTopModulate4x:
      return both("min(" + a1.text + " * " + a2.text + " * 4.0, 1.0)");
    case kTopAdd:
      return both("min(" + a1.text + " + " + a2.text + ", 1.0)");
    default:
      return Expression{"vColor", false, true};
  }
}

// The source of the program for one combination; empty where the general program
// should draw it instead. A colour made from texels and constants alone is left to
// the general program: the rasteriser would take such a program down a fixed-point
// path of its own that can pick other texels.
std::string FragmentShaderFor(const StageCombination& c) {
  std::string body;
  if (OpCode(c.colorOp) == kTopDisable) {
    body = "  fragColor = vColor;\n";
  } else {
    Expression color = Combine(c.colorOp, c.colorArg1, c.colorArg2);
    Expression alpha = OpCode(c.alphaOp) == kTopDisable
                           ? Expression{"vColor", false, true}
                           : Combine(c.alphaOp, c.alphaArg1, c.alphaArg2);
    const bool shifted = c.hasTexture && c.shiftedRows;
    if (!color.diffuse && !alpha.diffuse && !shifted) return {};
    if (color.texture || alpha.texture) {
      if (shifted)
        body = std::string(kShiftedRowsCoordinates) + "  vec4 t = texture(uTexture, tc);\n";
      else
        body = c.hasTexture ? "  vec4 t = texture(uTexture, vTexCoord);\n"
                            : "  vec4 t = vec4(0.0, 0.0, 0.0, 1.0);\n";
    }
    body += "  fragColor = vec4(" + color.text + ".rgb, " + alpha.text + ".a);\n";
  }
  return std::string(
             "#version 330 core\nin vec4 vColor;\nin vec2 vTexCoord;\nuniform sampler2D "
             "uTexture;\n") +
         (c.hasTexture && c.shiftedRows ? kShiftedRowsDeclarations : "") +
         "out vec4 fragColor;\nvoid main() {\n" + body + "}\n";
}

constexpr uint32_t kGlTexture = 1;
constexpr uint32_t kGlRenderbuffer = 2;
// A back buffer whose pixels are the window's own.
constexpr uint32_t kGlWindow = 3;

GLenum BlendOf(uint32_t b) {
  switch (b) {
    case kBlendZero:
      return GL_ZERO;
    case kBlendSrcColor:
      return GL_SRC_COLOR;
    case kBlendInvSrcColor:
      return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha:
      return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha:
      return GL_DST_ALPHA;
    case kBlendInvDestAlpha:
      return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor:
      return GL_DST_COLOR;
    case kBlendInvDestColor:
      return GL_ONE_MINUS_DST_COLOR;
    default:
      return GL_ONE;
  }
}

GLenum CompareOf(uint32_t c) {
  switch (c) {
    case kCmpNever:
      return GL_NEVER;
    case kCmpLess:
      return GL_LESS;
    case kCmpEqual:
      return GL_EQUAL;
    case kCmpGreater:
      return GL_GREATER;
    case kCmpNotEqual:
      return GL_NOTEQUAL;
    case kCmpGreaterEqual:
      return GL_GEQUAL;
    case kCmpAlways:
      return GL_ALWAYS;
    default:
      return GL_LEQUAL;
  }
}

GLenum PrimitiveOf(PrimitiveType t) {
  switch (t) {
    case PrimitiveType::PointList:
      return GL_POINTS;
    case PrimitiveType::LineList:
      return GL_LINES;
    case PrimitiveType::LineStrip:
      return GL_LINE_STRIP;
    case PrimitiveType::TriangleList:
      return GL_TRIANGLES;
    case PrimitiveType::TriangleFan:
      return GL_TRIANGLE_FAN;
    default:
      return GL_TRIANGLE_STRIP;
  }
}

GLuint Compile(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
    LogLine(std::string("GL shader does not compile: ") + log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint Link(GLuint vs, const char* fragmentSource) {
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource);
  if (!fs) return 0;
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDetachShader(program, vs);
  glDetachShader(program, fs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    LogLine("GL shader program does not link");
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// Every draw's vertices go into one buffer after the previous draw's, and a full buffer
// gets fresh storage: no write lands on vertices an issued draw may still read, and
// nothing is allocated per draw.
constexpr GLsizeiptr kStreamBytes = 1 << 20;
// Deferred depth a buffer may hold before it is written out.
constexpr size_t kDepthBacklogBytes = 256 << 10;

class GlDevice : public Device {
 public:
  GlDevice(const PresentParameters& params, Window* window, SDL_Window* sdl, SDL_GLContext context)
      : Device(params), window_(window), sdl_(sdl), context_(context) {}

  ~GlDevice() override {
    Enter();
    Shutdown();
    for (Program& p : programs_)
      if (p.name && p.name != general_.name) glDeleteProgram(p.name);
    if (general_.name) glDeleteProgram(general_.name);
    if (vertexShader_) glDeleteShader(vertexShader_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (stream_) glDeleteBuffers(1, &stream_);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (presentFbo_) glDeleteFramebuffers(1, &presentFbo_);
    if (sampler_) glDeleteSamplers(1, &sampler_);
    SDL_GL_MakeCurrent(sdl_, nullptr);
    SDL_GL_DeleteContext(context_);
  }

  bool Start() {
    Enter();
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    vertexShader_ = Compile(GL_VERTEX_SHADER, kVertexShader);
    if (!vertexShader_) return false;
    general_.name = Link(vertexShader_, kGeneralFragmentShader);
    if (!general_.name) return false;
    InitProgram(general_);
    uHasTexture_ = glGetUniformLocation(general_.name, "uHasTexture");
    uColorOp_ = glGetUniformLocation(general_.name, "uColorOp");
    uAlphaOp_ = glGetUniformLocation(general_.name, "uAlphaOp");
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &stream_);
    glBindBuffer(GL_ARRAY_BUFFER, stream_);
    streamSize_ = kStreamBytes;
    glBufferData(GL_ARRAY_BUFFER, streamSize_, nullptr, GL_STREAM_DRAW);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glGenFramebuffers(1, &presentFbo_);
    glGenSamplers(1, &sampler_);
    glBindSampler(0, sampler_);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_DITHER);
    glDisable(GL_SCISSOR_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    clearTexSubImage_ = FindClearTexSubImage();
    clipControl_ = FindClipControl();
    ApplySwapInterval(params_);
    if (!params_.windowed) window_->SetFullScreen(true);
    if (!Initialize()) return false;
    return true;
  }

  void UseShortcuts(bool on) {
    Enter();
    if (!on)
      for (auto& [depth, backlog] : depth_) Settle(depth);
    shortcuts_ = on;
    MoveBackBuffer(WindowFits());
  }

 protected:
  bool DoReset(const PresentParameters& params) override {
    Enter();
    if (params.backBufferWidth > maxTextureSize_ || params.backBufferHeight > maxTextureSize_) {
      LogLine("back buffer of " + std::to_string(params.backBufferWidth) + "x" +
              std::to_string(params.backBufferHeight) + " is larger than GL allows");
      return false;
    }
    window_->SetFullScreen(!params.windowed);
    ApplySwapInterval(params);
    return true;
  }

  bool DoPresent() override {
    Enter();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(sdl_, &dw, &dh);
    int bw = params_.backBufferWidth, bh = params_.backBufferHeight;
    if (onWindow_) {
      SDL_GL_SwapWindow(sdl_);
      // A window of another size from now on shows the picture scaled.
      if (!WindowFits()) MoveBackBuffer(false);
      return true;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, presentFbo_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           backBuffer_->handle, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    ForgetScissor();
    if (dw > 0 && dh > 0 && bw > 0 && bh > 0) {
      // Keep the picture's shape; whole window height or width, bars on the other sides.
      double scale = std::min(static_cast<double>(dw) / bw, static_cast<double>(dh) / bh);
      int w = static_cast<int>(bw * scale), h = static_cast<int>(bh * scale);
      int x0 = (dw - w) / 2, y0 = (dh - h) / 2;
      if (w != dw || h != dh) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
      }
      // Targets hold row 0 at the top; the window's first row is its bottom one.
      glBlitFramebuffer(0, 0, bw, bh, x0, y0 + h, x0 + w, y0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    SDL_GL_SwapWindow(sdl_);
    BindTargetFramebuffer();
    if (WindowFits()) MoveBackBuffer(true);
    return true;
  }

  void DoClear(uint32_t flags, uint32_t color, float z) override {
    Enter();
    ClearArea(flags, color, z, Rect{0, 0, TargetWidth(), TargetHeight()});
  }

  void DoClearRect(uint32_t flags, uint32_t color, float z, const Rect& rect) override {
    Enter();
    ClearArea(flags, color, z, rect);
  }

  bool DoDisplayMode(DisplayMode& mode) override {
    SDL_DisplayMode m{};
    int index = SDL_GetWindowDisplayIndex(sdl_);
    if (index < 0 || SDL_GetCurrentDisplayMode(index, &m) != 0) return false;
    mode.width = m.w;
    mode.height = m.h;
    // Only a present that waits for the retrace is paced by the display.
    mode.refreshRate = swapIntervalAccepted_ ? m.refresh_rate : 0;
    return true;
  }

  bool DoCreateTexture(Texture& texture, std::vector<uint32_t>&& texels) override {
    Enter();
    int w = texture.StorageWidth(), h = texture.StorageHeight();
    if (w > maxTextureSize_ || h > maxTextureSize_) {
      LogLine("texture of " + std::to_string(w) + "x" + std::to_string(h) +
              " is larger than GL allows");
      return false;
    }
    SurfaceDesc d;
    texture.GetLevelDesc(0, d);
    texture.handle = NewTextureName(d.format == Format::X8R8G8B8);
    texture.handleKind = kGlTexture;
    // Its storage is made when it is first used: until then it costs GL nothing, and a
    // picture never drawn never does.
    unmade_[texture.handle] = Unmade{std::move(texels), w, h};
    return true;
  }

  void DoUploadTexture(Texture& texture, const uint32_t* pixels, int pitchPixels) override {
    Enter();
    Make(texture.handle);
    BindTexture(texture.handle);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitchPixels);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.StorageWidth(), texture.StorageHeight(),
                    GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }

  void DoReadTexture(Texture& texture, uint32_t* pixels, int pitchPixels) override {
    Enter();
    Make(texture.handle);
    BindTexture(texture.handle);
    glPixelStorei(GL_PACK_ROW_LENGTH, pitchPixels);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  }

  bool DoCreateDepth(Surface& surface) override {
    Enter();
    SurfaceDesc d;
    surface.GetDesc(d);
    surface.handle = NewDepthBuffer(d.width, d.height);
    surface.handleKind = kGlRenderbuffer;
    return surface.handle != 0;
  }

  bool DoCreateBackBuffer(Surface& color, Surface* depth) override {
    Enter();
    SurfaceDesc d;
    color.GetDesc(d);
    if (d.width > maxTextureSize_ || d.height > maxTextureSize_) return false;
    onWindow_ = false;
    if (WindowFits(d.width, d.height)) {
      // The last pass then draws straight into the window, and presenting copies nothing.
      color.handle = 0;
      color.handleKind = kGlWindow;
      onWindow_ = true;
    } else {
      color.handle = NewColorTexture(d.width, d.height, false);
      color.handleKind = kGlTexture;
      if (!color.handle) return false;
    }
    if (depth) {
      depth->handle = NewDepthBuffer(d.width, d.height);
      depth->handleKind = kGlRenderbuffer;
      if (!depth->handle) return false;
    }
    return true;
  }

  void DoFree(Resource& r) override {
    if (!r.handle) return;
    Enter();
    // GL takes a deleted object off the bound framebuffer and texture unit by itself.
    if (r.handleKind == kGlTexture) {
      unmade_.erase(r.handle);
      unheld_.erase(r.handle);
      owedClear_.erase(r.handle);
      if (attachedColor_ == r.handle) attachedColor_ = 0;
      if (boundTexture_ == r.handle) boundTexture_ = 0;
      glDeleteTextures(1, &r.handle);
    } else if (r.handleKind == kGlRenderbuffer) {
      if (attachedDepth_ == r.handle) attachedDepth_ = 0;
      if (fboDepth_ == r.handle) fboDepth_ = 0;
      depth_.erase(r.handle);
      glDeleteRenderbuffers(1, &r.handle);
    }
    r.handle = 0;
  }

  void DoSetTarget(Surface* color, Surface* depth) override {
    Enter();
    GLuint c = 0;
    if (color) c = color->GetContainer() ? color->GetContainer()->handle : color->handle;
    if (color && color->GetContainer()) Make(c, true);
    GLuint z = depth ? depth->handle : 0;
    const bool toWindow = color && !color->GetContainer() && color->handleKind == kGlWindow;
    // The window's depth is the depth surface's backlog, written out in the device's
    // own framebuffer whenever a draw needs it.
    attachedDepth_ = z;
    if (toWindow != targetOnWindow_) {
      targetOnWindow_ = toWindow;
      BindTargetFramebuffer();
    }
    if (toWindow) c = 0;
    // The game sets the colour target and then the depth surface; each attachment
    // that stays as it was costs nothing.
    if (!toWindow && c != attachedColor_) {
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c, 0);
      attachedColor_ = c;
    }
    if (!toWindow && z != fboDepth_) {
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, z);
      fboDepth_ = z;
    }
    int w = std::max(TargetWidth(), 1), h = std::max(TargetHeight(), 1);
    if (Changed(viewportW_, w) | Changed(viewportH_, h)) glViewport(0, 0, w, h);
    if (c && (c != checkedColor_ || z != checkedDepth_)) {
      checkedColor_ = c;
      checkedDepth_ = z;
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE &&
          !reportedIncomplete_) {
        reportedIncomplete_ = true;
        LogLine("GL render target is incomplete");
      }
    }
  }

  void DoDraw(PrimitiveType type, const unsigned char* vertices, uint32_t count,
              uint32_t stride) override {
    Enter();
    if (Texture* t = textures_[0]; t && t->handle && !Make(t->handle)) return;
    if (!owedClear_.empty() && attachedColor_ && !targetOnWindow_) SettleClear(attachedColor_);
    bool depthTest = Rs(RenderState::ZEnable) != 0 && attachedDepth_ != 0;
    if (depthTest && shortcuts_ && PassesEverywhere(vertices, count, stride)) {
      // Nothing this draw does depends on the depth buffer, so GL is spared the test;
      // what it would have written is kept to be written when something does.
      depthTest = false;
      if (Rs(RenderState::ZWriteEnable) != 0) Defer(type, vertices, count, stride);
    } else if (depthTest) {
      // The window has no depth buffer of the device's; the picture goes back to a
      // texture for what needs one.
      if (targetOnWindow_) MoveBackBuffer(false);
      Settle(attachedDepth_);
    }
    // The window keeps no alpha of its own to blend with.
    if (targetOnWindow_ && Rs(RenderState::AlphaBlendEnable) != 0 &&
        (ReadsDestAlpha(Rs(RenderState::SrcBlend)) || ReadsDestAlpha(Rs(RenderState::DestBlend))))
      MoveBackBuffer(false);
    if (RowsShifted()) {
      // Rows count from the top of a target; the window's run the other way.
      if (targetOnWindow_) MoveBackBuffer(false);
      TexStepOf(vertices, count, stride);
    } else if (!depthTest && shortcuts_ && CopyAsBlit(type, vertices, count, stride)) {
      return;
    }
    ApplyStates(depthTest);
    GLint first = Stream(vertices, count, stride);
    ApplyLayout(fvf_, stride);
    glDrawArrays(PrimitiveOf(type), first, static_cast<GLsizei>(count));
  }

  bool DoReadPixels(Surface& surface, std::vector<uint32_t>& argb) override {
    Enter();
    GLuint c = surface.GetContainer() ? surface.GetContainer()->handle : surface.handle;
    if (surface.GetContainer()) Make(c);
    int w = 0, h = 0;
    if (Texture* t = surface.GetContainer()) {
      w = t->StorageWidth();
      h = t->StorageHeight();
    } else {
      SurfaceDesc d;
      surface.GetDesc(d);
      w = d.width;
      h = d.height;
    }
    const bool window = !surface.GetContainer() && surface.handleKind == kGlWindow;
    if ((!c && !window) || w <= 0 || h <= 0) return false;
    if (window) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    } else {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, presentFbo_);
      glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c, 0);
    }
    argb.assign(static_cast<size_t>(w) * h, 0);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
    if (window) {
      // Rows from the top.
      for (int y = 0; y < h / 2; ++y)
        std::swap_ranges(argb.begin() + static_cast<ptrdiff_t>(y) * w,
                         argb.begin() + static_cast<ptrdiff_t>(y + 1) * w,
                         argb.begin() + static_cast<ptrdiff_t>(h - 1 - y) * w);
    }
    BindTargetFramebuffer();
    return glGetError() == GL_NO_ERROR;
  }

 private:
  // A draw whose depth writes GL has not seen yet.
  struct DeferredDraw {
    PrimitiveType type = PrimitiveType::TriangleList;
    size_t offset = 0;
    uint32_t count = 0, stride = 0, cull = 0;
    int targetW = 0, targetH = 0;
  };
  // What a depth buffer owes: a clear, then the depth of the draws since.
  struct DepthBacklog {
    int width = 0, height = 0;
    bool clearPending = false;
    float clearValue = 1.0f;
    std::vector<unsigned char> vertices;
    std::vector<DeferredDraw> draws;
    void Forget() {
      vertices.clear();
      draws.clear();
    }
  };

  // A linked program and the target size it was last told.
  struct Program {
    uint32_t key = 0;
    GLuint name = 0;
    GLint uTargetSize = -1;
    int targetW = -1, targetH = -1;
    // A ripple's uniforms, and what they were last told.
    GLint uShifts = -1, uShiftedRows = -1, uShiftLimit = -1, uTexStep = -1;
    std::vector<int16_t> shifts;
    int shiftLimit = -1;
    float texStep[2] = {0, 0};
  };

  void Enter() {
    // Making a context current again still costs a trip through the window system.
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(sdl_, context_);
  }

  void ApplySwapInterval(const PresentParameters& params) {
    int interval = params.presentationInterval == 1 ? 1 : 0;
    swapIntervalAccepted_ = SDL_GL_SetSwapInterval(interval) == 0 && interval == 1;
  }

  // Whether the context offers what GL version (as 10 x major + minor) or extension
  // brings.
  static bool HasGl(int version, const char* extension) {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major * 10 + minor >= version) return true;
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i) {
      const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
      if (name && std::strcmp(name, extension) == 0) return true;
    }
    return false;
  }

  static PFNGLCLIPCONTROLPROC FindClipControl() {
    if (!HasGl(45, "GL_ARB_clip_control")) return nullptr;
    return reinterpret_cast<PFNGLCLIPCONTROLPROC>(SDL_GL_GetProcAddress("glClipControl"));
  }

  static PFNGLCLEARTEXSUBIMAGEPROC FindClearTexSubImage() {
    if (!HasGl(44, "GL_ARB_clear_texture")) return nullptr;
    return reinterpret_cast<PFNGLCLEARTEXSUBIMAGEPROC>(SDL_GL_GetProcAddress("glClearTexSubImage"));
  }

  void InitProgram(Program& p) {
    p.uTargetSize = glGetUniformLocation(p.name, "uTargetSize");
    p.uShifts = glGetUniformLocation(p.name, "uShifts");
    p.uShiftedRows = glGetUniformLocation(p.name, "uShiftedRows");
    p.uShiftLimit = glGetUniformLocation(p.name, "uShiftLimit");
    p.uTexStep = glGetUniformLocation(p.name, "uTexStep");
    glUseProgram(p.name);
    usedProgram_ = p.name;
    glUniform1i(glGetUniformLocation(p.name, "uTexture"), 0);
  }

  // Whether the back buffer can be the window itself: the window shows it one for one.
  // The plain way always keeps it in a texture of its own.
  bool WindowFits(int w, int h) const {
    if (!shortcuts_ || !clipControl_) return false;
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(sdl_, &dw, &dh);
    return dw == w && dh == h && w > 0 && h > 0;
  }
  bool WindowFits() const { return WindowFits(params_.backBufferWidth, params_.backBufferHeight); }

  static bool ReadsDestAlpha(uint32_t factor) {
    return factor == kBlendDestAlpha || factor == kBlendInvDestAlpha;
  }

  // Binds the framebuffer of the current target, with the clip origin at the top of the
  // window: then GL rasterises the window as it does a target, edges through pixel
  // centres included.
  void BindTargetFramebuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, targetOnWindow_ ? 0 : fbo_);
    if (clipControl_ && Changed(clipUpperLeft_, static_cast<int>(targetOnWindow_)))
      clipControl_(targetOnWindow_ ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
  }

  // Moves the back buffer's picture into the window or out of it into a texture of its
  // own, turned over on the way; what is drawn next goes where it now lives.
  void MoveBackBuffer(bool toWindow) {
    Surface* back = backBuffer_;
    if (!back || onWindow_ == toWindow) return;
    const int w = params_.backBufferWidth, h = params_.backBufferHeight;
    glDisable(GL_SCISSOR_TEST);
    ForgetScissor();
    if (toWindow) {
      const GLuint texture = back->handle;
      glBindFramebuffer(GL_READ_FRAMEBUFFER, presentFbo_);
      glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      const bool current = !targetOnWindow_ && attachedColor_ == texture;
      DoFree(*back);
      back->handleKind = kGlWindow;
      onWindow_ = true;
      if (current) targetOnWindow_ = true;
    } else {
      const GLuint texture = NewColorTexture(w, h, false);
      if (!texture) return;
      glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, presentFbo_);
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
      glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
      back->handle = texture;
      back->handleKind = kGlTexture;
      onWindow_ = false;
      if (targetOnWindow_) {
        targetOnWindow_ = false;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        attachedColor_ = texture;
        if (fboDepth_ != attachedDepth_) {
          glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                    attachedDepth_);
          fboDepth_ = attachedDepth_;
        }
      }
    }
    BindTargetFramebuffer();
  }

  // The ripple's uniforms of a program, where they changed.
  void ApplyRowShifts(Program& p) {
    if (p.shifts != rowShifts_) {
      p.shifts = rowShifts_;
      float packed[kMaxShiftedRows] = {};
      for (size_t i = 0; i < rowShifts_.size(); ++i) packed[i] = rowShifts_[i];
      glUniform4fv(p.uShifts, kMaxShiftedRows / 4, packed);
      glUniform1i(p.uShiftedRows, static_cast<GLint>(rowShifts_.size()));
    }
    if (Changed(p.shiftLimit, rowShiftLimit_))
      glUniform1f(p.uShiftLimit, static_cast<float>(rowShiftLimit_));
    if (p.texStep[0] != texStep_[0] || p.texStep[1] != texStep_[1]) {
      p.texStep[0] = texStep_[0];
      p.texStep[1] = texStep_[1];
      glUniform2f(p.uTexStep, texStep_[0], texStep_[1]);
    }
  }

  // How the texture coordinates change per pixel across, from a draw's first triangle:
  // the quads a ripple shifts map texels to pixels one way all over.
  void TexStepOf(const unsigned char* vertices, uint32_t count, uint32_t stride) {
    texStep_[0] = texStep_[1] = 0.0f;
    if (count < 3 || (fvf_ & kFvfTexCountMask) == 0) return;
    const size_t texAt = (fvf_ & kFvfDiffuse) ? 20 : 16;
    double x[3], y[3], u[3], v[3];
    for (int i = 0; i < 3; ++i) {
      float p[2], t[2];
      std::memcpy(p, vertices + static_cast<size_t>(i) * stride, sizeof p);
      std::memcpy(t, vertices + static_cast<size_t>(i) * stride + texAt, sizeof t);
      x[i] = p[0], y[i] = p[1], u[i] = t[0], v[i] = t[1];
    }
    const double det = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    if (det == 0.0) return;
    texStep_[0] =
        static_cast<float>(((u[1] - u[0]) * (y[2] - y[0]) - (u[2] - u[0]) * (y[1] - y[0])) / det);
    texStep_[1] =
        static_cast<float>(((v[1] - v[0]) * (y[2] - y[0]) - (v[2] - v[0]) * (y[1] - y[0])) / det);
  }

  // The program for the current stage-0 combination, made on first use.
  Program& ProgramFor(const StageCombination& c) {
    // The general program knows no ripple: shifted rows take a program of their own
    // either way.
    if (!shortcuts_ && !(c.hasTexture && c.shiftedRows)) return general_;
    uint32_t key = ProgramKey(c);
    for (Program& p : programs_)
      if (p.key == key) return p.name ? p : general_;
    Program p;
    p.key = key;
    std::string source = FragmentShaderFor(c);
    if (!source.empty()) {
      p.name = Link(vertexShader_, source.c_str());
      if (p.name) InitProgram(p);
    }
    programs_.push_back(p);
    return p.name ? programs_.back() : general_;
  }

  void BindTexture(GLuint name) {
    if (boundTexture_ == name) return;
    glBindTexture(GL_TEXTURE_2D, name);
    boundTexture_ = name;
  }

  // A texture name without storage yet, sampled as the device samples.
  GLuint NewTextureName(bool opaque) {
    GLuint t = 0;
    glGenTextures(1, &t);
    BindTexture(t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (opaque) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    return t;
  }

  // Makes the storage of texture t once, from its texels (rows of w), else transparent
  // black: at once, or (owed) when something first needs it. False when GL cannot.
  bool MakeStorage(GLuint t, int w, int h, const uint32_t* texels, bool owed = false) {
    BindTexture(t);
    std::vector<uint32_t> zeros;
    if (!texels && !clearTexSubImage_) {
      zeros.assign(static_cast<size_t>(w) * h, 0);
      texels = zeros.data();
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels);
    if (glGetError() != GL_NO_ERROR) return false;
    if (!texels) {
      owedClear_[t] = Size{w, h};
      if (!owed) SettleClear(t);
    }
    return true;
  }

  // Fills a texture that owes its transparent black, without a buffer of zeros to copy
  // from.
  void SettleClear(GLuint t) {
    auto found = owedClear_.find(t);
    if (found == owedClear_.end()) return;
    const uint32_t transparent = 0;
    clearTexSubImage_(t, 0, 0, 0, 0, found->second.width, found->second.height, 1, GL_BGRA,
                      GL_UNSIGNED_BYTE, &transparent);
    owedClear_.erase(found);
  }

  // A texture of the device's own, made at once.
  GLuint NewColorTexture(int w, int h, bool opaque) {
    const GLuint t = NewTextureName(opaque);
    if (!MakeStorage(t, w, h, nullptr)) {
      glDeleteTextures(1, &t);
      boundTexture_ = 0;
      return 0;
    }
    return t;
  }

  // The storage of a texture made through the device, before anything draws with it,
  // into it or reads it; with its transparent black too unless attaching it is all
  // that happens yet (a clear of all of it may still make that needless).
  // False when GL could not hold it: such a texture is no texture, and what would
  // draw with it draws nothing.
  bool Make(GLuint t, bool attachOnly = false) {
    auto found = unmade_.find(t);
    if (found != unmade_.end()) {
      Unmade& unmade = found->second;
      if (!MakeStorage(t, unmade.width, unmade.height,
                       unmade.texels.empty() ? nullptr : unmade.texels.data(), true)) {
        LogLine("GL cannot hold a texture of " + std::to_string(unmade.width) + "x" +
                std::to_string(unmade.height));
        unheld_.insert(t);
      }
      unmade_.erase(found);
    }
    if (unheld_.count(t) != 0) return false;
    if (!attachOnly && !owedClear_.empty()) SettleClear(t);
    return true;
  }

  GLuint NewDepthBuffer(int w, int h) {
    if (w > maxTextureSize_ || h > maxTextureSize_) return 0;
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, w, h);
    if (glGetError() != GL_NO_ERROR) {
      glDeleteRenderbuffers(1, &rb);
      return 0;
    }
    DepthBacklog& backlog = depth_[rb];
    backlog = DepthBacklog{};
    backlog.width = w;
    backlog.height = h;
    return rb;
  }

  // Copies a draw's vertices into the stream buffer, at a whole number of strides so
  // the attribute layout can stay; returns the index of the first vertex.
  GLint Stream(const unsigned char* vertices, uint32_t count, uint32_t stride) {
    GLsizeiptr bytes = static_cast<GLsizeiptr>(count) * stride;
    GLsizeiptr at = (streamUsed_ + stride - 1) / stride * stride;
    if (at + bytes > streamSize_) {
      while (streamSize_ < bytes) streamSize_ *= 2;
      // Fresh storage; draws already issued keep what they read.
      glBufferData(GL_ARRAY_BUFFER, streamSize_, nullptr, GL_STREAM_DRAW);
      at = 0;
    }
    glBufferSubData(GL_ARRAY_BUFFER, at, bytes, vertices);
    streamUsed_ = at + bytes;
    return static_cast<GLint>(at / stride);
  }

  void ApplyLayout(uint32_t fvf, uint32_t stride) {
    if (fvf == layoutFvf_ && stride == layoutStride_) return;
    const bool first = layoutStride_ == 0;
    const bool hadColor = !first && (layoutFvf_ & kFvfDiffuse);
    const bool hadTex = !first && (layoutFvf_ & kFvfTexCountMask);
    layoutFvf_ = fvf;
    layoutStride_ = stride;
    const GLsizei s = static_cast<GLsizei>(stride);
    if (first) glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, s, nullptr);
    uintptr_t at = 16;
    if (fvf & kFvfDiffuse) {
      if (first || !hadColor) glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s,
                            reinterpret_cast<const void*>(at));
      at += 4;
    } else if (first || hadColor) {
      glDisableVertexAttribArray(1);
      glVertexAttrib4f(1, 1, 1, 1, 1);
    }
    if (fvf & kFvfTexCountMask) {
      if (first || !hadTex) glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, s, reinterpret_cast<const void*>(at));
    } else if (first || hadTex) {
      glDisableVertexAttribArray(2);
      glVertexAttrib2f(2, 0, 0);
    }
  }

  // Clears what a GL clear of the framebuffer would reach inside rect: no further than
  // the smaller of its attachments.
  void ClearArea(uint32_t flags, uint32_t color, float z, Rect r) {
    const DepthBacklog* depth = nullptr;
    if (attachedDepth_) {
      auto found = depth_.find(attachedDepth_);
      if (found != depth_.end()) depth = &found->second;
    }
    if (depth) {
      r.right = std::min(r.right, depth->width);
      r.bottom = std::min(r.bottom, depth->height);
    }
    if (r.left >= r.right || r.top >= r.bottom) return;
    const GLsizei w = r.right - r.left, h = r.bottom - r.top;
    const bool whole =
        r.left == 0 && r.top == 0 && r.right == TargetWidth() && r.bottom == TargetHeight();
    GLbitfield bits = 0;
    if ((flags & kClearZBuffer) && depth && targetOnWindow_ &&
        !(r.left == 0 && r.top == 0 && r.right == depth->width && r.bottom == depth->height))
      MoveBackBuffer(false);
    if ((flags & kClearTarget) && attachedColor_ && !targetOnWindow_ && !owedClear_.empty()) {
      // A clear of all of it leaves nothing of what it owed; a clear of part keeps the rest.
      if (whole)
        owedClear_.erase(attachedColor_);
      else
        SettleClear(attachedColor_);
    }
    if ((flags & kClearTarget) && (attachedColor_ || targetOnWindow_)) {
      if (clearTexSubImage_ && shortcuts_ && !whole && !targetOnWindow_) {
        // GL clears part of an attachment by drawing a quad over it; filling the texels
        // is several times cheaper on the software rasteriser and leaves the same ones.
        // A whole attachment clears quickly, and without waiting on draws that read it.
        clearTexSubImage_(attachedColor_, 0, r.left, r.top, 0, w, h, 1, GL_BGRA, GL_UNSIGNED_BYTE,
                          &color);
      } else {
        glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
                     (color & 0xFF) / 255.0f, (color >> 24) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
      }
    }
    if ((flags & kClearZBuffer) && depth) {
      if (shortcuts_ && r.left == 0 && r.top == 0 && r.right == depth->width &&
          r.bottom == depth->height) {
        // Owed until a draw needs it; most never do.
        DepthBacklog& backlog = depth_[attachedDepth_];
        backlog.clearPending = true;
        backlog.clearValue = z;
        backlog.Forget();
      } else {
        Settle(attachedDepth_);
        if (Changed(depthMask_, 1)) glDepthMask(GL_TRUE);
        glClearDepth(z);
        bits |= GL_DEPTH_BUFFER_BIT;
      }
    }
    if (!bits) return;
    // A clear is cut by its own rectangle alone.
    if (whole) {
      glDisable(GL_SCISSOR_TEST);
    } else {
      glEnable(GL_SCISSOR_TEST);
      glScissor(r.left, targetOnWindow_ ? TargetHeight() - r.bottom : r.top, w, h);
    }
    glClear(bits);
    ForgetScissor();
  }

  // The scissor test as the states ask for it, cut to the target.
  void ApplyScissor() {
    const bool on = Rs(RenderState::ScissorTestEnable) != 0;
    if (Changed(scissorOn_, static_cast<int>(on)))
      on ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
    if (!on) return;
    const int x0 = std::clamp(scissor_.left, 0, TargetWidth());
    const int x1 = std::clamp(scissor_.right, x0, TargetWidth());
    const int y0 = std::clamp(scissor_.top, 0, TargetHeight());
    const int y1 = std::clamp(scissor_.bottom, y0, TargetHeight());
    const int rect[4] = {x0, targetOnWindow_ ? TargetHeight() - y1 : y0, x1 - x0, y1 - y0};
    if (std::memcmp(rect, scissorRect_, sizeof rect) == 0) return;
    std::memcpy(scissorRect_, rect, sizeof rect);
    glScissor(rect[0], rect[1], rect[2], rect[3]);
  }
  // Work of the device's own that sets the scissor itself leaves GL's state unknown.
  void ForgetScissor() {
    scissorOn_ = -1;
    scissorRect_[2] = -1;
  }

  // Screen y runs down while GL's window y runs up, so a turn that looks
  // counter-clockwise on screen is clockwise to GL; in the window, turned over, it is
  // counter-clockwise again.
  void ApplyCull(uint32_t cull, bool flipped = false) {
    if (!Changed(cull_, cull | static_cast<uint32_t>(flipped) << 16)) return;
    if (cull == kCullCCW || cull == kCullCW) {
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CCW);
      glCullFace((cull == kCullCCW) != flipped ? GL_BACK : GL_FRONT);
    } else {
      glDisable(GL_CULL_FACE);
    }
  }

  // The game's quads all lie at depth 0 and test less-or-equal, which no depth value
  // can fail.
  bool PassesEverywhere(const unsigned char* vertices, uint32_t count, uint32_t stride) const {
    GLenum func = CompareOf(Rs(RenderState::ZFunc));
    if (func != GL_LEQUAL && func != GL_ALWAYS) return false;
    for (uint32_t i = 0; i < count; ++i) {
      float z = 0;
      std::memcpy(&z, vertices + static_cast<size_t>(i) * stride + 8, sizeof z);
      if (z != 0.0f) return false;
    }
    return true;
  }

  void Defer(PrimitiveType type, const unsigned char* vertices, uint32_t count, uint32_t stride) {
    DepthBacklog& backlog = depth_[attachedDepth_];
    DeferredDraw d;
    d.type = type;
    d.offset = backlog.vertices.size();
    d.count = count;
    d.stride = stride;
    d.cull = Rs(RenderState::CullMode);
    d.targetW = TargetWidth();
    d.targetH = TargetHeight();
    backlog.vertices.insert(backlog.vertices.end(), vertices,
                            vertices + static_cast<size_t>(count) * stride);
    backlog.draws.push_back(d);
    // A buffer that is never cleared must not keep every draw it has seen.
    if (backlog.vertices.size() > kDepthBacklogBytes) Settle(attachedDepth_);
  }

  // Brings a depth buffer up to what the draws so far would have left in it: the clear
  // it still owes, then the depth of each deferred draw, written alone. Every deferred
  // draw wrote depth 0 wherever it reached, so their order does not matter.
  void Settle(GLuint depth) {
    auto found = depth_.find(depth);
    if (found == depth_.end()) return;
    DepthBacklog& b = found->second;
    if (!b.clearPending && b.draws.empty()) return;
    const GLuint color = attachedColor_, wasDepth = fboDepth_;
    const bool onWindow = targetOnWindow_;
    if (onWindow) {
      // The depth keeps a target's way up.
      targetOnWindow_ = false;
      BindTargetFramebuffer();
    }
    // Depth alone, so that no colour target of another size clips it.
    if (color) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    if (depth != wasDepth)
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    glDrawBuffer(GL_NONE);
    glDepthMask(GL_TRUE);
    if (b.clearPending) {
      glClearDepth(b.clearValue);
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    if (!b.draws.empty()) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_ALWAYS);
      glEnable(GL_SCISSOR_TEST);
      Program& program = general_;
      if (usedProgram_ != program.name) {
        glUseProgram(program.name);
        usedProgram_ = program.name;
      }
      for (const DeferredDraw& d : b.draws) {
        ApplyCull(d.cull);
        glViewport(0, 0, std::max(d.targetW, 1), std::max(d.targetH, 1));
        glScissor(0, 0, std::min(d.targetW, b.width), std::min(d.targetH, b.height));
        if (Changed(program.targetW, d.targetW) | Changed(program.targetH, d.targetH))
          glUniform2f(program.uTargetSize, static_cast<float>(std::max(d.targetW, 1)),
                      static_cast<float>(std::max(d.targetH, 1)));
        GLint first = Stream(b.vertices.data() + d.offset, d.count, d.stride);
        ApplyLayout(kFvfXyzRhw, d.stride);
        glDrawArrays(PrimitiveOf(d.type), first, static_cast<GLsizei>(d.count));
      }
      glDisable(GL_SCISSOR_TEST);
      ForgetScissor();
      glViewport(0, 0, viewportW_, viewportH_);
    }
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    if (depth != wasDepth)
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, wasDepth);
    if (color)
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    targetOnWindow_ = onWindow;
    BindTargetFramebuffer();
    // What GL holds now is not what the caches say.
    depthTest_ = -1;
    depthMask_ = -1;
    depthFunc_ = 0;
    b.clearPending = false;
    b.Forget();
  }

  // A quad that copies texels one for one, unblended and untinted, is the copy GL
  // does without running a shader per pixel. Anything short of that exact case draws.
  bool CopyAsBlit(PrimitiveType type, const unsigned char* vertices, uint32_t count,
                  uint32_t stride) {
    if (type != PrimitiveType::TriangleStrip || count != 4) return false;
    if (Rs(RenderState::AlphaBlendEnable) != 0 || Rs(RenderState::CullMode) == kCullCW)
      return false;
    Texture* texture = textures_[0];
    if (!texture || !texture->handle) return false;
    Make(texture->handle);
    if (!targetOnWindow_ && (texture->handle == attachedColor_ || !attachedColor_)) return false;
    SurfaceDesc desc;
    texture->GetLevelDesc(0, desc);
    if (desc.format != Format::A8R8G8B8) return false;
    const uint32_t* ss = samplerStates_[0];
    if (ss[static_cast<int>(SamplerState::MagFilter)] == kFilterLinear ||
        ss[static_cast<int>(SamplerState::MinFilter)] == kFilterLinear)
      return false;
    // Texel alone, or texel times a diffuse colour that turns out to be white.
    const uint32_t* st = stageStates_[0];
    auto takesTexel = [](uint32_t op, uint32_t arg1, uint32_t arg2) {
      return (op == kTopSelectArg1 && arg1 == kTaTexture) ||
             (op == kTopSelectArg2 && arg2 == kTaTexture) ||
             (op == kTopModulate && (arg1 == kTaTexture) != (arg2 == kTaTexture));
    };
    if (!takesTexel(st[0], st[1], st[2]) || !takesTexel(st[3], st[4], st[5])) return false;
    const uint32_t fvf = fvf_;
    if ((fvf & kFvfTexCountMask) == 0) return false;
    const size_t texAt = (fvf & kFvfDiffuse) ? 20 : 16;
    struct Corner {
      float x, y, z, rhw, u, v;
      uint32_t color;
    } c[4];
    for (uint32_t i = 0; i < 4; ++i) {
      const unsigned char* p = vertices + static_cast<size_t>(i) * stride;
      std::memcpy(&c[i].x, p, 16);
      std::memcpy(&c[i].u, p + texAt, 8);
      c[i].color = 0xFFFFFFFFu;
      if (fvf & kFvfDiffuse) std::memcpy(&c[i].color, p + 16, 4);
      if (c[i].z != 0.0f || c[i].rhw != 1.0f || c[i].color != 0xFFFFFFFFu) return false;
    }
    // Corners top left, top right, bottom left, bottom right, on whole pixels.
    const float x0 = c[0].x, y0 = c[0].y, x1 = c[3].x, y1 = c[3].y;
    if (c[1].x != x1 || c[1].y != y0 || c[2].x != x0 || c[2].y != y1) return false;
    if (c[1].u != c[3].u || c[0].u != c[2].u || c[0].v != c[1].v || c[2].v != c[3].v) return false;
    if (!(x1 > x0) || !(y1 > y0) || x0 != std::floor(x0) || y0 != std::floor(y0) ||
        x1 != std::floor(x1) || y1 != std::floor(y1))
      return false;
    if (x0 < -kMaxSurfaceSide || y0 < -kMaxSurfaceSide || x1 > kMaxSurfaceSide ||
        y1 > kMaxSurfaceSide)
      return false;
    // The texel each covered pixel's centre samples, as the first one plus its column
    // (row); none may lie near a texel edge, where rounding could choose.
    auto firstTexel = [](float t0, float t1, float p0, float p1, int size, int& out) {
      const double first = static_cast<double>(t0) * size;
      const double step = (static_cast<double>(t1) - t0) * size / (static_cast<double>(p1) - p0);
      const double last = first + step * (static_cast<double>(p1) - p0 - 1.0);
      constexpr double kMargin = 1.0 / 2048.0;
      if (std::fabs(step - 1.0) * (static_cast<double>(p1) - p0) > kMargin) return false;
      const double f0 = first - std::floor(first), f1 = last - std::floor(last);
      if (f0 < kMargin || f0 > 1.0 - kMargin || f1 < kMargin || f1 > 1.0 - kMargin) return false;
      if (std::floor(last) - std::floor(first) != p1 - p0 - 1.0) return false;
      if (std::floor(first) < 0 || std::floor(last) >= size) return false;
      out = static_cast<int>(std::floor(first));
      return true;
    };
    int s0 = 0, t0 = 0;
    if (!firstTexel(c[0].u, c[1].u, x0, x1, texture->StorageWidth(), s0) ||
        !firstTexel(c[0].v, c[2].v, y0, y1, texture->StorageHeight(), t0))
      return false;
    // Cut to the target, and the texels with it.
    int dx0 = static_cast<int>(x0), dy0 = static_cast<int>(y0);
    int dx1 = static_cast<int>(x1), dy1 = static_cast<int>(y1);
    const int cx0 = std::max(dx0, 0), cy0 = std::max(dy0, 0);
    const int cx1 = std::min(dx1, TargetWidth()), cy1 = std::min(dy1, TargetHeight());
    if (cx0 >= cx1 || cy0 >= cy1) return true;
    s0 += cx0 - dx0;
    t0 += cy0 - dy0;
    // A blit honours the scissor as a draw does.
    ApplyScissor();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, presentFbo_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           texture->handle, 0);
    const int H = TargetHeight();
    if (targetOnWindow_)
      glBlitFramebuffer(s0, t0, s0 + (cx1 - cx0), t0 + (cy1 - cy0), cx0, H - cy0, cx1, H - cy1,
                        GL_COLOR_BUFFER_BIT, GL_NEAREST);
    else
      glBlitFramebuffer(s0, t0, s0 + (cx1 - cx0), t0 + (cy1 - cy0), cx0, cy0, cx1, cy1,
                        GL_COLOR_BUFFER_BIT, GL_NEAREST);
    BindTargetFramebuffer();
    return true;
  }

  template <class T>
  static bool Changed(T& cached, T value) {
    if (cached == value) return false;
    cached = value;
    return true;
  }

  uint32_t Rs(RenderState s) const { return renderStates_[static_cast<int>(s)]; }

  void ApplyStates(bool depthTest) {
    bool blend = Rs(RenderState::AlphaBlendEnable) != 0;
    if (Changed(blend_, static_cast<int>(blend))) blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    // One pair of factors for colour and alpha alike.
    GLenum src = BlendOf(Rs(RenderState::SrcBlend)), dst = BlendOf(Rs(RenderState::DestBlend));
    if (Changed(blendSrc_, src) | Changed(blendDst_, dst)) glBlendFunc(src, dst);

    if (Changed(depthTest_, static_cast<int>(depthTest)))
      depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    if (depthTest) {
      GLenum func = CompareOf(Rs(RenderState::ZFunc));
      if (Changed(depthFunc_, func)) glDepthFunc(func);
      int mask = Rs(RenderState::ZWriteEnable) != 0;
      if (Changed(depthMask_, mask)) glDepthMask(mask ? GL_TRUE : GL_FALSE);
    }

    // Screen y runs down while GL's window y runs up, so a turn that looks
    // counter-clockwise on screen is clockwise to GL.
    ApplyCull(Rs(RenderState::CullMode));
    ApplyScissor();

    Texture* t = textures_[0];
    GLuint name = t ? t->handle : 0;
    const uint32_t* st = stageStates_[0];
    StageCombination combination{st[0], st[1], st[2],     st[3],
                                 st[4], st[5], name != 0, RowsShifted()};
    Program& program = ProgramFor(combination);
    if (usedProgram_ != program.name) {
      glUseProgram(program.name);
      usedProgram_ = program.name;
    }
    if (RowsShifted() && program.uShifts >= 0) ApplyRowShifts(program);
    if (Changed(program.targetW, TargetWidth()) | Changed(program.targetH, TargetHeight()))
      glUniform2f(program.uTargetSize, static_cast<float>(std::max(program.targetW, 1)),
                  static_cast<float>(std::max(program.targetH, 1)));
    if (program.name == general_.name) {
      int colorOp[3] = {static_cast<int>(st[0]), static_cast<int>(st[1]), static_cast<int>(st[2])};
      int alphaOp[3] = {static_cast<int>(st[3]), static_cast<int>(st[4]), static_cast<int>(st[5])};
      if (std::memcmp(colorOp, colorOp_, sizeof colorOp) != 0) {
        std::memcpy(colorOp_, colorOp, sizeof colorOp);
        glUniform3i(uColorOp_, colorOp[0], colorOp[1], colorOp[2]);
      }
      if (std::memcmp(alphaOp, alphaOp_, sizeof alphaOp) != 0) {
        std::memcpy(alphaOp_, alphaOp, sizeof alphaOp);
        glUniform3i(uAlphaOp_, alphaOp[0], alphaOp[1], alphaOp[2]);
      }
      if (Changed(hasTexture_, static_cast<int>(name != 0))) glUniform1i(uHasTexture_, hasTexture_);
    }
    if (name) {
      Make(name);
      BindTexture(name);
    }

    const uint32_t* ss = samplerStates_[0];
    auto wrap = [](uint32_t a) {
      return a == kAddressClamp    ? GL_CLAMP_TO_EDGE
             : a == kAddressMirror ? GL_MIRRORED_REPEAT
             : a == kAddressBorder ? GL_CLAMP_TO_BORDER
                                   : GL_REPEAT;
    };
    auto filter = [](uint32_t f) { return f == kFilterLinear ? GL_LINEAR : GL_NEAREST; };
    GLint wrapU = wrap(ss[static_cast<int>(SamplerState::AddressU)]);
    const uint32_t border = ss[static_cast<int>(SamplerState::BorderColor)];
    if (Changed(border_, border)) {
      const GLfloat rgba[4] = {((border >> 16) & 0xFF) / 255.0f, ((border >> 8) & 0xFF) / 255.0f,
                               (border & 0xFF) / 255.0f, (border >> 24) / 255.0f};
      glSamplerParameterfv(sampler_, GL_TEXTURE_BORDER_COLOR, rgba);
    }
    GLint wrapV = wrap(ss[static_cast<int>(SamplerState::AddressV)]);
    GLint mag = filter(ss[static_cast<int>(SamplerState::MagFilter)]);
    GLint min = filter(ss[static_cast<int>(SamplerState::MinFilter)]);
    if (Changed(wrapU_, wrapU)) glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, wrapU);
    if (Changed(wrapV_, wrapV)) glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, wrapV);
    if (Changed(mag_, mag)) glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, mag);
    if (Changed(min_, min)) glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, min);
  }

  Window* window_;
  SDL_Window* sdl_;
  SDL_GLContext context_;
  GLint maxTextureSize_ = 0;
  GLuint vertexShader_ = 0, vao_ = 0, stream_ = 0, fbo_ = 0, presentFbo_ = 0, sampler_ = 0;
  Program general_;
  std::vector<Program> programs_;
  bool shortcuts_ = true;
  GLint uHasTexture_ = -1, uColorOp_ = -1, uAlphaOp_ = -1;
  PFNGLCLEARTEXSUBIMAGEPROC clearTexSubImage_ = nullptr;
  PFNGLCLIPCONTROLPROC clipControl_ = nullptr;
  int clipUpperLeft_ = 0;
  GLsizeiptr streamSize_ = 0, streamUsed_ = 0;
  bool swapIntervalAccepted_ = false;
  bool reportedIncomplete_ = false;
  // The colour and depth of the current target, and what the device's own framebuffer
  // holds; the back buffer may be the window itself.
  GLuint attachedColor_ = 0, attachedDepth_ = 0, fboDepth_ = 0, boundTexture_ = 0;
  bool onWindow_ = false, targetOnWindow_ = false;
  GLuint checkedColor_ = 0, checkedDepth_ = 0;
  std::unordered_map<GLuint, DepthBacklog> depth_;
  // Textures whose storage is still to be made, with the texels they start with (none:
  // transparent black).
  struct Unmade {
    std::vector<uint32_t> texels;
    int width = 0, height = 0;
  };
  std::unordered_map<GLuint, Unmade> unmade_;
  // Textures whose storage GL refused.
  std::unordered_set<GLuint> unheld_;
  // Textures whose storage is made but owes its first transparent black.
  struct Size {
    int width = 0, height = 0;
  };
  std::unordered_map<GLuint, Size> owedClear_;
  // What GL was last told, so unchanged states cost nothing.
  GLuint usedProgram_ = 0;
  uint32_t layoutFvf_ = 0, layoutStride_ = 0;
  int viewportW_ = -1, viewportH_ = -1;
  int blend_ = -1, depthTest_ = -1, depthMask_ = -1, hasTexture_ = -1, scissorOn_ = 0;
  int scissorRect_[4] = {-1, -1, -1, -1};
  GLenum blendSrc_ = 0, blendDst_ = 0, depthFunc_ = 0;
  uint32_t cull_ = 0;
  int colorOp_[3] = {-1, -1, -1}, alphaOp_[3] = {-1, -1, -1};
  GLint wrapU_ = -1, wrapV_ = -1, mag_ = -1, min_ = -1;
  uint32_t border_ = 0;
  // The texture coordinates' step per pixel across the draw under way, for a ripple.
  float texStep_[2] = {0, 0};
};

struct Attempt {
  int profile;
  int flags;
  int accelerated;
};

Attempt AttemptFor(DeviceType type, VertexProcessing processing) {
  if (type == DeviceType::Ref) return {SDL_GL_CONTEXT_PROFILE_CORE, SDL_GL_CONTEXT_DEBUG_FLAG, -1};
  switch (processing) {
    case VertexProcessing::Mixed:
      return {SDL_GL_CONTEXT_PROFILE_CORE, 0, 1};
    case VertexProcessing::Hardware:
      return {SDL_GL_CONTEXT_PROFILE_CORE, 0, -1};
    default:
      return {SDL_GL_CONTEXT_PROFILE_COMPATIBILITY, 0, -1};
  }
}

class GlGraphicsSystem : public GraphicsSystem {
 public:
  bool CreateDevice(int adapter, DeviceType type, VertexProcessing processing, Window* window,
                    PresentParameters& params, Device** out) override {
    if (!out) return false;
    *out = nullptr;
    SDL_Window* sdl = SdlHandleOf(window);
    if (adapter != 0 || !sdl) return false;
    Attempt a = AttemptFor(type, processing);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, a.flags);
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, a.accelerated);
    SDL_GLContext context = SDL_GL_CreateContext(sdl);
    if (!context) {
      LogLine(std::string("GL context refused: ") + SDL_GetError());
      return false;
    }
    SDL_GL_MakeCurrent(sdl, context);
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major * 10 + minor < 33) {
      LogLine("GL " + std::to_string(major) + "." + std::to_string(minor) + " is below 3.3");
      SDL_GL_MakeCurrent(sdl, nullptr);
      SDL_GL_DeleteContext(context);
      return false;
    }
    if (params.backBufferWidth <= 0 || params.backBufferHeight <= 0) {
      int w = 0, h = 0;
      window->GetClientSize(w, h);
      if (params.backBufferWidth <= 0) params.backBufferWidth = std::max(w, 1);
      if (params.backBufferHeight <= 0) params.backBufferHeight = std::max(h, 1);
    }
    auto* device = new GlDevice(params, window, sdl, context);
    if (!device->Start()) {
      device->Release();
      return false;
    }
    *out = device;
    return true;
  }
};

}  // namespace

GraphicsSystem& OpenGLGraphics() {
  static GlGraphicsSystem system;
  return system;
}

bool UseGlShortcuts(Device* device, bool on) {
  auto* gl = dynamic_cast<GlDevice*>(device);
  if (!gl) return false;
  gl->UseShortcuts(on);
  return true;
}

}  // namespace qm
