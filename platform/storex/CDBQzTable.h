#pragma once
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/storex/CDBQzField.h"
#include "platform/storex/DBQzValue.h"

struct sqlite3_stmt;

namespace nexa {

class CDBQzQuery;
class CDBQzQueryResult;
class CDBQzRecord;
class CDBQzSelection;
class CDBQzSet;
struct DBQzQueryOptions;

// One table of a base. Its records live in the data file's table t<number>; every data call
// takes the engine context of the calling process.
class CDBQzTable : public VRefCountable {
 public:
  CDBQzBase* GetBase() const { return fBase; }  // null once the base is closed
  sWORD GetNumber() const { return sWORD(fNumber); }
  VString GetName() const;
  const DBQzUUID& GetUUID() const { return fUUID; }
  sLONG GetStamp() const;  // changes with the table's definition and its fields
  bool IsDeleted() const;
  bool IsExcludedFromLists() const;  // hidden tables stay out of the design lists
  bool LeavesTagOnDelete() const;
  // Whether the engine keeps a change stamp per record (and a log of deleted records) for
  // replication: the table's extra property "keep_record_stamps".
  bool KeepsRecordStamps() const;

  sWORD CountFields() const;  // field slots, deleted fields included
  VRefPtr<CDBQzField> RetainField(sLONG number) const;  // null for an empty slot
  sWORD FindField(const VString& name) const;           // 0 when none
  // One stamp per field slot (0 for an empty slot).
  std::vector<sLONG> GetFieldStamps() const;
  std::vector<VRefPtr<CDBQzRelation>> GetRelationsStarting() const;  // many-to-one relations of the table
  std::vector<VRefPtr<CDBQzRelation>> GetRelationsEnding() const;    // relations whose one table it is
  std::vector<VRefPtr<CDBQzIndex>> GetIndexes() const;
  // For a long run of new records: the table's indexes that refuse nothing (not unique) are
  // dropped, so that rows go in without them, and built once again by the resume call. Unique
  // indexes stay and go on refusing duplicates. A data file closed while its indexes are
  // suspended builds them when it is next opened for writing.
  VError SuspendIndexMaintenance(CDBQzBaseContext* context);
  VError ResumeIndexMaintenance(CDBQzBaseContext* context);

  VRefPtr<DBQzBag> RetainExtraProperties() const;
  VError SetExtraProperties(const DBQzBag* bag, CDBQzBaseContext* context);
  VError SetName(const VString& name, CDBQzBaseContext* context);
  VError AddField(const DBQzFieldDefinition& def, CDBQzBaseContext* context, sWORD* outNumber = nullptr);
  VError DeleteField(sLONG number, CDBQzBaseContext* context);
  // The numbers of the table's deleted fields: never given to another field, since the data file
  // may still hold their values.
  std::vector<sLONG> GetRetiredFieldNumbers() const;
  // Keeps a number that no field of this structure has from ever being given: a structure made
  // again from its definition keeps the numbers of the fields its earlier build had and lost.
  VError RetireFieldNumber(sLONG number);

  // Records.
  sLONG8 CountRecords(CDBQzBaseContext* context, VError* outErr = nullptr) const;
  // A new record in memory with the empty values and, for auto-sequence fields, its sequence
  // number; it gets its record number when saved.
  VRefPtr<CDBQzRecord> NewRecord(CDBQzBaseContext* context, VError& outErr);
  // Null without an error when there is no such record. With lock, a record locked by another
  // context comes back read-only.
  VRefPtr<CDBQzRecord> LoadRecord(sLONG recordNumber, bool lock, CDBQzBaseContext* context, VError& outErr);
  // False too when the lookup fails; outError then tells that failure from a missing record.
  bool RecordExists(sLONG recordNumber, CDBQzBaseContext* context, VError* outError = nullptr) const;
  VError DeleteRecord(sLONG recordNumber, CDBQzBaseContext* context);
  VError DeleteAllRecords(CDBQzBaseContext* context);
  // A deletion of its records runs a trigger, or a relation's integrity rule, for each record:
  // they go one by one; otherwise any number of them go in one statement.
  bool DeletesRecordByRecord() const;
  VRefPtr<CDBQzSelection> SelectAllRecords(CDBQzBaseContext* context, VError& outErr) const;
  VRefPtr<CDBQzSelection> NewSelection(sLONG kind = 1) const;
  VRefPtr<CDBQzSet> NewSet() const;
  VRefPtr<CDBQzQueryResult> ExecuteQuery(const CDBQzQuery& query, CDBQzBaseContext* context,
                                         const DBQzQueryOptions& options, VError& outErr);
  // 0 when the record is free or locked by the asking context, 1 when another context holds
  // it; then the holder's description (see CDBQzContext::SetLockOwnerDescription).
  sLONG GetLockStatus(sLONG recordNumber, CDBQzBaseContext* asker, VRefPtr<DBQzBag>* outOwner = nullptr) const;
  // The sequence number the next new record gets.
  sLONG8 PeekNextSequenceNumber() const;
  VError SetNextSequenceNumber(sLONG8 next);
  // Moves the next sequence number on by the count (0 leaves it), so that new records skip it.
  VError SkipSequenceNumbers(sLONG8 count);

