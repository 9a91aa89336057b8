// The one place SDL is brought up. Every platform module asks here for the
// subsystems it needs; none calls SDL_Init itself.
#pragma once

#include <cstdint>

namespace qm {

// Brings up the SDL subsystems named by the SDL_INIT_* flags; safe to call again.
// False, with one log line, when SDL refuses.
bool InitSdl(uint32_t subsystems);

// True under SDL's offscreen or dummy video driver (tests, CI, headless runs), where
// a window always counts as being in the foreground and message boxes only log.
bool IsHeadlessVideo();

// True when SDL found no display and fell back to drawing off screen by itself: only a
// run that asked for a headless driver (SDL_VIDEODRIVER) means to draw where nobody sees.
bool NoDisplayFound();

}  // namespace qm
