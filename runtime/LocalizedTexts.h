#pragma once
// Localized words that the runtime's text services read: strings of the localized string lists,
// localization keys, and the language's command names (true and false words). The layers that
// own them (resources and localization, the language catalog) sit above the runtime and
// install their lookups here at start. Until they do, and for any text they lack, the English
// texts built in below answer, so dates, times and numbers always have words.
#include "platform/fundus/VString.h"

struct LocalizedTextProviders {
  // The string of a string list at a 1-based index; false when missing.
  bool (*indexedString)(nexa::sLONG listId, nexa::sLONG index, nexa::VString& out) = nullptr;
  // The text of a localization key; false when missing.
  bool (*localizeKey)(const nexa::VString& key, nexa::VString& out) = nullptr;
  // An entry of the language catalog's command-name table; false when missing.
  bool (*commandName)(nexa::sLONG entry, nexa::VString& out) = nullptr;
};

// Replaces the providers; a default-constructed set removes them.
void SetLocalizedTextProviders(const LocalizedTextProviders& providers);

// Each asks the provider, then the built-in English text; false with an empty text when
// neither has it.
bool GetLocalizedListString(nexa::sLONG listId, nexa::sLONG index, nexa::VString& out);
bool GetLocalizedKeyString(const nexa::VString& key, nexa::VString& out);
bool GetCommandNameString(nexa::sLONG entry, nexa::VString& out);

// String lists and entries the runtime reads.
constexpr nexa::sLONG kTimeWordsList = 149;       // 1-3 hour, minute, second; 4-6 plurals;
                                                  // 7 time separator; 8, 9 AM/PM out; 10 PM in
constexpr nexa::sLONG kBooleanWordsList = 50;     // 7 true, 8 false (array display)
constexpr nexa::sLONG kSizeFormatsList = 852;     // 12 bytes format, 13 kilobytes format
constexpr nexa::sLONG kTrueCommandName = 214;
constexpr nexa::sLONG kFalseCommandName = 215;
