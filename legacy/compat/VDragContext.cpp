#include "legacy/compat/VDragContext.h"

#include <cstdint>

#include "platform/fenestra/IDropable.h"

namespace {
// Drag events run on the GUI thread, one language process at a time.
VDragContext* gCurrent = nullptr;
nexa::sLONG gLastReference = 0;

constexpr nexa::sLONG kLegacyCopy = 1, kLegacyAlias = 2, kLegacyGeneric = 4, kLegacyMove = 16, kLegacyDelete = 32;
}  // namespace

VDragContext::VDragContext(nexa::sLONG event, nexa::VScrap* scrap, nexa::sLONG answer, void* object)
    : fEvent(event), fScrap(scrap), fAnswer(answer), fObject(object), fOuter(gCurrent) {
  // Wraps past the largest to 1: 0 names no context.
  gLastReference = gLastReference == INT32_MAX ? 1 : gLastReference + 1;
  fReference = gLastReference;
  gCurrent = this;
}

VDragContext::~VDragContext() { gCurrent = fOuter; }

VDragContext* VDragContext::GetCurrent() { return gCurrent; }

VDragContext* VDragContext::GetCurrentNamed(const void* caller) {
  if (!gCurrent || !caller) return nullptr;
  if (caller == gCurrent || reinterpret_cast<uintptr_t>(caller) == uintptr_t(uint32_t(gCurrent->fReference)))
    return gCurrent;
  return nullptr;
}

nexa::sLONG VDragContext::LegacyActionOfEffect(nexa::sLONG effect) {
  nexa::sLONG action = 0;
  if (effect & nexa::kDragEffectCopy) action |= kLegacyCopy;
  if (effect & nexa::kDragEffectMove) action |= kLegacyMove;
  if (effect & nexa::kDragEffectLink) action |= kLegacyAlias;
  return action;
}

nexa::sLONG VDragContext::EffectOfLegacyAction(nexa::sLONG action) {
  nexa::sLONG effect = 0;
  if (action & (kLegacyCopy | kLegacyGeneric)) effect |= nexa::kDragEffectCopy;
  if (action & (kLegacyMove | kLegacyDelete)) effect |= nexa::kDragEffectMove;
  if (action & kLegacyAlias) effect |= nexa::kDragEffectLink;
  return effect;
}
