// The frames of the screens a player sees, with the demo data: the title, the first
// chapter select, an event with a conversation line showing, the busiest puzzle stage
// and the action stage; one tick and one render (present included) a frame, on the
// OpenGL device under the offscreen video driver.
//
// Beside each screen run, in the same process, two GL programs of our own that draw
// the same picture without game code, one render a frame:
// - the lean program: what a careful GL programmer would write for that screen, the
//   fewest passes and targets that give the same pixels. Its scene (the pictures, the
//   quads each sprite covers, the ripple's phase) is taken from one frame of the game;
//   its passes are its own, planned for each screen by hand. Before it is timed, its
//   picture is checked pixel for pixel against the game's own, both drawn from a black
//   window; a screen whose pictures differ is reported as an error and the program
//   fails.
// - the replay: the game's frame as the device was asked to draw it with the frame's
//   shortcuts off (every pass, target and quad), replayed in one GL program with one
//   shader, a run of quads that share a texture and a blend in one draw and a pass that
//   leaves no trace left out.
//
// The three take turns, a block of frames each, so that all see the same load; every
// block ends by waiting for GL to finish. Each screen reports, per frame, the wall
// time, the main thread's CPU time and all threads' CPU time (the rasteriser's threads
// do most of the work) of the game and the lean program, the game's ratios to it, and
// the replay's all-threads time with the game's ratio to that. Run with
// LP_NUM_THREADS=8 (the default here) and --benchmark_repetitions for medians.
#include <benchmark/benchmark.h>
#include <time.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/screen_rig.h"
#include "game/act_game.h"
#include "game/frame.h"
#include "platform/gfx.h"

#ifndef QM_GAME_DIR
#error "the build passes the demo game folder as QM_GAME_DIR"
#endif

namespace {

constexpr int kBlock = 8;  // frames a side takes in turn
constexpr int kScreenW = 640;
constexpr int kScreenH = 480;

double Ms(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct SCost {
  double wall = 0, main = 0, all = 0;
};

// Runs frames of one side and adds what they cost, waiting for GL at the end.
template <class F>
void Measure(SCost& cost, int frames, F frame) {
  const double w0 = Ms(CLOCK_MONOTONIC), m0 = Ms(CLOCK_THREAD_CPUTIME_ID),
               a0 = Ms(CLOCK_PROCESS_CPUTIME_ID);
  for (int i = 0; i < frames; ++i) frame();
  glFinish();
  cost.wall += Ms(CLOCK_MONOTONIC) - w0;
  cost.main += Ms(CLOCK_THREAD_CPUTIME_ID) - m0;
  cost.all += Ms(CLOCK_PROCESS_CPUTIME_ID) - a0;
}

// ---------------------------------------------------------------------------------------
// One frame of the game as the device saw it.

struct SVertex {
  float x, y, u, v;
  uint32_t color;
};

enum : int { kWindow = -1, kNoTarget = -2 };

struct SOp {
  enum Kind { Target, Clear, Draw, Present } kind = Draw;
  int target = kNoTarget;  // Target: which; Draw: the source when it is a target
  int picture = -1;        // Draw: the picture drawn from, or -1
  uint32_t color = 0;      // Clear
  bool blend = false;
  uint32_t src = 0, dest = 0;
  std::vector<SVertex> vertices;  // a triangle list
};

class CFrameRecorder : public qm::DeviceObserver {
 public:
  CFrameRecorder(CACTGame& game, qm::Device* device) : game_(game), device_(device) {}

  std::vector<SOp> ops;
  std::vector<qm::Texture*> pictures;  // every picture drawn from, in order of first use
  int unmodelled = 0;                  // draws whose stage is not texture times diffuse

  void OnSetTarget(qm::Surface* color) override {
    SOp op;
    op.kind = SOp::Target;
    op.target = TargetOf(color);
    ops.push_back(op);
  }
  void OnClear(uint32_t flags, uint32_t color, const qm::Rect&) override {
    if (!(flags & qm::kClearTarget)) return;
    SOp op;
    op.kind = SOp::Clear;
    op.color = color;
    ops.push_back(op);
  }
  void OnDraw(qm::PrimitiveType type, const unsigned char* data, uint32_t count,
              uint32_t stride) override {
    SOp op;
    op.kind = SOp::Draw;
    using TS = qm::TextureStageState;
    auto stage = [&](TS s) { return device_->GetTextureStageState(0, s); };
    const bool modulate =
        stage(TS::ColorOp) == qm::kTopModulate && stage(TS::AlphaOp) == qm::kTopModulate &&
        stage(TS::ColorArg1) == qm::kTaTexture && stage(TS::ColorArg2) == qm::kTaDiffuse &&
        stage(TS::AlphaArg1) == qm::kTaTexture && stage(TS::AlphaArg2) == qm::kTaDiffuse;
    unmodelled += !modulate;
    if (qm::Texture* texture = device_->GetTexture(0)) {
      op.target = TargetOf(texture);
      if (op.target == kNoTarget) op.picture = PictureOf(texture);
    }
    op.blend = device_->GetRenderState(qm::RenderState::AlphaBlendEnable) != 0;
    op.src = device_->GetRenderState(qm::RenderState::SrcBlend);
    op.dest = device_->GetRenderState(qm::RenderState::DestBlend);
    const uint32_t fvf = device_->GetFVF();
    const size_t texAt = (fvf & qm::kFvfDiffuse) ? 20 : 16;
    std::vector<SVertex> v(count);
    for (uint32_t i = 0; i < count; ++i) {
      const unsigned char* p = data + static_cast<size_t>(i) * stride;
      std::memcpy(&v[i].x, p, 8);
      v[i].color = 0xFFFFFFFFu;
      if (fvf & qm::kFvfDiffuse) std::memcpy(&v[i].color, p + 16, 4);
      v[i].u = v[i].v = 0.0f;
      if (fvf & qm::kFvfTexCountMask) std::memcpy(&v[i].u, p + texAt, 8);
    }
    if (type == qm::PrimitiveType::TriangleStrip) {
      for (uint32_t i = 2; i < count; ++i) {
        const bool odd = i % 2 != 0;
        op.vertices.push_back(v[odd ? i - 1 : i - 2]);
        op.vertices.push_back(v[odd ? i - 2 : i - 1]);
        op.vertices.push_back(v[i]);
      }
    } else if (type == qm::PrimitiveType::TriangleList) {
      op.vertices = v;
    } else {
      ++unmodelled;
      return;
    }
    ops.push_back(std::move(op));
  }
  void OnPresent() override {
    SOp op;
    op.kind = SOp::Present;
    ops.push_back(op);
  }

 private:
  int TargetOf(qm::Surface* surface) const {
    if (!surface) return kNoTarget;
    if (surface == game_.BackBuffer) return kWindow;
    return TargetOf(surface->GetContainer());
  }
  int TargetOf(qm::Texture* texture) const {
    for (size_t i = 0; i < game_.Targets.size(); ++i)
      if (texture && game_.Targets[i] == texture) return static_cast<int>(i);
    return kNoTarget;
  }
  int PictureOf(qm::Texture* texture) {
    auto at = std::find(pictures.begin(), pictures.end(), texture);
    if (at != pictures.end()) return static_cast<int>(at - pictures.begin());
    pictures.push_back(texture);
    return static_cast<int>(pictures.size()) - 1;
  }

  CACTGame& game_;
  qm::Device* device_;
};

// The pictures a recorded frame draws from: texels at their stored size.
struct SPictures {
  std::vector<std::vector<uint32_t>> texels;
  std::vector<std::pair<int, int>> sizes;
};

// Whether a triangle list covers any area.
bool Empty(const std::vector<SVertex>& v) {
  for (size_t i = 0; i + 2 < v.size(); i += 3) {
    const float area = (v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) -
                       (v[i + 2].x - v[i].x) * (v[i + 1].y - v[i].y);
    if (area != 0.0f) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// What both GL programs share: a window of their own with its context, a vertex array
// of SVertex, textures that sample their texels as the device does.

GLenum BlendFactor(uint32_t b) {
  switch (b) {
    case qm::kBlendZero:
      return GL_ZERO;
    case qm::kBlendSrcColor:
      return GL_SRC_COLOR;
    case qm::kBlendInvSrcColor:
      return GL_ONE_MINUS_SRC_COLOR;
    case qm::kBlendSrcAlpha:
      return GL_SRC_ALPHA;
    case qm::kBlendInvSrcAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
    case qm::kBlendDestAlpha:
      return GL_DST_ALPHA;
    case qm::kBlendInvDestAlpha:
      return GL_ONE_MINUS_DST_ALPHA;
    case qm::kBlendDestColor:
      return GL_DST_COLOR;
    case qm::kBlendInvDestColor:
      return GL_ONE_MINUS_DST_COLOR;
    default:
      return GL_ONE;
  }
}

// Positions in pixels with y down and centres on whole numbers, as the device's.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aTexCoord;
layout(location = 2) in vec4 aColor;
uniform vec2 uTargetSize;
uniform float uFlip;
uniform vec2 uTexScale;
out vec2 vTexCoord;
out vec4 vColor;
void main() {
  vec2 ndc = (aPosition + 0.5) / uTargetSize * 2.0 - 1.0;
  gl_Position = vec4(ndc.x, ndc.y * uFlip, 0.0, 1.0);
  vTexCoord = aTexCoord * uTexScale;
  vColor = aColor;
}
)";

const char* kSpriteFragment = R"(#version 330 core
in vec2 vTexCoord;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vTexCoord) * vColor; }
)";

