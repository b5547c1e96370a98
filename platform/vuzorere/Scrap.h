#pragma once
// The compatibility layer's clipboard: data by four-character type, kept by the window
// server's clipboard ('TEXT' as plain text, 'PICT' as a picture, other types by a kind of
// their own).
#include <cstdint>
#include <string>

#include "platform/vuzorere/MacMemory.h"

namespace vuzorere {

constexpr OSErr noTypeErr = -102;  // nothing of that type

// The data of the type into the handle (resized), and their length; only the length without a
// handle; noTypeErr when there is none (or no window server).
int32_t GetScrap(Handle destination, uint32_t type);
// Replaces what the clipboard holds by the data of one type.
OSErr PutScrap(int32_t length, uint32_t type, const void* data);
std::string ScrapMimeType(uint32_t type);

}  // namespace vuzorere
