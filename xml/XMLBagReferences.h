#pragma once
// Value bags kept in an element of a DOM document the language has opened: settings that a
// method holds as an element reference instead of a text.
#include "platform/fundus/VString.h"
#include "platform/fundus/VValueBag.h"

// The element's attributes and content as a bag; null when the text names no element.
nexa::VRefPtr<nexa::VValueBag> ReadBagFromDOMReference(const nexa::VString& reference);
// The element's attributes and content are replaced by the bag's; false when the text names no
// element (nothing changes then).
bool WriteBagToDOMReference(const nexa::VString& reference, const nexa::VValueBag& bag);
