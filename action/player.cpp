/*
 * Drives the runner: input, jumping and dashing, collision with chips, animation, contacts and
 * drawing. Move turns the buttons into velocity and resolves walls one axis at a time through
 * ChipPass, then derives the jump state from how the height changed. Update picks the animation
 * from that state, counts the blink after a hit and calls Contacts, which trades hit points and
 * score with the other tasks. Draw places the sprite relative to the camera, and Move reads that
 * screen position to detect a runner left behind. PhaseTicks is shared by jumping, landing, shot
 * timing and dust, so resetting it for one affects the others.
 */
#include "action/player.h"

#include <cmath>
#include <numbers>

#include "action/action_tasks.h"
#include "action/shot.h"
#include "game/effect.h"
#include "game/record_values.h"
#include "platform/log.h"

namespace {

constexpr int kButtonRun = KEY_RIGHT;
constexpr int kButtonDash = KEY_Z;
constexpr int kButtonJump = KEY_X;
constexpr int kButtonShoot = KEY_C;

constexpr int kLastRecordLine = 12;
constexpr int kRunTexture = 5;
constexpr int kDustTexture = 1;
constexpr float kGravity = 0.5f;
constexpr uint32_t kBlinkColor = 0x64FFFFFF;

// Eight frames of ticks each, looping, from the run sheet.
std::unique_ptr<CAnimation> RunAnimation(int first, bool spin, int ticks) {
  const int durations[8] = {ticks, ticks, ticks, ticks, ticks, ticks, ticks, ticks};
  return std::make_unique<CAnimation>(kRunTexture, first, true, spin, 8, durations, 8);
}

// Half the sum of two edges, halved toward zero, without overflowing.
int HalfSum(int32_t a, int32_t b) { return static_cast<int>((static_cast<int64_t>(a) + b) / 2); }

}  // namespace

CPlayer::CPlayer(std::vector<std::string> record, int tileX, int tileY) {
  using record_values::At;
  using record_values::FloatAt;
  using record_values::IntAt;
  if (record.size() <= kLastRecordLine) {
    qm::LogLine("player record \"" + At(record, 1) + "\" holds " + std::to_string(record.size()) +
                " lines of at least 13; the missing values read as 0");
  }
  Kind = kKindPlayer;
  Layer = 3;
  SetColor(SColor(kOpaqueWhite));
  SetUV(0.0f, 0.0f);
  Name = At(record, 1);
  HP = IntAt(record, 2);
  const std::vector<std::string> size = Split(At(record, 3), ",");
  SetSize(FloatAt(size, 0), FloatAt(size, 1));
  const std::vector<std::string> box = Split(At(record, 4), ",");
  HitRect = SHitRect{IntAt(box, 0), IntAt(box, 1), IntAt(box, 2), IntAt(box, 3)};
  Gravity = IntAt(record, 6) != 0;
  const int textureIndex = IntAt(record, 7);
  Texture = GameTexture(textureIndex);
  if (!Texture) {
    qm::LogLine("player \"" + Name + "\" names texture " + std::to_string(textureIndex) +
                ", which the game does not have");
  }
  RunSpeed.x = FloatAt(record, 8);
  RunAccel.x = FloatAt(record, 9);
  DashSpeed.x = FloatAt(record, 10);
  DashDecel.x = FloatAt(record, 11);
  JumpSpeed = FloatAt(record, 12);
  // Update divides by RunSpeed.x minus 1 to pace the run animation, so a speed of exactly 1 takes
  // its fallback of 1.0.
  if (RunSpeed.x == 1.0f) {
    qm::LogLine("player \"" + Name + "\" runs at speed 1; its run animation keeps one pace");
  }

  SetVel(RunSpeed.x, 0.0f);
  SetAcc(0.0f, 0.0f);
  SetPos(static_cast<float>(tileX) * 32.0f, static_cast<float>(tileY) * 32.0f);

  // The four animations use consecutive groups of eight frames on one sheet, starting at frames 0,
  // 8, 16 and 24.
  SlowRun = RunAnimation(24, false, 4);
  FastRun = RunAnimation(0, false, 4);
  DashAnim = RunAnimation(8, false, 4);
  SpinAnim = RunAnimation(16, true, 2);
  Radius = 10.0f;
}

// The animation pointers stay null here, which is why Update tests them before use.
CPlayer::CPlayer() {
  Kind = kKindPlayer;
  Layer = 3;
  SetSize(96.0f, 96.0f);
  SetPos(48.0f, 352.0f);
  HitRect = SHitRect{29, 37, 44, 95};
  HP = 3;
  RunSpeed.x = 7.0f;
  Texture = GameTexture(0);
  Radius = 10.0f;
}

