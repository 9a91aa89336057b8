// The window icon file ("exe.ico").
#pragma once

#include <string>

#include "platform/image.h"

namespace qm {

// The largest picture of an icon file: PNG entries and 32-bit bitmap entries.
// False for anything else.
bool LoadIconFile(const std::string& path, Image& out);

}  // namespace qm
