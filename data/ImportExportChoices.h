#pragma once
// What the import and export dialogs offer and how they show it: the line-end platforms and the
// encodings a format allows, the platform a record delimiter stands for and the delimiter of a
// platform, and the three notations in which delimiters and paddings are shown and typed.
#include "data/IE_Settings.h"

// Line-end platforms.
enum : uint8_t { kIEPlatformAutomatic = 0, kIEPlatformMac = 1, kIEPlatformWindows = 2, kIEPlatformUnix = 3, kIEPlatformCustom = 4 };

bool PlatformOffered(bool isExport, int format, uint8_t platform);
// shown: the menu is there; enabled: it may be changed.
void EncodingOffered(bool isExport, int format, bool* outShown, bool* outEnabled);
// CR alone mac, CR LF windows, LF alone unix, anything else custom.
uint8_t LineEndCodeOf(const IE_Settings::Bytes4& delimiter);
// The record delimiter of a platform: automatic and windows CR LF, mac CR, unix LF; custom keeps
// the one given.
IE_Settings::Bytes4 LineEndBytes(uint8_t platform, const IE_Settings::Bytes4& current);

// Notations of the dialogs' delimiter fields. The settings document names them by meaning
// ("character", "decimal", "hexa"), stored as 2, 1 and 3.
enum IENotation : uint8_t { kIENotationCharacters = 1, kIENotationDecimal = 2, kIENotationHexadecimal = 3 };
IENotation NotationOfCharDisplay(uint8_t charDisplay);
uint8_t CharDisplayOfNotation(IENotation notation);

// The bytes up to their zero, pieces joined by "/": as characters, as decimal codes, or as two
// upper-case hexadecimal digits each.
nexa::VString FormatCharCodes(const IE_Settings::Bytes4& bytes, IENotation notation);
// The typed text read back: characters as they are; else cut at each "/", a piece's number
// modulo 256, or its hexadecimal digits four bits at a time (other characters shift without
// adding), so only the last two count. At most three bytes are kept, characters by their low 8 bits.
IE_Settings::Bytes4 ParseCharCodes(const nexa::VString& text, IENotation notation);
