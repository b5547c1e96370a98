#pragma once
// Data sources bound to a value cell the caller holds, and the one bound to nothing.
#include "language/values/VDataSource.h"

// Reads nothing (-1), refuses writes (-6).
class VDataSource_null : public VDataSource {
 public:
  VDataSource_null() : VDataSource(kDataSourceConvert) {}
  VDataSource* Clone() const override;

 protected:
  ~VDataSource_null() override;
};

// A cell of the caller's (not owned): commands use it for their result cell. The cell may change
// kind when the free-type flag is set or while it is undefined or untyped.
class VDataSource_value : public VDataSource {
 public:
  VDataSource_value(ValueCell* cell, bool freeType, nexa::sLONG options);
  VDataSource* Clone() const override;
  nexa::sWORD GetValue(ValueCell* out) override;
  nexa::sWORD SetValue(ValueCell* value, nexa::sLONG options) override;
  uint8_t GetValueType(nexa::sLONG* declaredLength) override;
  bool CanChangeType() override;

 protected:
  ~VDataSource_value() override;

 private:
  ValueCell* fCell;
  bool fFreeType;
};

// A cell of the caller's that cannot be written: commands use it for literal parameters.
class VDataSource_const_value : public VDataSource {
 public:
  VDataSource_const_value(const ValueCell* cell, nexa::sLONG options);
  VDataSource* Clone() const override;
  nexa::sWORD GetValue(ValueCell* out) override;
  nexa::sWORD SetValue(ValueCell* value, nexa::sLONG options) override;

 protected:
  ~VDataSource_const_value() override;

 private:
  const ValueCell* fCell;
};
