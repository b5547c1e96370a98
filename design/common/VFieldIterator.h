#pragma once
// Walks the used field numbers of a table in ascending order; deleted numbers are skipped.
#include "platform/fundus/VObject.h"

class VDBQzTableProxy;

class VFieldIterator : public nexa::VObject {
 public:
  explicit VFieldIterator(const VDBQzTableProxy* proxy);
  nexa::sWORD GetFieldNumber() const { return fField; }  // 0 at the end
  bool IsAtEnd() const { return fField == 0; }
  bool Next();  // false at the end

 private:
  const VDBQzTableProxy* fProxy;
  nexa::sWORD fField;
};
