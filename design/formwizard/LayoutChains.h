#pragma once
// What a generated form is built from: chains of layout objects (a title, a field with its
// label, a button bar), each linked by its previous and next objects, measured, moved, flagged,
// joined to the form's chain or thrown away as a whole.
#include "legacy/compat/LegacyRect.h"

class LayoutObject;

// The first object of the object's chain; null for null.
LayoutObject* FirstInChain(LayoutObject* object);
// The union of the bounds of the chain's objects (their bounds member with direct, else
// GetBounds); the empty rectangle for null.
LegacyRect ChainBounds(LayoutObject* object, bool direct);
// The same from the first object's bounds, where further texts add nothing.
LegacyRect ChainBoundsWithoutText(LayoutObject* object, bool direct);
// The same, where texts widen only the top and bottom.
LegacyRect ChainBoundsTextVertical(LayoutObject* object, bool direct);
// Links the chain after the last object of the holder's chain (none: the chain alone); the
// holder then names the last object of the joined chain. Answers the chain; null (the holder
// untouched) for null. A chain that already holds the holder stays as it is.
LayoutObject* AppendChain(LayoutObject* chain, LayoutObject*& tail);
// Joins an object, or the whole chain it belongs to, after the tail; first names the first object
// joined when it was null. Null does nothing.
void AddToChain(LayoutObject* object, LayoutObject*& first, LayoutObject*& tail);
// Destroys every object of the chain. With detachMethods, fields and variables first let go of
// their object method (so that the method stays with the form it belongs to).
void DeleteChain(LayoutObject* object, bool detachMethods);
void OffsetChain(LayoutObject* object, nexa::sWORD dh, nexa::sWORD dv);
// Every object's resizing bits become the four given; its other bits stay.
void SetChainFlags(LayoutObject* object, bool growVertically, bool moveVertically, bool growHorizontally,
                   bool moveHorizontally);
// The chain's bounds (GetBounds) lie wholly inside the rectangle; true for null.
bool ChainInside(LayoutObject* object, const LegacyRect& r);
