// The frames of the screens a player sees, with the demo data: the title, the first
// chapter select, an event with a conversation line showing, the busiest puzzle stage
// and the action stage; one tick and one render (present included) a frame, on the
// OpenGL device under the offscreen video driver.
//
// Beside each screen runs a bare GL program of our own, in the same process: it draws
// the same picture the plain way, without game code. Its scene is one frame of the game
// as the device was asked to draw it with the frame's shortcuts off: the same textured
// quads, targets and full-screen passes, replayed in one GL program with one shader,
// targets no larger than the picture needs (the world canvas, the screen plus what a
// ripple reads, the 640 x 480 screen for the afterimages), a run of quads that share a
// texture and a blend in one draw, a pass that leaves no trace on the picture (a
// target holding only its clear, laid over another) left out, and the last pass drawn
// straight into its window.
//
// The two take turns, a block of frames each, so that both see the same load; every
// block ends by waiting for GL to finish. Each screen reports, per frame, the wall
// time, the main thread's CPU time and all threads' CPU time (the rasteriser's threads
// do most of the work) of both, and the ratios. Run with LP_NUM_THREADS=8 and
// --benchmark_repetitions for medians.
#include <benchmark/benchmark.h>
#include <time.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <algorithm>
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

// ---------------------------------------------------------------------------------------
// The bare program.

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

const char* kBareVertex = R"(#version 330 core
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

const char* kBareFragment = R"(#version 330 core
in vec2 vTexCoord;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vTexCoord) * vColor; }
)";

GLuint CompileBare(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

class CBareProgram {
 public:
  CBareProgram() {
    window_ = SDL_CreateWindow("bare", 0, 0, kScreenW, kScreenH, SDL_WINDOW_OPENGL);
    if (!window_) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) return;
    Enter();
    SDL_GL_SetSwapInterval(0);
    program_ = glCreateProgram();
    GLuint vs = CompileBare(GL_VERTEX_SHADER, kBareVertex);
    GLuint fs = CompileBare(GL_FRAGMENT_SHADER, kBareFragment);
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "uTexture"), 0);
    uTargetSize_ = glGetUniformLocation(program_, "uTargetSize");
    uFlip_ = glGetUniformLocation(program_, "uFlip");
    uTexScale_ = glGetUniformLocation(program_, "uTexScale");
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
    // A draw without a texture takes texels of opaque black, as the device's do.
    const uint32_t black = 0xFF000000u;
    blank_ = NewTexture(1, 1, &black, GL_REPEAT);
    ok_ = glGetError() == GL_NO_ERROR;
  }
  ~CBareProgram() {
    if (context_) {
      Enter();
      Forget();
      glDeleteTextures(1, &blank_);
      glDeleteFramebuffers(1, &fbo_);
      glDeleteBuffers(1, &vbo_);
      glDeleteVertexArrays(1, &vao_);
      glDeleteProgram(program_);
      SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
  }
  bool Ok() const { return ok_; }
  void Enter() { SDL_GL_MakeCurrent(window_, context_); }

  // Takes the recorded frame as this program's scene: the pictures' texels, targets
  // of the sizes the picture needs, and the drawing in runs.
  void Load(const std::vector<SOp>& recorded, const std::vector<std::vector<uint32_t>>& texels,
            const std::vector<std::pair<int, int>>& sizes) {
    Enter();
    Forget();
    for (size_t i = 0; i < texels.size(); ++i)
      pictures_.push_back(NewTexture(sizes[i].first, sizes[i].second, texels[i].data(), GL_REPEAT));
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

  static bool Empty(const std::vector<SVertex>& v) {
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
      const float area = (v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) -
                         (v[i + 2].x - v[i].x) * (v[i + 1].y - v[i].y);
      if (area != 0.0f) return false;
    }
    return true;
  }

  void Bind(int target) {
    int w = kScreenW, h = kScreenH;
    if (target >= 0) {
      glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                             targets_[static_cast<size_t>(target)], 0);
      w = targetSizes_[target].first;
      h = targetSizes_[target].second;
      glUniform1f(uFlip_, 1.0f);
    } else {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      // The window's first row is its bottom one.
      glUniform1f(uFlip_, -1.0f);
    }
    glViewport(0, 0, w, h);
    glUniform2f(uTargetSize_, static_cast<float>(w), static_cast<float>(h));
  }

  GLuint NewTexture(int w, int h, const uint32_t* texels, GLint wrap) {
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

  void Forget() {
    for (GLuint t : pictures_) glDeleteTextures(1, &t);
    for (GLuint t : targets_) glDeleteTextures(1, &t);
    pictures_.clear();
    targets_.clear();
    targetSizes_.clear();
    first_.clear();
    ops_.clear();
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool ok_ = false;
  GLuint program_ = 0, vao_ = 0, vbo_ = 0, fbo_ = 0, blank_ = 0;
  GLint uTargetSize_ = -1, uFlip_ = -1, uTexScale_ = -1;
  std::vector<GLuint> pictures_, targets_;
  std::vector<std::pair<int, int>> targetSizes_;
  std::vector<SOp> ops_;
  std::vector<SVertex> vertices_;
  std::vector<GLint> first_;
  size_t quads_ = 0;
};

// ---------------------------------------------------------------------------------------
// The game.

using bench::CScreenGame;
using bench::EScreen;

// One frame as the device is asked to draw it with the frame's shortcuts off, and the
// texels and sizes of the pictures it draws from.
CFrameRecorder Record(CScreenGame& g, std::vector<std::vector<uint32_t>>& texels,
                      std::vector<std::pair<int, int>>& sizes) {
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
    texels.push_back(std::move(pixels));
    sizes.push_back({w, h});
  }
  return recorder;
}

