/*
 * Builds enemies from record text, plays their timed actions and settles their deaths. The
 * constructor turns usable action lines into CAction objects, with a timer for each at the same
 * index. Once the enemy is active, Move advances those timers, rebuilds the velocity through Run
 * and then integrates the position; Run hands shot actions on to Fire. Update takes the hits from
 * player shots and returns false once the enemy is destroyed or out of bounds. Positions are world
 * pixels, and the camera is read through a pointer that must outlive the enemy.
 */
#include "action/enemy.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "action/action_tasks.h"
#include "action/point.h"
#include "engine/texture.h"
#include "game/effect.h"
#include "game/record_values.h"
#include "platform/log.h"
#include "platform/numbers.h"

namespace {

constexpr int kLastFixedLine = 9;
constexpr int kFirstActionLine = 10;
// Start, end, interval, loop and type.
constexpr size_t kActionFields = 5;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

}  // namespace

// The first five values are common to all actions, and the meaning of the rest depends on
// ActionType. A type other than 0 or 1 leaves the remaining members at their defaults, and Run
// does nothing for it.
CAction::CAction(const std::string& line) {
  const std::vector<std::string> v = Split(line, ",");
  using record_values::FloatAt;
  using record_values::IntAt;
  StartTick = IntAt(v, 0);
  EndTick = IntAt(v, 1);
  TickInterval = IntAt(v, 2);
  Looping = IntAt(v, 3) != 0;
  ActionType = IntAt(v, 4);
  if (TickInterval == 0) {
    // Every tick is a multiple of nothing; the action runs on every tick instead.
    qm::LogLine("enemy action \"" + line + "\" has interval 0; it runs on every tick");
    TickInterval = 1;
  }
  if (ActionType == 0) {
    AccAdd = SVector2{FloatAt(v, 5), FloatAt(v, 6)};
    VelAdd = SVector3{FloatAt(v, 7), FloatAt(v, 8), 0.0f};
    WaveAmp = SVector3{FloatAt(v, 9), FloatAt(v, 10), 0.0f};
    WaveFreq = FloatAt(v, 11);
    PolarSpeed = static_cast<float>(IntAt(v, 12));
    PolarAngle = static_cast<float>(IntAt(v, 13));
    WaveOn = IntAt(v, 14) != 0;
    PolarOn = IntAt(v, 15) != 0;
  } else if (ActionType == 1) {
    SShotBlock& b = *ShotBlock;
    b.Accel = FloatAt(v, 5);
    b.Speed = FloatAt(v, 6);
    b.Angle = FloatAt(v, 7);
    b.Unused = FloatAt(v, 8);
    b.Type = IntAt(v, 9);
    b.HomingAccel = FloatAt(v, 10);
    b.HomingSpeed = FloatAt(v, 11);
  }
}

