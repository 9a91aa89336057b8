/*
 * Turns SDL's keyboard and joystick into snapshots that are read through acquired devices, with a
 * scripted twin of each for tests. An input system makes the devices; a caller sets the
 * cooperative level, acquires, then asks for the state. The shared base class decides whether a
 * read is allowed and hands over to the backend's own reading code. Whether the window is in front
 * comes from one query shared by all the devices, and the scan code table links the game's key
 * indices to SDL's.
 */
#include "platform/input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/log.h"

namespace qm {

namespace {

struct ScanPair {
  uint8_t code;
  SDL_Scancode sdl;
};

// PC scan codes as the game's key tables name them, beside SDL's USB-based codes.
constexpr ScanPair kScanTable[] = {
    {0x01, SDL_SCANCODE_ESCAPE},
    {0x02, SDL_SCANCODE_1},
    {0x03, SDL_SCANCODE_2},
    {0x04, SDL_SCANCODE_3},
    {0x05, SDL_SCANCODE_4},
    {0x06, SDL_SCANCODE_5},
    {0x07, SDL_SCANCODE_6},
    {0x08, SDL_SCANCODE_7},
    {0x09, SDL_SCANCODE_8},
    {0x0A, SDL_SCANCODE_9},
    {0x0B, SDL_SCANCODE_0},
    {0x0C, SDL_SCANCODE_MINUS},
    {0x0D, SDL_SCANCODE_EQUALS},
    {0x0E, SDL_SCANCODE_BACKSPACE},
    {0x0F, SDL_SCANCODE_TAB},
    {0x10, SDL_SCANCODE_Q},
    {0x11, SDL_SCANCODE_W},
    {0x12, SDL_SCANCODE_E},
    {0x13, SDL_SCANCODE_R},
    {0x14, SDL_SCANCODE_T},
    {0x15, SDL_SCANCODE_Y},
    {0x16, SDL_SCANCODE_U},
    {0x17, SDL_SCANCODE_I},
    {0x18, SDL_SCANCODE_O},
    {0x19, SDL_SCANCODE_P},
    {0x1A, SDL_SCANCODE_LEFTBRACKET},
    {0x1B, SDL_SCANCODE_RIGHTBRACKET},
    {0x1C, SDL_SCANCODE_RETURN},
    {0x1D, SDL_SCANCODE_LCTRL},
    {0x1E, SDL_SCANCODE_A},
    {0x1F, SDL_SCANCODE_S},
    {0x20, SDL_SCANCODE_D},
    {0x21, SDL_SCANCODE_F},
    {0x22, SDL_SCANCODE_G},
    {0x23, SDL_SCANCODE_H},
    {0x24, SDL_SCANCODE_J},
    {0x25, SDL_SCANCODE_K},
    {0x26, SDL_SCANCODE_L},
    {0x27, SDL_SCANCODE_SEMICOLON},
    {0x28, SDL_SCANCODE_APOSTROPHE},
    {0x29, SDL_SCANCODE_GRAVE},
    {0x2A, SDL_SCANCODE_LSHIFT},
    {0x2B, SDL_SCANCODE_BACKSLASH},
    {0x2C, SDL_SCANCODE_Z},
    {0x2D, SDL_SCANCODE_X},
    {0x2E, SDL_SCANCODE_C},
    {0x2F, SDL_SCANCODE_V},
    {0x30, SDL_SCANCODE_B},
    {0x31, SDL_SCANCODE_N},
    {0x32, SDL_SCANCODE_M},
    {0x33, SDL_SCANCODE_COMMA},
    {0x34, SDL_SCANCODE_PERIOD},
    {0x35, SDL_SCANCODE_SLASH},
    {0x36, SDL_SCANCODE_RSHIFT},
    {0x37, SDL_SCANCODE_KP_MULTIPLY},
    {0x38, SDL_SCANCODE_LALT},
    {0x39, SDL_SCANCODE_SPACE},
    {0x3A, SDL_SCANCODE_CAPSLOCK},
    {0x3B, SDL_SCANCODE_F1},
    {0x3C, SDL_SCANCODE_F2},
    {0x3D, SDL_SCANCODE_F3},
    {0x3E, SDL_SCANCODE_F4},
    {0x3F, SDL_SCANCODE_F5},
    {0x40, SDL_SCANCODE_F6},
    {0x41, SDL_SCANCODE_F7},
    {0x42, SDL_SCANCODE_F8},
    {0x43, SDL_SCANCODE_F9},
    {0x44, SDL_SCANCODE_F10},
    {0x45, SDL_SCANCODE_NUMLOCKCLEAR},
    {0x46, SDL_SCANCODE_SCROLLLOCK},
    {0x47, SDL_SCANCODE_KP_7},
    {0x48, SDL_SCANCODE_KP_8},
    {0x49, SDL_SCANCODE_KP_9},
    {0x4A, SDL_SCANCODE_KP_MINUS},
    {0x4B, SDL_SCANCODE_KP_4},
    {0x4C, SDL_SCANCODE_KP_5},
    {0x4D, SDL_SCANCODE_KP_6},
    {0x4E, SDL_SCANCODE_KP_PLUS},
    {0x4F, SDL_SCANCODE_KP_1},
    {0x50, SDL_SCANCODE_KP_2},
    {0x51, SDL_SCANCODE_KP_3},
    {0x52, SDL_SCANCODE_KP_0},
    {0x53, SDL_SCANCODE_KP_PERIOD},
    {0x56, SDL_SCANCODE_NONUSBACKSLASH},
    {0x57, SDL_SCANCODE_F11},
    {0x58, SDL_SCANCODE_F12},
    {0x64, SDL_SCANCODE_F13},
    {0x65, SDL_SCANCODE_F14},
    {0x66, SDL_SCANCODE_F15},
    {0x70, SDL_SCANCODE_INTERNATIONAL2},  // kana
    {0x73, SDL_SCANCODE_INTERNATIONAL1},  // ro
    {0x79, SDL_SCANCODE_INTERNATIONAL4},  // henkan
    {0x7B, SDL_SCANCODE_INTERNATIONAL5},  // muhenkan
    {0x7D, SDL_SCANCODE_INTERNATIONAL3},  // yen
    {0x8D, SDL_SCANCODE_KP_EQUALS},
    {0x90, SDL_SCANCODE_AUDIOPREV},
    {0x99, SDL_SCANCODE_AUDIONEXT},
    {0x9C, SDL_SCANCODE_KP_ENTER},
    {0x9D, SDL_SCANCODE_RCTRL},
    {0xA0, SDL_SCANCODE_MUTE},
    {0xA1, SDL_SCANCODE_CALCULATOR},
    {0xA2, SDL_SCANCODE_AUDIOPLAY},
    {0xA4, SDL_SCANCODE_AUDIOSTOP},
    {0xAE, SDL_SCANCODE_VOLUMEDOWN},
    {0xB0, SDL_SCANCODE_VOLUMEUP},
    {0xB2, SDL_SCANCODE_AC_HOME},
    {0xB3, SDL_SCANCODE_KP_COMMA},
    {0xB5, SDL_SCANCODE_KP_DIVIDE},
    {0xB7, SDL_SCANCODE_PRINTSCREEN},
    {0xB8, SDL_SCANCODE_RALT},
    {0xC5, SDL_SCANCODE_PAUSE},
    {0xC7, SDL_SCANCODE_HOME},
    {0xC8, SDL_SCANCODE_UP},
    {0xC9, SDL_SCANCODE_PAGEUP},
    {0xCB, SDL_SCANCODE_LEFT},
    {0xCD, SDL_SCANCODE_RIGHT},
    {0xCF, SDL_SCANCODE_END},
    {0xD0, SDL_SCANCODE_DOWN},
    {0xD1, SDL_SCANCODE_PAGEDOWN},
    {0xD2, SDL_SCANCODE_INSERT},
    {0xD3, SDL_SCANCODE_DELETE},
    {0xDB, SDL_SCANCODE_LGUI},
    {0xDC, SDL_SCANCODE_RGUI},
    {0xDD, SDL_SCANCODE_APPLICATION},
    {0xDE, SDL_SCANCODE_POWER},
    {0xDF, SDL_SCANCODE_SLEEP},
    {0xE5, SDL_SCANCODE_AC_SEARCH},
    {0xE6, SDL_SCANCODE_AC_BOOKMARKS},
    {0xE7, SDL_SCANCODE_AC_REFRESH},
    {0xE8, SDL_SCANCODE_AC_STOP},
    {0xE9, SDL_SCANCODE_AC_FORWARD},
    {0xEA, SDL_SCANCODE_AC_BACK},
    {0xEB, SDL_SCANCODE_COMPUTER},
    {0xEC, SDL_SCANCODE_MAIL},
    {0xED, SDL_SCANCODE_MEDIASELECT},
};

// Spreads the pair list into an array indexed by scan code, once, on first use. Codes without a
// pair, such as 0x54, stay unknown and so read as never pressed.
const std::array<SDL_Scancode, KeyboardStateSize>& ScanMap() {
  static const std::array<SDL_Scancode, KeyboardStateSize> map = [] {
    std::array<SDL_Scancode, KeyboardStateSize> m{};
    m.fill(SDL_SCANCODE_UNKNOWN);
    for (const ScanPair& p : kScanTable) m[p.code] = p.sdl;
    return m;
  }();
  return map;
}

// Holds the installed query in a function-local static, so it is constructed before its first use,
// even from another file's static initialiser.
std::function<bool()>& ForegroundQuery() {
  static std::function<bool()> query;
  return query;
}

// What both backends share: the cooperative level decides whether acquiring needs
// the window in front, and a device that is not acquired is not read.
class DeviceBase : public InputDevice {
 public:
  bool SetDataFormat() override { return true; }
  // Only records the flag. It does not drop a device already acquired; the next Acquire or
  // GetState applies the new rule.
  bool SetCooperativeLevel(const void*, bool foregroundOnly) override {
    foregroundOnly_ = foregroundOnly;
    return true;
  }
  bool Acquire() override {
    // The backend is asked only once the foreground rule is met. A failed attempt also clears an
    // earlier acquisition.
    acquired_ = (!foregroundOnly_ || IsForeground()) && CanAcquire();
    return acquired_;
  }
  void Unacquire() override { acquired_ = false; }
  bool GetState(void* out, size_t size) override {
    // The size must match exactly, 256 for a keyboard or 80 for a joystick, since Read writes that
    // many bytes without checking again. A wrong call leaves the acquisition as it was.
    if (out == nullptr || size != StateSize()) return false;
    // Losing the foreground takes the device away, as it does between two ticks.
    if (foregroundOnly_ && !IsForeground()) acquired_ = false;
    // Coming back to the front does not restore a lost device: the caller has to call Acquire
    // again. A Read that fails, by contrast, leaves the device acquired.
    if (!acquired_) return false;
    return Read(out);
  }

