/*
 * Starts only the SDL subsystems that are not running yet, and tells from the current video
 * driver, or from the environment before video is up, whether windows can be seen.
 */
#include "platform/sdl.h"

#include <SDL2/SDL.h>
#include <strings.h>

#include <cstdlib>
#include <string>

#include "platform/log.h"

namespace qm {

bool InitSdl(uint32_t subsystems) {
  // SDL_WasInit(0) returns the mask of all running subsystems, so a repeated call finds nothing
  // missing and returns early.
  uint32_t missing = subsystems & ~SDL_WasInit(0);
  if (missing == 0) return true;
  // A closed window is a message to the game, not the end of the program.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  if (SDL_InitSubSystem(missing) != 0) {
    LogLine(std::string("SDL could not start: ") + SDL_GetError());
    return false;
  }
  return true;
}

static bool IsHeadlessName(const char* name) {
  return name && (strcasecmp(name, "offscreen") == 0 || strcasecmp(name, "dummy") == 0);
}

bool IsHeadlessVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return IsHeadlessName(SDL_GetCurrentVideoDriver());
  return IsHeadlessName(std::getenv("SDL_VIDEODRIVER"));
}

bool NoDisplayFound() {
  return SDL_WasInit(SDL_INIT_VIDEO) && IsHeadlessName(SDL_GetCurrentVideoDriver()) &&
         !IsHeadlessName(SDL_GetHint(SDL_HINT_VIDEODRIVER));
}

}  // namespace qm
