// The OpenGL 3.3 core backend of the drawing device, on an SDL window.
#pragma once

#include "platform/gfx.h"

namespace qm {

// Process-wide. Device types and vertex-processing modes map onto context attempts:
//   Hal + Mixed      3.3 core, hardware-accelerated visual required
//   Hal + Hardware   3.3 core
//   Hal + Software   3.3 compatibility profile
//   Ref + Software   3.3 core, debug context (the most forgiving drivers accept it)
// The back buffer has exactly the asked-for size. When the window shows it one for one,
// it is the window itself, which keeps no alpha (read back, its pixels are opaque);
// otherwise it is a texture of the device's own, shown on present scaled to the window
// keeping its shape, nearest-neighbour, with black bars.
GraphicsSystem& OpenGLGraphics();

// Test hook. With false, an OpenGL device takes GL's plain way for everything: the one
// program that branches on the texture-stage states, every depth clear, test and write
// as asked, clears through the framebuffer, no copy in place of a quad, and a back
// buffer in a texture of its own. The picture must come out the same either way. False
// for a device of another backend.
bool UseGlShortcuts(Device* device, bool on);

}  // namespace qm
