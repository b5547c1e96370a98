#pragma once
#include <vector>

#include "platform/fundus/VValue.h"
#include "platform/storex/CDBQzRecord.h"

namespace nexa {

class CDBQzSortOrder;

// The value of a subtable field in one loaded record. Its subrecords are the records of the
// subtable's table whose key field (the table's first field of kind DB_SUBTABLE_KEY) holds the
// parent's record number, in record-number order, plus the ones added since; a selection picks
// some of them in some order. Subrecords are read on first use and kept, so that changes made to
// them last as long as the value; Save writes them with their parent.
//
// Numbers are 1-based: a subrecord number counts among all subrecords, an index among the
// selected ones. Subrecords are locked when the parent record was loaded for writing.
class CDBQzSubtableValue : public VValue {
 public:
  // Null with an error when the field holds no subtable or its table has no key field.
  static CDBQzSubtableValue* New(CDBQzRecord* parent, sLONG field, VError& outErr);
  // A value whose subrecords another engine (an application server) keeps: all of them are in
  // memory as stand-ins (CDBQzRecord::NewRemote), added ones too, and it is never saved here.
  static CDBQzSubtableValue* NewHeld(CDBQzTable* table, CDBQzBaseContext* context,
                                     std::vector<VRefPtr<CDBQzRecord>> subrecords);
  CDBQzSubtableValue(const CDBQzSubtableValue& other);
  ~CDBQzSubtableValue() override;

  ValueKind GetValueKind() const override { return VK_SUBTABLE; }
  VValue* Clone() const override { return new CDBQzSubtableValue(*this); }

  CDBQzTable* GetTable() const { return fTable.Get(); }
  sLONG CountAll() const { return sLONG(fEntries.size()); }
  sLONG CountSelected() const { return sLONG(fSelected.size()); }
  // The subrecord number at a selected index; 0 outside 1..CountSelected.
  sLONG GetSelectedNumber(sLONG index) const;

  // Null without an error outside the range.
  VRefPtr<CDBQzRecord> GetSubrecord(sLONG number, VError& outErr);
  VRefPtr<CDBQzRecord> GetSelectedSubrecord(sLONG index, VError& outErr);

  void SelectAll();
  // Subrecord numbers; kDBErr_InvalidArgument (and no change) for one outside 1..CountAll.
  VError SetSelection(const std::vector<sLONG>& numbers);
  // Removes the subrecord at a selected index from the value; a stored one is deleted at Save.
  VError DeleteSelected(sLONG index);
  // A new subrecord, appended to the subrecords and to the selection.
  VRefPtr<CDBQzRecord> AddNew(VError& outErr);
  // Orders the selection by fields of the subtable (formulas are not taken); equal keys keep
  // their order.
  VError Sort(const CDBQzSortOrder& order);

  bool IsModified() const;
  bool IsHeld() const { return fHeld; }
  // Deletes the removed subrecords and writes the new and changed ones under the parent's number.
  VError Save(sLONG parentRecordNumber);

 private:
  struct Entry {
    sLONG recordNumber;            // CDBQzRecord::kNewRecordNumber for an added one
    VRefPtr<CDBQzRecord> record;   // null until read
  };
  CDBQzSubtableValue(CDBQzTable* table, CDBQzBaseContext* context, sLONG keyField, bool lock);
  void Renumber(sLONG removed);

  VRefPtr<CDBQzTable> fTable;
  VRefPtr<CDBQzBaseContext> fContext;
  sLONG fKeyField;
  bool fLock;
  bool fHeld = false;
  std::vector<Entry> fEntries;
  std::vector<sLONG> fSelected;  // subrecord numbers
  std::vector<sLONG> fDeleted;   // stored record numbers to delete at Save
};

}  // namespace nexa
