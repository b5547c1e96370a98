#pragma once
// Localized words that the runtime's text services read: strings of the application's string
// lists and localization keys (VQzLocalizationManager), and the language's command names (true
// and false words) of the language catalog, which sits above the runtime and installs its
// lookup here at start. For any text they lack, the English texts built in below answer, so
// dates, times and numbers always have words.
#include "platform/fundus/VString.h"

// An entry of the language catalog's command-name table; false when missing.
using CommandNameProvider = bool (*)(nexa::sLONG entry, nexa::VString& out);
// Null removes the provider.
void SetCommandNameProvider(CommandNameProvider provider);

// Each asks the application's texts (or the provider), then the built-in English text; false
// with an empty text when neither has it.
bool GetLocalizedListString(nexa::sLONG listId, nexa::sLONG index, nexa::VString& out);
bool GetLocalizedKeyString(const nexa::VString& key, nexa::VString& out);
bool GetCommandNameString(nexa::sLONG entry, nexa::VString& out);

// String lists and entries the runtime reads.
constexpr nexa::sLONG kTimeWordsList = 149;    // 1-3 hour, minute, second; 4-6 plurals;
                                               // 7 time separator; 8, 9 AM/PM out; 10 PM in
constexpr nexa::sLONG kBooleanWordsList = 50;  // 7 true, 8 false (array display)
constexpr nexa::sLONG kSizeFormatsList = 852;  // 12 bytes format, 13 kilobytes format
constexpr nexa::sLONG kTrueCommandName = 214;
constexpr nexa::sLONG kFalseCommandName = 215;
