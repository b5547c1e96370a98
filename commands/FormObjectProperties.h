#pragma once
// What the object property commands share: the records' parts a command changes (font, colours,
// control kind) and showing a form again after its objects changed.
#include <cstdint>

#include "platform/fundus/VString.h"

class VActiveObjectRecord;
class VFormContext;
class VFormObject;
class VLayoutObjectDrawingSpec;
class VObjectRecord;
class VQzColor;

// The outline and inside colours of the record; null for kinds that have none.
VLayoutObjectDrawingSpec* DrawingSpecOf(VObjectRecord* record);
VActiveObjectRecord* ActiveRecordOf(const VFormObject& object);
// The control kind of an active object; -1 for other kinds.
nexa::sLONG ObjectSubkind(const VFormObject& object);
// An entry area: an active object of control kind 0 (enterable) or 1 (not enterable).
bool IsEntryArea(const VFormObject& object);
// The type of the value the object shows (an array's element type); for a variable not made yet,
// the type its definition gives it.
uint8_t ObjectValueType(const VFormObject& object);
// The object draws itself again, where it is.
void RedrawObject(VFormObject& object);
// After objects moved, showed or hid: the window finds them where they now are and draws again.
void ShowFormChanges(VFormContext* form);

// Colours as the language gives them: a negative value is a palette index, else 0x00RRGGBB.
void ColorFromLong(nexa::sLONG value, VQzColor& out);
// Foreground and background (the alternate background is the background but for list boxes);
// black and white for objects without colours.
void GetObjectColors(const VFormObject& object, VQzColor& outFore, VQzColor& outBack);
void SetObjectColors(VFormObject& object, const VQzColor& fore, const VQzColor& back);

// Entry: the object takes the focus and typing only while enterable.
bool IsObjectEnterable(const VFormObject& object);
void SetObjectEnterable(VFormObject& object, bool enterable);