CPlayer::~CPlayer() = default;

void CPlayer::Move(const SKeyState& keys) {
  // The draw position is the screen position the stage set before this walk.
  const float leftEdge = static_cast<float>(-static_cast<int64_t>(HitRect.left) - 32);
  if (DrawPos.x < leftEdge || DrawPos.y > 512.0f) {
    // The state test makes the music stop and the sound play on the first dead tick only, while
    // DeadTicks goes on counting.
    if (ActionState != kActDead) {
      if (g_game) g_game->StopBGM();
      PlayActionSE(10);
    }
    ActionState = kActDead;
    AddClamped(DeadTicks, 1);
    return;
  }

  const float t = ActionTimeScale();
  if (Vel.x < 0.0f) Acc.x = 0.0f;
  AddClamped(PhaseTicks, 1);

  if (PressedOrHeld(keys, kButtonRun)) {
    Acc.x = RunAccel.x;
  } else if (Vel.x > 0.0f) {
    Acc.x = -1.0f;
  }
  if (ActionState != kActDashing && ActionState != kActInAir) ActionState = kActRunning;

  if (Pressed(keys, kButtonJump)) {
    // The not-landed state counts as ground, so a runner that starts out already standing can
    // jump. After walking off a ledge the state is falling, and a jump there uses up the single
    // air jump.
    const bool groundJump = JumpState == kJumpNotLanded || JumpState == kJumpOnGround;
    if (groundJump || DoubleJumped == 0) {
      ActionState = kActInAir;
      Vel.y = -JumpSpeed;
      if (Gravity) Acc.y = kGravity;
      JumpState = kJumpRising;
      PhaseTicks = 0;
      if (groundJump) {
        PlayActionSE(0);
      } else {
        DoubleJumped = 1;
        new CEffect(this, Camera);
      }
    }
  }

  if (JumpState == kJumpRising) {
    // Letting go of the button cuts the climb at once, so a short press gives a low jump.
    if (IsReleased(keys, kButtonJump) || Vel.y > 0.0f) {
      JumpState = kJumpRiseEnded;
      Vel.y = 0.0f;
    }
  } else if (Gravity) {
    Acc.y = kGravity;
  }

  // ShotWait is 4 when ready and 0 while waiting. PhaseTicks rises twice per waiting tick, here
  // and near the top of Move: it reads 1 after the shot, then 3, then 5, which rearms. Holding the
  // button thus fires every third tick, unless a jump or landing resets the count.
  if (PressedOrHeld(keys, kButtonShoot) && ShotWait == 4) {
    PhaseTicks = 0;
    ShotWait = 0;
    Shoot();
  }
  if (ShotWait == 0) {
    AddClamped(PhaseTicks, 1);
    if (PhaseTicks >= 4) {
      PhaseTicks = 0;
      ShotWait = 4;
    }
  } else {
    ShotWait = 4;
  }

  if (Pressed(keys, kButtonDash)) {
    PlayActionSE(4);
    Vel.x = DashSpeed.x;
    Acc.x = -DashDecel.x;
    ActionState = kActDashing;
    new CEffect(this, Camera);
    ForEachMover([this](CMover* m) {
      if (m->Kind == kKindScorePoint) m->Attract(this);
    });
  } else if (Vel.x > 0.0f && Vel.x <= 7.0f) {
    // Low speeds snap back to RunSpeed before the acceleration is added. With RunSpeed 7 and Right
    // not held, the runner settles at 6, as the braking of 1 is applied after the snap.
    Vel.x = RunSpeed.x;
  }
  // Holding the button stretches the dash: it replaces the acceleration chosen above, so ten ticks
  // at normal time scale cost 2 units of speed where coasting would cost 10.
  if (Vel.x > 0.0f && IsHeld(keys, kButtonDash)) Acc.x = -0.2f;
  // The runner never moves left.
  if (Vel.x < 0.0f) {
    Acc.x = 0.0f;
    Vel.x = 0.0f;
  }

  OldPos = Pos;
  Vel.x += Acc.x * t;
  Vel.y += Acc.y * t;
  // Done after the acceleration is added, so a runner without hit points gets no movement from
  // this tick's input or gravity.
  if (HP <= 0) SetVel(0.0f, 0.0f);

  // The cap needs a positive acceleration, so a dash held with its button, which is slowing down,
  // may exceed 13.
  if (IsHeld(keys, kButtonRun) && Vel.x > 13.0f && Acc.x > 0.0f) Vel.x = 13.0f;
  if (Vel.y >= 10.0f && Acc.y > 0.0f) Vel.y = 10.0f;

  SPass pass;
  // The axes are moved and resolved separately, so a push out of a wall is never confused with a
  // push out of the ground. Rounding up keeps x on whole pixels: 100 plus 6.3 becomes 107.
  Pos.x = std::ceil(Pos.x + Vel.x * t);
  ChipPass(keys, true, pass);
  Pos.y += Vel.y * t;
  ChipPass(keys, false, pass);

  // Running off a slope launches the runner with the slope's last rise.
  if (!pass.onSlope && !pass.passedThrough && WasOnSlope) {
    // Upward is negative: a last slope tick that raised the runner 7 pixels gives a launch speed
    // of -7.5.
    Vel.y = SlopeRise - 0.5f;
    JumpState = kJumpRising;
    ActionState = kActInAir;
  }
  WasOnSlope = pass.onSlope;

  if (ActionState == kActDashing && Vel.x <= 14.0f) ActionState = kActRunning;

  const bool still = Pos.y == OldPos.y;
  // The push out of a floor leaves Vel.y positive, so an unchanged height with downward speed
  // means standing. The first tick of contact usually still changes the height, and landing is
  // then seen on the next. On a slope the height varies, so the slope flag stands in.
  if ((still || pass.onSlope) && Vel.y > 0.0f && JumpState != kJumpNotLanded &&
      JumpState != kJumpOnGround) {
    JumpState = kJumpOnGround;
    DoubleJumped = 0;
    ActionState = kActRunning;
    PhaseTicks = 0;
    Vel.y = 0.0f;
  } else if (!still && Vel.y > 0.0f && !pass.onSlope) {
    if (JumpState == kJumpRising) {
      JumpState = kJumpRiseEnded;
      PhaseTicks = 0;
    } else if (JumpState != kJumpRiseEnded) {
      JumpState = kJumpFalling;
    }
    if (ActionState != kActDashing) ActionState = kActInAir;
  }

  // Rising without gaining height means a ceiling is in the way; the climb ends here instead of
  // pressing on against it.
  if (still && JumpState == kJumpRising && Vel.y < 0.0f) {
    Vel.y = 0.0f;
    JumpState = kJumpFalling;
  }

  if (JumpState == kJumpOnGround && PhaseTicks % 4 == 0) {
    new CEffect(this, Camera, kDustTexture, 128, 0, 160, 32, 0.0f, 16.0f);
  }

  // Gravity adds speed on each standing tick too; clearing it keeps a later step off a ledge from
  // starting with a stored fall.
  if (still) Vel.y = 0.0f;
  LastStep.x = Pos.x - OldPos.x;
  SetPos(Pos);
}

