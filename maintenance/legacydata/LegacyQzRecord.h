#pragma once
// One record body of a legacy data file decoded into memory (fixed values, variable values,
// subrecord lists), read as any value type with the legacy conversions, and written into a
// record of the engine, the subrecords of former subtables into their related tables.
#include <memory>
#include <string>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/storex/CDBQzField.h"

namespace nexa {
class CDBQzBaseContext;
class CDBQzRecord;
class CDBQzSubtableValue;
class CDBQzTable;
}  // namespace nexa
class LegacyQzDataMultiLangConverter;
class VImportLog;
class LegacyQzRecord;

// The value types of legacy fields.
enum : nexa::sLONG {
  kLegacyAlpha = 0, kLegacyReal = 1, kLegacyText = 2, kLegacyPicture = 3, kLegacyDate = 4, kLegacyBoolean = 6,
  kLegacySubtable = 7, kLegacyInteger = 8, kLegacyLong = 9, kLegacyTime = 11, kLegacyLong8 = 25, kLegacyBlob = 30,
  kLegacyNotWritten = 35, kLegacyOther = 5
};
bool IsLegacyValueType(nexa::sLONG type);

// A value read from a legacy record. Texts are legacy (Mac) bytes.
struct LegacyQzValue {
  std::string text;                // 0: at most 80 bytes; 2: the text
  std::vector<nexa::uBYTE> bytes;  // 3, 30
  nexa::sLONG length = 0;          // 2, 3, 30: the value's length, -1 at 32,768 bytes or more
  nexa::Real real = 0;
  nexa::sLONG8 number = 0;         // 6, 8, 9, 11, 25
  nexa::sWORD day = 0, month = 0, year = 0;
  const std::vector<std::unique_ptr<LegacyQzRecord>>* subrecords = nullptr;
};

struct LegacyQzFieldEntry {
  nexa::uBYTE type = 0;
  nexa::uBYTE flag = 0;
  nexa::sWORD offset = 0;
  bool hasValue = false;                     // 2, 3, 30: a variable value was read
  std::vector<nexa::uBYTE> variable;         // 2, 3, 30
  std::vector<std::unique_ptr<LegacyQzRecord>> subrecords;  // 7
};

struct LegacyQzMemoryRecord {
  nexa::sLONG fieldCount = 0;
  bool hasVariable = false, hasSubrecords = false;
  nexa::sLONG fixedLength = 0;
  bool modified = false;
  std::vector<LegacyQzFieldEntry> fields;
  std::vector<nexa::uBYTE> fixed;
};

class LegacyQzRecord {
 public:
  LegacyQzRecord(nexa::sWORD number, nexa::sLONG8 recordNumber,
                 const std::vector<nexa::VRefPtr<nexa::CDBQzField>>* fieldList, bool subrecord,
                 nexa::sLONG8 parentRecordNumber);
  ~LegacyQzRecord();

  // Decodes one body from `position` and leaves it past the body (subrecords and variable values
  // included). Success without a record at the end of a subrecord list.
  nexa::VError Decode(const nexa::uBYTE* body, nexa::sLONG length, nexa::sLONG& position, VImportLog* log,
                      int depth = 0);
  nexa::VError GetFieldValue(nexa::sLONG type, nexa::sLONG field, LegacyQzValue& out);
  // Subtable values made for the record's subtable fields are handed back: they are saved once
  // the record has its number.
  nexa::VError WriteToEngineRecord(nexa::CDBQzBaseContext* context, nexa::CDBQzTable* table, nexa::CDBQzRecord* record,
                                   VImportLog* log, LegacyQzDataMultiLangConverter* charsets,
                                   std::vector<std::unique_ptr<nexa::CDBQzSubtableValue>>* pendingSubtables);
  void ReleaseData();

  bool IsDecoded() const { return fRecord != nullptr; }
  const LegacyQzMemoryRecord* GetMemoryRecord() const { return fRecord.get(); }
  nexa::sLONG8 GetRecordNumber() const { return fRecordNumber; }

 private:
  void LogRecordError(VImportLog* log, nexa::sLONG code) const;
  void LogFieldError(VImportLog* log, nexa::sLONG code, nexa::sLONG field) const;
  // An error of field `field` of this subrecord, which belongs to its parent's subtable field.
  void LogSubrecordFieldError(VImportLog* log, nexa::sLONG code, nexa::sLONG field) const;

  nexa::sWORD fNumber;
  nexa::sLONG8 fRecordNumber;
  bool fSubrecord;
  nexa::sLONG8 fParentRecordNumber;
  std::unique_ptr<LegacyQzMemoryRecord> fRecord;
  const std::vector<nexa::VRefPtr<nexa::CDBQzField>>* fFieldList;
};

// The value type an engine field takes from a legacy field, and for alphanumeric fields the
// maximum length.
nexa::sLONG LegacyValueTypeOfEngineField(const nexa::CDBQzField& field, nexa::sLONG* outMaxLength);
