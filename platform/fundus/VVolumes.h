#pragma once
// The volumes of this system are its mounted file systems, named by their mount points.
#include <vector>

#include "platform/fundus/VFilePath.h"

namespace nexa {

// The mount points of the file systems that hold files (disk, network and removable ones; the
// kernel's own file systems are left out; "/" is always there), as folder paths, in the order
// the system lists them.
void GetVolumeRoots(std::vector<VFilePath>& outRoots);
// The size of the volume that holds the folder and the bytes free for the caller.
VError GetVolumeSpace(const VFilePath& folder, sLONG8* outSize, sLONG8* outAvailable);

}  // namespace nexa
