#pragma once
// The compatibility layer's clipboard over the window server's: data by four-character type,
// each type under the kinds other programs know. 'utxt' (UTF-16) and 'TEXT' (Mac Roman) are
// both text/plain;charset=utf-8; 'RTF ' is text/rtf; 'PICT' is the layer's picture form as
// application/x-qz-pict with an image/png beside it; any other type is
// application/x-qz-legacy-TYPE (bytes that are not letters or digits as %hh).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vuzorere/MacMemory.h"

namespace vuzorere {

constexpr OSErr noTypeErr = -102;  // nothing of that type

constexpr uint32_t kScrapUnicodeText = 0x75747874;  // 'utxt'
constexpr uint32_t kScrapText = 0x54455854;         // 'TEXT'
constexpr uint32_t kScrapRTF = 0x52544620;          // 'RTF '
constexpr uint32_t kScrapPicture = 0x50494354;      // 'PICT'

// The clipboard holds nothing (of this program's or another's).
OSErr ZeroScrap();
// The data of the type into the handle (resized), and their length; only the length without a
// handle; noTypeErr when there is none (or no window server).
int32_t GetScrap(Handle destination, uint32_t type);
// Adds the type's data to what was put since the last ZeroScrap (a type put again is replaced);
// the clipboard offers all of them.
OSErr PutScrap(int32_t length, uint32_t type, const void* data);
bool HasScrap(uint32_t type);
// The kind the type is kept under on the clipboard.
std::string ScrapMimeType(uint32_t type);

// UTF-16 units (the machine's order) from and to UTF-8; a lone surrogate becomes U+FFFD.
std::string UTF16ToUTF8(const uint16_t* units, size_t length);
std::vector<uint16_t> UTF8ToUTF16(const std::string& utf8);

}  // namespace vuzorere
