// Windows and their messages, shaped like what the game's application frame expects
// of the original window system: a window class with its procedure, one top-level
// window, a message queue with a blocking and a non-blocking take, accelerators and
// a quit message. Backends: SDL (sdl_window.h) and an in-memory fake (fake_window.h).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/image.h"

namespace qm {

class Window;
class WindowSystem;

// Messages. Numbers are our own.
enum : uint32_t {
  kMsgNull = 0,
  kMsgCreate,
  kMsgDestroy,
  kMsgPaint,
  kMsgClose,
  kMsgQuit,
  kMsgKeyDown,  // wParam: key (kKey*), lParam: modifiers (kMod*)
  kMsgKeyUp,
  kMsgCommand,          // low 16 bits of wParam: command id
  kMsgSysCommand,       // wParam: system command (kSc*), low four bits free
  kMsgActivate,         // wParam: 1 the window got the focus, 0 it lost it
  kMsgShowWindow,       // wParam: 1 shown, 0 hidden
  kMsgSize,             // wParam: kSize*
  kMsgMouseMove,        // wParam: buttons held (kMouse*), lParam: x | y << 16 in the client area
  kMsgMouseButtonDown,  // wParam: the button (kMouse*), lParam as for kMsgMouseMove
  kMsgMouseButtonUp,
  kMsgMouseWheel,  // wParam: steps away from the user (negative: toward)
};

enum : uintptr_t { kSizeRestored = 0, kSizeMinimized = 1, kSizeMaximized = 2 };
enum : uintptr_t { kMouseLeft = 1, kMouseRight = 2, kMouseMiddle = 4 };

// System commands, multiples of 16 so the low four bits can be masked off.
enum : uintptr_t {
  kScKeyMenu = 0x10,
  kScScreenSave = 0x20,
  kScMonitorPower = 0x30,
  kScClose = 0x40,
};

// Keys the accelerators and the frame care about.
enum : uintptr_t { kKeyUnknown = 0, kKeyEscape, kKeyReturn, kKeyF1, kKeyOther };
enum : intptr_t { kModAlt = 1, kModShift = 2, kModCtrl = 4 };

// Window styles.
enum : uint32_t { kStyleVisible = 1, kStyleCaption = 2, kStyleSysMenu = 4 };

using WindowProc = intptr_t (*)(Window* window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam);

struct Message {
  Window* window = nullptr;
  uint32_t message = kMsgNull;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

// The system's own handling: a close destroys the window; everything else returns 0.
intptr_t DefWindowProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

struct Accelerator {
  uintptr_t key;
  intptr_t modifiers;  // exactly these must be held
  uint16_t command;
};
using AcceleratorTable = std::vector<Accelerator>;

struct WindowClass {
  std::string name;
  WindowProc proc = DefWindowProc;
  Image icon;  // empty: none
};

// A menu bar or pop-up. There is no native menu bar under SDL, so menus are kept
// as data only.
struct Menu {
  struct Item {
    std::string name;
    int id = 0;
    bool separator = false;
    bool checked = false;
    std::unique_ptr<Menu> popup;
  };
  std::vector<Item> items;
};

class Window {
 public:
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  WindowProc Proc() const { return proc_; }
  void SetProc(WindowProc proc) { proc_ = proc ? proc : DefWindowProc; }
  // Calls the window's procedure at once, as sending a message does.
  intptr_t Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);

  virtual void GetClientSize(int& width, int& height) const = 0;
  // Client area at (x, y) with the given size.
  virtual void SetPlacement(int x, int y, int clientWidth, int clientHeight) = 0;
  uint32_t Style() const { return style_; }
  virtual void SetStyle(uint32_t style) { style_ = style; }
  // Desktop full screen: the display keeps its mode.
  virtual void SetFullScreen(bool on) = 0;
  virtual bool IsFullScreen() const = 0;
  virtual void Show() = 0;
  virtual void SetIcon(const Image& icon) = 0;
  virtual bool IsForeground() const = 0;
  // Destroys the window as the system does: it disappears, then gets kMsgDestroy.
  // The object lives on (its owner deletes it) and takes no more messages.
  void Destroy();
  bool IsDestroyed() const { return destroyed_; }

  // The system that made the window; null for a window no system made.
  WindowSystem* System() const { return system_; }

  Menu* GetMenu() const { return menu_; }
  void SetMenu(Menu* menu) { menu_ = menu; }
  virtual void DrawMenuBar() {}

 protected:
  Window(WindowProc proc, uint32_t style) : proc_(proc ? proc : DefWindowProc), style_(style) {}
  virtual void OnDestroy() = 0;

 private:
  friend class WindowSystem;
  WindowSystem* system_ = nullptr;
  WindowProc proc_;
  uint32_t style_;
  bool destroyed_ = false;
  Menu* menu_ = nullptr;
};

// The window system: classes, window creation and the thread's message queue.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  bool RegisterClass(const WindowClass& windowClass);
  bool UnregisterClass(const std::string& name);
  bool IsClassRegistered(const std::string& name) const { return classes_.count(name) != 0; }

  // Null when the class is unknown or the system refuses the window.
  std::unique_ptr<Window> CreateWindow(const std::string& className, const std::string& caption,
                                       uint32_t style, int x, int y, int clientWidth,
                                       int clientHeight);

  // Takes one message without waiting; false when none is pending. After a quit has
  // been posted and nothing else waits, the message is kMsgQuit.
  bool PeekMessage(Message& out);
  // Waits for a message; false (with out set to kMsgQuit) for the quit message.
  bool GetMessage(Message& out);
  // Waits until a message is pending or the time is up, whichever comes first; true
  // when one is pending. Nothing is taken.
  bool WaitMessage(uint32_t milliseconds);
  void PostMessage(Window* window, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
  void PostQuitMessage(int exitCode);
  int QuitCode() const { return quitCode_; }

  // Turns a key message that matches an entry into kMsgCommand sent to the window.
  static bool TranslateAccelerator(Window* window, const AcceleratorTable& table,
                                   const Message& message);
  static intptr_t DispatchMessage(const Message& message);

  // Height of a menu bar; 0 where there are none.
  virtual int MenuBarHeight() const { return 0; }
  virtual int CursorY() const { return 0; }
  // The display counter of the original: hidden while below 0. Returns the new count.
  virtual int ShowCursor(bool show);

  // Messages for windows that were deleted are dropped.
  void Forget(Window* window);

 protected:
  virtual std::unique_ptr<Window> NewWindow(const WindowClass& windowClass,
                                            const std::string& caption, uint32_t style, int x,
                                            int y, int clientWidth, int clientHeight) = 0;
  // Moves what the backend has seen into the queue; waits for something when wait.
  virtual void Pump(bool wait) = 0;
  // As Pump, waiting at most this long for something to arrive.
  virtual void PumpFor(uint32_t milliseconds) = 0;
  void Enqueue(const Message& message) { queue_.push_back(message); }
  bool Pending() const { return !queue_.empty() || quitPosted_; }
  std::vector<Window*> LiveWindows() const { return windows_; }

  int cursorCount_ = 0;

 private:
  bool TakeQueued(Message& out);

  std::map<std::string, WindowClass> classes_;
  std::deque<Message> queue_;
  std::vector<Window*> windows_;
  bool quitPosted_ = false;
  int quitCode_ = 0;
};

// The SDL window system, process-wide.
WindowSystem& SdlWindows();

}  // namespace qm
