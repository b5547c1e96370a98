#include "forms/objects/static/DynamicTitles.h"

#include "design/DynamicReferences.h"
#include "forms/DesignNamingServices.h"
#include "forms/VFormContext.h"
#include "forms/objects/VFormObject.h"
#include "runtime/QzStringLists.h"

using nexa::VString;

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
  VString text = stored;
  if (text.GetLength() > 1) {
    if (text.FindRawString(VString(":xliff:")) == 1) {
      GetLocalizedStringOrDefault(text, text.GetSubString(8, text.GetLength() - 7), nullptr);
      if (text.IsEmpty()) text = stored;
    } else {
      ResolveLocalizedReference(text);
    }
  }
  SplitDynamicTitle(text, outTitle, ioReference);
}

bool UpdateDynamicText(const VFormObject& object, VString& ioTitle, const std::optional<VString>& reference) {
  if (!reference) return false;
  VFormContext* context = object.GetFormContext();
  VString expanded = *reference;
  ExpandDynamicReferences(context ? context->GetLanguageContext() : nullptr, expanded,
                          context ? context->GetTable() : nullptr, &VFormObject::FormatValueForDisplay);
  if (expanded.EqualToStringRaw(ioTitle)) return false;
  ioTitle = expanded;
  return true;
}