class CGlProgram {
 public:
  explicit CGlProgram(const char* name) {
    window_ = SDL_CreateWindow(name, 0, 0, kScreenW, kScreenH, SDL_WINDOW_OPENGL);
    if (!window_) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) return;
    Enter();
    SDL_GL_SetSwapInterval(0);
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(SVertex), nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SVertex),
                          reinterpret_cast<const void*>(offsetof(SVertex, u)));
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SVertex),
                          reinterpret_cast<const void*>(offsetof(SVertex, color)));
    glGenFramebuffers(1, &fbo_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    ok_ = glGetError() == GL_NO_ERROR;
  }
  virtual ~CGlProgram() {
    if (context_) {
      Enter();
      for (GLuint p : programs_) glDeleteProgram(p);
      glDeleteFramebuffers(1, &fbo_);
      glDeleteBuffers(1, &vbo_);
      glDeleteVertexArrays(1, &vao_);
      SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
  }
  CGlProgram(const CGlProgram&) = delete;
  CGlProgram& operator=(const CGlProgram&) = delete;

  bool Ok() const { return ok_; }
  void Enter() { SDL_GL_MakeCurrent(window_, context_); }

  // The window's picture, rows from the top, as ARGB without alpha.
  std::vector<uint32_t> ReadWindow() {
    Enter();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::vector<uint32_t> argb(static_cast<size_t>(kScreenW) * kScreenH);
    glReadPixels(0, 0, kScreenW, kScreenH, GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
    for (int y = 0; y < kScreenH / 2; ++y)
      std::swap_ranges(argb.begin() + static_cast<ptrdiff_t>(y) * kScreenW,
                       argb.begin() + static_cast<ptrdiff_t>(y + 1) * kScreenW,
                       argb.begin() + static_cast<ptrdiff_t>(kScreenH - 1 - y) * kScreenW);
    for (uint32_t& p : argb) p &= 0xFFFFFF;
    return argb;
  }
  void ClearWindow() {
    Enter();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }

 protected:
  static GLuint Compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
  }
  GLuint Link(const char* fragment) {
    GLuint program = glCreateProgram();
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) ok_ = false;
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uTexture"), 0);
    glUniform2f(glGetUniformLocation(program, "uTexScale"), 1.0f, 1.0f);
    programs_.push_back(program);
    return program;
  }

  // Binds a colour texture of w x h as the target, or the window (texture 0), and
  // tells program how large it is.
  void BindTarget(GLuint texture, int w, int h, GLuint program) {
    if (texture) {
      glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    } else {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    glViewport(0, 0, w, h);
    Size(program, w, h, texture == 0);
  }
  static void Size(GLuint program, int w, int h, bool window) {
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "uTargetSize"), static_cast<float>(w),
                static_cast<float>(h));
    // The window's first row is its bottom one.
    glUniform1f(glGetUniformLocation(program, "uFlip"), window ? -1.0f : 1.0f);
  }

  static GLuint NewTexture(int w, int h, const uint32_t* texels, GLint wrap) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels);
    return t;
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool ok_ = false;
  GLuint vao_ = 0, vbo_ = 0, fbo_ = 0;
  std::vector<GLuint> programs_;
};

