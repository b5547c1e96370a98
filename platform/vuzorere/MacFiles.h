#pragma once
// File records of the compatibility layer: a volume reference, the id of the parent
// folder and the item's name. Folders get their ids from the layer as it meets them (the same
// folder keeps its id for the process's life); volumes are numbered -1, -2... by device.
// Native paths are the system's (UTF-8, '/').
#include <cstdint>
#include <string>

#include "platform/vuzorere/MacMemory.h"

namespace vuzorere {

constexpr OSErr fnfErr = -43;     // the item is not there (its file record is still made)
constexpr OSErr dirNFErr = -120;  // no such folder
constexpr OSErr bdNamErr = -37;   // a name a file record cannot hold

struct FSSpec {
  int16_t vRefNum = 0;
  int32_t parID = 0;
  unsigned char name[256] = {};  // length-prefixed
};

// noErr, fnfErr when only the item is missing, dirNFErr when its folder is.
OSErr FSMakeFSSpecFromPath(const char* nativePath, FSSpec* out);
// The item's native path into the buffer (zero-terminated); dirNFErr for a folder id the layer
// never gave, bdNamErr when the buffer is too small.
OSErr FSGetFullPath(int32_t parID, int16_t vRefNum, const unsigned char* name, char* out, int32_t capacity);
std::string FSSpecPath(const FSSpec& spec);

}  // namespace vuzorere
