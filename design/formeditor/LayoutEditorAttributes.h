#pragma once
// The look of the selection as the editor's menus change it: foreground and background colours,
// font name, size, style bits and justification. Each is one undo action over the selected
// objects (into groups and the parts of list boxes); with nothing suitable selected, the value
// becomes what objects made afterwards take.
#include "design/formeditor/LayoutEditor.h"
#include "forms/themes/VQzColor.h"

// Foreground (line) or background (fill) colour; whether an object took it.
bool SetSelectionColor(LayoutEditor& editor, const VQzColor& color, bool background);
// The colour panel opened on the first selected object's colour (the next new object's without a
// selection); the colour confirmed goes as SetSelectionColor sends it. False when cancelled.
bool ChooseSelectionColor(LayoutEditor& editor, bool background);
// Style bits (1 bold, 2 italic, 4 underline, 8 strikeout, 16 the fifth style; 0 clears all):
// a bit every selected object with a font has is removed from all, else added to all.
bool ToggleSelectionTextStyle(LayoutEditor& editor, nexa::uWORD bit);
bool SetSelectionFontSize(LayoutEditor& editor, nexa::sWORD size);
bool SetSelectionFontName(LayoutEditor& editor, const nexa::VString& name);
// Justification codes: 0 default, 8 left, 9 right, 11 centre.
bool SetSelectionJustification(LayoutEditor& editor, nexa::sWORD code);
// The font size the selection shows: its first object with a font's; 0 for none.
nexa::sWORD SelectionFontSize(const LayoutEditor& editor);
// Whether every selected object with a font has the style bit (what the Style menu checks).
bool SelectionHasTextStyle(const LayoutEditor& editor, nexa::uWORD bit);

// What the Style menu's items 8 to 11 (justifications) and 13 to 19 (sizes) set; -1 for another
// item.
nexa::sWORD StyleMenuJustification(nexa::uLONG item);
nexa::sWORD StyleMenuFontSize(nexa::uLONG item);
// A Style menu item's state from the selection's summary (computed by UpdateMenus): the text
// items (1 to 20) are enabled while the selection, the typed text or the defaults give a size;
// one justification and one size are checked when the whole selection has them.
void GetStyleMenuItemState(const LayoutEditor& editor, nexa::uLONG item, bool& enabled, bool& checked);
