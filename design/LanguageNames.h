#pragma once
// Names that method text can carry as one word: table and field titles used in place of the
// structure's names.
#include "platform/fundus/VString.h"

// True when the text scans as one name token: letters, digits, '_' and single inner spaces
// (characters beyond ASCII count as letters unless the scanner treats them as symbols), not
// starting with a digit.
bool IsValidNameToken(const nexa::VString& text);