 protected:
  // What a backend supplies: whether it can be acquired now, how many bytes a state takes, and the
  // read itself, which runs only while acquired and with a buffer of that size.
  virtual bool CanAcquire() { return true; }
  virtual size_t StateSize() const = 0;
  virtual bool Read(void* out) = 0;

 private:
  bool foregroundOnly_ = false;
  bool acquired_ = false;
};

// --- SDL ---

class SdlKeyboard : public DeviceBase {
 public:
  // SDL counts subsystem starts, so the result is kept and the destructor gives back only a start
  // that succeeded. After a failure the keyboard exists but cannot be acquired.
  SdlKeyboard() { ok_ = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0; }
  ~SdlKeyboard() override {
    if (ok_) SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }

 protected:
  bool CanAcquire() override { return ok_; }
  size_t StateSize() const override { return KeyboardStateSize; }
  bool Read(void* out) override {
    int count = 0;
    // The array belongs to SDL and changes as events are pumped. Nothing is pumped here, so the
    // snapshot is as fresh as the last pump elsewhere.
    const Uint8* keys = SDL_GetKeyboardState(&count);
    uint8_t* state = static_cast<uint8_t*>(out);
    const auto& map = ScanMap();
    for (size_t i = 0; i < KeyboardStateSize; ++i) {
      SDL_Scancode sc = map[i];
      // SDL's array is indexed by its own scan codes, so each is checked against count before use.
      // With Return held, index 0x1C maps to SDL_SCANCODE_RETURN and the state byte becomes 0x80.
      state[i] = (sc != SDL_SCANCODE_UNKNOWN && sc < count && keys[sc]) ? 0x80 : 0;
    }
    return true;
  }

