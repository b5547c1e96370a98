#pragma once
// The icon of a file or folder, from the system's icon themes (the freedesktop layout under the
// XDG data folders: icons/THEME/NxN/CONTEXT/NAME.png).
#include <vector>

#include "platform/fundus/VFilePath.h"

namespace nexa {

// The PNG bytes of the icon nearest to `size` pixels (the exact size, else the next larger, else
// the largest); false when no theme has one.
bool GetFileIconData(const VFilePath& path, sLONG size, std::vector<uint8_t>& outPNG);

}  // namespace nexa