// ---------------------------------------------------------------------------------------
// The replay of the game's own stream.

class CReplayProgram : public CGlProgram {
 public:
  CReplayProgram() : CGlProgram("replay") {
    if (!ok_) return;
    program_ = Link(kSpriteFragment);
    uTexScale_ = glGetUniformLocation(program_, "uTexScale");
    // A draw without a texture takes texels of opaque black, as the device's do.
    const uint32_t black = 0xFF000000u;
    blank_ = NewTexture(1, 1, &black, GL_REPEAT);
    ok_ = ok_ && glGetError() == GL_NO_ERROR;
  }
  ~CReplayProgram() override {
    if (context_) {
      Enter();
      Forget();
      glDeleteTextures(1, &blank_);
    }
  }

  // Takes the recorded frame as this program's scene: the pictures' texels, targets
  // of the sizes the picture needs (the world canvas, the screen plus what a ripple
  // reads, the 640 x 480 screen for the afterimages), and the drawing in runs.
  void Load(const std::vector<SOp>& recorded, const SPictures& pictures) {
    Enter();
    Forget();
    for (size_t i = 0; i < pictures.texels.size(); ++i)
      pictures_.push_back(NewTexture(pictures.sizes[i].first, pictures.sizes[i].second,
                                     pictures.texels[i].data(), GL_REPEAT));
    ops_ = Plain(recorded);
    int ripples = 0, target = kNoTarget;
    for (const SOp& op : ops_) {
      if (op.kind == SOp::Target) target = op.target;
      if (op.kind == SOp::Draw && target == kTargetWhite && op.target == kTargetScreen) ++ripples;
    }
    const int wide = std::min(kRenderTargetSize, kScreenW + 32 * ripples);
    const std::pair<int, int> targetSizes[] = {{kRenderTargetSize, kRenderTargetSize},
                                               {wide, kScreenH},
                                               {kScreenW, kScreenH},
                                               {kScreenW, kScreenH},
                                               {wide, kScreenH}};
    for (const auto& [w, h] : targetSizes) {
      targets_.push_back(NewTexture(w, h, nullptr, GL_CLAMP_TO_EDGE));
      targetSizes_.push_back({w, h});
    }
    vertices_.clear();
    for (SOp& op : ops_) {
      if (op.kind != SOp::Draw) continue;
      first_.push_back(static_cast<GLint>(vertices_.size()));
      vertices_.insert(vertices_.end(), op.vertices.begin(), op.vertices.end());
    }
    quads_ = vertices_.size() / 6;
  }
  size_t Draws() const { return first_.size(); }
  size_t Quads() const { return quads_; }

  void Frame() {
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(SVertex)),
                 nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(SVertex)),
                    vertices_.data());
    size_t draw = 0;
    for (const SOp& op : ops_) {
      switch (op.kind) {
        case SOp::Target:
          Bind(op.target);
          break;
        case SOp::Clear:
          glClearColor(((op.color >> 16) & 0xFF) / 255.0f, ((op.color >> 8) & 0xFF) / 255.0f,
                       (op.color & 0xFF) / 255.0f, (op.color >> 24) / 255.0f);
          glClear(GL_COLOR_BUFFER_BIT);
          break;
        case SOp::Draw: {
          if (op.blend) {
            glEnable(GL_BLEND);
            glBlendFunc(BlendFactor(op.src), BlendFactor(op.dest));
          } else {
            glDisable(GL_BLEND);
          }
          float sx = 1.0f, sy = 1.0f;
          GLuint texture = blank_;
          if (op.target >= 0) {
            texture = targets_[static_cast<size_t>(op.target)];
            sx = static_cast<float>(kRenderTargetSize) / targetSizes_[op.target].first;
            sy = static_cast<float>(kRenderTargetSize) / targetSizes_[op.target].second;
          } else if (op.picture >= 0) {
            texture = pictures_[static_cast<size_t>(op.picture)];
          }
          glBindTexture(GL_TEXTURE_2D, texture);
          glUniform2f(uTexScale_, sx, sy);
          glDrawArrays(GL_TRIANGLES, first_[draw++], static_cast<GLsizei>(op.vertices.size()));
          break;
        }
        case SOp::Present:
          SDL_GL_SwapWindow(window_);
          break;
      }
    }
  }

 private:
  // The recorded frame without what leaves no trace, and with neighbouring draws of
  // one texture and blend into one target joined.
  static std::vector<SOp> Plain(const std::vector<SOp>& recorded) {
    // A target holding nothing but a transparent clear, laid over another with the
    // game's blend, changes nothing.
    std::vector<SOp> kept;
    std::map<int, bool> onlyCleared;
    int target = kNoTarget;
    for (const SOp& op : recorded) {
      if (op.kind == SOp::Target) target = op.target;
      if (op.kind == SOp::Clear) onlyCleared[target] = (op.color >> 24) == 0;
      if (op.kind == SOp::Draw) {
        if (target == kNoTarget || Empty(op.vertices)) continue;
        if (op.target >= 0 && onlyCleared[op.target] && op.blend && op.src == qm::kBlendSrcAlpha &&
            op.dest == qm::kBlendInvSrcAlpha)
          continue;
        onlyCleared[target] = false;
      }
      kept.push_back(op);
    }
    // A target nobody draws from and nobody draws into needs no clear; switches that
    // lead to nothing go too.
    std::map<int, bool> used;
    target = kNoTarget;
    for (const SOp& op : kept) {
      if (op.kind == SOp::Target) target = op.target;
      if (op.kind == SOp::Draw) {
        used[target] = true;
        if (op.target >= 0) used[op.target] = true;
      }
    }
    used[kWindow] = true;
    std::vector<SOp> plain;
    target = kNoTarget;
    int bound = kNoTarget;
    for (const SOp& op : kept) {
      if (op.kind == SOp::Target) {
        target = op.target;
        continue;
      }
      if (op.kind != SOp::Present && !used[target]) continue;
      if (op.kind != SOp::Present && target != bound) {
        SOp bind;
        bind.kind = SOp::Target;
        bind.target = bound = target;
        plain.push_back(bind);
      }
      if (op.kind == SOp::Draw && !plain.empty()) {
        SOp& last = plain.back();
        if (last.kind == SOp::Draw && last.target == op.target && last.picture == op.picture &&
            last.blend == op.blend && last.src == op.src && last.dest == op.dest) {
          last.vertices.insert(last.vertices.end(), op.vertices.begin(), op.vertices.end());
          continue;
        }
      }
      plain.push_back(op);
    }
    return plain;
  }

  void Bind(int target) {
    if (target >= 0) {
      BindTarget(targets_[static_cast<size_t>(target)], targetSizes_[target].first,
                 targetSizes_[target].second, program_);
    } else {
      BindTarget(0, kScreenW, kScreenH, program_);
    }
  }

  void Forget() {
    for (GLuint t : pictures_) glDeleteTextures(1, &t);
    for (GLuint t : targets_) glDeleteTextures(1, &t);
    pictures_.clear();
    targets_.clear();
    targetSizes_.clear();
    first_.clear();
    ops_.clear();
  }

  GLuint program_ = 0, blank_ = 0;
  GLint uTexScale_ = -1;
  std::vector<GLuint> pictures_, targets_;
  std::vector<std::pair<int, int>> targetSizes_;
  std::vector<SOp> ops_;
  std::vector<SVertex> vertices_;
  std::vector<GLint> first_;
  size_t quads_ = 0;
};