 private:
  bool ok_ = false;
};

// Shifts SDL's -32768..32767 to 0..65535. A stick resting at raw 0 therefore reads 32768, one
// above the 32767 of a missing axis, so compare with a dead zone and not for equality.
int32_t AxisValue(SDL_Joystick* js, int axis) {
  if (axis >= SDL_JoystickNumAxes(js)) return 32767;
  return static_cast<int32_t>(SDL_JoystickGetAxis(js, axis)) + 32768;
}

// Eight directions in steps of 4500, clockwise from up: right and down together give 13500.
// Centred, and any combination not listed, falls to the default, because 0 already means up.
uint32_t HatValue(SDL_Joystick* js, int hat) {
  if (hat >= SDL_JoystickNumHats(js)) return 0xFFFFFFFFu;
  switch (SDL_JoystickGetHat(js, hat)) {
    case SDL_HAT_UP:
      return 0;
    case SDL_HAT_RIGHTUP:
      return 4500;
    case SDL_HAT_RIGHT:
      return 9000;
    case SDL_HAT_RIGHTDOWN:
      return 13500;
    case SDL_HAT_DOWN:
      return 18000;
    case SDL_HAT_LEFTDOWN:
      return 22500;
    case SDL_HAT_LEFT:
      return 27000;
    case SDL_HAT_LEFTUP:
      return 31500;
    default:
      return 0xFFFFFFFFu;
  }
}

class SdlJoystick : public DeviceBase {
 public:
  // Takes over the open handle together with the one joystick subsystem start made by
  // CreateJoystick; the destructor gives back both.
  explicit SdlJoystick(SDL_Joystick* js) : js_(js) {}
  ~SdlJoystick() override {
    // The handle is closed first, while the subsystem it belongs to is still running.
    SDL_JoystickClose(js_);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }

