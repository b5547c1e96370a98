#pragma once
// Property rows set and read as the property list does, for the layout model's tests.
#include "app/base/VQzLocalizationManager.h"
#include "design/LayoutObject.h"

inline bool Set(LayoutObject& o, nexa::sLONG id, nexa::sLONG value, bool choice = false) {
  PropertyDisplayer v;
  if (choice)
    v.SetChoice(value);
  else
    v.SetNumber(value);
  bool changed = false, redraw = false;
  return o.SetPropertyValue(id, v, changed, redraw);
}

inline bool SetText(LayoutObject& o, nexa::sLONG id, const char* text) {
  PropertyDisplayer v;
  v.SetText(nexa::VString(text));
  bool changed = false, redraw = false;
  return o.SetPropertyValue(id, v, changed, redraw);
}

inline nexa::sLONG Get(const LayoutObject& o, nexa::sLONG id) {
  PropertyDisplayer v;
  o.GetPropertyValue(id, v);
  return v.GetNumber();
}

// The form editor's texts (undo items, built-in format names) in the program's text manager,
// which is made when there is none yet.
inline nexa::VError LoadFormEditorTexts() {
  if (!VQzLocalizationManager::GetApplicationManager()) {
    auto* texts = new VQzLocalizationManager;
    VQzLocalizationManager::SetApplicationManager(texts);
    texts->Release();
  }
  return VQzLocalizationManager::GetApplicationManager()->LoadFile(QZ_SOURCE_DIR
                                                                  "/app/Resources/en.lproj/QzFormEditor.xlf");
}
