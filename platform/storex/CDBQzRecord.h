#pragma once
#include <vector>

#include "platform/storex/CDBQzTable.h"

namespace nexa {

// A record loaded in (or made by) one engine context. A record loaded for writing holds the
// record's lock until it is released (or, inside a transaction, until the transaction ends).
class CDBQzRecord : public VRefCountable {
 public:
  static constexpr sLONG kNewRecordNumber = -3;

  CDBQzTable* GetTable() const { return fTable; }
  CDBQzBaseContext* GetContext() const { return fContext; }
  sLONG GetRecordNumber() const { return fRecordNumber; }  // kNewRecordNumber until saved
  bool IsNew() const { return fRecordNumber == kNewRecordNumber; }
  bool IsReadOnly() const { return fReadOnly; }
  bool IsModified() const;
  bool IsFieldModified(sLONG field) const;
  sLONG8 GetSequenceNumber() const { return fSequence; }
  sLONG8 GetStamp() const { return fStamp; }  // 0 until first saved; +1 at every save
  sLONG GetFieldStamp(sLONG field) const;     // +1 at every change of the field in memory

  // Null for a field number without a field. A field added after the load reads empty.
  const DBQzValue* GetFieldValue(sLONG field) const;
  // Converted to the field's kind (alpha cut to its limiting length); marks the field modified.
  VError SetFieldValue(sLONG field, const DBQzValue& value) { return StoreValue(field, value, nullptr); }
  // Takes the value's text or bytes over.
  VError SetFieldValue(sLONG field, DBQzValue&& value) { return StoreValue(field, value, &value); }
  VError SetFieldNull(sLONG field);
  // The most characters an alpha field keeps (what SetFieldValue cuts to); 0 for a field of
  // another kind or a number without a field.
  sLONG GetAlphaLimit(sLONG field);
  // Marks a field modified after its value was changed in place.
  void TouchField(sLONG field);
  DBQzValue* GetFieldValueForWrite(sLONG field);  // call TouchField after writing
  std::vector<sLONG> GetModifiedFields() const;

  // Writes the record (an insert for a new one) in the context it was made in.
  VError Save();
  // A record in memory that stands for one an application server holds: no sequence number, no
  // lock, no data file. recordNumber is the server's (kNewRecordNumber for a new one).
  static VRefPtr<CDBQzRecord> NewRemote(CDBQzTable* table, CDBQzBaseContext* context, sLONG recordNumber, bool readOnly);
  // The server stored this stand-in (NewRemote) under that number: the values
  // are the stored ones now.
  void NoteSavedRemotely(sLONG recordNumber);
  // A copy in memory of the values, not locked, not attached to the stored record.
  VRefPtr<CDBQzRecord> Clone() const;
  // A copy for a record stack: the values, their changes and a share of the record's lock, so
  // that the copy can still be saved when it is taken back from the stack.
  VRefPtr<CDBQzRecord> CopyForPush() const;

 private:
  friend class CDBQzTable;
  friend class CDBQzBaseContext;
  using Layout = const CDBQzTable::DataStatements*;
  // A record is made with room for its layout's slots after it, in one allocation.
  struct SlotRoom {
    size_t count;
  };
  static void* operator new(size_t size, SlotRoom room);
  static void operator delete(void* p, SlotRoom room);  // a constructor that threw
  static void operator delete(void* p);
  static VRefPtr<CDBQzRecord> Make(CDBQzTable* table, CDBQzBaseContext* context, Layout layout);
  CDBQzRecord(CDBQzTable* table, CDBQzBaseContext* context, Layout layout, size_t room);
  ~CDBQzRecord() override;
  using SlotForm = CDBQzTable::SlotForm;
  // The form of a field's slot (null without a field), with the layout brought up to date when
  // the number is beyond it.
  const SlotForm* FormAt(sLONG field);
  void AdoptLayout(Layout layout);
  void FillSlots(Layout layout);  // the slots the layout has beyond the record's, with their empty values
  // SetFieldValue's work; a value stored as it is is moved from movable when given (value is it).
  VError StoreValue(sLONG field, const DBQzValue& value, DBQzValue* movable);
  void ClearModified();
  VError Write();         // Save's insert or update, after the trigger
  VError UpdateStored();  // Save's write of a record already stored
  // The value of the layout's column (its index among the live fields).
  const DBQzValue& ColumnValue(size_t column) const { return fSlots[size_t(fLayout->columns[column] - 1)].value; }

  // A field's value and its changes in memory (index = field number - 1).
  struct Slot {
    DBQzValue value;
    sLONG stamp = 0;
    bool modified = false;
  };
  Slot* InlineSlots() { return reinterpret_cast<Slot*>(this + 1); }

  // A context keeps its base, and a base its tables, so the record holds its table itself only
  // when its context is not one of the table's base.
  CDBQzTable* fTable;
  CDBQzBaseContext* fContext;  // held through the context's count of its records
  VRefPtr<CDBQzTable> fTableHold;
  Layout fLayout = nullptr;
  sLONG fRecordNumber = kNewRecordNumber;
  sLONG8 fSequence = -1;
  sLONG8 fStamp = 0;
  bool fReadOnly = false;
  bool fHoldsLock = false;
  bool fLockPending = false;  // created in the context's transaction: locked at its end
  CDBQzRecord* fPendingPrev = nullptr;
  CDBQzRecord* fPendingNext = nullptr;
  // The slots: after the record itself while they fit the room it was made with, in a block of
  // their own once fields added to the table outgrow it.
  Slot* fSlots = nullptr;
  size_t fSlotCount = 0;
  size_t fSlotRoom = 0;
};

}  // namespace nexa
