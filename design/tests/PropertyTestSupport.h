#pragma once
// Property rows set and read as the property list does, for the layout model's tests.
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
