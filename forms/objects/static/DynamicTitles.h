#pragma once
// The titles of labels and group boxes that show values: the text with its references is kept
// apart from the title, which holds its last expansion.
#include <optional>

#include "platform/fundus/VString.h"

class VDBLanguageContext;
class VDBQzTableProxy;
class VFormObject;

// Every reference of the text resolved in place, each value written by the form objects' display
// conversion (see ExpandDynamicReferences: values are inserted literally).
void ResolveTextReferences(VDBLanguageContext* context, nexa::VString& ioText, VDBQzTableProxy* defaultTable);
// The same after the text, when longer than one character, was localized (":list,index",
// ":xliff:key").
void ResolveTextWithReferences(VDBLanguageContext* context, nexa::VString& ioText, VDBQzTableProxy* defaultTable);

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
// The same; no source leaves the shown text and says unchanged. The flag may be null.
void RefreshDynamicText(const VFormObject& object, nexa::VString& ioShown, const std::optional<nexa::VString>& source,
                        bool* outChanged);
