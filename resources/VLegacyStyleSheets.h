#pragma once
// The legacy binary style sheet resource 'Stlx', as stored (big-endian): a count and a record
// size (16-bit each), then the records. Current form: 376-byte records of a name (32 bytes,
// length-prefixed, Mac character set), an id, a part count (5) and five 68-byte parts; older
// form: 238-byte records of a name, an id and three parts. A part is a font name (66 bytes,
// length-prefixed and cut at its first zero byte; a length byte with bit 7 set is a signed font
// number instead), a size and a face (bytes).
#include <vector>

#include "platform/fundus/VString.h"

struct LegacyStyleSheetPart {
  nexa::VString fontName;
  nexa::sWORD fontNumber = 0;  // non-zero: a font by number, no name
  nexa::uBYTE size = 0;
  nexa::uBYTE face = 0;
};

struct LegacyStyleSheetRecord {
  nexa::VString name;
  nexa::sLONG id = 0;
  std::vector<LegacyStyleSheetPart> parts;
};

// The form follows from the size: divisible by 376 and not 238 current, by 238 and not 376
// older, by both current only when every part count is 5. The stored count must fit the bytes.
bool IsCurrentLegacyStyleFormat(const std::vector<nexa::uBYTE>& stored);
bool IsOlderLegacyStyleFormat(const std::vector<nexa::uBYTE>& stored);
// The current form of an older resource (parts 0, 1, 2, 0, 2); a current one as it is; empty
// when the bytes are neither form.
std::vector<nexa::uBYTE> ConvertLegacyStylesToCurrent(const std::vector<nexa::uBYTE>& stored);
// The records of either form; false (nothing read) when the bytes are neither.
bool ReadLegacyStyleSheets(const std::vector<nexa::uBYTE>& stored, std::vector<LegacyStyleSheetRecord>& out);
// Swaps the 16-bit values in place between the stored order and the machine's (toNative: the
// data are stored now). Only the header is swapped when the data are neither form.
void SwapLegacyStyleSheets(bool toNative, size_t size, void* data);
