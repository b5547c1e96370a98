#pragma once
// The record loaded in a table context, as field data sources, forms, lists and commands read
// and write it. A table context never hands out engine records: VDBRecord_dbqz wraps a loaded
// engine record, VDBRecord_null stands for the absence of one.
//
// Field numbers are 1-based; a field is valid when the context's table proxy has a field in
// that slot. Field operations answer 0 or one of the codes below. Values travel as language value
// cells or as toolbox values; each field kind has one toolbox kind (see EngineFieldValues.h).
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/fundus/VValue.h"
#include "platform/storex/CDBQzRecord.h"

class VDBTableContext;
class VDBQzTableProxy;
struct ValueCell;

enum : nexa::sLONG {
  kRecErr_NoSuchField = -1,
  kRecErr_WrongKind = -2,     // not the kind the operation needs, or a conversion failed
  kRecErr_BlobResize = -3,    // the BLOB could not be resized or filled
  kRecErr_NoValue = -4,       // no value, or a BLOB byte could not be read or written
  kRecErr_NullValue = -5,     // a null toolbox value was given
  kRecErr_Refused = -6,       // the null record refuses the change
  kRecErr_OutOfRange = -7,    // a character or byte position outside the value
};

// SetFieldValue and SetFieldVValue: flag 2 consumes the given cell or value whatever the result;
// the others go to the conversion of a cell of another kind.
enum : nexa::sLONG { kFieldSet_Consume = 2 };

// The values of the fields of a record of its own kind, as cells and as value objects, declared
// at once in its class.
#define QZ_RECORD_FIELD_VALUE_OVERRIDES                                                                            \
  nexa::sLONG GetFieldValue(nexa::sLONG field, nexa::sLONG element, ValueCell* out) override;                      \
  nexa::sLONG SetFieldValue(nexa::sLONG field, ValueCell* cell, nexa::sLONG flags) override;                       \
  nexa::sLONG GetFieldVValue(nexa::sLONG field, nexa::sLONG element, nexa::VValue** out, bool* outOwned) override; \
  nexa::sLONG SetFieldVValue(nexa::sLONG field, nexa::VValue* value, nexa::sLONG flags) override

// The characters, text lengths and blob sizes of the fields of a record of its own kind,
// declared at once in its class.
#define QZ_RECORD_FIELD_PART_OVERRIDES                                                                               \
  nexa::sLONG GetFieldCharacter(nexa::sLONG field, nexa::sLONG position, ValueCell* out, bool asCharacter) override; \
  nexa::sLONG SetFieldCharacter(nexa::sLONG field, nexa::sLONG position, const ValueCell* cell,                      \
                                bool asCharacter) override;                                                          \
  nexa::sLONG GetFieldTextLength(nexa::sLONG field, nexa::sLONG* outLength, bool inCharacters) override;             \
  nexa::sLONG GetFieldBlobSize(nexa::sLONG field, nexa::sLONG* outSize) override;                                    \
  nexa::sLONG SetFieldBlobSize(nexa::sLONG field, nexa::sLONG size, bool fill, nexa::uBYTE fillByte) override

class VDBRecord : public nexa::VRefCountable {
 public:
  explicit VDBRecord(VDBTableContext* context) : fContext(context) {}
  VDBTableContext* GetTableContext() const { return fContext; }

