#pragma once
#include "platform/fundus/VNumberValue.h"

namespace nexa {

// A double value.
class VReal final : public VNumberValue<Real, VK_REAL> {
 public:
  using VNumberValue::VNumberValue;
  VValue* Clone() const override { return new VReal(*this); }

  // The shortest text that reads back as the same double, in the XML Schema lexical form
  // (plain decimals from 1e-6 to below 1e21, an exponent outside; INF, -INF and NaN).
  static void RealToXMLString(Real value, VString& out);
  // The same digits for a float's own precision.
  static void FloatToXMLString(float value, VString& out);
};

// A single-precision real value.
class VFloat final : public VNumberValue<float, VK_FLOAT> {
 public:
  using VNumberValue::VNumberValue;
  VValue* Clone() const override { return new VFloat(*this); }
};

}  // namespace nexa
