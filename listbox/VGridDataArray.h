#pragma once
// The array kind of column data: the elements of one array variable, or of one array per level
// for the first column of a hierarchical list box. Row r is element r of the array.
#include "listbox/VGridData.h"
#include "listbox/VGridVariable.h"

class VGridDataArray : public VGridData {
 public:
  VGridDataArray() = default;
  VGridDataArray(const nexa::VString& name, uint8_t scope);
  explicit VGridDataArray(VDataSource* source);
  VGridDataArray(const VGridDataArray& other);

  nexa::sLONG GetDataKind() const override { return kGridDataArray; }
  VDataSource* GetDataSource(nexa::sLONG index) const override;
  void SetDataSource(VDataSource* source, nexa::sLONG index) override;
  void SetCellValue(nexa::sLONG row, const nexa::VValueSingle* value, nexa::sLONG index) override;
  nexa::VValueSingle* GetCellValue(nexa::sLONG row, nexa::sLONG index) const override;
  nexa::sLONG GetArrayCount() const override;
  bool InsertRows(nexa::sLONG position, nexa::sLONG count, std::vector<VDataSource*>* done) override;
  bool DeleteRows(nexa::sLONG position, nexa::sLONG count, std::vector<VDataSource*>* done) override;
  bool MoveRow(nexa::sLONG from, nexa::sLONG to, std::vector<VDataSource*>* done) override;
  uint8_t GetValueType() const override;
  void Bind(VFormGrid* listBox) override;
  bool HasChanged() override;
  void GetSourceText(nexa::VString& out) const override;
  void ReadFromBag(const nexa::VValueBag& bag, IQzDatabase* structure) override;
  void SaveToBag(nexa::VValueBag& bag, nexa::VString& outKind) const override;
  VGridData* Clone() const override { return new VGridDataArray(*this); }
  void NotifyValueChanged() override;
  void KeepFirstArrayOnly() override;

  // Hierarchical: index -1 the last binding, past the end none; otherwise always the first.
  VGridVariable* GetVariable(nexa::sLONG index) const;
  void AddVariable(VGridVariable* binding);
  void SetVariableAt(VGridVariable* binding, nexa::sLONG index);
  void SetVariableByNameAt(const nexa::VString& name, uint8_t scope, nexa::sLONG index);
  void RemoveVariablesFrom(nexa::sLONG index);
  void ClearVariables() { RemoveVariablesFrom(0); }
  nexa::sLONG CountVariables() const { return nexa::sLONG(fBindings.size()); }
  // The number of elements of the first array (0 without one).
  nexa::sLONG GetElementCount() const;

 protected:
  ~VGridDataArray() override;

 private:
  template <class F>
  bool ForEachArray(std::vector<VDataSource*>* done, F&& f);

  std::vector<VGridVariable*> fBindings;  // retained
};
