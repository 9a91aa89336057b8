// The script class "CScreen": each script instance holds a plate of its own, made in
// the game's task pool, with the one method "SetVel".
#include <string>
#include <vector>

#include "game/act_game.h"
#include "game/screen.h"
#include "platform/log.h"
#include "platform/script_host.h"

namespace {

constexpr const char* kScriptClass = "CScreen";

// A plate that a script made. The plate may leave the task list without the script
// (it slides off, or a stage change clears every task); when it goes, the instances
// bound to it forget it, so a later call or release never reaches it.
class CScriptScreen final : public CScreen {
 public:
  ~CScriptScreen() override {
    if (qm::ScriptVM* vm = ScriptVMInstance()) vm->DetachNative(static_cast<CScreen*>(this));
  }
};
QM_TASK_FITS(CScriptScreen);

}  // namespace

void CScreen::BindScript() {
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
