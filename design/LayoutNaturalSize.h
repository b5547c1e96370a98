#pragma once
// The size an object asks for when it is made to fit what it shows rather than a size it is
// given: a text its lines in its font, a button its title, a picture its picture. What a tool
// that lays objects out (the form wizard) measures before it places them.
#include "platform/fundus/Kernel.h"
#include "platform/fundus/VString.h"

class LayoutObject;

// The object's natural width and height (each at least 1). Texts and group boxes: their widest
// line and their lines' height in their font, with the margins they draw with; buttons and
// other titled controls: their title with the control's frame around it; pictures: the picture
// held, else the bounds they have (32 by 32 when those are empty); other objects: their bounds.
void GetNaturalSize(const LayoutObject& object, nexa::sWORD& outWidth, nexa::sWORD& outHeight);
// The bounds made the natural size from their top-left corner.
void SetToNaturalSize(LayoutObject& object);
// The width of a text in the object's font, whole points rounded up (0 without a font).
nexa::sWORD MeasureTextWidth(const LayoutObject& object, const nexa::VString& text);
// The line height of the object's font (the standard line height without one).
nexa::sWORD MeasureLineHeight(const LayoutObject& object);
