#pragma once
// Tokens read into records: the decoded form the editors, the debugger and the dispatcher use,
// and the raw copy the plug-in host hands to plug-ins. Both walk the line as NextToken does.
#include <cstdint>

#include "language/values/ValueCell.h"
#include "platform/fundus/VString.h"
#include "runtime/LegacyHandles.h"

constexpr nexa::sLONG kMaxDecodedLevels = 17;

struct FormulaToken {
  uint8_t kind;  // 8 at the end of the line
  uint8_t attribute;
  uint8_t operatorCode;  // kind 0
  nexa::sWORD number;    // kinds 1 (command) and 13 (parameter)
  ValueCell constant;    // kind 2: string (cut to 255), real, date, longint, time, 64-bit
  nexa::sWORD field;     // kind 3, with at most kMaxDecodedLevels levels
  nexa::sWORD table;
  nexa::sWORD levelCount;
  nexa::sWORD levels[kMaxDecodedLevels];
  uint8_t name[32];  // names of kinds 9, 11, 22, 26, 35, 36, 41, cut to 31 characters
  nexa::sLONG elementIndex;  // -1 for the variables of kinds 9, 26, 35
  uint8_t scope;             // 0 local (26), 1 process (9), 2 interprocess (35)
  uint8_t byte2;             // kinds 23, 27, 39: the two bytes after the attribute
  uint8_t byte3;
  uint8_t text[256];  // kinds 23, 27, 39
};

void ReadFormulaToken(Handle line, FormulaToken* out, nexa::sWORD* ioPosition);

// The plug-in host's copy of a token: the token's bytes, cut as plug-ins expect them (a field
// path to 5 levels, a name to 15 or 11 characters), a real constant's value as a double at 4.
// Kinds 10, 36 and those above 39 read as kind 8. The position always moves past the whole
// token, so that no cut leaves the next read inside it.
struct PluginTokenRecord {
  uint8_t bytes[4 + 256 + 2];
};

void ReadPluginToken(Handle line, PluginTokenRecord* out, nexa::sWORD* ioPosition);

// Length-prefixed strings of tokens and texts, through the legacy character set.
void TokenStringToText(const uint8_t* pstring, nexa::VString& out);
void TextToTokenString(const nexa::VString& text, uint8_t* buffer, nexa::sLONG capacity);