CEnemy::CEnemy(std::vector<std::string> record, int x, int y, const SVector3* camera)
    : CameraRef(camera) {
  using record_values::At;
  using record_values::FloatAt;
  using record_values::IntAt;
  if (record.size() <= kLastFixedLine) {
    qm::LogLine("enemy record \"" + At(record, 1) + "\" holds " + std::to_string(record.size()) +
                " lines of at least 10; the missing values read as 0");
  }
  Kind = kKindEnemy;
  Layer = 1;
  Name = At(record, 1);
  HP = IntAt(record, 2);
  KillScore = IntAt(record, 3);
  const std::vector<std::string> size = Split(At(record, 4), ",");
  SetSize(FloatAt(size, 0), FloatAt(size, 1));
  const std::vector<std::string> box = Split(At(record, 5), ",");
  HitRect = SHitRect{IntAt(box, 0), IntAt(box, 1), IntAt(box, 2), IntAt(box, 3)};
  Radius = FloatAt(record, 6);
  Gravity = IntAt(record, 7) != 0;
  const int textureIndex = IntAt(record, 8);
  Texture = GameTexture(textureIndex);
  if (!Texture) {
    qm::LogLine("enemy \"" + Name + "\" names texture " + std::to_string(textureIndex) +
                ", which the game does not have");
  }

  // Cells run across the texture's surface, as many as the sprite's width fits.
  const int cell = IntAt(record, 9);
  // A 256-pixel texture and a 64-pixel sprite give 4 columns, so cell 6 lies in column 2 of row 1,
  // at texel (128, 64) for a square sprite. A missing texture or zero width falls back to one
  // column, which keeps the division below defined.
  int columns = Texture && Size.x > 0.0f ? qm::TruncSaturating(Texture->GetWidth() / Size.x) : 0;
  if (columns < 1) columns = 1;
  SetUV(static_cast<float>(cell % columns) * Size.x, static_cast<float>(cell / columns) * Size.y);

  Pos.x = static_cast<float>(x);
  Pos.y = static_cast<float>(y);
  const SVector3 cam = Camera();
  DrawPos = SVector2{Pos.x - cam.x, Pos.y - cam.y};
  SetVel(0.0f, 0.0f);
  SetAcc(0.0f, 0.0f);

  for (size_t i = kFirstActionLine; i < record.size(); ++i) {
    // A file that ends in a line feed gives its last record an empty line: no action.
    const size_t fields = Split(record[i], ",").size();
    if (fields < kActionFields) {
      if (fields > 0) {
        qm::LogLine("enemy \"" + Name + "\": action line \"" + record[i] + "\" holds " +
                    std::to_string(fields) + " values of at least 5; it is left out");
      }
      continue;
    }
    // Move pairs the two lists by index, so they grow together and a skipped line adds to neither.
    Actions.push_back(std::make_unique<CAction>(record[i]));
    ActionTimers.push_back(0.0f);
  }
}

CEnemy::CEnemy() {
  Kind = kKindEnemy;
  Layer = 1;
  SetSize(64.0f, 64.0f);
  Texture = GameTexture(2);
  Pos.x = 576.0f;
  Pos.y = static_cast<float>(std::rand() % 480);
  DrawPos = SVector2{Pos.x, Pos.y};
  SetVel(-5.0f, 0.0f);
  HitRect = SHitRect{0, 0, 64, 64};
  Radius = 10.0f;
  HP = 1;
}

CEnemy::~CEnemy() = default;

SVector3 CEnemy::Camera() const { return CameraRef ? *CameraRef : SVector3{}; }

void CEnemy::Move(const SKeyState& /*keys*/) {
  // Active is never cleared here, so an enemy that drifts right again keeps acting. Until it is
  // set the timers stand still, which makes StartTick count from activation and not from creation.
  if (DrawPos.x <= 640.0f) Active = 1;
  if (!Active) return;

  // The velocity is rebuilt from this tick's actions; the acceleration carries on.
  SetVel(0.0f, 0.0f);
  const float t = ActionTimeScale();
  for (size_t i = 0; i < Actions.size(); ++i) {
    CAction& action = *Actions[i];
    float& timer = ActionTimers[i];
    timer += 1.0f * t;
    const int d = qm::TruncSaturating(timer - static_cast<float>(action.StartTick));
    const bool open = action.Looping || timer <= static_cast<float>(action.EndTick);
    // With start 10, end 60, interval 20 and time scale 1, the action runs when the timer reads
    // 10, 30 and 50. EndTick is compared with the timer itself, while the interval counts from
    // StartTick.
    if (d >= 0 && d % action.TickInterval == 0 && open) Run(action, d);
    // Here d is compared with EndTick, so a looping action with start 10 and end 60 restarts when
    // its timer reaches 70. Equal start and end ticks mean it never restarts and runs on at its
    // interval.
    if (action.StartTick != action.EndTick && d >= action.EndTick && action.Looping) {
      timer = 0.0f;
      action.ShotCount = 0;
    }
  }
  if (Gravity) Acc.y += 0.5f;

  // Vel began this tick at zero, so the accumulated Acc acts as the lasting speed: gravity alone
  // gives Vel.y 0.5, 1.0 and 1.5 on successive ticks.
  Vel.x += Acc.x;
  Vel.y += Acc.y;
  Pos.x += Vel.x * t;
  Pos.y += Vel.y * t;
}