// ---------------------------------------------------------------------------------------
// The lean program.

// A sprite of the scene: the quads of one draw of the game, from one picture.
struct SSprite {
  int picture = -1;
  std::vector<SVertex> vertices;  // a triangle list, as the device was given it
  bool additive = false;          // the game's additive blend, else its usual one
};

// What one frame of a screen shows, in the order the game draws it.
struct SScene {
  std::vector<SSprite> world;   // into the world canvas
  std::vector<SSprite> screen;  // into the screen
  // The world image among the screen's sprites: before screen[worldAt], with its quad.
  int worldAt = -1;
  std::vector<SVertex> worldImage;
  // The ripple: after screen[rippleAt - 1], with its first phase.
  int rippleAt = -1;
  int32_t wavePhase = 0;
};

// The scene of a frame recorded the plain way: the sprites drawn from pictures into
// the world and screen targets, where the world image and the ripple come, and nothing
// of how the game composes them.
bool SceneOf(const std::vector<SOp>& recorded, int32_t wavePhase, SScene& scene,
             std::string& error) {
  scene = SScene{};
  scene.wavePhase = wavePhase;
  int target = kNoTarget;
  for (const SOp& op : recorded) {
    if (op.kind == SOp::Target) target = op.target;
    if (op.kind != SOp::Draw || Empty(op.vertices)) continue;
    if (op.picture >= 0 && (target == kTargetWorld || target == kTargetScreen)) {
      const bool additive = op.dest == qm::kBlendOne;
      if (!op.blend || op.src != qm::kBlendSrcAlpha ||
          (op.dest != qm::kBlendInvSrcAlpha && !additive)) {
        error = "a sprite not drawn with one of the game's blends";
        return false;
      }
      (target == kTargetWorld ? scene.world : scene.screen)
          .push_back(SSprite{op.picture, op.vertices, additive});
    } else if (target == kTargetScreen && op.target == kTargetWorld) {
      scene.worldAt = static_cast<int>(scene.screen.size());
      scene.worldImage = op.vertices;
    } else if (target == kTargetWhite && op.target == kTargetScreen) {
      if (scene.rippleAt >= 0) {
        error = "more than one ripple";
        return false;
      }
      scene.rippleAt = static_cast<int>(scene.screen.size());
    }
  }
  return true;
}

// The ripple: a sprite drawn with each row shifted sideways by its own offset, a row
// showing what lay under it where the shifted sprite leaves it. The sprite is one
// axis-aligned quad of one colour over the whole screen; where its rows bring in what
// lies past its right edge, its picture's border is black.
const char* kRippleFragment = R"(#version 330 core
in vec2 vTexCoord;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec4 uShift[120];
uniform float uStep;  // texture coordinates per pixel across
out vec4 fragColor;
void main() {
  int row = int(gl_FragCoord.y);
  float shift = uShift[row >> 2][row & 3];
  vec2 tc = vTexCoord;
  if (gl_FragCoord.x - 0.5 >= shift) tc.x -= shift * uStep;
  fragColor = texture(uTexture, tc) * vColor;
}
)";

class CLeanProgram : public CGlProgram {
 public:
  CLeanProgram() : CGlProgram("lean") {
    if (!ok_) return;
    sprite_ = Link(kSpriteFragment);
    ripple_ = Link(kRippleFragment);
    uShift_ = glGetUniformLocation(ripple_, "uShift");
    uStep_ = glGetUniformLocation(ripple_, "uStep");
    screen_ = NewTexture(kScreenW, kScreenH, nullptr, GL_CLAMP_TO_EDGE);
    world_ = NewTexture(kRenderTargetSize, kRenderTargetSize, nullptr, GL_CLAMP_TO_EDGE);
    // A framebuffer for each target, made once, so that a switch is one bind.
    for (GLuint* fbo : {&screenFbo_, &worldFbo_}) {
      glGenFramebuffers(1, fbo);
      glBindFramebuffer(GL_FRAMEBUFFER, *fbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                             fbo == &screenFbo_ ? screen_ : world_, 0);
    }
    ok_ = ok_ && glGetError() == GL_NO_ERROR;
  }
  ~CLeanProgram() override {
    if (context_) {
      Enter();
      Forget();
      glDeleteFramebuffers(1, &screenFbo_);
      glDeleteFramebuffers(1, &worldFbo_);
      glDeleteTextures(1, &screen_);
      glDeleteTextures(1, &world_);
    }
  }

