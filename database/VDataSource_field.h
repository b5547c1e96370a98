#pragma once
// The data source of a field: the field of the record loaded in a table context, whichever record
// that is at each access (none: the empty value of the field's kind, and writes are dropped, as
// the null record does). Commands read and write field parameters through it, forms their field
// objects.
#include "language/values/VDataSource.h"

class VDBTableContext;

class VDataSource_field : public VDataSource {
 public:
  // The context is not retained: it must outlive the data source.
  VDataSource_field(VDBTableContext* context, nexa::sWORD field, nexa::sLONG options);

  nexa::sWORD GetString(nexa::VString& out) override;
  nexa::sWORD SetString(const nexa::VString& value) override;
  nexa::sWORD SetBlobHandle(Handle data) override;
  nexa::sWORD SetBlobData(const void* bytes, nexa::sLONG count) override;
  nexa::sWORD GetBlobSize(nexa::sLONG* out) override;
  nexa::sWORD SetBlobSize(nexa::sLONG size, bool fill, uint8_t fillByte) override;
  nexa::sWORD GetVValue(nexa::VValue** out, bool* owned) override;
  nexa::sWORD SetVValue(nexa::VValue* value, nexa::sLONG options) override;
  nexa::sWORD GetTextLength(nexa::sLONG* out, bool unicode) override;
  VDataSource* Clone() const override;
  // The cell borrows from the data source's copy of the value, kept until the next read.
  nexa::sWORD GetValue(ValueCell* out) override;
  nexa::sWORD SetValue(ValueCell* value, nexa::sLONG options) override;
  // From the structure: an alpha field gives a string of its length (24), a picture 10, a float 1.
  uint8_t GetValueType(nexa::sLONG* declaredLength) override;
  bool GetReference(VariableReference* out) override;
  nexa::uLONG GetStamp() override;

  VDBTableContext* GetTableContext() const { return fContext; }
  nexa::sWORD GetField() const { return fField; }

 protected:
  ~VDataSource_field() override;

 private:
  VDBTableContext* fContext;
  nexa::sWORD fField;
  ValueCell fCache;  // the value of the last read
};
