#pragma once
// A variable written as text ("$name" local, "<>name" or "\u25CAname" interprocess, "name"
// process, an element index in braces after the name) read into a variable designator.
#include <functional>

#include "language/values/VariableReference.h"
#include "platform/fundus/VString.h"

constexpr nexa::sLONG kBadVariableNameText = 77;

// Looks the variable up (a language context does): fills the designator and answers a code.
using VariableNameResolver = std::function<nexa::sLONG(uint8_t scope, const uint8_t* name,
                                                       nexa::sLONG index,
                                                       VariableDesignator* ioDesignator)>;

// 77 with an empty designation for a brace left open or a non-digit inside the braces; an
// empty name gives an empty designation and 0; otherwise the resolver's answer.
nexa::sLONG ParseVariableNameText(const VariableNameResolver& resolver, const nexa::VString& text,
                                  VariableDesignator* out);
