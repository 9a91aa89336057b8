// The game's message boxes. Every box goes through one replaceable handler, so
// tests can answer them and headless runs never wait for a click.
#pragma once

#include <functional>
#include <string>

namespace qm {

class Window;

enum class MessageBoxButtons { Ok, OkCancel };
enum class MessageBoxResult { Ok, Cancel };

// text and caption are the game's CP932 bytes.
using MessageBoxHandler = std::function<MessageBoxResult(
    Window* owner, const std::string& text, const std::string& caption, MessageBoxButtons buttons)>;

MessageBoxResult ShowMessageBox(Window* owner, const std::string& text, const std::string& caption,
                                MessageBoxButtons buttons);

// Replaces the handler; an empty one puts the default back (a real box on a display,
// else one log line and the answer OK). Returns the handler it replaced.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Installs a handler for the life of the object (tests).
class ScopedMessageBoxHandler {
 public:
  explicit ScopedMessageBoxHandler(MessageBoxHandler handler)
      : previous_(SetMessageBoxHandler(std::move(handler))) {}
  ~ScopedMessageBoxHandler() { SetMessageBoxHandler(std::move(previous_)); }
  ScopedMessageBoxHandler(const ScopedMessageBoxHandler&) = delete;
  ScopedMessageBoxHandler& operator=(const ScopedMessageBoxHandler&) = delete;

 private:
  MessageBoxHandler previous_;
};

}  // namespace qm
