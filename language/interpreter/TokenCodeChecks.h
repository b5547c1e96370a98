#pragma once
// Structural checks of tokenised code, and the coded form in which a plug-in command token
// names its command.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/fundus/VString.h"

enum TokenCheckCode : nexa::sLONG {
  kTokenCheckOK = 0,
  kTokenCheckPositionOverflow = 32700,
  kTokenCheckUnknownCommand = 32701,
  kTokenCheckUnknownKind = 32702,
  kTokenCheckUnknownOperator = 32703,
  kTokenCheckUnknownConstantType = 32704,
  kTokenCheckUnknownField = 32705,
  kTokenCheckBadParameter = 32706,
  kTokenCheckMissingCode = 32707,
};

// Whether a field reference exists in the structure: table number (0 for the default table),
// field number, then the subtable path of at most 5 further field numbers.
using FieldReferenceCheck = std::function<bool(nexa::sLONG table, nexa::sLONG field,
                                               const nexa::sWORD* levels, nexa::sLONG count)>;

// Checks one line against the catalog's command count and, when given, the structure.
nexa::sLONG CheckTokenLine(const uint8_t* line, size_t size, nexa::sLONG commandCount,
                           const FieldReferenceCheck& fieldExists);

// Plug-in command references: plug-ins numbered 10000 to 14999 are named by a 5-byte code
// (the byte 2, then the plug-in's and the command's numbers, 16-bit each) rather than by name.
bool UsesCodedPluginReference(nexa::sLONG plugin);
// The coded reference as a length-prefixed string.
void MakeCodedPluginReference(nexa::sLONG plugin, nexa::sLONG command, uint8_t* out);
bool ReadCodedPluginReference(const uint8_t* name, nexa::sLONG* plugin, nexa::sLONG* command);
// Reads "[k]plugin;command" (without ";" the command is 0) into a coded reference; answers
// whether the letter k was present.
bool ParsePluginReferenceText(uint8_t* outReference, const nexa::VString& text);
