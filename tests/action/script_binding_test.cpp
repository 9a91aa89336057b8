// The script class "CScreen" and the plates its instances hold.
#include "action/script_binding.h"

#include <gtest/gtest.h>

#include <vector>

#include "action_fixture.h"
#include "game/screen.h"
#include "platform/script_host.h"

namespace {

using action_test::ActionWorld;
using qm::ScriptValue;

class ScriptScreen : public ActionWorld {
 protected:
  void SetUp() override {
    // The base set-up comes first, because it makes the game whose script VM is fetched next.
    ActionWorld::SetUp();
    vm = ScriptVMInstance();
    ASSERT_NE(vm, nullptr);
    // The class must be registered before any test asks for an instance of it.
    CScriptScreen::BindScript();
  }
  CScreen* Plate(qm::ScriptVM::Instance* instance) {
    // The cast is right only for instances of "CScreen". It passes on null, which means that the
    // instance has no plate or has lost it.
    return static_cast<CScreen*>(vm->NativeOf(instance));
  }
  int Tasks() { return G().Tasks->GetNumActiveTask(); }

  qm::ScriptVM* vm = nullptr;
};

TEST_F(ScriptScreen, SetVelSlidesThePlateOffAndTheTickRemovesItOnce) {
  const int before = Tasks();
  qm::ScriptVM::Instance* instance = vm->NewInstance("CScreen");
  ASSERT_NE(instance, nullptr);
  CScreen* plate = Plate(instance);
  ASSERT_NE(plate, nullptr);
  EXPECT_EQ(Tasks(), before + 1) << "the plate is a task of the game's pool";
  EXPECT_EQ(plate->Texture, nullptr) << "nothing to draw";
  EXPECT_EQ(plate->FadeFrames, 0);

  // Call returns an empty string on success and one of the error texts otherwise.
  EXPECT_EQ(vm->Call(instance, "SetVel", {ScriptValue::Int(-8)}), "");
  EXPECT_FLOAT_EQ(plate->Vel.x, -8.0f);
  // 79 ticks at -8 reach -632, one step short of the limit, and the tick after that reaches -640.
  Tick(79);
  EXPECT_FLOAT_EQ(plate->DrawPos.x, -632.0f);
  EXPECT_EQ(Tasks(), before + 1);
  Tick();
  EXPECT_EQ(Tasks(), before) << "at x -640 the tick removes it";
  // The instance forgot its plate: calls fail and releasing touches nothing.
  EXPECT_EQ(vm->NativeOf(instance), nullptr);
  EXPECT_EQ(vm->Call(instance, "SetVel", {ScriptValue::Int(1)}), qm::kScriptInvalidInstance);
  vm->Release(instance);
  EXPECT_EQ(Tasks(), before);
}

TEST_F(ScriptScreen, OnlyAnIntegerIsAVelocity) {
  qm::ScriptVM::Instance* instance = vm->NewInstance("CScreen");
  CScreen* plate = Plate(instance);
  ASSERT_NE(plate, nullptr);
  // A known speed to begin with, so that a refused call which still changed it would be noticed.
  plate->SetVel(3);
  const std::vector<std::vector<ScriptValue>> bad = {
      {ScriptValue::Float(2.5)}, {ScriptValue::String("8")}, {}};
  for (const auto& args : bad) {
    EXPECT_EQ(vm->Call(instance, "SetVel", args), qm::kScriptBadArgument);
    EXPECT_FLOAT_EQ(plate->Vel.x, 3.0f) << "unchanged";
  }
  // A vertical speed that a call setting both components would wipe out.
  plate->Vel.y = 2.0f;
  EXPECT_EQ(vm->Call(instance, "SetVel", {ScriptValue::Int(5)}), "");
  EXPECT_FLOAT_EQ(plate->Vel.x, 5.0f);
  EXPECT_FLOAT_EQ(plate->Vel.y, 2.0f) << "only the horizontal speed";
  // A method name that the class does not have gives the same result as an instance without a
  // plate.
  EXPECT_EQ(vm->Call(instance, "Fade", {}), qm::kScriptInvalidInstance);
}

TEST_F(ScriptScreen, ReleasingAnInstanceDestroysItsPlateAndAStageChangeDetachesIt) {
  const int before = Tasks();
  qm::ScriptVM::Instance* released = vm->NewInstance("CScreen");
  qm::ScriptVM::Instance* kept = vm->NewInstance("CScreen");
  EXPECT_EQ(Tasks(), before + 2);
  vm->Release(released);
  EXPECT_EQ(Tasks(), before + 1);

  G().SetStage(0);  // every task goes, the other plate too
  EXPECT_EQ(vm->NativeOf(kept), nullptr);
  EXPECT_EQ(vm->Call(kept, "SetVel", {ScriptValue::Int(1)}), qm::kScriptInvalidInstance);
  vm->Release(kept);  // nothing left to destroy
}

TEST_F(ScriptScreen, RegisteringAgainReplacesTheClass) {
  // Made before the class is registered again, to see that it keeps working with the definition it
  // came from.
  qm::ScriptVM::Instance* old = vm->NewInstance("CScreen");
  CScriptScreen::BindScript();
  EXPECT_TRUE(vm->HasClass("CScreen"));
  qm::ScriptVM::Instance* fresh = vm->NewInstance("CScreen");
  ASSERT_NE(Plate(fresh), nullptr);
  EXPECT_EQ(vm->Call(fresh, "SetVel", {ScriptValue::Int(-2)}), "");
  EXPECT_EQ(vm->Call(old, "SetVel", {ScriptValue::Int(-2)}), "") << "old instances keep theirs";
  // A class whose native object is an int and no plate. Calling SetVel on it must be refused,
  // since treating the int as a plate would write outside it.
  vm->DefineClass(
      "Other", [] { return static_cast<void*>(new int(0)); },
      [](void* p) { delete static_cast<int*>(p); });
  qm::ScriptVM::Instance* other = vm->NewInstance("Other");
  EXPECT_EQ(vm->Call(other, "SetVel", {ScriptValue::Int(1)}), qm::kScriptInvalidInstance);
  vm->Release(other);
}

TEST_F(ScriptScreen, WithThePoolFullAnInstanceGetsNoPlate) {
  // The pool's new returns null when no slot is left, which ends the loop below.
  std::vector<CMover*> filler;
  while (CMover* m = new CMover()) filler.push_back(m);
  qm::ScriptVM::Instance* instance = vm->NewInstance("CScreen");
  // The script instance itself still exists; only its native pointer is null.
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(Plate(instance), nullptr);
  EXPECT_EQ(vm->Call(instance, "SetVel", {ScriptValue::Int(-8)}), qm::kScriptInvalidInstance);
  vm->Release(instance);
  for (CMover* m : filler) delete m;
}

TEST_F(ScriptScreen, ShuttingTheVMDownDestroysTheLivePlatesOnce) {
  const int before = Tasks();
  vm->NewInstance("CScreen");
  vm->NewInstance("CScreen");
  EXPECT_EQ(Tasks(), before + 2);
  // The instances are never released by the test, so the shutdown has to destroy their plates. The
  // count returns to exactly the starting value.
  G().ShutdownScriptVM();
  EXPECT_EQ(Tasks(), before);
}

}  // namespace
