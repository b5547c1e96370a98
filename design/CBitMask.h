#pragma once
// A fixed set of bits, most significant bit first in each byte.
#include <cstdint>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class CBitMask : public nexa::VObject {
 public:
  explicit CBitMask(nexa::sLONG bitCount);
  ~CBitMask() override;

  virtual void DebugDump(nexa::VString& out) const;

  void Set(nexa::sLONG bit);
  void SetRange(nexa::sLONG first, nexa::sLONG count);
  // False outside the set.
  bool Test(nexa::sLONG bit) const;

 private:
  nexa::sLONG fBitCount;
  std::vector<uint8_t> fBytes;
};