  // The fields and the SQL of the data table as they stand, rebuilt when the fields change.
  // Records keep the one they were made with, so field access needs no lock. Every layout lives
  // as long as the table (records hold the table), so records and queries keep a plain pointer.
  // What a record's write of a slot reads of its field, in one small block for all slots (the
  // field objects lie elsewhere in memory). A field's kind, length and flags never change.
  struct SlotForm {
    sLONG alphaLimit = 0;  // the most characters an alpha field keeps; 0 for other kinds
    DBQzFieldKind kind = DB_NONE;
    DBQzValue::Kind storage = DBQzValue::kNull;  // the value kind the field stores
    bool live = false;        // a field is in the slot
    bool storesAsGiven = false;  // a value of the storage kind is stored as it is
    bool neverNull = false;
  };
  struct DataStatements {
    std::vector<VRefPtr<CDBQzField>> slots;  // index = field number - 1; null = empty slot
    std::vector<SlotForm> forms;             // by slot
    std::vector<size_t> autoSequenceSlots;   // the slots a new record's sequence number fills
    std::vector<sWORD> columns;  // field numbers of the live fields, in column order
    std::vector<sWORD> kinds;
    std::vector<DBQzValue> empties;  // by slot: the values a new record starts with
    std::string load;    // SELECT st, f.. FROM t WHERE rn=?1
    std::string insert;  // INSERT INTO t(st, f..) VALUES(1, ?..)
    uLONG version = 0;
  };
  const DataStatements* GetDataStatements() const;
  uLONG GetLayoutVersion() const { return fLayoutVersion; }
  // A record from a statement row holding st and the layout's columns from column first on.
  VRefPtr<CDBQzRecord> RecordFromRow(sqlite3_stmt* row, int first, sLONG recordNumber, bool lock,
                                     CDBQzBaseContext* context, const DataStatements* layout, VError& outErr);

 private:
  friend class CDBQzBase;
  CDBQzTable(CDBQzBase* base, sLONG number, const DBQzUUID& uuid) : fBase(base), fNumber(number), fUUID(uuid) {}
  void Invalidate();  // fields or name changed
  const DataStatements* GetDataStatementsLocked() const;  // the base's mutex held
  // The next sequence number, taken without the base's lock once the base has seeded it.
  sLONG8 TakeSequenceNumber();

  CDBQzBase* fBase;
  sLONG fNumber;
  DBQzUUID fUUID;
  VString fName;
  bool fDeleted = false;
  bool fLeaveTagOnDelete = false;
  bool fHidden = false;
  sLONG fStamp = 1;
  VRefPtr<DBQzBag> fExtra;
  std::vector<VRefPtr<CDBQzField>> fFields;  // index = number - 1; null = empty slot
  std::set<sLONG> fRetiredFields;             // numbers of deleted fields (their slots stay empty)
  // The current layout, null until asked for: read without the lock (a layout outlives its
  // replacement), built and dropped under it.
  mutable std::atomic<const DataStatements*> fStatements{nullptr};
  mutable std::vector<std::unique_ptr<const DataStatements>> fLayouts;  // every one built
  std::atomic<uLONG> fLayoutVersion{1};
  // The next sequence number while it is the table's to give; 0 until the base seeds it from the
  // numbers it read (and again whenever the base reads or sets them).
  std::atomic<sLONG8> fNextSequence{0};
};

}  // namespace nexa