  // Takes a screen's scene and plans its passes; false, with the reason, when the
  // scene is not the one this screen's plan was written for.
  bool Load(bench::EScreen screen, const SScene& scene, const SPictures& pictures,
            std::string& error) {
    Enter();
    Forget();
    for (size_t i = 0; i < pictures.texels.size(); ++i)
      pictures_.push_back(NewTexture(pictures.sizes[i].first, pictures.sizes[i].second,
                                     pictures.texels[i].data(), GL_REPEAT));
    texels_ = pictures.texels;
    sizes_ = pictures.sizes;
    scene_ = scene;
    switch (screen) {
      // The title, the select and the event have no world sprite that leaves a mark: their
      // world image is transparent and left out.
      case bench::EScreen::Title:
        // The rippling background comes first, over nothing.
        if (scene.rippleAt != 1 || !scene.world.empty()) return Fail(error, "title");
        PlanRipple(scene.screen[0]);
        PlanSprites(scene.screen, 1, scene.screen.size());
        break;
      case bench::EScreen::Select:
        // A fade plate at rest, opaque black, lies under the rippling background: it
        // shows only where the rows shifted left bring in what lies beyond the
        // background, which is black anyway.
        if (scene.rippleAt != 2 || !scene.world.empty() || !Plate(scene.screen[0]))
          return Fail(error, "select");
        PlanRipple(scene.screen[1]);
        PlanSprites(scene.screen, 2, scene.screen.size());
        break;
      case bench::EScreen::Event:
        // The plate at rest covers the whole screen: a clear to black.
        if (scene.rippleAt >= 0 || !scene.world.empty() || scene.screen.empty() ||
            !Plate(scene.screen[0]))
          return Fail(error, "event");
        plan_.push_back(SPass{SPass::ClearBlack});
        PlanSprites(scene.screen, 1, scene.screen.size());
        break;
      case bench::EScreen::Puzzle:
      case bench::EScreen::Action:
        // The world canvas as far as the screen shows it, then the screen's sprites with
        // the world image among them. The background covers the screen opaquely, so
        // nothing needs clearing.
        if (scene.rippleAt >= 0 || scene.worldAt < 0 || scene.screen.empty() ||
            !Covers(scene.screen[0]))
          return Fail(error, "stage");
        PlanWorld(scene);
        PlanSprites(scene.screen, 0, static_cast<size_t>(scene.worldAt));
        plan_.push_back(
            SPass{SPass::WorldImage, Append(scene.worldImage), scene.worldImage.size()});
        PlanSprites(scene.screen, static_cast<size_t>(scene.worldAt), scene.screen.size());
        break;
    }
    plan_.push_back(SPass{SPass::Window, Append(ScreenQuad()), 6});
    for (const SPass& pass : plan_) draws_ += pass.kind != SPass::ClearBlack;
    return true;
  }
  size_t Draws() const { return draws_; }
  // After GL was told things behind this program's back.
  void Unknown() {
    target_ = ETarget::None;
    program_ = texture_ = 0;
    blend_ = EBlend::None;
    glDisable(GL_BLEND);
  }

