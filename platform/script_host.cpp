/*
 * Keeps script classes by name and the instances made from them, and forwards script calls to
 * native functions. An instance shares ownership of its class definition and holds a plain pointer
 * to the native object that the class's constructor supplied. A null native pointer marks an
 * instance with nothing behind it: calls answer with the error text and release skips the hook.
 */
#include "platform/script_host.h"

#include <algorithm>

#include "platform/log.h"

namespace qm {

struct ScriptVM::ClassDef {
  std::string name;
  Constructor constructor;
  ReleaseHook release;
  std::map<std::string, Method> methods;
};

struct ScriptVM::Instance {
  std::shared_ptr<ClassDef> cls;
  void* native = nullptr;
};

bool ScriptIntArg(const std::vector<ScriptValue>& args, size_t index, int& out) {
  // Bool and Float values are not converted, and out is left alone on failure.
  if (index >= args.size() || args[index].type != ScriptValue::Type::Integer) return false;
  out = static_cast<int>(args[index].integer);
  return true;
}

ScriptVM::ScriptVM(int initialStackSize) : stackSize_(initialStackSize) {}

// Releases the newest instance first. Release removes the entry, so the loop comes to an end.
ScriptVM::~ScriptVM() {
  while (!instances_.empty()) Release(instances_.back().get());
}

bool ScriptVM::RegisterLibrary(const std::string& name) {
  static const char* const kKnown[] = {"io", "blob", "math", "string"};
  if (std::find(std::begin(kKnown), std::end(kKnown), name) == std::end(kKnown)) {
    LogLine("script host: no library named " + name);
    return false;
  }
  libraries_.push_back(name);
  return true;
}

void ScriptVM::DefineClass(const std::string& name, Constructor constructor, ReleaseHook release) {
  auto def = std::make_shared<ClassDef>();
  def->name = name;
  def->constructor = std::move(constructor);
  def->release = std::move(release);
  classes_[name] = std::move(def);
}

bool ScriptVM::AddMethod(const std::string& className, const std::string& method, Method fn) {
  auto it = classes_.find(className);
  if (it == classes_.end()) return false;
  it->second->methods[method] = std::move(fn);
  return true;
}

ScriptVM::Instance* ScriptVM::NewInstance(const std::string& className) {
  auto it = classes_.find(className);
  if (it == classes_.end()) return nullptr;
  auto instance = std::make_unique<Instance>();
  instance->cls = it->second;
  // When the constructor gives null, the instance is still stored and returned, so callers tell
  // that case apart with NativeOf.
  if (instance->cls->constructor) instance->native = instance->cls->constructor();
  instances_.push_back(std::move(instance));
  return instances_.back().get();
}

std::string ScriptVM::Call(Instance* instance, const std::string& method,
                           const std::vector<ScriptValue>& args) {
  if (!instance || !instance->native) return kScriptInvalidInstance;
  auto it = instance->cls->methods.find(method);
  // An empty function is refused here too, since calling one would throw.
  if (it == instance->cls->methods.end() || !it->second) return kScriptInvalidInstance;
  return it->second(instance->native, args);
}

void ScriptVM::Release(Instance* instance) {
  auto it = std::find_if(instances_.begin(), instances_.end(),
                         [instance](const auto& p) { return p.get() == instance; });
  // The pointer is only compared, so null or an unknown one is ignored.
  if (it == instances_.end()) return;
  // Taken out of the list before the hook runs, so a hook that calls back into the VM no longer
  // finds it. owned keeps the instance and its class definition alive until the hook has returned.
  std::unique_ptr<Instance> owned = std::move(*it);
  instances_.erase(it);
  if (owned->native && owned->cls->release) owned->cls->release(owned->native);
}

void* ScriptVM::NativeOf(const Instance* instance) const {
  return instance ? instance->native : nullptr;
}

void ScriptVM::DetachNative(void* native) {
  for (auto& instance : instances_) {
    if (instance->native == native) instance->native = nullptr;
  }
}

}  // namespace qm