void CEnemy::Run(CAction& action, int d) {
  if (action.ActionType == 0) {
    Acc.x += action.AccAdd.x;
    Acc.y += action.AccAdd.y;
    Vel.x += action.VelAdd.x;
    Vel.y += action.VelAdd.y;
    if (action.WaveOn) {
      const float phase = static_cast<float>(d) * action.WaveFreq;
      if (action.WaveAmp.y > 0.0f) Vel.y += std::sin(phase) * action.WaveAmp.y;
      if (action.WaveAmp.x > 0.0f) Vel.x += std::cos(phase) * action.WaveAmp.x;
    }
    if (action.PolarOn) {
      // The polar x replaces what came before it this tick; y is added, upward.
      const float a = action.PolarAngle / 360.0f * kTwoPi;
      // Screen y grows downward, hence the subtraction: an angle of 90 sends the enemy straight up
      // at PolarSpeed.
      Vel.y -= std::sin(a) * action.PolarSpeed;
      Vel.x = std::cos(a) * action.PolarSpeed;
    }
  } else if (action.ActionType == 1) {
    // ShotCount returns to 0 only when Move restarts a looping action. With ShotsPerWindow at its
    // default of 1, a non-looping action therefore fires once, however many intervals its window
    // holds.
    if (action.ShotCount < action.ShotsPerWindow) {
      Fire(action);
      ++action.ShotCount;
    }
  }
}

void CEnemy::Fire(const CAction& action) {
  const float x = Pos.x + static_cast<float>(HitRect.left);
  const float y = CenterY();
  PlayActionSE(9);
  const SVector3 cam = Camera();
  const int type = action.ShotBlock->Type;
  if (type == kShotPlain) {
    new CShot(x, y, cam.x, cam.y, kKindEnemyShot, action.ShotBlock);
    return;
  }
  if (type < kShotAimed || type > kShotTurning) return;
  // Aimed and homing shots need a player to point at; without one in the task list nothing is
  // launched.
  CMover* target = FirstMoverOfKind(kKindPlayer);
  if (!target) return;
  if (type == kShotAimed) {
    new CAiming(x, y, cam.x, cam.y, target, kKindEnemyShot, action.ShotBlock);
  } else {
    new CHorming(x, y, cam.x, cam.y, target, kKindEnemyShot, action.ShotBlock);
  }
}

bool CEnemy::Update(const SKeyState& /*keys*/) {
  // The shot's own hit points are not asked: one shot may hurt several enemies.
  ForEachMover([this](CMover* m) {
    if (m->Kind != kKindPlayerShot || !HitCircle(m)) return;
    LoseHitPoint(m);
    // Several shots can land in one walk and take HP below zero, which is why death is tested as
    // not above zero.
    LoseHitPoint(this);
    PlayActionSE(2);
  });
  if (HP > 0) return !IsOut(10.0f);

  PlayActionSE(1);
  const float cx = CenterX();
  const float cy = CenterY();
  const SVector3 cam = Camera();
  new CEffect(cx, cy, 20.0f, 0.0f, cam.x, cam.y, 0.05f, 0.125f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  CMover* target = FirstMoverOfKind(kKindPlayer);
  // The division drops the remainder: a KillScore of 3500 throws 3 points, launched at speeds 20,
  // 18 and 16 so that they spread out.
  const int points = KillScore / 1000;
  for (int i = 0; i < points; ++i) {
    // With the pool full no later point finds a slot either.
    if (!new CPoint(cx, cy, 0.0f, cam.x, cam.y, 20.0f - 2.0f * static_cast<float>(i), -0.1f,
                    kKindScorePoint, target)) {
      break;
    }
  }
  return false;
}

bool CEnemy::IsOut(float m) const {
  // The right bound lies well past the screen, so enemies waiting to come in stay.
  return DrawPos.x < -m || DrawPos.x > m + 832.0f || DrawPos.y < -m || DrawPos.y > m + 480.0f;
}
