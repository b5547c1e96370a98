#pragma once
// The form a table context uses in one of its form slots: the database and table, and the form's
// key and name in the table's form list. Empty until a form is set; every change counts, so that
// observers see the reference changed. The table context keeps it through its slot (retained)
// and releases it with itself.
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VDBQzTableProxy;
class VDBTableContext;
class VFormInfo;
class VQzDatabase;

class VCurrentForm : public nexa::VRefCountable {
 public:
  // The table's database (the current one for a table, none for null).
  explicit VCurrentForm(VDBQzTableProxy* table);
  VCurrentForm(VQzDatabase* database, VDBQzTableProxy* table) : fDatabase(database), fTable(table) {}
  // Database, table, key and name; the count starts at 0.
  VCurrentForm(const VCurrentForm& other);
  // Counts a change (nothing for itself).
  VCurrentForm& operator=(const VCurrentForm& other);

  VQzDatabase* GetDatabase() const { return fDatabase; }
  VDBQzTableProxy* GetTable() const { return fTable; }
  // Nothing for the same table; else the table (and its database, unless null) and a change.
  void SetTable(VDBQzTableProxy* table);
  bool HasForm() const { return fKey != 0; }
  nexa::sLONG GetFormKey() const { return fKey; }
  const nexa::VString& GetFormName() const { return fName; }
  // A key of 0 empties it. Each call counts a change.
  void SetForm(nexa::sLONG key, const nexa::VString& name);
  nexa::uLONG GetChangeCount() const { return fChanges; }
  void ClearForm() { SetForm(0, nexa::VString()); }
  // The form of a reference built for the same table and database; another is ignored.
  void AssignFormFrom(const VCurrentForm& other);
  // The form list's entry (the caller releases it); null without database or form.
  VFormInfo* GetFormInfo() const;

  // The form of a table context's slot; null when the slot holds none.
  static VCurrentForm* FromSlot(nexa::VRefCountable* slot);

 protected:
  ~VCurrentForm() override = default;

 private:
  VQzDatabase* fDatabase = nullptr;  // not owned
  VDBQzTableProxy* fTable;  // not owned: proxies live as long as their database
  nexa::sLONG fKey = 0;
  nexa::VString fName;
  nexa::uLONG fChanges = 0;
};

// The form list's entry of a form of the table (the project forms for null); null when there is
// no list or no such form (the caller releases it).
VFormInfo* FindFormInfo(const VQzDatabase& database, const VDBQzTableProxy* table, nexa::sLONG formKey);

// Hands `form` over to a slot of the table context (0 input, 1 output): the slot's own reference
// takes its form, so that those who hold that reference see the change; a slot without one first
// gets a reference made from the context's table. A reference of another table or database
// changes nothing. Answers the slot's reference.
VCurrentForm* HandFormToTableContext(VDBTableContext& context, int slot, const VCurrentForm& form);
