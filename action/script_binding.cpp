/*
 * Exposes CScriptScreen to scripts through factory, release and method callbacks that all pass the
 * plate as an untyped pointer. The destructor breaks the link from the other side.
 */
#include "action/script_binding.h"

#include <string>
#include <vector>

#include "game/act_game.h"
#include "platform/log.h"
#include "platform/script_host.h"

namespace {

constexpr const char* kScriptClass = "CScreen";

}  // namespace

// The plate is handed to the VM as a CScreen pointer, so the same cast is used here and in the
// callbacks to keep the addresses equal. Deletion by the release callback also passes through
// here.
CScriptScreen::~CScriptScreen() {
  if (qm::ScriptVM* vm = ScriptVMInstance()) vm->DetachNative(static_cast<CScreen*>(this));
}

void CScriptScreen::BindScript() {
  qm::ScriptVM* vm = ScriptVMInstance();
  if (!vm) {
    qm::LogLine("script VM is not running; the class CScreen is not bound");
    return;
  }
  vm->DefineClass(
      kScriptClass,
      // With the pool full the instance gets no plate, and every call on it fails.
      []() -> void* { return static_cast<CScreen*>(new CScriptScreen()); },
      [](void* native) { delete static_cast<CScreen*>(native); });
  vm->AddMethod(kScriptClass, "SetVel",
                [](void* native, const std::vector<qm::ScriptValue>& args) -> std::string {
                  int v = 0;
                  if (!qm::ScriptIntArg(args, 0, v)) return qm::kScriptBadArgument;
                  static_cast<CScreen*>(native)->SetVel(v);
                  return "";
                });
}
