#pragma once
// The data source of parameter N of a method call: cell N of the calling block's parameter cells
// (cell 0 is the result). A cell whose declared byte (its second byte) is set keeps its kind.
#include "language/values/VDataSource.h"

class calcblock;

class VDataSource_parameter : public VDataSource {
 public:
  VDataSource_parameter(calcblock* block, nexa::sLONG number, nexa::sLONG options);

  VDataSource* Clone() const override;
  nexa::sWORD GetValue(ValueCell* out) override;
  nexa::sWORD SetValue(ValueCell* value, nexa::sLONG options) override;
  bool CanChangeType() override;
  VDBLanguageContext* GetLanguageContext() const override;

  // Gives the parameter a declared kind, converting its value: -5 for an array kind, -1 for a
  // parameter the call does not have.
  nexa::sWORD DeclareParameter(uint8_t type, nexa::sLONG declaredLength);

 protected:
  ~VDataSource_parameter() override;

 private:
  ValueCell* Cell() const;

  calcblock* fBlock;  // not retained: the call outlives the data source
  nexa::sLONG fNumber;
};
