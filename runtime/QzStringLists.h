#pragma once
// The program's own texts through the application's localization manager: numbered string
// lists (list id, index from 1) and keyed texts.
#include "platform/fundus/VString.h"

// The manager's text; false and out left as it was when there is none.
bool LookupIndexedString(nexa::VString& out, nexa::sLONG listID, nexa::sLONG index);
// The manager's text for the key; else the default (a C string) when one is given, else empty.
void GetLocalizedStringOrDefault(nexa::VString& out, const nexa::VString& key, const char* defaultText);
