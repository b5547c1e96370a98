#pragma once
// The compiled entry filter of an enterable object. As a character filter it refuses typed
// characters outside a class and may turn letters into capitals; as a positional mask the
// displayed text has a fixed length of literal characters and editable positions shown with a
// placeholder. Mask texts: "#" an editable position, "!c" the placeholder c, "&c" or "~c" a
// class (9 digits, A capitals, a letters, @ letters and digits, "..." a list with ranges; "~"
// also turns letters into capitals), anything else literal text. Positions count from 0.
#include <bitset>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VDBLanguageContext;
class VEntryFilterMask;

class VEditFilterGroupMask : public nexa::VObject {
 public:
  explicit VEditFilterGroupMask(VEntryFilterMask* owner) : fOwner(owner) {}

  // Class mode 0: nothing; -1: everything; 1: the allowed set.
  bool IsAllowed(nexa::UniChar c) const;
  // Editable positions of its own: not literal and bounded.
  bool HasEditablePositions() const { return !fLiteral && fStart >= 0; }

  VEntryFilterMask* fOwner;
  bool fLiteral = false;
  nexa::sLONG fStart = -1;  // -1 in the unbounded group
  nexa::sLONG fEnd = -1;    // inclusive
  nexa::UniChar fPlaceholder = u'_';
  bool fUpperCase = false;
  std::bitset<65536> fAllowed;
  nexa::sLONG fClassMode = 0;
  nexa::VString fLiteralText;
};

class VEntryFilterMask : public nexa::VRefCountable {
 public:
  VEntryFilterMask() = default;

  // Compiles the filter text ("|name" resolved for the context first); the display text gets
  // the placeholder display (empty for a character filter).
  void Parse(const nexa::VString& filter, VDBLanguageContext* context, nexa::VString& outDisplay,
             nexa::sLONG valueKind);
  bool IsEmpty() const { return fGroups.empty(); }
  nexa::sLONG CountGroups() const { return nexa::sLONG(fGroups.size()); }
  const VEditFilterGroupMask* GetGroup(nexa::sLONG index) const { return fGroups[size_t(index)]; }
  const nexa::VString& GetMaskText() const { return fMaskText; }

 protected:
  ~VEntryFilterMask() override;

 private:
  VEditFilterGroupMask* AddGroup();
  void Clear();

  std::vector<VEditFilterGroupMask*> fGroups;
  nexa::VString fMaskText;
};

// A new mask (reference count 1) compiled from the filter; null only without memory.
VEntryFilterMask* NewEntryFilterMask(const nexa::VString& filter, VDBLanguageContext* context,
                                     nexa::VString& outDisplay, nexa::sLONG valueKind);
// False for no mask, no group, or only the unbounded group.
bool IsPositional(const VEntryFilterMask* mask);
// Editable positions of a positional mask; -1 otherwise.
nexa::sLONG GetEditableLength(const VEntryFilterMask* mask);
// The characters at editable positions (the display text itself without a positional mask).
nexa::sLONG ExtractValue(const VEntryFilterMask* mask, const nexa::VString& display, nexa::VString& outValue);
// Applies typed text (a deletion when empty) at the selection [start, end) of the display
// text, then places the selection. Direction: positive forward, negative backward, 0 none.
void EnterText(const VEntryFilterMask* mask, nexa::VString& display, nexa::sLONG& start, nexa::sLONG& end,
               const nexa::VString& typed, nexa::sLONG direction);
// Moves the selection onto one editable position; false when the mask has none.
bool AdjustSelection(const VEntryFilterMask* mask, nexa::sLONG& start, nexa::sLONG& end, nexa::sLONG direction);
