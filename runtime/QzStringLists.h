#pragma once
// The program's own texts through the application's localization manager: numbered string
// lists (list id, index from 1) and keyed texts.
#include "platform/fundus/VString.h"

// The manager's text; false and out left as it was when there is none.
bool LookupIndexedString(nexa::VString& out, nexa::sLONG listID, nexa::sLONG index);
// The text as a length-prefixed legacy (Mac) string of at most 255 characters in a 256-byte
// buffer; empty when there is no text.
void GetIndexedMacString(uint8_t* out, nexa::sLONG listID, nexa::sLONG index);
// A length-prefixed legacy string as a toolbox string; empty for null or unconvertible bytes.
nexa::VString PStringToVString(const uint8_t* pstring);
// The manager's text for the key; else the default (a C string) when one is given, else empty.
void GetLocalizedStringOrDefault(nexa::VString& out, const nexa::VString& key, const char* defaultText);