// The first wall that settles the position ends the pass through done, as ForEachMover itself
// cannot stop early. Slopes are handled in both passes and set the height either way.
void CPlayer::ChipPass(const SKeyState& keys, bool horizontal, SPass& pass) {
  const float t = ActionTimeScale();
  bool done = false;
  ForEachMover([&](CMover* chip) {
    if (done || chip->Kind != kKindWall) return;
    if (chip->OnSlope) {
      // Jumping up through sloping ground.
      if (Vel.y < 0.0f && PressedOrHeld(keys, kButtonJump)) {
        pass.passedThrough = true;
        return;
      }
      if (OnQuad(chip) != 1) return;
      const SVector3* c = chip->Corner;
      const float run = c[3].x - c[0].x;
      // With corner 0 at (320, 416) and corner 3 at (352, 400), k is -0.5. A foot at x 336 meets
      // the surface at 408, and a HitRect.bottom of 95 puts Pos.y at 311. A vertical edge uses k 0
      // to avoid dividing by zero.
      const float k = run != 0.0f ? (c[3].y - c[0].y) / run : 0.0f;
      const float h = static_cast<float>(HalfSum(HitRect.left, HitRect.right));
      const float foot = Pos.x + h;
      Pos.x = foot - h;
      // Two pixels above the surface.
      Pos.y = (foot - c[0].x) * k + c[0].y - static_cast<float>(HitRect.bottom) - 2.0f;
      pass.onSlope = true;
      SlopeRise = Pos.y - OldPos.y;
      // Gravity leaves a small downward speed, which the landing test in Move needs.
      Vel.y = Acc.y * t;
      done = true;
      return;
    }
    if (!HitRectWith(chip)) return;
    // Pushed out along this pass's axis; the velocity stays.
    if (horizontal) {
      if (Vel.x > 0.0f) {
        // A chip at x 320 with left edge 0 stops a runner whose HitRect.right is 44 at Pos.x 276.
        Pos.x = chip->Pos.x + static_cast<float>(chip->HitRect.left - int64_t{HitRect.right});
      } else if (Vel.x < 0.0f) {
        Pos.x = chip->Pos.x + static_cast<float>(chip->HitRect.right - int64_t{HitRect.left});
      }
    } else {
      if (Vel.y > 0.0f) {
        Pos.y = chip->Pos.y + static_cast<float>(chip->HitRect.top - int64_t{HitRect.bottom});
      } else if (Vel.y < 0.0f) {
        Pos.y = chip->Pos.y + static_cast<float>(chip->HitRect.bottom - int64_t{HitRect.top});
      }
    }
    done = true;
  });
}

