#pragma once
#include "platform/fundus/VValue.h"

namespace nexa {

class VString;

class VReal : public VValueSingle {
 public:
  VReal() = default;
  explicit VReal(Real v) : fValue(v) {}
  ValueKind GetValueKind() const override { return VK_REAL; }
  VValue* Clone() const override { return new VReal(*this); }

  Real GetReal() const override { return fValue; }
  sLONG8 GetLong8() const override;
  void FromReal(Real v) override {
    fValue = v;
    fIsNull = false;
  }
  void GetString(VString& out) const override;

  // The XML Schema lexical form: "INF", "-INF", "NaN", else the shortest text that reads back
  // as the same double ("0.1", "1234.5", "1e+20").
  static void RealToXMLString(Real value, VString& out);
  void GetXMLString(VString& out) const { RealToXMLString(fValue, out); }

 private:
  Real fValue = 0;
};

}  // namespace nexa