  virtual void DebugDump(nexa::VString& out) const;
  virtual nexa::VRefPtr<VDBRecord> CloneRecord() const = 0;
  virtual nexa::sLONG GetRecordNumber() const = 0;
  virtual bool IsFieldModified(nexa::sLONG field) const = 0;
  virtual void TouchField(nexa::sLONG field) = 0;
  virtual bool IsModified() const = 0;
  virtual bool IsFieldTouched(nexa::sLONG field) const = 0;
  virtual void SetFieldTouched(nexa::sLONG field, bool on) = 0;
  // The changed-field marks (the fields touched since the record was loaded, as Modified reads
  // them); clearing them leaves what the record will save.
  virtual void ClearChangedMarks() = 0;
  virtual bool HasChangedMarks() const = 0;
  virtual bool IsNew() const = 0;
  virtual bool GetNewAtLoad() const = 0;
  virtual void ClearNewAtLoad() = 0;
  virtual void SetNewAtLoad() = 0;
  virtual bool IsFieldEmpty(nexa::sLONG field) = 0;
  virtual nexa::sLONG GetFieldStamp(nexa::sLONG field) const = 0;
  // The cell must hold nothing; on an error it becomes undefined.
  virtual nexa::sLONG GetFieldValue(nexa::sLONG field, nexa::sLONG element, ValueCell* out) = 0;
  virtual nexa::sLONG SetFieldValue(nexa::sLONG field, ValueCell* cell, nexa::sLONG flags) = 0;
  // A value the caller owns when outOwned says so; else it stays valid while the record is loaded.
  virtual nexa::sLONG GetFieldVValue(nexa::sLONG field, nexa::sLONG element, nexa::VValue** out, bool* outOwned) = 0;
  virtual nexa::sLONG SetFieldVValue(nexa::sLONG field, nexa::VValue* value, nexa::sLONG flags) = 0;
  virtual nexa::sLONG GetFieldText(nexa::sLONG field, nexa::sLONG element, nexa::VString& out);
  virtual nexa::sLONG SetFieldText(nexa::sLONG field, const nexa::VString& text);
  // Position is 1-based; as character: one character of a text, else a legacy character or a
  // BLOB byte as a longint.
  virtual nexa::sLONG GetFieldCharacter(nexa::sLONG field, nexa::sLONG position, ValueCell* out, bool asCharacter) = 0;
  virtual nexa::sLONG SetFieldCharacter(nexa::sLONG field, nexa::sLONG position, const ValueCell* cell,
                                        bool asCharacter) = 0;
  virtual nexa::sLONG GetFieldTextLength(nexa::sLONG field, nexa::sLONG* outLength, bool inCharacters) = 0;
  virtual nexa::sLONG GetFieldBlobSize(nexa::sLONG field, nexa::sLONG* outSize) = 0;
  virtual nexa::sLONG SetFieldBlobSize(nexa::sLONG field, nexa::sLONG size, bool fill, nexa::uBYTE fillByte) = 0;
  virtual nexa::sLONG SetFieldBlobData(nexa::sLONG field, const void* data, nexa::sLONG size) = 0;
  virtual bool IsPristineNewRecord() const = 0;
  virtual void ApplyEngineFieldChanges() = 0;
  virtual nexa::CDBQzRecord* GetEngineRecord() const = 0;

 protected:
  ~VDBRecord() override = default;
  // The context's table proxy has a field with that number.
  bool IsValidField(nexa::sLONG field) const;
  VDBQzTableProxy* GetProxy() const;

 private:
  VDBTableContext* fContext;  // not retained: the context outlives its records
};

// A record's touched fields, a bit a field number: a record takes a mark for each value it is
// given, where a tree's node made and freed for each was a twentieth of an import.
class VDBFieldMarks {
 public:
  void insert(nexa::sLONG field) {
    if (field < 0 || field > kMostBits) {
      fOthers.insert(field);
      return;
    }
    const size_t word = size_t(field) / 64;
    if (word >= fBits.size()) fBits.resize(word + 1, 0);
    const uint64_t bit = uint64_t(1) << (field % 64);
    if (!(fBits[word] & bit)) ++fCount;
    fBits[word] |= bit;
  }
  void erase(nexa::sLONG field) {
    if (field < 0 || field > kMostBits) {
      fOthers.erase(field);
      return;
    }
    const size_t word = size_t(field) / 64;
    const uint64_t bit = uint64_t(1) << (field % 64);
    if (word >= fBits.size() || !(fBits[word] & bit)) return;
    fBits[word] &= ~bit;
    --fCount;
  }
  bool contains(nexa::sLONG field) const {
    if (field < 0 || field > kMostBits) return fOthers.contains(field);
    const size_t word = size_t(field) / 64;
    return word < fBits.size() && (fBits[word] >> (field % 64) & 1) != 0;
  }
  bool empty() const { return fCount == 0 && fOthers.empty(); }
  void clear() {
    std::fill(fBits.begin(), fBits.end(), 0);
    fCount = 0;
    fOthers.clear();
  }

 private:
  static constexpr nexa::sLONG kMostBits = 32767;  // the field numbers a table has
  std::vector<uint64_t> fBits;
  size_t fCount = 0;
  std::set<nexa::sLONG> fOthers;  // numbers no table has, kept as they were given
};

class VDBRecord_dbqz : public VDBRecord {
 public:
  VDBRecord_dbqz(VDBTableContext* context, nexa::CDBQzRecord* record);

