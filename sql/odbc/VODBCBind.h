#pragma once
// The tie between one statement parameter or result column and a language object (a variable,
// an array or a field): taking the value to send for a row, storing a column value received.
#include "language/values/ValueCell.h"
#include "platform/fundus/VObject.h"

class VDataSource;
class VDataSource_field;
class VODBCConnection;
class VODBCParameter;
struct CommandCall;
namespace nexa {
class VValue;
}

class VODBCBind : public nexa::VObject {
 public:
  VODBCBind(VODBCConnection* connection, VDataSource* source, bool parameter, nexa::sLONG direction = 1);
  ~VODBCBind() override;

  // Rows this object sends: the selection's records for a field, the elements of an array, else 1.
  nexa::sLONG GetRowCount() const;
  void ClearArray();
  // Characters of the text to send (the element's, for an array); 255 for a picture; the byte
  // size of a BLOB; 0 for other kinds.
  nexa::sLONG GetTextLength(nexa::sLONG element) const;
  // The kind of the value that row `row` sends (an array gives its element kind).
  uint8_t GetRowType() const;
  // The value of row `row` (1-based) into a cell the caller clears.
  bool GetRowValue(nexa::sLONG row, ValueCell* out) const;
  // A received value (null: SQL NULL) into the object: an array gets a new last element.
  nexa::sWORD ReceiveValue(const CommandCall& call, const nexa::VValue* value);
  bool IsArray() const;
  bool IsField() const { return fField != nullptr; }
  bool IsParameter() const { return fParameter; }
  nexa::sLONG GetDirection() const { return fDirection; }
  VDataSource* GetSource() const { return fSource; }
  VDataSource_field* GetFieldSource() const { return fField; }
  // Arrays receive their rows into a work cell, written back once by Flush.
  nexa::sWORD Flush();

 private:
  [[maybe_unused]] VODBCConnection* fConnection;
  VDataSource_field* fField;
  VDataSource* fSource;
  bool fParameter;
  nexa::sLONG fDirection;
  ValueCell fWork{};
  bool fHasWork = false;
};

// A data source that owns a copy of a value: a parameter bound by its value at one moment.
VDataSource* NewOwnedValueDataSource(const ValueCell* value);

// The element kind of an array kind (text for the kinds without one).
uint8_t ODBCElementTypeOf(uint8_t arrayType);
