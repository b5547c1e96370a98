#pragma once
// A reference to the help tip of a form object: an entry of the database's tip list by number,
// or a literal text (number -1), possibly a localized-string reference (list id and index).
//
// Shared by reference count when it travels between objects (readers hand out retained
// references, and every empty one is the one shared empty reference), yet still a plain value
// where an object keeps its own copy: a copy starts with a count of its own.
#include <atomic>

#include "legacy/compat/IFFFile.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

namespace nexa {
class VValueBag;
}

class VTipRef : public nexa::VObject, public nexa::IRefCountable {
 public:
  VTipRef() = default;
  // A number the 16-bit field cannot hold is no tip (0), never another tip.
  VTipRef(nexa::sLONG tipNumber, nexa::sLONG stringListID, nexa::sLONG stringIndex)
      : id(StoredNumber(tipNumber)), firstReference(stringListID), secondReference(stringIndex) {}
  VTipRef(nexa::sLONG tipNumber, nexa::sLONG stringListID, nexa::sLONG stringIndex, const nexa::VString& inText)
      : id(StoredNumber(tipNumber)), text(inText), firstReference(stringListID), secondReference(stringIndex) {}
  // The order in which object records list the fields.
  VTipRef(nexa::sWORD tipNumber, const nexa::VString& inText, nexa::sLONG stringListID, nexa::sLONG stringIndex)
      : id(tipNumber), text(inText), firstReference(stringListID), secondReference(stringIndex) {}
  VTipRef(const VTipRef& o)
      : VObject(), IRefCountable(), id(o.id), text(o.text), firstReference(o.firstReference),
        secondReference(o.secondReference) {}
  VTipRef& operator=(const VTipRef& o) {
    id = o.id;
    text = o.text;
    firstReference = o.firstReference;
    secondReference = o.secondReference;
    return *this;
  }
  ~VTipRef() override = default;

  nexa::sLONG Retain(const char* debugInfo = nullptr) const override;
  // The last release deletes a reference made with new; the shared empty one is never deleted.
  nexa::sLONG Release(const char* debugInfo = nullptr) const override;
  nexa::sLONG GetRefCount() const { return fRefCount.load(std::memory_order_relaxed); }

  nexa::sLONG GetTipNumber() const { return id; }
  const nexa::VString& GetText() const { return text; }
  nexa::sLONG GetStringListID() const { return firstReference; }
  nexa::sLONG GetStringIndex() const { return secondReference; }

  // No text and its three numbers 0: the shared empty tip.
  bool IsEmpty() const { return text.IsEmpty() && id == 0 && firstReference == 0 && secondReference == 0; }
  bool operator==(const VTipRef& o) const {
    return id == o.id && text == o.text && firstReference == o.firstReference && secondReference == o.secondReference;
  }

  // The one empty reference of the program, retained for the caller.
  static VTipRef* RetainSharedEmpty();

  // In a chunk: a 16-bit tip number; -1 is followed by a 16-bit count and that many UTF-16 units.
  // The string list id and index are not part of this form. Retained; the shared empty one at the
  // end of the chunk, for a number of 0 (below -1 reads as 0), an empty text or a read error
  // (given in outError).
  static VTipRef* ReadFromChunk(IFFGroupContext* chunk, nexa::sLONG& outError);
  // 0 when written; nothing is written (and 0) without a chunk.
  nexa::sLONG WriteToChunk(IFFGroupContext* chunk) const;

  // In a legacy object record, at the cursor (host order): the word -2, the tip number and one
  // more word mark a numbered tip (the cursor moves 6 bytes); any other word is no tip (2 bytes).
  // Never reads at or past end; a tip number of 0 or less gives the shared empty reference.
  static VTipRef* ReadFromLegacyRecord(const nexa::uBYTE*& ioCursor, const nexa::uBYTE* end);

  // One "help_tip" element: attribute "id" (the number) or "name" (the text, number -1). An id
  // outside 1..32767 gives the shared empty reference.
  static VTipRef* LoadFromBag(const nexa::VValueBag& bag);
  // Replaces the bag's "help_tip" elements; false (and no element) for an empty reference.
  bool SaveToBag(nexa::VValueBag& bag) const;

  nexa::sWORD id = 0;
  nexa::VString text;
  nexa::sLONG firstReference = 0;
  nexa::sLONG secondReference = 0;

 private:
  static nexa::sWORD StoredNumber(nexa::sLONG tipNumber) {
    return tipNumber < -1 || tipNumber > 0x7FFF ? nexa::sWORD(0) : nexa::sWORD(tipNumber);
  }

  mutable std::atomic<nexa::sLONG> fRefCount{1};
};
