#include "platform/gl_device.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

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
  // pixel further on. Row 0 of every target is its first row in memory.
  float w = aPosition.w > 0.0 ? 1.0 / aPosition.w : 1.0;
  vec2 ndc = (aPosition.xy + 0.5) / uTargetSize * 2.0 - 1.0;
  gl_Position = vec4(ndc * w, (aPosition.z * 2.0 - 1.0) * w, w);
  vColor = aColor;
  vTexCoord = aTexCoord;
}
)";

const char* kFragmentShader = R"(#version 330 core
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

constexpr uint32_t kGlTexture = 1;
constexpr uint32_t kGlRenderbuffer = 2;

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

class GlDevice : public Device {
 public:
  GlDevice(const PresentParameters& params, Window* window, SDL_Window* sdl, SDL_GLContext context)
      : Device(params), window_(window), sdl_(sdl), context_(context) {}

  ~GlDevice() override {
    Enter();
    Shutdown();
    if (program_) glDeleteProgram(program_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (ring_) glDeleteBuffers(1, &ring_);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (presentFbo_) glDeleteFramebuffers(1, &presentFbo_);
    if (sampler_) glDeleteSamplers(1, &sampler_);
    SDL_GL_MakeCurrent(sdl_, nullptr);
    SDL_GL_DeleteContext(context_);
  }

  bool Start() {
    Enter();
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vs || !fs) return false;
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
      LogLine("GL shader program does not link");
      return false;
    }
    uTargetSize_ = glGetUniformLocation(program_, "uTargetSize");
    uHasTexture_ = glGetUniformLocation(program_, "uHasTexture");
    uColorOp_ = glGetUniformLocation(program_, "uColorOp");
    uAlphaOp_ = glGetUniformLocation(program_, "uAlphaOp");
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "uTexture"), 0);
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &ring_);
    glBindBuffer(GL_ARRAY_BUFFER, ring_);
    glGenFramebuffers(1, &fbo_);
    glGenFramebuffers(1, &presentFbo_);
    glGenSamplers(1, &sampler_);
    glBindSampler(0, sampler_);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_DITHER);
    glDisable(GL_SCISSOR_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    ApplySwapInterval(params_);
    if (!params_.windowed) window_->SetFullScreen(true);
    if (!Initialize()) return false;
    return true;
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
    glBindFramebuffer(GL_READ_FRAMEBUFFER, presentFbo_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           backBuffer_->handle, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (dw > 0 && dh > 0 && bw > 0 && bh > 0) {
      // Keep the picture's shape; whole window height or width, bars on the other sides.
      double scale = std::min(static_cast<double>(dw) / bw, static_cast<double>(dh) / bh);
      int w = static_cast<int>(bw * scale), h = static_cast<int>(bh * scale);
      int x0 = (dw - w) / 2, y0 = (dh - h) / 2;
      if (w != dw || h != dh) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
      }
      // Targets hold row 0 at the top; the window's first row is its bottom one.
      glBlitFramebuffer(0, 0, bw, bh, x0, y0 + h, x0 + w, y0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    SDL_GL_SwapWindow(sdl_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return true;
  }

  void DoClear(uint32_t flags, uint32_t color, float z) override {
    Enter();
    GLbitfield bits = 0;
    if (flags & kClearTarget) {
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
                   (color & 0xFF) / 255.0f, (color >> 24) / 255.0f);
      bits |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & kClearZBuffer) && attachedDepth_) {
      glDepthMask(GL_TRUE);
      depthMask_ = 1;
      glClearDepth(z);
      bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (bits) glClear(bits);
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

  bool DoCreateTexture(Texture& texture) override {
    Enter();
    int w = texture.StorageWidth(), h = texture.StorageHeight();
    if (w > maxTextureSize_ || h > maxTextureSize_) {
      LogLine("texture of " + std::to_string(w) + "x" + std::to_string(h) +
              " is larger than GL allows");
      return false;
    }
    SurfaceDesc d;
    texture.GetLevelDesc(0, d);
    texture.handle = NewColorTexture(w, h, d.format == Format::X8R8G8B8);
    texture.handleKind = kGlTexture;
    return texture.handle != 0;
  }

  void DoUploadTexture(Texture& texture, const uint32_t* pixels, int pitchPixels) override {
    Enter();
    glBindTexture(GL_TEXTURE_2D, texture.handle);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitchPixels);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.StorageWidth(), texture.StorageHeight(),
                    GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    boundTexture_ = texture.handle;
  }

  void DoReadTexture(Texture& texture, uint32_t* pixels, int pitchPixels) override {
    Enter();
    glBindTexture(GL_TEXTURE_2D, texture.handle);
    glPixelStorei(GL_PACK_ROW_LENGTH, pitchPixels);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    boundTexture_ = texture.handle;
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
    color.handle = NewColorTexture(d.width, d.height, false);
    color.handleKind = kGlTexture;
    if (!color.handle) return false;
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
    if (r.handleKind == kGlTexture) {
      if (attachedColor_ == r.handle) attachedColor_ = 0;
      if (boundTexture_ == r.handle) boundTexture_ = 0;
      glDeleteTextures(1, &r.handle);
    } else if (r.handleKind == kGlRenderbuffer) {
      if (attachedDepth_ == r.handle) attachedDepth_ = 0;
      glDeleteRenderbuffers(1, &r.handle);
    }
    r.handle = 0;
  }

  void DoSetTarget(Surface* color, Surface* depth) override {
    Enter();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    GLuint c = 0;
    if (color) c = color->GetContainer() ? color->GetContainer()->handle : color->handle;
    GLuint z = depth ? depth->handle : 0;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, z);
    attachedColor_ = c;
    attachedDepth_ = z;
    glViewport(0, 0, std::max(TargetWidth(), 1), std::max(TargetHeight(), 1));
    if (c && glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE &&
        !reportedIncomplete_) {
      reportedIncomplete_ = true;
      LogLine("GL render target is incomplete");
    }
  }

  void DoDraw(PrimitiveType type, const unsigned char* vertices, uint32_t count,
              uint32_t stride) override {
    Enter();
    ApplyStates();
    GLsizeiptr bytes = static_cast<GLsizeiptr>(count) * stride;
    // Fresh storage for every draw: software GL copies a whole busy buffer on a mapped
    // write, while a small new store costs next to nothing.
    glBufferData(GL_ARRAY_BUFFER, bytes, vertices, GL_STREAM_DRAW);
    uintptr_t base = 0;

    uint32_t fvf = fvf_;
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(base));
    uintptr_t at = 16;
    if (fvf & kFvfDiffuse) {
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLsizei>(stride),
                            reinterpret_cast<const void*>(base + at));
      at += 4;
    } else {
      glDisableVertexAttribArray(1);
      glVertexAttrib4f(1, 1, 1, 1, 1);
    }
    if ((fvf & kFvfTexCountMask) != 0) {
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                            reinterpret_cast<const void*>(base + at));
    } else {
      glDisableVertexAttribArray(2);
      glVertexAttrib2f(2, 0, 0);
    }
    glDrawArrays(PrimitiveOf(type), 0, static_cast<GLsizei>(count));
  }

  bool DoReadPixels(Surface& surface, std::vector<uint32_t>& argb) override {
    Enter();
    GLuint c = surface.GetContainer() ? surface.GetContainer()->handle : surface.handle;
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
    if (!c || w <= 0 || h <= 0) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, presentFbo_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c, 0);
    argb.assign(static_cast<size_t>(w) * h, 0);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return glGetError() == GL_NO_ERROR;
  }

 private:
  void Enter() { SDL_GL_MakeCurrent(sdl_, context_); }

  void ApplySwapInterval(const PresentParameters& params) {
    int interval = params.presentationInterval == 1 ? 1 : 0;
    swapIntervalAccepted_ = SDL_GL_SetSwapInterval(interval) == 0 && interval == 1;
  }

  GLuint NewColorTexture(int w, int h, bool opaque) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    boundTexture_ = t;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (opaque) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    std::vector<uint32_t> zeros(static_cast<size_t>(w) * h, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, zeros.data());
    if (glGetError() != GL_NO_ERROR) {
      glDeleteTextures(1, &t);
      boundTexture_ = 0;
      return 0;
    }
    return t;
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
    return rb;
  }

  template <class T>
  static bool Changed(T& cached, T value) {
    if (cached == value) return false;
    cached = value;
    return true;
  }

  uint32_t Rs(RenderState s) const { return renderStates_[static_cast<int>(s)]; }

  void ApplyStates() {
    bool blend = Rs(RenderState::AlphaBlendEnable) != 0;
    if (Changed(blend_, static_cast<int>(blend))) blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    // One pair of factors for colour and alpha alike.
    GLenum src = BlendOf(Rs(RenderState::SrcBlend)), dst = BlendOf(Rs(RenderState::DestBlend));
    if (Changed(blendSrc_, src) | Changed(blendDst_, dst)) glBlendFunc(src, dst);

    bool depthTest = Rs(RenderState::ZEnable) != 0 && attachedDepth_ != 0;
    if (Changed(depthTest_, static_cast<int>(depthTest)))
      depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    GLenum func = CompareOf(Rs(RenderState::ZFunc));
    if (Changed(depthFunc_, func)) glDepthFunc(func);
    int mask = Rs(RenderState::ZWriteEnable) != 0;
    if (Changed(depthMask_, mask)) glDepthMask(mask ? GL_TRUE : GL_FALSE);

    // Screen y runs down while GL's window y runs up, so a turn that looks
    // counter-clockwise on screen is clockwise to GL.
    uint32_t cull = Rs(RenderState::CullMode);
    if (Changed(cull_, cull)) {
      if (cull == kCullCCW || cull == kCullCW) {
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(cull == kCullCCW ? GL_BACK : GL_FRONT);
      } else {
        glDisable(GL_CULL_FACE);
      }
    }

    if (Changed(targetW_, TargetWidth()) | Changed(targetH_, TargetHeight()))
      glUniform2f(uTargetSize_, static_cast<float>(std::max(targetW_, 1)),
                  static_cast<float>(std::max(targetH_, 1)));

    const uint32_t* st = stageStates_[0];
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

    Texture* t = textures_[0];
    GLuint name = t ? t->handle : 0;
    if (Changed(hasTexture_, static_cast<int>(name != 0))) glUniform1i(uHasTexture_, hasTexture_);
    if (name && boundTexture_ != name) {
      glBindTexture(GL_TEXTURE_2D, name);
      boundTexture_ = name;
    }
    const uint32_t* ss = samplerStates_[0];
    auto wrap = [](uint32_t a) {
      return a == kAddressClamp    ? GL_CLAMP_TO_EDGE
             : a == kAddressMirror ? GL_MIRRORED_REPEAT
                                   : GL_REPEAT;
    };
    auto filter = [](uint32_t f) { return f == kFilterLinear ? GL_LINEAR : GL_NEAREST; };
    GLint wrapU = wrap(ss[static_cast<int>(SamplerState::AddressU)]);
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
  GLuint program_ = 0, vao_ = 0, ring_ = 0, fbo_ = 0, presentFbo_ = 0, sampler_ = 0;
  GLint uTargetSize_ = -1, uHasTexture_ = -1, uColorOp_ = -1, uAlphaOp_ = -1;
  bool swapIntervalAccepted_ = false;
  bool reportedIncomplete_ = false;
  GLuint attachedColor_ = 0, attachedDepth_ = 0, boundTexture_ = 0;
  // What GL was last told, so unchanged states cost nothing.
  int blend_ = -1, depthTest_ = -1, depthMask_ = -1, hasTexture_ = -1;
  GLenum blendSrc_ = 0, blendDst_ = 0, depthFunc_ = 0;
  uint32_t cull_ = 0;
  int targetW_ = -1, targetH_ = -1;
  int colorOp_[3] = {-1, -1, -1}, alphaOp_[3] = {-1, -1, -1};
  GLint wrapU_ = -1, wrapV_ = -1, mag_ = -1, min_ = -1;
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

}  // namespace qm
