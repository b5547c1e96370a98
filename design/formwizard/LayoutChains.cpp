#include "design/formwizard/LayoutChains.h"

#include <algorithm>

#include "design/LayoutObject.h"

using namespace nexa;

namespace {

constexpr sLONG kTextObjectType = 7;
// The resizing bits of a layout object's flags byte.
constexpr uBYTE kGrowHorizontally = 1, kMoveHorizontally = 2, kGrowVertically = 4, kMoveVertically = 8;

// Ordered corners: a line keeps the direction it was drawn in, so its top may lie below its bottom.
LegacyRect LCBoundsOf(const LayoutObject& o, bool direct) { return (direct ? o.bounds : o.GetBounds()).Normalized(); }

void LCWiden(LegacyRect& u, const LegacyRect& r, bool horizontally) {
  u.top = std::min(u.top, r.top);
  u.bottom = std::max(u.bottom, r.bottom);
  if (!horizontally) return;
  u.left = std::min(u.left, r.left);
  u.right = std::max(u.right, r.right);
}

enum class LCText { kWhole, kNothing, kVertical };

LegacyRect LCChainBounds(LayoutObject* object, bool direct, LCText texts) {
  LayoutObject* first = FirstInChain(object);
  if (!first) return LegacyRect{};
  LegacyRect u = LCBoundsOf(*first, direct);
  for (LayoutObject* o = first->GetNext(); o; o = o->GetNext()) {
    const bool text = o->GetObjectType() == kTextObjectType;
    if (text && texts == LCText::kNothing) continue;
    LCWiden(u, LCBoundsOf(*o, direct), !(text && texts == LCText::kVertical));
  }
  return u;
}

}  // namespace

LayoutObject* FirstInChain(LayoutObject* object) {
  while (object && object->GetPrevious()) object = object->GetPrevious();
  return object;
}

LegacyRect ChainBounds(LayoutObject* object, bool direct) { return LCChainBounds(object, direct, LCText::kWhole); }

LegacyRect ChainBoundsWithoutText(LayoutObject* object, bool direct) {
  return LCChainBounds(object, direct, LCText::kNothing);
}

LegacyRect ChainBoundsTextVertical(LayoutObject* object, bool direct) {
  return LCChainBounds(object, direct, LCText::kVertical);
}

void AddToChain(LayoutObject* object, LayoutObject*& first, LayoutObject*& tail) {
  if (!object) return;
  object = FirstInChain(object);
  if (!first) first = object;
  AppendChain(object, tail);
}

LayoutObject* AppendChain(LayoutObject* chain, LayoutObject*& tail) {
  if (!chain) return nullptr;
  while (tail && tail->GetNext()) tail = tail->GetNext();
  LayoutObject* first = FirstInChain(chain);
  // Already the holder's chain: linking it after itself would close a loop.
  if (tail && FirstInChain(tail) == first) return chain;
  if (tail) {
    tail->next = first;
    first->previous = tail;
  }
  tail = first;
  while (tail->GetNext()) tail = tail->GetNext();
  return chain;
}

void DeleteChain(LayoutObject* object, bool detachMethods) {
  for (LayoutObject* o = FirstInChain(object); o;) {
    LayoutObject* next = o->GetNext();
    if (detachMethods && (o->IsVariable() || o->IsField()) && o->GetObjectMethodID() != 0) o->SetObjectMethodID(0);
    o->next = o->previous = nullptr;
    delete o;
    o = next;
  }
}

void OffsetChain(LayoutObject* object, sWORD dh, sWORD dv) {
  for (LayoutObject* o = FirstInChain(object); o; o = o->GetNext()) o->Offset(dh, dv);
}

void SetChainFlags(LayoutObject* object, bool growVertically, bool moveVertically, bool growHorizontally,
                   bool moveHorizontally) {
  const uBYTE bits = uBYTE((growVertically ? kGrowVertically : 0) | (moveVertically ? kMoveVertically : 0) |
                           (growHorizontally ? kGrowHorizontally : 0) | (moveHorizontally ? kMoveHorizontally : 0));
  for (LayoutObject* o = FirstInChain(object); o; o = o->GetNext()) o->resizeFlags = uBYTE((o->resizeFlags & 0xF0) | bits);
}

bool ChainInside(LayoutObject* object, const LegacyRect& r) {
  if (!object) return true;
  const LegacyRect b = ChainBounds(object, false).Normalized();
  const LegacyRect a = r.Normalized();
  const LegacyRect in{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                      std::min(a.right, b.right)};
  const bool empty = in.top >= in.bottom || in.left >= in.right;
  return !empty && in == b;
}