  void Frame() {
    // A frame's vertices are its own: they go to GL with it, into fresh storage.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const auto bytes = static_cast<GLsizeiptr>(vertices_.size() * sizeof(SVertex));
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices_.data());
    for (const SPass& pass : plan_) {
      switch (pass.kind) {
        case SPass::ClearBlack:
          Use(ETarget::Screen, sprite_);
          glClearColor(0, 0, 0, 1);
          glClear(GL_COLOR_BUFFER_BIT);
          break;
        case SPass::Ripple:
          Use(ETarget::Screen, ripple_);
          glUniform4fv(uShift_, 120, shifts_);
          glUniform1f(uStep_, rippleStep_);
          Blend(EBlend::None);
          Draw(pass, pictures_[static_cast<size_t>(pass.picture)]);
          break;
        case SPass::ClearWorld: {
          // Filling the texels is cheaper on the software rasteriser than a clear cut
          // by the scissor, which it draws as a quad.
          Use(ETarget::World, sprite_);
          const uint32_t transparent = 0;
          glClearTexSubImage(world_, 0, worldRect_[0], worldRect_[1], 0, worldRect_[2],
                             worldRect_[3], 1, GL_BGRA, GL_UNSIGNED_BYTE, &transparent);
          break;
        }
        case SPass::WorldSprites:
        case SPass::Sprites:
          Use(pass.kind == SPass::Sprites ? ETarget::Screen : ETarget::World, sprite_);
          Blend(pass.blend);
          Draw(pass, pictures_[static_cast<size_t>(pass.picture)]);
          break;
        case SPass::WorldImage:
          Use(ETarget::Screen, sprite_);
          Blend(EBlend::Usual);
          Draw(pass, world_);
          break;
        case SPass::Window:
          Use(ETarget::Window, sprite_);
          Blend(EBlend::Usual);
          Draw(pass, screen_);
          SDL_GL_SwapWindow(window_);
          break;
      }
    }
  }

 private:
  enum class EBlend { None, Usual, Additive };
  struct SPass {
    enum Kind { ClearBlack, Ripple, ClearWorld, WorldSprites, Sprites, WorldImage, Window } kind;
    GLint first = 0;
    size_t count = 0;
    int picture = -1;
    EBlend blend = EBlend::Usual;
  };

  // The screen is 640 x 480, drawn through a viewport of the game's 1024 x 1024: the
  // rasteriser rounds a quad at fractional pixels by its viewport, and only the game's
  // gives the game's pixels. The world canvas is the game's size.
  enum class ETarget { None, Screen, World, Window };
  void Use(ETarget target, GLuint program) {
    if (target != target_) {
      target_ = target;
      glBindFramebuffer(GL_FRAMEBUFFER, target == ETarget::Screen  ? screenFbo_
                                        : target == ETarget::World ? worldFbo_
                                                                   : 0);
      if (target == ETarget::Window)
        glViewport(0, 0, kScreenW, kScreenH);
      else
        glViewport(0, 0, kRenderTargetSize, kRenderTargetSize);
      // What the world's sprites draw past what the screen shows of them is not seen.
      if (target == ETarget::World) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(worldRect_[0], worldRect_[1], worldRect_[2], worldRect_[3]);
      } else {
        glDisable(GL_SCISSOR_TEST);
      }
    }
    if (program != program_) {
      program_ = program;
      glUseProgram(program);
    }
    // Each program is told its target once, and again only when that changes.
    const bool window = target == ETarget::Window;
    bool& toldWindow = program == sprite_ ? spriteToldWindow_ : rippleToldWindow_;
    bool& told = program == sprite_ ? spriteTold_ : rippleTold_;
    if (!told || toldWindow != window) {
      told = true;
      toldWindow = window;
      if (window)
        Size(program, kScreenW, kScreenH, true);
      else
        Size(program, kRenderTargetSize, kRenderTargetSize, false);
    }
  }

  static bool Fail(std::string& error, const char* screen) {
    error = std::string("the ") + screen + " is not the scene its lean plan was written for";
    return false;
  }

  GLint Append(const std::vector<SVertex>& v) {
    const GLint first = static_cast<GLint>(vertices_.size());
    vertices_.insert(vertices_.end(), v.begin(), v.end());
    return first;
  }

  static std::vector<SVertex> ScreenQuad() {
    const float x0 = -0.5f, y0 = -0.5f, x1 = kScreenW - 0.5f, y1 = kScreenH - 0.5f;
    const uint32_t white = 0xFFFFFFFFu;
    return {{x0, y0, 0, 0, white}, {x1, y0, 1, 0, white}, {x0, y1, 0, 1, white},
            {x0, y1, 0, 1, white}, {x1, y0, 1, 0, white}, {x1, y1, 1, 1, white}};
  }

  // One quad of one colour, axis-aligned; its pixel edges and texture coordinates.
  struct SQuad {
    float x0, y0, x1, y1, u0, v0, u1, v1;
    uint32_t color;
  };
  static bool QuadOf(const SSprite& s, SQuad& q) {
    if (s.vertices.size() != 6) return false;
    q = SQuad{1e9f, 1e9f, -1e9f, -1e9f, 0, 0, 0, 0, s.vertices[0].color};
    for (const SVertex& v : s.vertices) {
      if (v.color != q.color) return false;
      if (v.x < q.x0) q.x0 = v.x, q.u0 = v.u;
      if (v.x > q.x1) q.x1 = v.x, q.u1 = v.u;
      if (v.y < q.y0) q.y0 = v.y, q.v0 = v.v;
      if (v.y > q.y1) q.y1 = v.y, q.v1 = v.v;
    }
    for (const SVertex& v : s.vertices)
      if ((v.x != q.x0 && v.x != q.x1) || (v.y != q.y0 && v.y != q.y1) ||
          v.u != (v.x == q.x0 ? q.u0 : q.u1) || v.v != (v.y == q.y0 ? q.v0 : q.v1))
        return false;
    // Pixel edges: the device's positions lie half a pixel before them.
    q.x0 += 0.5f, q.y0 += 0.5f, q.x1 += 0.5f, q.y1 += 0.5f;
    return true;
  }
  // Whether every texel a quad (six vertices) of picture samples is opaque, and so is
  // its colour.
  bool OpaqueQuad(const SVertex* v, int picture) const {
    const std::vector<uint32_t>& texels = texels_[static_cast<size_t>(picture)];
    const int w = sizes_[static_cast<size_t>(picture)].first;
    const int h = sizes_[static_cast<size_t>(picture)].second;
    float u0 = 2, v0 = 2, u1 = -1, v1 = -1;
    for (int k = 0; k < 6; ++k) {
      if ((v[k].color >> 24) != 0xFF) return false;
      u0 = std::min(u0, v[k].u), u1 = std::max(u1, v[k].u);
      v0 = std::min(v0, v[k].v), v1 = std::max(v1, v[k].v);
    }
    // Texels sampled past an edge wrap round: then any of them may be.
    if (u0 < 0 || v0 < 0 || u1 > 1 || v1 > 1) u0 = v0 = 0, u1 = v1 = 1;
    const int x0 = static_cast<int>(std::floor(u0 * w)), y0 = static_cast<int>(std::floor(v0 * h));
    const int x1 = std::min(w, static_cast<int>(std::ceil(u1 * w)));
    const int y1 = std::min(h, static_cast<int>(std::ceil(v1 * h)));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if ((texels[static_cast<size_t>(y) * w + x] >> 24) != 0xFF) return false;
    return true;
  }
  bool Opaque(const SSprite& s) const {
    for (size_t q = 0; q + 5 < s.vertices.size(); q += 6)
      if (!OpaqueQuad(&s.vertices[q], s.picture)) return false;
    return !s.vertices.empty();
  }
  // An opaque sprite over the whole screen.
  bool Covers(const SSprite& s) const {
    SQuad q;
    return QuadOf(s, q) && Opaque(s) && q.x0 <= 0 && q.y0 <= 0 && q.x1 >= kScreenW &&
           q.y1 >= kScreenH;
  }
  // A fade plate at rest: opaque black over the whole screen.
  bool Plate(const SSprite& s) const { return Covers(s) && s.vertices[0].color == 0xFF000000u; }

  void PlanRipple(const SSprite& s) {
    SQuad q;
    if (!QuadOf(s, q)) return;
    rippleStep_ = (q.u1 - q.u0) / (q.x1 - q.x0);
    float phase = static_cast<float>(scene_.wavePhase) * 0.05f;
    for (int r = 0; r < kRippleRows; ++r) {
      phase += 0.05f;
      shifts_[r] = static_cast<int16_t>(std::sin(static_cast<double>(phase)) * kRippleAmplitude);
    }
    if (q.x1 < kScreenW + kRippleAmplitude) {
      const float black[4] = {0, 0, 0, 1};
      glBindTexture(GL_TEXTURE_2D, pictures_[static_cast<size_t>(s.picture)]);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
      glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, black);
    }
    plan_.push_back(SPass{SPass::Ripple, Append(s.vertices), s.vertices.size(), s.picture});
  }

  // Sprites [from, to), a run of one picture and one opacity in one draw, leaving out
  // what lies off the screen.
  struct SArea {
    float x0, y0, x1, y1;
  };
  static constexpr SArea kScreen{0, 0, kScreenW, kScreenH};
  void PlanSprites(const std::vector<SSprite>& sprites, size_t from, size_t to,
                   SPass::Kind kind = SPass::Sprites, SArea area = kScreen) {
    for (size_t i = from; i < to; ++i) {
      const SSprite& s = sprites[i];
      for (size_t q = 0; q + 5 < s.vertices.size(); q += 6) {
        const SVertex* v = &s.vertices[q];
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        bool shows = false;
        for (int k = 0; k < 6; ++k) {
          x0 = std::min(x0, v[k].x + 0.5f), x1 = std::max(x1, v[k].x + 0.5f);
          y0 = std::min(y0, v[k].y + 0.5f), y1 = std::max(y1, v[k].y + 0.5f);
          shows = shows || (v[k].color >> 24) != 0;
        }
        if (!shows || x1 <= area.x0 || y1 <= area.y0 || x0 >= area.x1 || y0 >= area.y1) continue;
        // An opaque quad replaces what it covers: blending it would change nothing. A
        // small one is left in the run it is part of, which a draw of its own would cost
        // more than its blending.
        const bool large = (x1 - x0) * (y1 - y0) >= 128.0f * 128.0f;
        const EBlend blend = s.additive                          ? EBlend::Additive
                             : large && OpaqueQuad(v, s.picture) ? EBlend::None
                                                                 : EBlend::Usual;
        if (!plan_.empty()) {
          SPass& last = plan_.back();
          if (last.kind == kind && last.picture == s.picture && last.blend == blend &&
              last.first + static_cast<GLint>(last.count) == static_cast<GLint>(vertices_.size())) {
            vertices_.insert(vertices_.end(), v, v + 6);
            last.count += 6;
            continue;
          }
        }
        const GLint first = static_cast<GLint>(vertices_.size());
        vertices_.insert(vertices_.end(), v, v + 6);
        plan_.push_back(SPass{kind, first, 6, s.picture, blend});
      }
    }
  }

  // The part of the world canvas that the world image puts on the screen, cleared to
  // transparent, and the world's sprites that reach it.
  void PlanWorld(const SScene& scene) {
    SSprite image{-1, scene.worldImage};
    SQuad q;
    if (!QuadOf(image, q)) return;
    auto canvas = [](float screen, float e0, float e1) {
      return (screen - e0) / (e1 - e0) * static_cast<float>(kRenderTargetSize);
    };
    const int x0 = std::max(0, static_cast<int>(std::floor(canvas(0, q.x0, q.x1))) - 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(canvas(0, q.y0, q.y1))) - 1);
    const int x1 = std::min(kRenderTargetSize, static_cast<int>(canvas(kScreenW, q.x0, q.x1)) + 2);
    const int y1 = std::min(kRenderTargetSize, static_cast<int>(canvas(kScreenH, q.y0, q.y1)) + 2);
    worldRect_[0] = x0, worldRect_[1] = y0, worldRect_[2] = x1 - x0, worldRect_[3] = y1 - y0;
    // The clear binds the canvas for the world's sprites.
    plan_.push_back(SPass{SPass::ClearWorld});
    PlanSprites(scene.world, 0, scene.world.size(), SPass::WorldSprites,
                SArea{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                      static_cast<float>(y1)});
  }

  void Draw(const SPass& pass, GLuint texture) {
    if (texture != texture_) {
      texture_ = texture;
      glBindTexture(GL_TEXTURE_2D, texture);
    }
    glDrawArrays(GL_TRIANGLES, pass.first, static_cast<GLsizei>(pass.count));
  }
  void Blend(EBlend blend) {
    if (blend == blend_) return;
    if (blend == EBlend::None)
      glDisable(GL_BLEND);
    else if (blend_ == EBlend::None)
      glEnable(GL_BLEND);
    if (blend != EBlend::None)
      glBlendFunc(GL_SRC_ALPHA, blend == EBlend::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    blend_ = blend;
  }

  void Forget() {
    for (GLuint t : pictures_) glDeleteTextures(1, &t);
    pictures_.clear();
    Unknown();
    plan_.clear();
    vertices_.clear();
    draws_ = 0;
  }

  GLuint sprite_ = 0, ripple_ = 0, screen_ = 0, world_ = 0, screenFbo_ = 0, worldFbo_ = 0;
  // What GL was last told.
  ETarget target_ = ETarget::None;
  GLuint program_ = 0, texture_ = 0;
  EBlend blend_ = EBlend::None;
  bool spriteTold_ = false, spriteToldWindow_ = false, rippleTold_ = false,
       rippleToldWindow_ = false;
  GLint uShift_ = -1, uStep_ = -1;
  std::vector<GLuint> pictures_;
  std::vector<std::vector<uint32_t>> texels_;
  std::vector<std::pair<int, int>> sizes_;
  SScene scene_;
  std::vector<SPass> plan_;
  std::vector<SVertex> vertices_;
  float shifts_[kRippleRows] = {};
  float rippleStep_ = 0;
  GLint worldRect_[4] = {};
  size_t draws_ = 0;
};

