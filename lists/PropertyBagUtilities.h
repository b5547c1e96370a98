#pragma once
// Integer attributes of value bags and integer properties of objects that carry an optional
// property bag (the items and lists of hierarchical lists): the program's one set of them. A
// missing attribute reads as 0 with false, so that a caller that needs another default tests the
// result; getters never make a bag, setters make it on first write.
#include "platform/fundus/VString.h"

class VTreeCustomData;
namespace nexa {
class VValueBag;
}

// The attribute converted to a 32-bit integer (a value of another kind through its own
// conversion); out is 0 and the result false when the bag has no such attribute.
bool GetLongFromBag(const nexa::VValueBag& bag, const nexa::VString& key, nexa::sLONG& out);
// Replaces the attribute's value in place, or appends the attribute.
void SetLongInBag(nexa::VValueBag& bag, const nexa::VString& key, nexa::sLONG value);

// out is 0 and the result false when the holder has no bag or the bag no such attribute.
bool GetLongProperty(const VTreeCustomData& holder, const nexa::VString& name, nexa::sLONG& out);
void SetLongProperty(VTreeCustomData& holder, const nexa::VString& name, nexa::sLONG value);
// Leaves an empty bag in place; nothing without a bag.
void RemoveProperty(VTreeCustomData& holder, const nexa::VString& name);

// "DistantChildrenID": above 0, the item's children are the items of the menu of that distant
// id, not a sub-list of its own; 0 (stored or absent) means its own sub-list, if any.
const nexa::VString& DistantChildrenIDKey();
nexa::sLONG GetDistantChildrenID(const VTreeCustomData& holder);
void SetDistantChildrenID(VTreeCustomData& holder, nexa::sLONG id);
