#pragma once
// Builds the conversion tables of a script's code pages, from ICU's converters and Apple's Mac
// mappings, with a report of the units that do not convert back.
#include "legacy/toolbox/core/OldTypes.h"

namespace oldbox {

class VString;

// The euro sign's byte in a Mac code page, 0 for none.
uBYTE GetMacEuroByte(sLONG codePage);

// The ICU converter of a Windows or Mac code page; null for none (the Mac sets that ICU lacks
// are Apple's mappings, VCodePageConverter).
const char* GetCodePageConverterName(sLONG codePage);

// The tables of one side (the Mac code page when macSide is nonzero) of the language's script,
// in the layout the international settings read (16-bit values big-endian), each in a new
// handle of the compatibility layer that the caller owns. Both null when the language has no
// script or the code page no converter. The report, when given, gets the lines.
void BuildConverterTables(sLONG language, VHandle* outUniToBytes, VHandle* outBytesToUni, sLONG macCodePage,
                          sLONG ansiCodePage, sWORD macSide, bool strict, bool euro, VString* report);

// The same side's tables in the sorted and range layout (tables flag 0): the range table
// (UTF-16 to bytes) and the sorted table (bytes to UTF-16), 16-bit values little-endian,
// a character's bytes in their order. Both null when the language has no script, names no
// locale, or the code page has no converter.
void BuildSortedConverterTables(sLONG language, VHandle* outRangeTable, VHandle* outSortedTable, sLONG macCodePage,
                                sLONG ansiCodePage, sWORD macSide, bool strict, VString* report);

}  // namespace oldbox