CScreenGame& Game() {
  static CScreenGame* game = new CScreenGame(std::string(QM_GAME_DIR) + "/");
  return *game;
}

CBareProgram& Bare() {
  static CBareProgram* bare = new CBareProgram();
  return *bare;
}

void BM_Screen(benchmark::State& state, EScreen screen) {
  CScreenGame& g = Game();
  CBareProgram& bare = Bare();
  if (!g.Device() || !bare.Ok()) {
    state.SkipWithError("no GL device");
    return;
  }
  std::string error;
  if (!g.Enter(screen, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<std::vector<uint32_t>> texels;
  std::vector<std::pair<int, int>> sizes;
  CFrameRecorder recorded = Record(g, texels, sizes);
  bare.Load(recorded.ops, texels, sizes);
  const int tasks = g.game->Tasks->GetNumActiveTask();

  SCost game, plain;
  int frames = 0;
  for (auto _ : state) {
    const double wall = game.wall;
    Measure(game, kBlock, [&] { g.Frame(); });
    bare.Enter();
    Measure(plain, kBlock, [&] { bare.Frame(); });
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
  state.counters["game_wall_ms"] = per(game.wall);
  state.counters["game_main_cpu_ms"] = per(game.main);
  state.counters["game_all_cpu_ms"] = per(game.all);
  state.counters["bare_wall_ms"] = per(plain.wall);
  state.counters["bare_main_cpu_ms"] = per(plain.main);
  state.counters["bare_all_cpu_ms"] = per(plain.all);
  state.counters["ratio_all_cpu"] = game.all / std::max(plain.all, 1e-9);
  state.counters["ratio_main_cpu"] = game.main / std::max(plain.main, 1e-9);
  state.counters["ratio_wall"] = game.wall / std::max(plain.wall, 1e-9);
  state.counters["tasks"] = tasks;
  state.counters["bare_draws"] = static_cast<double>(bare.Draws());
  state.counters["bare_quads"] = static_cast<double>(bare.Quads());
  if (recorded.unmodelled) state.counters["bare_unmodelled_draws"] = recorded.unmodelled;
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
  return 0;
}