 protected:
  bool CanAcquire() override { return SDL_JoystickGetAttached(js_) == SDL_TRUE; }
  size_t StateSize() const override { return sizeof(JoystickState); }
  bool Read(void* out) override {
    // An unplugged joystick fails the read instead of reporting a centred stick.
    if (SDL_JoystickGetAttached(js_) != SDL_TRUE) return false;
    // Refreshes SDL's joystick values here, so the reading does not depend on the event loop
    // having run.
    SDL_JoystickUpdate();
    // Starting from the centred state leaves every button the device lacks at 0.
    JoystickState s = CentredJoystickState();
    // SDL numbers axes without naming them; the first eight fill the fields in this fixed order,
    // and further ones are ignored.
    s.X = AxisValue(js_, 0);
    s.Y = AxisValue(js_, 1);
    s.Z = AxisValue(js_, 2);
    s.RotX = AxisValue(js_, 3);
    s.RotY = AxisValue(js_, 4);
    s.RotZ = AxisValue(js_, 5);
    s.Slider[0] = AxisValue(js_, 6);
    s.Slider[1] = AxisValue(js_, 7);
    for (int h = 0; h < 4; ++h) s.Hat[h] = HatValue(js_, h);
    // Capped at the 32 bytes of Buttons; a device with more would otherwise write past the array.
    int buttons = std::min(SDL_JoystickNumButtons(js_), 32);
    for (int b = 0; b < buttons; ++b) s.Buttons[b] = SDL_JoystickGetButton(js_, b) ? 0x80 : 0;
    // Copied as bytes because out is an untyped buffer that need not be aligned for a
    // JoystickState.
    std::memcpy(out, &s, sizeof s);
    return true;
  }

 private:
  SDL_Joystick* js_;
};

class SdlInputSystem : public InputSystem {
 public:
  std::unique_ptr<InputDevice> CreateKeyboard() override { return std::make_unique<SdlKeyboard>(); }
  std::unique_ptr<InputDevice> CreateJoystick() override {
    // Started for each joystick made, not once for the system, so that every path below must
    // either give the start back or pass it to the device.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
      LogLine(std::string("joystick support unavailable: ") + SDL_GetError());
      return nullptr;
    }
    // Looks once, at the time of the call: a joystick plugged in later is found only by calling
    // this again.
    SDL_Joystick* js = SDL_NumJoysticks() > 0 ? SDL_JoystickOpen(0) : nullptr;
    if (js == nullptr) {
      SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
      return nullptr;
    }
    return std::make_unique<SdlJoystick>(js);
  }
};

// --- fake ---

class FakeKeyboard : public DeviceBase {
 public:
  // The script is borrowed, not owned, and has to outlive the device. It is consulted on every
  // call, so a test can change it between two reads.
  explicit FakeKeyboard(FakeInput* f) : f_(f) {}
  bool SetDataFormat() override { return !f_->FailDataFormat; }
  bool SetCooperativeLevel(const void* w, bool fg) override {
    // A scripted failure returns before the base sees the call, so the earlier foreground setting
    // stays.
    return !f_->FailCooperativeLevel && DeviceBase::SetCooperativeLevel(w, fg);
  }

