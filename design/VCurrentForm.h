#pragma once
// The form a table context uses in one of its form slots: the table and the form's key and name
// in the table's form list. Empty until a form is set. The table context keeps it through its
// slot (retained) and releases it with itself.
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VDBQzTableProxy;

class VCurrentForm : public nexa::VRefCountable {
 public:
  explicit VCurrentForm(VDBQzTableProxy* table) : fTable(table) {}

  VDBQzTableProxy* GetTable() const { return fTable; }
  void SetTable(VDBQzTableProxy* table) { fTable = table; }
  bool HasForm() const { return fKey != 0; }
  nexa::sLONG GetFormKey() const { return fKey; }
  const nexa::VString& GetFormName() const { return fName; }
  // A key of 0 empties it. Each call counts a change.
  void SetForm(nexa::sLONG key, const nexa::VString& name);
  nexa::uLONG GetChangeCount() const { return fChanges; }
  void ClearForm() { SetForm(0, nexa::VString()); }

  // The form of a table context's slot; null when the slot holds none.
  static VCurrentForm* FromSlot(nexa::VRefCountable* slot);

 protected:
  ~VCurrentForm() override = default;

 private:
  VDBQzTableProxy* fTable;  // not owned: proxies live as long as their database
  nexa::sLONG fKey = 0;
  nexa::VString fName;
  nexa::uLONG fChanges = 0;
};
