#pragma once
// The program's filter delegate of styled text views: applies a language entry filter (an
// entry-filter mask) to what the user types in entry areas, list box cells and list items.
#include "forms/VEntryFilterMask.h"
#include "platform/fenestra/ITextFilterDelegate.h"
#include "platform/fundus/VObject.h"

class VQzTextFilterDelegate : public nexa::VObject, public nexa::ITextFilterDelegate {
 public:
  VQzTextFilterDelegate() = default;
  ~VQzTextFilterDelegate() override;
  VQzTextFilterDelegate(const VQzTextFilterDelegate&) = delete;
  VQzTextFilterDelegate& operator=(const VQzTextFilterDelegate&) = delete;

  // Replaces the mask by one built from the filter text for the context (none for an empty
  // text) and returns the text the mask shows for it (empty without a mask).
  const nexa::VString& SetFilter(const nexa::VString& filter, VDBLanguageContext* context, nexa::sLONG option);
  // A mask already made for the entry (retained; null for none).
  void SetMask(VEntryFilterMask* mask);
  // Retained for the caller; null without a filter.
  VEntryFilterMask* GetMask() const;

  nexa::sLONG GetFilteredText(const nexa::VString& input, nexa::VString& output) const override;
  void FilterEdit(nexa::VString& text, nexa::sLONG& start, nexa::sLONG& end, const nexa::VString& typed,
                  nexa::sLONG direction) override;
  void AdjustSelection(nexa::sLONG& start, nexa::sLONG& end, nexa::sLONG direction) override;
  bool HasNoFilter() const override;
  bool HasEditableGroups() const override;

 private:
  VEntryFilterMask* fMask = nullptr;
  nexa::VString fText;
};

// Takes the object out of the variable, nulls the variable, then releases the object.
template <class T>
void ReleaseRefAndClear(T*& variable, const char* argument = nullptr) {
  T* object = variable;
  variable = nullptr;
  if (object) object->Release(argument);
}