// Does no timing of its own; Move decides when a shot is due. The shot starts at the front edge of
// the hit box, halfway up.
void CPlayer::Shoot() {
  const float x = Pos.x + static_cast<float>(HitRect.right);
  const float y = Pos.y + static_cast<float>(HalfSum(HitRect.top, HitRect.bottom));
  new CShot(x, y, 0.0f, Camera.x, Camera.y, 30.0f, 0.0f, kKindPlayerShot);
  PlayActionSE(3);
}

bool CPlayer::Update(const SKeyState& /*keys*/) {
  if (DoubleJumped == 1 && ActionState != kActDashing) {
    if (SpinAnim) SpinAnim->Apply(this);
  } else {
    Angle = 0.0f;
  }
  if (JumpState == kJumpOnGround && ActionState != kActDashing) {
    Angle = 0.0f;
    CAnimation* run = Vel.x <= 6.0f ? SlowRun.get() : FastRun.get();
    if (run) {
      const float divisor = RunSpeed.x - 1.0f;
      // With RunSpeed 7, a velocity of 6 gives 1.0 and a velocity of 9 gives 1.5, so the legs keep
      // up with the ground.
      run->SetSpeed(divisor != 0.0f ? Vel.x / divisor : 1.0f);
      run->Apply(this);
    }
  }
  if (ActionState == kActDashing) {
    Angle = 0.0f;
    if (DashAnim) DashAnim->Apply(this);
  }

  // BlinkTicks is also the protection timer that Contacts checks. It starts at 0, so a new runner
  // is protected for its first ticks as well as after a hit.
  if (BlinkTicks < 32) {
    SetColor(SColor(BlinkTicks % 4 == 0 ? kOpaqueWhite : kBlinkColor));
    ++BlinkTicks;
  } else {
    SetColor(SColor(kOpaqueWhite));
  }

  Contacts();
  return true;
}

void CPlayer::Contacts() {
  ForEachMover([this](CMover* m) {
    switch (m->Kind) {
      case kKindEnemyShot:
        // A hit resets BlinkTicks at once, so later enemies and shots in the same walk fail this
        // test and one tick costs at most one hit point.
        if (BlinkTicks >= 32 && HitCircle(m)) {
          LoseHitPoint(m);
          LoseHitPoint(this);
          BlinkTicks = 0;
          PlayActionSE(2);
        }
        break;
      case kKindEnemy:
      case kKindBoss:
        if (BlinkTicks >= 32 && HitCircle(m)) {
          LoseHitPoint(this);
          BlinkTicks = 0;
          PlayActionSE(2);
        }
        break;
      case kKindScorePoint:
        if (HitCircleRadius(m, 30.0f)) {
          LoseHitPoint(m);
          AddClamped(Score, m->Score);
          PlayActionSE(5);
        }
        break;
      case kKindItem:
        // Within 30 the item is collected; between 30 and 60 it is only drawn in. The closer test
        // must come first, since the wider one would match as well.
        if (HitCircleRadius(m, 30.0f)) {
          LoseHitPoint(m);
          AddClamped(Score, m->Score);
          AddClamped(HP, m->Charge);
          AddClamped(Energy, m->Explosive);
          PlayActionSE(5);
        } else if (HitCircleRadius(m, 60.0f)) {
          m->Attract(this);
        }
        break;
      default:
        break;
    }
  });
}

void CPlayer::Draw() {
  if (!Texture) return;
  DrawPos = SVector2{Pos.x - Camera.x, Pos.y - Camera.y};
  // The runner's angle counts in turns; it is never mirrored, sheared or added.
  const float turns = Angle;
  const uint8_t mirror = Mirror;
  const float shear = Shear;
  const uint8_t additive = Additive;
  // CMover::Draw reads these members directly, so they are swapped for the call and restored
  // afterwards. An Angle of 0.25 turns is passed as a quarter circle in radians, while Update and
  // the animations keep working in turns.
  Angle = turns * 2.0f * std::numbers::pi_v<float>;
  Mirror = 0;
  Shear = 0.0f;
  Additive = 0;
  CMover::Draw();
  Angle = turns;
  Mirror = mirror;
  Shear = shear;
  Additive = additive;
}
