// The game's script host. The game never compiles or runs a script; what it needs
// of a script VM is a place to register libraries, a print function and native
// classes whose instances script code could make and call. This host offers just
// that, with the error texts a script would see.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qm {

struct ScriptValue {
  enum class Type { Null, Bool, Integer, Float, String };
  Type type = Type::Null;
  long long integer = 0;
  double real = 0.0;
  std::string text;

  static ScriptValue Int(long long v) { return {Type::Integer, v, 0.0, {}}; }
  static ScriptValue Float(double v) { return {Type::Float, 0, v, {}}; }
  static ScriptValue String(std::string v) { return {Type::String, 0, 0.0, std::move(v)}; }
};

// Error texts the binding gives a script.
inline constexpr const char* kScriptInvalidInstance = "Invalid Instance Type";
inline constexpr const char* kScriptBadArgument = "Incorrect function argument";

class ScriptVM;
using ScriptPrintFunction = void (*)(ScriptVM* vm, const char* format, ...);

// Reads argument index as an integer; false when it is missing or of another type.
bool ScriptIntArg(const std::vector<ScriptValue>& args, size_t index, int& out);

class ScriptVM {
 public:
  // The native object of a new instance, or null when none could be made.
  using Constructor = std::function<void*()>;
  using ReleaseHook = std::function<void(void* native)>;
  // Returns "" on success, otherwise the error the script sees.
  using Method = std::function<std::string(void* native, const std::vector<ScriptValue>& args)>;

  explicit ScriptVM(int initialStackSize);
  ~ScriptVM();  // releases every live instance
  ScriptVM(const ScriptVM&) = delete;
  ScriptVM& operator=(const ScriptVM&) = delete;

  int StackSize() const { return stackSize_; }

  // The standard libraries, entered in the root table in the order registered.
  // Known names: "io", "blob", "math", "string"; others are refused and logged.
  bool RegisterLibrary(const std::string& name);
  const std::vector<std::string>& Libraries() const { return libraries_; }

  void SetErrorHandlers() { errorHandlers_ = true; }
  bool HasErrorHandlers() const { return errorHandlers_; }
  void SetPrintFunction(ScriptPrintFunction f) { print_ = f; }
  ScriptPrintFunction PrintFunction() const { return print_; }

  // Defines a class in the root table, replacing one of the same name. Instances
  // made from the old definition keep it.
  void DefineClass(const std::string& name, Constructor constructor, ReleaseHook release);
  bool AddMethod(const std::string& className, const std::string& method, Method fn);
  bool HasClass(const std::string& name) const { return classes_.count(name) != 0; }

  // What a script does: make an instance, call a method on it, let it go.
  struct Instance;
  Instance* NewInstance(const std::string& className);  // null for an unknown class
  std::string Call(Instance* instance, const std::string& method,
                   const std::vector<ScriptValue>& args);
  void Release(Instance* instance);
  void* NativeOf(const Instance* instance) const;

  // A native object destroyed by the game itself: every instance bound to it
  // forgets it, so no script call and no release reaches it afterwards.
  void DetachNative(void* native);

 private:
  struct ClassDef;
  int stackSize_;
  bool errorHandlers_ = false;
  ScriptPrintFunction print_ = nullptr;
  std::vector<std::string> libraries_;
  std::map<std::string, std::shared_ptr<ClassDef>> classes_;
  std::vector<std::unique_ptr<Instance>> instances_;
};

}  // namespace qm
