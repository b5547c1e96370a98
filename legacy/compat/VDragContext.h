#pragma once
// The drag that a form event is about (drag over, drop, begin drag), made available to the
// language while the event runs: its scrap, where in the target object it would land, and the
// answer that the methods may change. One exists per running drag event; the innermost one is
// current.
#include "platform/fundus/Kernel.h"

namespace nexa {
class VScrap;
}

class VDragContext {
 public:
  // Becomes the current drag context until destroyed. The scrap and the object stay the
  // caller's and must outlive it.
  VDragContext(nexa::sLONG event, nexa::VScrap* scrap, nexa::sLONG answer, void* object);
  ~VDragContext();
  VDragContext(const VDragContext&) = delete;
  VDragContext& operator=(const VDragContext&) = delete;

  static VDragContext* GetCurrent();
  // The current context when the caller names it, by its address or by its 32-bit reference
  // (what a caller that keeps only 32 bits holds); null for any other value.
  static VDragContext* GetCurrentNamed(const void* caller);
  // Non-zero, unique among the contexts of the program's life.
  nexa::sLONG GetReference() const { return fReference; }

  nexa::sLONG GetEvent() const { return fEvent; }
  nexa::VScrap* GetScrap() const { return fScrap; }
  void* GetObject() const { return fObject; }
  // Where a drop would land in the object (characters, rows, items); -1 when nowhere.
  void SetPosition(nexa::sLONG first, nexa::sLONG second) { fFirst = first, fSecond = second; }
  nexa::sLONG GetFirstPosition() const { return fFirst; }
  nexa::sLONG GetSecondPosition() const { return fSecond; }
  // The answer the drag gets back.
  nexa::sLONG GetUserValue() const { return fAnswer; }
  void SetUserValue(nexa::sLONG value) { fAnswer = value; }
  // The answer as the legacy toolbox's drag actions (copy 1, alias 2, generic 4, private 8,
  // move 16, delete 32), and back: alias is a link; generic copies, delete moves; private
  // effects have no effect of the program's.
  nexa::sLONG GetLegacyAction() const { return LegacyActionOfEffect(fAnswer); }
  void SetLegacyAction(nexa::sLONG action) { fAnswer = EffectOfLegacyAction(action); }
  // What the drag's source says it carries (0 unsaid); the design explorer's text drags say
  // 3 for items of its trash, 2 for others.
  nexa::sLONG GetKind() const { return fKind; }
  void SetKind(nexa::sLONG kind) { fKind = kind; }
  static nexa::sLONG LegacyActionOfEffect(nexa::sLONG effect);
  static nexa::sLONG EffectOfLegacyAction(nexa::sLONG action);

 private:
  nexa::sLONG fEvent;
  nexa::VScrap* fScrap;
  nexa::sLONG fAnswer;
  void* fObject;
  nexa::sLONG fFirst = -1, fSecond = -1;
  nexa::sLONG fKind = 0;
  VDragContext* fOuter;
  nexa::sLONG fReference;
};
