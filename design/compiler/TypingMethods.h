#pragma once
// Declaration lines of the typing methods and the map of an existing typing method.
#include <map>
#include <string>

#include "design/compiler/QzCompilerInterface.h"
#include "platform/fundus/VString.h"
#include "runtime/LegacyHandles.h"

class VQzTokens;

struct TypingMethodLine {
  nexa::sLONG line;        // from 1
  nexa::VString comment;   // the line's end comment
  nexa::sLONG parameter;   // -1 when none
};
// Key: the declared name followed by "(n)", n the parameter number for the methods' typing
// method and -1 otherwise.
using TypingMethodMap = std::map<std::string, TypingMethodLine>;

// One declaration as a token line (an empty line for an unknown kind); the comment, when not
// empty, ends the line. Names are cut to 31 characters.
Handle BuildTypingDeclaration(const uint8_t* names, const qzcompiler::TypingDeclaration& record,
                              const nexa::VString& comment);
void ParseTypingMethod(const VQzTokens& tokens, TypingMethodMap& map, bool methodMode);
