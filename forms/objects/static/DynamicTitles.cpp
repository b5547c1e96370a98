#include "forms/objects/static/DynamicTitles.h"

#include "design/DynamicReferences.h"
#include "forms/DesignNamingServices.h"
#include "forms/VFormContext.h"
#include "forms/objects/VFormObject.h"
#include "runtime/QzStringLists.h"

using nexa::VString;

namespace {

// A text of the application (":list,index", ":xliff:key") longer than one character, localized.
VString LocalizedText(const VString& stored) {
  VString text = stored;
  if (text.GetLength() > 1) {
    if (text.FindRawString(VString(":xliff:")) == 1) {
      GetLocalizedStringOrDefault(text, text.GetSubString(8, text.GetLength() - 7), nullptr);
      if (text.IsEmpty()) text = stored;
    } else {
      ResolveLocalizedReference(text);
    }
  }
  return text;
}

}  // namespace

void SplitDynamicTitle(const VString& text, VString& outTitle, std::optional<VString>& outReference) {
  if (HasDynamicReference(text)) {
    outReference = text;
    outTitle.Clear();
  } else {
    outTitle = text;
    outReference.reset();
  }
}

void ResolveStoredText(const VFormObject&, const VString& stored, VString& outTitle,
                       std::optional<VString>& ioReference) {
  if (ioReference) return;
  SplitDynamicTitle(LocalizedText(stored), outTitle, ioReference);
}

void ResolveTextReferences(VDBLanguageContext* context, VString& ioText, VDBQzTableProxy* defaultTable) {
  ExpandDynamicReferences(context, ioText, defaultTable, &VFormObject::FormatValueForDisplay);
}

void ResolveTextWithReferences(VDBLanguageContext* context, VString& ioText, VDBQzTableProxy* defaultTable) {
  ioText = LocalizedText(ioText);
  ResolveTextReferences(context, ioText, defaultTable);
}

void RefreshDynamicText(const VFormObject& object, VString& ioShown, const std::optional<VString>& source,
                        bool* outChanged) {
  if (outChanged) *outChanged = false;
  if (!source) return;
  VFormContext* context = object.GetFormContext();
  VString expanded = *source;
  ResolveTextReferences(context ? context->GetLanguageContext() : nullptr, expanded,
                        context ? context->GetTable() : nullptr);
  if (expanded.EqualToStringRaw(ioShown)) return;
  ioShown = expanded;
  if (outChanged) *outChanged = true;
}

bool UpdateDynamicText(const VFormObject& object, VString& ioTitle, const std::optional<VString>& reference) {
  bool changed = false;
  RefreshDynamicText(object, ioTitle, reference, &changed);
  return changed;
}