 protected:
  bool CanAcquire() override { return f_->KeyboardReadable; }
  size_t StateSize() const override { return KeyboardStateSize; }
  bool Read(void* out) override {
    // Checked here as well as on acquiring, so a test can clear the flag in between and see an
    // acquired device fail.
    if (!f_->KeyboardReadable) return false;
    std::memcpy(out, f_->Keys, KeyboardStateSize);
    // Counted only after the copy: calls refused by the base class or by the script do not show
    // up.
    ++f_->KeyboardReads;
    return true;
  }

 private:
  FakeInput* f_;
};

class FakeJoystick : public DeviceBase {
 public:
  // Borrows the script as the keyboard does, but with its own readable flag and counter, so one
  // device can fail while the other works.
  explicit FakeJoystick(FakeInput* f) : f_(f) {}
  bool SetDataFormat() override { return !f_->FailDataFormat; }
  bool SetCooperativeLevel(const void* w, bool fg) override {
    return !f_->FailCooperativeLevel && DeviceBase::SetCooperativeLevel(w, fg);
  }

 protected:
  bool CanAcquire() override { return f_->JoystickReadable; }
  size_t StateSize() const override { return sizeof(JoystickState); }
  bool Read(void* out) override {
    if (!f_->JoystickReadable) return false;
    std::memcpy(out, &f_->Joystick, sizeof(JoystickState));
    ++f_->JoystickReads;
    return true;
  }

 private:
  FakeInput* f_;
};

class FakeInputSystem : public InputSystem {
 public:
  explicit FakeInputSystem(FakeInput* f) : f_(f) {}
  std::unique_ptr<InputDevice> CreateKeyboard() override {
    // Presence matters only at creation; clearing the flag later does not affect a device already
    // made.
    if (!f_->KeyboardPresent) return nullptr;
    return std::make_unique<FakeKeyboard>(f_);
  }
  std::unique_ptr<InputDevice> CreateJoystick() override {
    if (!f_->JoystickPresent) return nullptr;
    return std::make_unique<FakeJoystick>(f_);
  }

 private:
  FakeInput* f_;
};

}  // namespace

// The braces zero the buttons, but axes and hats need values of their own: 0 would mean an axis at
// its lowest end and a hat pushed up.
JoystickState CentredJoystickState() {
  JoystickState s{};
  s.X = s.Y = s.Z = s.RotX = s.RotY = s.RotZ = 32767;
  s.Slider[0] = s.Slider[1] = 32767;
  for (uint32_t& h : s.Hat) h = 0xFFFFFFFFu;
  return s;
}

std::unique_ptr<InputSystem> CreateInputSystem(FakeInput* fake) {
  if (fake != nullptr) {
    if (fake->SystemFails) return nullptr;
    return std::make_unique<FakeInputSystem>(fake);
  }
  // Starting SDL's parts is left to the devices, so this succeeds even where SDL later has no
  // keyboard or joystick to give.
  return std::make_unique<SdlInputSystem>();
}

void SetForegroundQuery(std::function<bool()> query) { ForegroundQuery() = std::move(query); }

// Asks the query anew each time, without caching, so a device notices a lost window at its next
// Acquire or GetState.
bool IsForeground() {
  const auto& q = ForegroundQuery();
  return q ? q() : true;
}

// A uint8_t cannot exceed the 256 entries, so no range check is needed: 0x01 gives
// SDL_SCANCODE_ESCAPE and 0x00, which has no pair, gives 0.
int SdlScancodeForScanCode(uint8_t code) { return ScanMap()[code]; }

}  // namespace qm
