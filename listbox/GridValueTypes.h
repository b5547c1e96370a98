#pragma once
// The type tables shared by the list box's column data, headers and footers: the scope of a
// variable name, the language type of a column's value type setting (0 none, 1 alpha, 2 text,
// 3 number, 4 date, 5 time, 6 picture, 7 boolean) and back, and the toolbox value kind of a
// language type.
#include "platform/fundus/VString.h"

enum : uint8_t { kGridScopeLocal = 0, kGridScopeProcess = 1, kGridScopeInterprocess = 2, kGridScopeFromName = 10 };

// Kind 2 for "<>" or U+25CA first, 0 for "$" first (the marker is dropped), else 1 and the text
// as it is.
uint8_t ParseVariableName(const nexa::VString& text, nexa::VString& outName);
// The name as the developer writes it: "<>" before an interprocess name, "$" before a local one.
nexa::VString QualifiedVariableName(const nexa::VString& name, uint8_t scope);

uint8_t GridValueTypeFromSetting(nexa::sLONG setting);
// The setting a language type gives when a command sets a column's source.
uint8_t GridSettingFromValueType(uint8_t type);
nexa::sWORD GridValueKindOfType(uint8_t type);
