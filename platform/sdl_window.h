// The SDL backend of the window system.
#pragma once

#include <SDL2/SDL.h>

#include "platform/window.h"

namespace qm {

// The SDL window behind a window of the SDL backend; null for any other window.
SDL_Window* SdlHandleOf(Window* window);

}  // namespace qm