// ---------------------------------------------------------------------------------------
// The game.

using bench::CScreenGame;
using bench::EScreen;
using bench::SFrameCounters;

// The game's picture of one render, from a black back buffer, without its alpha.
std::vector<uint32_t> GamePicture(CScreenGame& g) {
  g.game->RestoreRenderTarget();
  g.Device()->Clear(qm::kClearTarget, 0xFF000000, 1.0f, 0);
  g.game->Render();
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  g.Device()->ReadSurfacePixels(g.game->BackBuffer, pixels, w, h);
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

// One frame as the device is asked to draw it with the frame's shortcuts off, and the
// texels and sizes of the pictures it draws from.
CFrameRecorder Record(CScreenGame& g, SPictures& pictures) {
  CFrameRecorder recorder(*g.game, g.Device());
  UseFrameShortcuts(false);
  g.Device()->SetObserver(&recorder);
  g.game->Render();
  g.Device()->SetObserver(nullptr);
  UseFrameShortcuts(true);
  for (qm::Texture* t : recorder.pictures) {
    const int w = t->StorageWidth(), h = t->StorageHeight();
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    qm::LockedRect rect;
    if (t->LockRect(0, &rect, qm::kLockReadOnly)) {
      for (int y = 0; y < h; ++y)
        std::memcpy(
            pixels.data() + static_cast<size_t>(y) * w,
            static_cast<const unsigned char*>(rect.bits) + static_cast<size_t>(y) * rect.pitch,
            static_cast<size_t>(w) * 4);
      t->UnlockRect(0);
    }
    pictures.texels.push_back(std::move(pixels));
    pictures.sizes.push_back({w, h});
  }
  return recorder;
}

// Where two pictures differ, said briefly; empty when they are the same.
std::string Differences(const std::vector<uint32_t>& game, const std::vector<uint32_t>& lean) {
  if (game.size() != lean.size()) return "pictures of different sizes";
  size_t differ = 0, first = 0;
  for (size_t i = 0; i < game.size(); ++i)
    if (game[i] != lean[i] && differ++ == 0) first = i;
  if (differ == 0) return {};
  char text[160];
  std::snprintf(text, sizeof text,
                "lean picture differs from the game's at %zu pixels, first at %zu,%zu: %06x "
                "where the game has %06x",
                differ, first % kScreenW, first / kScreenW, lean[first], game[first]);
  return text;
}

// Set when a lean picture is not the game's; the program then fails.
bool g_pictureDiffers = false;

CScreenGame& Game() {
  static CScreenGame* game = new CScreenGame(std::string(QM_GAME_DIR) + "/");
  return *game;
}

CReplayProgram& Replay() {
  static CReplayProgram* replay = new CReplayProgram();
  return *replay;
}

CLeanProgram& Lean() {
  static CLeanProgram* lean = new CLeanProgram();
  return *lean;
}

void BM_Screen(benchmark::State& state, EScreen screen) {
  CScreenGame& g = Game();
  CReplayProgram& replay = Replay();
  CLeanProgram& lean = Lean();
  if (!g.Device() || !replay.Ok() || !lean.Ok()) {
    state.SkipWithError("no GL device");
    return;
  }
  std::string error;
  if (!g.Enter(screen, error)) {
    state.SkipWithError(error.c_str());
    return;
  }

  // One frame three ways: recorded the plain way for the scene, drawn as the game
  // draws it, and by the lean program.
  const SFrameCounters counters(*g.game);
  SPictures pictures;
  CFrameRecorder recorded = Record(g, pictures);
  SScene scene;
  if (!SceneOf(recorded.ops, counters.wavePhase, scene, error) ||
      !lean.Load(screen, scene, pictures, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  counters.Restore(*g.game);
  const std::vector<uint32_t> gamePicture = GamePicture(g);
  lean.ClearWindow();
  lean.Unknown();
  lean.Frame();
  error = Differences(gamePicture, lean.ReadWindow());
  lean.Unknown();
  if (!error.empty()) {
    g_pictureDiffers = true;
    state.SkipWithError(error.c_str());
    return;
  }
  replay.Load(recorded.ops, pictures);
  const int tasks = g.game->Tasks->GetNumActiveTask();

  SCost game, plain, leanCost;
  int frames = 0;
  for (auto _ : state) {
    const double wall = game.wall;
    Measure(game, kBlock, [&] { g.Frame(); });
    lean.Enter();
    Measure(leanCost, kBlock, [&] { lean.Frame(); });
    replay.Enter();
    Measure(plain, kBlock, [&] { replay.Frame(); });
    frames += kBlock;
    // The time shown is the game's, per frame; each iteration is a block of each.
    state.SetIterationTime((game.wall - wall) / 1e3 / kBlock);
    // The action stage's player may fall out of it in time.
    if (!g.StillThere()) {
      state.PauseTiming();
      g.Enter(screen, error);
      state.ResumeTiming();
    }
  }
  auto per = [&](double total) { return benchmark::Counter(total / frames); };
  state.counters["game_all_cpu_ms"] = per(game.all);
  state.counters["game_main_cpu_ms"] = per(game.main);
  state.counters["game_wall_ms"] = per(game.wall);
  state.counters["lean_all_cpu_ms"] = per(leanCost.all);
  state.counters["lean_main_cpu_ms"] = per(leanCost.main);
  state.counters["lean_wall_ms"] = per(leanCost.wall);
  state.counters["ratio_all_cpu"] = game.all / std::max(leanCost.all, 1e-9);
  state.counters["ratio_main_cpu"] = game.main / std::max(leanCost.main, 1e-9);
  state.counters["ratio_wall"] = game.wall / std::max(leanCost.wall, 1e-9);
  state.counters["replay_all_cpu_ms"] = per(plain.all);
  state.counters["replay_ratio_all_cpu"] = game.all / std::max(plain.all, 1e-9);
  state.counters["tasks"] = tasks;
  state.counters["lean_draws"] = static_cast<double>(lean.Draws());
  state.counters["replay_draws"] = static_cast<double>(replay.Draws());
  state.counters["replay_quads"] = static_cast<double>(replay.Quads());
  if (recorded.unmodelled) state.counters["replay_unmodelled_draws"] = recorded.unmodelled;
}

#define QM_SCREEN(name, screen)              \
  BENCHMARK_CAPTURE(BM_Screen, name, screen) \
      ->UseManualTime()                      \
      ->Iterations(24)                       \
      ->Unit(benchmark::kMillisecond)
QM_SCREEN(title, EScreen::Title);
QM_SCREEN(select, EScreen::Select);
QM_SCREEN(event, EScreen::Event);
QM_SCREEN(puzzle, EScreen::Puzzle);
QM_SCREEN(action, EScreen::Action);

}  // namespace

int main(int argc, char** argv) {
  setenv("LP_NUM_THREADS", "8", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return g_pictureDiffers ? 1 : 0;
}