  nexa::VRefPtr<VDBRecord> CloneRecord() const override;
  nexa::sLONG GetRecordNumber() const override { return fRecord->GetRecordNumber(); }
  bool IsFieldModified(nexa::sLONG field) const override { return fRecord->IsFieldModified(field); }
  void TouchField(nexa::sLONG field) override;
  bool IsModified() const override { return fRecord->IsModified(); }
  bool IsFieldTouched(nexa::sLONG field) const override { return fTouched.contains(field); }
  void SetFieldTouched(nexa::sLONG field, bool on) override;
  void ClearChangedMarks() override { fTouched.clear(); }
  bool HasChangedMarks() const override { return !fTouched.empty(); }
  bool IsNew() const override { return fRecord->IsNew(); }
  bool GetNewAtLoad() const override { return fNewAtLoad; }
  void ClearNewAtLoad() override { fNewAtLoad = false; }
  void SetNewAtLoad() override { fNewAtLoad = true; }
  bool IsFieldEmpty(nexa::sLONG field) override;
  nexa::sLONG GetFieldStamp(nexa::sLONG field) const override { return fRecord->GetFieldStamp(field); }
  QZ_RECORD_FIELD_VALUE_OVERRIDES;
  nexa::sLONG GetFieldText(nexa::sLONG field, nexa::sLONG element, nexa::VString& out) override;
  nexa::sLONG SetFieldText(nexa::sLONG field, const nexa::VString& text) override;
  QZ_RECORD_FIELD_PART_OVERRIDES;
  nexa::sLONG SetFieldBlobData(nexa::sLONG field, const void* data, nexa::sLONG size) override;
  bool IsPristineNewRecord() const override { return fRecord->IsNew() && fRecord->GetStamp() == 0; }
  void ApplyEngineFieldChanges() override;
  nexa::CDBQzRecord* GetEngineRecord() const override { return fRecord.Get(); }

  // The value object of a field as the record keeps it for the loaded engine record: valid while
  // the record is loaded; a subtable field gives its nexa::CDBQzSubtableValue.
  nexa::sLONG GetEngineFieldValue(nexa::sLONG field, nexa::sLONG element, nexa::VValue** out);
  // The subtable values read through this record that hold changes, and their saving under the
  // record's (stored) number.
  bool HasModifiedSubtables() const;
  nexa::VError SaveSubtables();
  // A subtable field's value made elsewhere (the subrecords a server sent); the record owns it.
  void AdoptSubtableValue(nexa::sLONG field, nexa::VValue* value);

 protected:
  ~VDBRecord_dbqz() override;

 private:
  struct FieldValue {
    std::unique_ptr<nexa::VValue> value;
    nexa::sLONG stamp;  // the engine's field stamp the value was read at
  };
  // Writes a field's value object back into the engine record, which marks the field changed,
  // and takes back what the engine kept (an alpha cut to its length).
  void CommitField(nexa::sLONG field);
  nexa::DBQzFieldKind FieldKind(nexa::sLONG field) const;
  // A cell of the field's language type holding the given cell converted; false when it cannot be.
  bool ConvertForField(nexa::sLONG field, const ValueCell* cell, nexa::sLONG flags, ValueCell* out) const;
  nexa::sLONG AssignCell(nexa::sLONG field, nexa::VValue* value, const ValueCell* cell, nexa::sLONG flags);
  // A value of the field's own kind for a field the record holds no toolbox copy of (a new
  // record being filled) goes to the engine without one: the copy is made from the engine's value
  // when the field is next read. False, nothing done, for any other value.
  bool SetFieldValueWithoutCopy(nexa::sLONG field, const ValueCell* cell);

  nexa::VRefPtr<nexa::CDBQzRecord> fRecord;
  bool fNewAtLoad;
  VDBFieldMarks fTouched;
  std::map<nexa::sLONG, FieldValue> fValues;
};

class VDBRecord_null : public VDBRecord {
 public:
  explicit VDBRecord_null(VDBTableContext* context) : VDBRecord(context) {}

  nexa::VRefPtr<VDBRecord> CloneRecord() const override;
  nexa::sLONG GetRecordNumber() const override { return -1; }
  bool IsFieldModified(nexa::sLONG) const override { return false; }
  void TouchField(nexa::sLONG) override {}
  bool IsModified() const override { return false; }
  bool IsFieldTouched(nexa::sLONG) const override { return false; }
  void SetFieldTouched(nexa::sLONG, bool) override {}
  void ClearChangedMarks() override {}
  bool HasChangedMarks() const override { return false; }
  bool IsNew() const override { return false; }
  bool GetNewAtLoad() const override { return false; }
  void ClearNewAtLoad() override {}
  void SetNewAtLoad() override {}
  bool IsFieldEmpty(nexa::sLONG) override { return false; }
  nexa::sLONG GetFieldStamp(nexa::sLONG) const override { return 0; }
  QZ_RECORD_FIELD_VALUE_OVERRIDES;
  QZ_RECORD_FIELD_PART_OVERRIDES;
  nexa::sLONG SetFieldBlobData(nexa::sLONG field, const void* data, nexa::sLONG size) override;
  bool IsPristineNewRecord() const override { return false; }
  void ApplyEngineFieldChanges() override {}
  nexa::CDBQzRecord* GetEngineRecord() const override { return nullptr; }

 protected:
  ~VDBRecord_null() override = default;
};
