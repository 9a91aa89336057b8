/*
 * Exercises the script host with a small native class bound through callbacks. A create callback
 * makes the native object, a destroy callback frees it, and methods receive it as an untyped
 * pointer with the script arguments. Two counters owned by the test record how often objects are
 * made and destroyed, which is how the tests follow ownership through release, detaching and
 * shutdown.
 */
#include "platform/script_host.h"

#include <gtest/gtest.h>

namespace {

struct Plate {
  float vx = 0;
  // Points at the test's counter, so the destroy callback can count through the object itself and
  // needs no capture.
  int* destroyed;
};

// A class bound the way the game binds its native objects.
void BindPlate(qm::ScriptVM& vm, int& made, int& destroyed, bool poolFull = false) {
  vm.DefineClass(
      "Plate",
      [&made, &destroyed, poolFull]() -> void* {
        // Returning before the count leaves made unchanged when no object was created.
        if (poolFull) return nullptr;
        ++made;
        return new Plate{0, &destroyed};
      },
      [](void* p) {
        Plate* plate = static_cast<Plate*>(p);
        // The counter is reached through the plate, so it must be raised before the delete.
        ++*plate->destroyed;
        delete plate;
      });
  vm.AddMethod("Plate", "SetVel", [](void* p, const std::vector<qm::ScriptValue>& args) {
    int v;
    // The argument is checked before the plate is touched, so a refused call leaves vx as it was.
    // An empty string means success.
    if (!qm::ScriptIntArg(args, 0, v)) return std::string(qm::kScriptBadArgument);
    static_cast<Plate*>(p)->vx = static_cast<float>(v);
    return std::string();
  });
}

TEST(ScriptHost, LibrariesInOrderAndUnknownRefused) {
  qm::ScriptVM vm(1024);
  for (const char* lib : {"io", "blob", "math", "string"}) EXPECT_TRUE(vm.RegisterLibrary(lib));
  EXPECT_FALSE(vm.RegisterLibrary("system"));
  EXPECT_EQ(vm.Libraries(), (std::vector<std::string>{"io", "blob", "math", "string"}));
  EXPECT_EQ(vm.StackSize(), 1024);
}

TEST(ScriptHost, MethodCallsCheckInstanceAndArguments) {
  qm::ScriptVM vm(1024);
  int made = 0, destroyed = 0;
  BindPlate(vm, made, destroyed);
  // This class has a native object but no SetVel, so the call below must be refused rather than
  // treat an int as a Plate.
  vm.DefineClass(
      "Other", [] { return static_cast<void*>(new int(0)); },
      [](void* p) { delete static_cast<int*>(p); });

  auto* plate = vm.NewInstance("Plate");
  auto* other = vm.NewInstance("Other");
  EXPECT_EQ(vm.Call(plate, "SetVel", {qm::ScriptValue::Int(-8)}), "");
  EXPECT_EQ(static_cast<Plate*>(vm.NativeOf(plate))->vx, -8.0f);
  EXPECT_EQ(vm.Call(plate, "SetVel", {qm::ScriptValue::Float(2.5)}), qm::kScriptBadArgument);
  EXPECT_EQ(vm.Call(plate, "SetVel", {}), qm::kScriptBadArgument);
  EXPECT_EQ(static_cast<Plate*>(vm.NativeOf(plate))->vx, -8.0f);
  EXPECT_EQ(vm.Call(other, "SetVel", {qm::ScriptValue::Int(1)}), qm::kScriptInvalidInstance);
  EXPECT_EQ(vm.NewInstance("Missing"), nullptr);
}

TEST(ScriptHost, InstanceWithoutNativeObjectAndDetachedNative) {
  qm::ScriptVM vm(1024);
  int made = 0, destroyed = 0;
  BindPlate(vm, made, destroyed, /*poolFull=*/true);
  auto* empty = vm.NewInstance("Plate");
  EXPECT_EQ(vm.Call(empty, "SetVel", {qm::ScriptValue::Int(1)}), qm::kScriptInvalidInstance);
  vm.Release(empty);
  EXPECT_EQ(destroyed, 0);

  // Redefining replaces the class; the game destroys the object itself and detaches it.
  BindPlate(vm, made, destroyed);
  auto* plate = vm.NewInstance("Plate");
  Plate* native = static_cast<Plate*>(vm.NativeOf(plate));
  // Detaching comes before the delete so that the instance no longer refers to the object when its
  // memory goes. The delete bypasses the destroy callback, which is why the counter stays at 0
  // even after Release.
  vm.DetachNative(native);
  delete native;
  EXPECT_EQ(vm.Call(plate, "SetVel", {qm::ScriptValue::Int(1)}), qm::kScriptInvalidInstance);
  vm.Release(plate);
  EXPECT_EQ(destroyed, 0);
}

TEST(ScriptHost, ShutdownReleasesLiveInstancesOnce) {
  // The counters stand outside the block so that they can be read after the machine's destructor
  // has run.
  int made = 0, destroyed = 0;
  {
    qm::ScriptVM vm(1024);
    BindPlate(vm, made, destroyed);
    vm.NewInstance("Plate");
    auto* released = vm.NewInstance("Plate");
    vm.Release(released);
    vm.Release(released);  // a second release of the same instance does nothing
    EXPECT_EQ(destroyed, 1);
  }
  EXPECT_EQ(made, 2);
  // One destruction came from Release and one from the destructor, which must not repeat the
  // first.
  EXPECT_EQ(destroyed, 2);
}

}  // namespace
