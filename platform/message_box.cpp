/*
 * Sends a message box to the installed handler if there is one, otherwise to the default. The
 * default shows an SDL box, or logs the text and answers OK when video is headless or SDL reports
 * a failure.
 */
#include "platform/message_box.h"

#include <SDL2/SDL.h>

#include "platform/cp932.h"
#include "platform/log.h"
#include "platform/sdl.h"
#include "platform/sdl_window.h"

namespace qm {

namespace {

MessageBoxResult LogAndAnswerOk(const std::string& text, const std::string& caption) {
  LogLine("message box [" + caption + "] " + text + " -> OK");
  return MessageBoxResult::Ok;
}

MessageBoxResult DefaultHandler(Window* owner, const std::string& text, const std::string& caption,
                                MessageBoxButtons buttons) {
  if (IsHeadlessVideo()) return LogAndAnswerOk(text, caption);
  // SDL expects UTF-8. These strings must live until SDL_ShowMessageBox returns, since box only
  // points into them.
  std::string utf8Text = Cp932ToUtf8(text);
  std::string utf8Caption = Cp932ToUtf8(caption);
  SDL_MessageBoxButtonData data[2] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
  };
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_INFORMATION;
  box.window = SdlHandleOf(owner);
  box.title = utf8Caption.c_str();
  box.message = utf8Text.c_str();
  // OK stands first in the array, so a count of 1 shows it alone and 2 adds Cancel.
  box.numbuttons = buttons == MessageBoxButtons::OkCancel ? 2 : 1;
  box.buttons = data;
  int pressed = 1;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) return LogAndAnswerOk(text, caption);
  return pressed == 0 ? MessageBoxResult::Cancel : MessageBoxResult::Ok;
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
