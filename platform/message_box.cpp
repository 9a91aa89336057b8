#include "platform/message_box.h"

#include <SDL2/SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/cp932.h"
#include "platform/log.h"
#include "platform/sdl.h"
#include "platform/sdl_window.h"

extern char** environ;

namespace qm {

namespace {

// SDL's box holds the thread that shows it until it is answered: the game would hear
// neither a termination request nor a close of its window meanwhile. So a real box is
// shown by a process of its own, this same program started again with these variables
// set, while the game keeps listening and ends the box when asked to quit.
constexpr const char* kBoxButtonsVar = "QM_MESSAGE_BOX";  // "ok" or "okcancel"
constexpr const char* kBoxTextVar = "QM_MESSAGE_BOX_TEXT";
constexpr const char* kBoxCaptionVar = "QM_MESSAGE_BOX_CAPTION";

// Exit statuses of the box process.
constexpr int kBoxOk = 0;
constexpr int kBoxCancel = 1;
constexpr int kBoxNotShown = 2;
constexpr int kBoxExecFailed = 127;

MessageBoxResult LogAndAnswerOk(const std::string& text, const std::string& caption) {
  LogLine("message box [" + caption + "] " + text + " -> OK");
  return MessageBoxResult::Ok;
}

// The box itself, in whatever process runs it; text and caption are UTF-8. Empty when
// SDL cannot show one (no display, no font on the X server).
std::optional<MessageBoxResult> ShowSdlBox(Window* owner, const char* text, const char* caption,
                                           MessageBoxButtons buttons) {
  SDL_MessageBoxButtonData data[2] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
  };
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_INFORMATION;
  box.window = SdlHandleOf(owner);
  box.title = caption;
  box.message = text;
  box.numbuttons = buttons == MessageBoxButtons::OkCancel ? 2 : 1;
  box.buttons = data;
  int pressed = 1;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) return std::nullopt;
  return pressed == 0 ? MessageBoxResult::Cancel : MessageBoxResult::Ok;
}

// Runs before main in every program that can show a box: started as a box process, it
// shows the box and ends at once, without the program's own start-up and exit.
__attribute__((constructor)) void ServeAsBoxProcess() {
  const char* kind = std::getenv(kBoxButtonsVar);
  if (kind == nullptr) return;
  const char* text = std::getenv(kBoxTextVar);
  const char* caption = std::getenv(kBoxCaptionVar);
  const MessageBoxButtons buttons =
      std::strcmp(kind, "okcancel") == 0 ? MessageBoxButtons::OkCancel : MessageBoxButtons::Ok;
  const std::optional<MessageBoxResult> result =
      ShowSdlBox(nullptr, text ? text : "", caption ? caption : "", buttons);
  _exit(!result ? kBoxNotShown : *result == MessageBoxResult::Cancel ? kBoxCancel : kBoxOk);
}

// A quit (a termination signal) or a close of one of the game's windows is waiting.
// Neither is taken from the queue: the game's own loop acts on it after the box.
bool TerminationPending() {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
  SDL_PumpEvents();
  if (SDL_HasEvent(SDL_QUIT)) return true;
  SDL_Event events[64];
  const int n = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  for (int i = 0; i < n; ++i) {
    if (events[i].window.event == SDL_WINDOWEVENT_CLOSE) return true;
  }
  return false;
}

int WaitForExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Shows the box in a process of its own and waits for its answer or for a termination
// request, which closes the box and answers as closing it would. Empty when no such
// process could be started.
std::optional<MessageBoxResult> ShowInBoxProcess(const std::string& text,
                                                 const std::string& caption,
                                                 MessageBoxButtons buttons) {
  // Everything the child needs is made before the fork: it only calls exec.
  std::vector<std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "QM_MESSAGE_BOX", 14) != 0) vars.emplace_back(*e);
  }
  vars.push_back(std::string(kBoxButtonsVar) + "=" +
                 (buttons == MessageBoxButtons::OkCancel ? "okcancel" : "ok"));
  vars.push_back(std::string(kBoxTextVar) + "=" + text);
  vars.push_back(std::string(kBoxCaptionVar) + "=" + caption);
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  char name[] = "quillmere-message-box";
  char* argv[] = {name, nullptr};

  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    // A group of its own, so that SDL's helper process under it ends with it.
    setpgid(0, 0);
    execve("/proc/self/exe", argv, envp.data());
    _exit(kBoxExecFailed);
  }
  setpgid(pid, pid);

  const MessageBoxResult closed =
      buttons == MessageBoxButtons::OkCancel ? MessageBoxResult::Cancel : MessageBoxResult::Ok;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      const int code = WIFEXITED(status) ? WEXITSTATUS(status) : kBoxExecFailed;
      if (code == kBoxOk) return MessageBoxResult::Ok;
      if (code == kBoxCancel) return MessageBoxResult::Cancel;
      if (code == kBoxNotShown) return LogAndAnswerOk(text, caption);
      return std::nullopt;
    }
    if (done < 0 && errno != EINTR) return std::nullopt;
    if (TerminationPending()) {
      kill(-pid, SIGTERM);
      WaitForExit(pid);
      LogLine("message box [" + caption + "] " + text + " closed: the game is asked to quit");
      return closed;
    }
    SDL_Delay(10);
  }
}

MessageBoxResult DefaultHandler(Window* owner, const std::string& text, const std::string& caption,
                                MessageBoxButtons buttons) {
  if (IsHeadlessVideo()) return LogAndAnswerOk(text, caption);
  const std::string utf8Text = Cp932ToUtf8(text);
  const std::string utf8Caption = Cp932ToUtf8(caption);
  std::optional<MessageBoxResult> result = ShowInBoxProcess(utf8Text, utf8Caption, buttons);
  // Keys pressed in the game's window meanwhile were meant for the box.
  if (SDL_WasInit(SDL_INIT_EVENTS)) SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
  if (result) return *result;
  result = ShowSdlBox(owner, utf8Text.c_str(), utf8Caption.c_str(), buttons);
  return result ? *result : LogAndAnswerOk(text, caption);
}

MessageBoxHandler& Handler() {
  // Built on first use, so a handler can be set even while other globals are still being
  // initialised.
  static MessageBoxHandler handler;
  return handler;
}

}  // namespace

MessageBoxResult ShowMessageBox(Window* owner, const std::string& text, const std::string& caption,
                                MessageBoxButtons buttons) {
  if (Handler()) return Handler()(owner, text, caption, buttons);
  return DefaultHandler(owner, text, caption, buttons);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  MessageBoxHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}

}  // namespace qm
