#pragma once
// Conversions between toolbox strings and the legacy 8-bit (Mac) character set, through the
// toolbox's converters. Cuts never split a multi-byte character.
#include <string>

#include "platform/fundus/VString.h"
#include "platform/fundus/VTextConverters.h"
#include "platform/vuzorere/MacMemory.h"

// The legacy character set: Mac Roman unless start-up chose another (a non-Roman system uses
// its script's set).
void SetMacCharSet(nexa::CharSet charSet);
nexa::CharSet GetMacCharSet();
// The set of the system's script read through the legacy toolbox's tables of that script (the
// Mac to UTF-16 and UTF-16 to Mac tables of its table file, copied), so that a byte reads the
// same in the toolbox and everywhere else; the set is named for the converters of others.
// False, and nothing changed, for tables of no known layout.
bool InstallMacCharSetTables(nexa::CharSet charSet, const uint8_t* macToUni, const uint8_t* uniToMac);
// The converter into the legacy set; the caller releases it.
nexa::VFromUnicodeConverter* RetainMacFromUnicodeConverter();

// False when the bytes cannot be converted.
bool MacStringToVString(const void* bytes, nexa::sLONG count, nexa::VString& out);
// Into a length-prefixed string of `capacity` bytes (length byte included, at most 256).
void VStringToMacString(const nexa::VString& text, uint8_t* pstring, nexa::sLONG capacity);
// The text's legacy bytes, at most maxBytes of whole characters (no limit when negative).
// Characters the set lacks become '?'. False when the conversion fails.
bool VStringToMacBytes(const nexa::VString& text, std::string& out, nexa::sLONG maxBytes = -1);
// Code of the first character: below 128 as it is, others through the converter; 0 for none.
nexa::sLONG GetFirstCharCode(const void* bytes, nexa::sLONG count);

// Sets the length of a length-prefixed string. When the system uses a non-Roman script the
// string is re-encoded within length bytes, so no multi-byte character is cut.
void SetMacStringLength(uint8_t* pstring, nexa::sLONG length);

// The Mac code of the first character: the byte, or lead * 256 + trail for a two-byte character
// of a non-Roman script; 0 for no bytes or a character that does not decode whole.
nexa::sLONG MacCharacterCode(const void* bytes, nexa::sLONG count);

// Legacy texts hold at most this many bytes.
constexpr nexa::sLONG kMaxMacTextSize = 32000;
// UTF-16 units (a Unicode text payload) into a length-prefixed string of `capacity` bytes.
void UniTextToPString(const nexa::UniChar* units, nexa::sLONG count, uint8_t* pstring, nexa::sLONG capacity);
// A new handle of the text's legacy bytes, cut on a character at 32000 bytes; a null handle for
// an empty text. 0, or -3 when the handle cannot be made (the handle is null then).
nexa::sWORD VStringToMacTextHandle(const nexa::VString& text, vuzorere::Handle& out);
nexa::sWORD UniTextToMacTextHandle(const nexa::UniChar* units, nexa::sLONG count, vuzorere::Handle& out);
// The text's legacy bytes into an existing handle, at most 31999 bytes; 0, or -3 for a null
// handle or one that cannot be resized.
nexa::sWORD VStringToMacHandle(const nexa::VString& text, vuzorere::Handle handle);
