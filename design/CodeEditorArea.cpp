#include "design/CodeEditorArea.h"

using nexa::sLONG;

void CodeEditorStyles::SetStyle(sLONG index, bool bold, bool italic, bool underline, nexa::uBYTE red,
                                nexa::uBYTE green, nexa::uBYTE blue) {
  fStyles[index] = Style{bold, italic, underline, nexa::VColor(red, green, blue)};
}

const CodeEditorStyles::Style* CodeEditorStyles::GetStyle(sLONG index) const {
  auto found = fStyles.find(index);
  return found == fStyles.end() ? nullptr : &found->second;
}

void CodeEditorArea::SetMatchingParenthesisStyle(sLONG style) {
  if (style >= MethodEditorPreferences::kParenthesisNone && style <= MethodEditorPreferences::kParenthesisBackColor)
    fParenthesisStyle = style;
}

void CodeEditorArea::SetColor(sLONG index, const nexa::VColor& color) {
  if (index >= 0 && index < MethodEditorPreferences::kColorCount) fColors[index] = color;
}

nexa::VColor CodeEditorArea::GetColor(sLONG index) const {
  return index >= 0 && index < MethodEditorPreferences::kColorCount ? fColors[index] : nexa::VColor();
}
