/*
 * Implements the backend-independent half of the window system: class registry, window lifetime
 * and message queue. A backend's Pump fills the queue, PeekMessage or GetMessage takes from it,
 * and DispatchMessage calls the target's procedure through Send. The system keeps plain pointers
 * to windows their callers own, so it must outlive them.
 */
#include "platform/window.h"

#include <algorithm>

namespace qm {

intptr_t DefWindowProc(Window* window, uint32_t message, uintptr_t, intptr_t) {
  if (message == kMsgClose && window) window->Destroy();
  return 0;
}

// Removes the window from the live list and drops its queued messages, which would otherwise hold
// a dangling pointer.
Window::~Window() {
  if (system_) system_->Forget(this);
}

intptr_t Window::Send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (destroyed_ && message != kMsgDestroy) return 0;
  return proc_(this, message, wParam, lParam);
}

void Window::Destroy() {
  if (destroyed_) return;
  // The window disappears before its procedure hears of it. destroyed_ is set last, so messages
  // the procedure sends to the window while handling kMsgDestroy still arrive.
  OnDestroy();
  proc_(this, kMsgDestroy, 0, 0);
  destroyed_ = true;
}

bool WindowSystem::RegisterClass(const WindowClass& windowClass) {
  if (windowClass.name.empty() || classes_.count(windowClass.name)) return false;
  classes_[windowClass.name] = windowClass;
  return true;
}

bool WindowSystem::UnregisterClass(const std::string& name) { return classes_.erase(name) != 0; }

std::unique_ptr<Window> WindowSystem::CreateWindow(const std::string& className,
                                                   const std::string& caption, uint32_t style,
                                                   int x, int y, int clientWidth,
                                                   int clientHeight) {
  auto found = classes_.find(className);
  if (found == classes_.end()) return nullptr;
  std::unique_ptr<Window> window =
      NewWindow(found->second, caption, style, x, y, clientWidth, clientHeight);
  if (window) {
    // Set only here, so a window built without CreateWindow has no system and its destructor skips
    // Forget.
    window->system_ = this;
    if (!found->second.icon.Empty()) window->SetIcon(found->second.icon);
    windows_.push_back(window.get());
  }
  return window;
}

void WindowSystem::Forget(Window* window) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
  queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                              [window](const Message& m) { return m.window == window; }),
               queue_.end());
}

bool WindowSystem::TakeQueued(Message& out) {
  while (!queue_.empty()) {
    Message m = queue_.front();
    queue_.pop_front();
    // A destroyed window's object may still exist with messages queued; they are discarded here
    // rather than handed out.
    if (m.window && m.window->IsDestroyed()) continue;
    out = m;
    return true;
  }
  if (quitPosted_) {
    // The quit message is taken once, after everything else.
    quitPosted_ = false;
    out = Message{nullptr, kMsgQuit, static_cast<uintptr_t>(quitCode_), 0};
    return true;
  }
  return false;
}

bool WindowSystem::PeekMessage(Message& out) {
  // The backend is asked only when nothing is pending, so queued messages go out before new events
  // are collected.
  if (queue_.empty() && !quitPosted_) Pump(false);
  return TakeQueued(out);
}

bool WindowSystem::GetMessage(Message& out) {
  while (!TakeQueued(out)) Pump(true);
  return out.message != kMsgQuit;
}

bool WindowSystem::WaitMessage(uint32_t milliseconds) {
  if (!Pending()) PumpFor(milliseconds);
  return Pending();
}

void WindowSystem::PostMessage(Window* window, uint32_t message, uintptr_t wParam,
                               intptr_t lParam) {
  queue_.push_back(Message{window, message, wParam, lParam});
}

void WindowSystem::PostQuitMessage(int exitCode) {
  quitPosted_ = true;
  quitCode_ = exitCode;
}

bool WindowSystem::TranslateAccelerator(Window* window, const AcceleratorTable& table,
                                        const Message& message) {
  if (!window || message.window != window || message.message != kMsgKeyDown) return false;
  for (const Accelerator& a : table) {
    // Modifiers must be equal, not merely included: an entry for Alt+Return (1) ignores
    // Alt+Shift+Return (1 + 2 = 3).
    if (a.key == message.wParam && a.modifiers == message.lParam) {
      window->Send(kMsgCommand, a.command, 0);
      return true;
    }
  }
  return false;
}

intptr_t WindowSystem::DispatchMessage(const Message& message) {
  if (!message.window) return 0;
  return message.window->Send(message.message, message.wParam, message.lParam);
}

int WindowSystem::ShowCursor(bool show) {
  // Calls nest: two hides take 0 to -2, and two shows are needed to return to 0.
  cursorCount_ += show ? 1 : -1;
  return cursorCount_;
}

}  // namespace qm
