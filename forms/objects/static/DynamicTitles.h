#pragma once
// The titles of labels and group boxes that show values: the text with its references is kept
// apart from the title, which holds its last expansion.
#include <optional>

#include "platform/fundus/VString.h"

class VFormObject;

// Once, when the form is loaded: the stored text, localized when it names a text of the
// application (":list,index" or ":xliff:key") and is longer than one character, goes to the
// reference text when it has references (the title is cleared), else to the title. Nothing when
// the reference text is already set.
void ResolveStoredText(const VFormObject& object, const nexa::VString& stored, nexa::VString& outTitle,
                       std::optional<nexa::VString>& ioReference);
// A text given by a method: the same split, without localization.
void SplitDynamicTitle(const nexa::VString& text, nexa::VString& outTitle,
                       std::optional<nexa::VString>& outReference);
// The references expanded in the form's language context and table; true when the title changed.
bool UpdateDynamicText(const VFormObject& object, nexa::VString& ioTitle,
                       const std::optional<nexa::VString>& reference);
