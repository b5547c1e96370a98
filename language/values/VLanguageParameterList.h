#pragma once
// The cells program code hands to a language method: cell 0 receives the result, cells 1..N-1
// are the parameters. Typed setters and getters convert through the value conversions.
#include "language/values/ValueCell.h"
#include "platform/fundus/Kernel.h"
#include "runtime/LegacyHandles.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

namespace nexa {
class VJSONValue;
class VValue;
}  // namespace nexa

class VLanguageParameterList : public nexa::VObject {
 public:
  // Count <= 0 gives no cells; cell 0 takes the result type, the others are undefined.
  VLanguageParameterList(nexa::sLONG count, uint8_t resultType);
  ~VLanguageParameterList() override;
  VLanguageParameterList(const VLanguageParameterList&) = delete;
  VLanguageParameterList& operator=(const VLanguageParameterList&) = delete;

  void Swap(VLanguageParameterList& other);
  nexa::sLONG GetCount() const { return fCount; }
  // The cells, for a method call; null without cells.
  ValueCell* GetCells() const;

  // Setters do nothing and getters answer their default outside 0..count-1. A cell that already
  // has a kind keeps it when the value converts into it and is left unchanged otherwise.
  void SetBoolean(nexa::sLONG n, bool value);
  void SetLong(nexa::sLONG n, nexa::sLONG value);
  void SetReal(nexa::sLONG n, double value);
  void SetString(nexa::sLONG n, const nexa::VString& value);
  bool GetBoolean(nexa::sLONG n) const;
  nexa::sLONG GetLong(nexa::sLONG n) const;
  double GetReal(nexa::sLONG n) const;
  void GetString(nexa::sLONG n, nexa::VString& out) const;
  void SetJSONValue(nexa::sLONG n, const nexa::VJSONValue& value, bool localDates);
  void GetJSONValue(nexa::sLONG n, nexa::VJSONValue& out, bool localDates) const;
  // Error 3 of component 'nexa' outside the cells or when the value does not convert into the
  // cell's kind, 100 when it has no cell form.
  nexa::VError SetVValue(nexa::sLONG n, const nexa::VValue& value);

 private:
  ValueCell* Cell(nexa::sLONG n) const;
  void AssignTemporary(nexa::sLONG n, ValueCell* temporary);

  Handle fCells = nullptr;
  nexa::sLONG fCount = 0;
};

// Clears cells 0..count-1 of a block of whole cells and disposes it; the block becomes null and
// the count 0.
void DisposeValueCellArray(Handle& block, nexa::sLONG& count);
// The same for cells 0..count (count + 1 cells); the count becomes -1.
void DisposeValueCellBlock(Handle& block, nexa::sLONG& count);
