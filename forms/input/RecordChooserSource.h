#pragma once
// What the record chooser (ui/dialogs/RecordChooser.h) is given when following a relation finds
// several related records: the entry layer fills it, the dialog above shows it.
#include <functional>

#include "platform/fundus/VString.h"
#include "platform/fundus/VValue.h"

// The engine's collection interface. Errors are 64-bit: the component in the high 32 bits, the
// code in the low 32 bits; 0 is success.
class DBQzCollectionManager {
 public:
  virtual ~DBQzCollectionManager() = default;
  virtual nexa::sLONG8 ReserveRows(nexa::sLONG size, bool dropOld) = 0;
  virtual nexa::sLONG GetRowCount() const = 0;
  virtual nexa::sLONG GetColumnCount() const = 0;
  virtual bool TakesRawValues() const = 0;
  // Rows and columns from 1.
  virtual nexa::sLONG8 PutCellValue(nexa::sLONG row, nexa::sLONG column, const nexa::VValue* value) = 0;
  virtual nexa::sLONG8 PutRawCellValue(nexa::sLONG row, nexa::sLONG column, const void* data) = 0;
  virtual nexa::sLONG8 AppendCellValue(nexa::sLONG column, const nexa::VValue* value) = 0;
  virtual nexa::uLONG GetCollectionKind() const = 0;
};

// What the chooser shows: the table's name, the number of records, and the engine's fill of the
// first rows (it calls PutCellValue for rows 1 to the count given).
struct QzRecordChooserSource {
  nexa::VString tableName;
  nexa::sLONG recordCount = 0;
  bool secondField = false;
  std::function<void(DBQzCollectionManager& collection, nexa::sLONG rows)> fill;
};
