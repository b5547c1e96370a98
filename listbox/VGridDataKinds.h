#pragma once
// The column data kinds whose rows come from the list box's window of cached rows: a field of
// the selection's records, an expression, a variable (whose value the row event sets).
#include "listbox/VGridData.h"
#include "listbox/VGridVariable.h"
#include "runtime/LegacyHandles.h"

class VQzTokens;

class VGridDataField : public VGridData, public IGridDataCache {
 public:
  VGridDataField() = default;
  // Takes the token line; the table and field when the text was resolved.
  VGridDataField(const nexa::VString& text, Handle tokens, nexa::sLONG table, nexa::sLONG field);
  // Kept only when it is a field data source.
  explicit VGridDataField(VDataSource* source);

  nexa::sLONG GetDataKind() const override { return kGridDataField; }
  VDataSource* GetDataSource(nexa::sLONG) const override { return fSource; }
  void SetDataSource(VDataSource* source, nexa::sLONG index) override;
  void SetCellValue(nexa::sLONG row, const nexa::VValueSingle* value, nexa::sLONG index) override;
  nexa::VValueSingle* GetCellValue(nexa::sLONG row, nexa::sLONG index) const override;
  uint8_t GetValueType() const override;
  bool IsReadOnly() const override;
  void SetValueTypeSetting(nexa::sLONG) override {}
  nexa::sLONG GetValueTypeSetting() const override { return 0; }
  void Bind(VFormGrid* listBox) override;
  void GetSourceText(nexa::VString& out) const override;
  void ReadFromBag(const nexa::VValueBag& bag, IQzDatabase* structure) override;
  void SaveToBag(nexa::VValueBag& bag, nexa::VString& outKind) const override;
  VGridData* Clone() const override;
  IGridDataCache* GetCache() override { return this; }

  // The field's table and number; -1 for the field when it cannot be found.
  nexa::sLONG FindColumnField(nexa::sLONG* outField) const;

 protected:
  ~VGridDataField() override;

 private:
  nexa::VString fText;
  Handle fTokens = nullptr;
  nexa::sLONG fTable = 0, fField = -1;
  VDataSource* fSource = nullptr;  // a VDataSource_field, retained
};

class VGridDataExpression : public VGridData, public IGridDataCache {
 public:
  VGridDataExpression() = default;
  // Takes the token line; a formula that did not parse, or is not whole, leaves the column
  // invalid.
  VGridDataExpression(const nexa::VString& text, Handle tokens);

  nexa::sLONG GetDataKind() const override { return kGridDataExpression; }
  VDataSource* GetDataSource(nexa::sLONG) const override { return fSource; }
  void SetDataSource(VDataSource* source, nexa::sLONG index) override;
  void SetCellValue(nexa::sLONG, const nexa::VValueSingle*, nexa::sLONG) override {}
  // Row 1 of an invalid expression reads its text of error, the others nothing.
  nexa::VValueSingle* GetCellValue(nexa::sLONG row, nexa::sLONG index) const override;
  uint8_t GetValueType() const override { return GridValueTypeFromSetting(fSetting); }
  bool IsReadOnly() const override { return true; }
  bool IsComputed() const override { return true; }
  void Bind(VFormGrid* listBox) override;
  bool GetVariableReference(VariableReference*) const override { return false; }
  void GetSourceText(nexa::VString& out) const override;
  void ReadFromBag(const nexa::VValueBag& bag, IQzDatabase* structure) override;
  void SaveToBag(nexa::VValueBag& bag, nexa::VString& outKind) const override;
  VGridData* Clone() const override;
  IGridDataCache* GetCache() override { return this; }

  bool IsValid() const { return fValid; }
  // The formula in a container the expression data source takes (null when invalid).
  VQzTokens* NewTokens() const;

 protected:
  ~VGridDataExpression() override;

 private:
  nexa::VString fText;
  Handle fTokens = nullptr;
  VDataSource* fSource = nullptr;  // a VDataSource_expression, retained
  bool fValid = false;
};

class VGridDataVariable : public VGridData, public IGridDataCache {
 public:
  VGridDataVariable();
  // Retains the binding.
  explicit VGridDataVariable(VGridVariable* binding);

  nexa::sLONG GetDataKind() const override { return kGridDataVariable; }
  VDataSource* GetDataSource(nexa::sLONG) const override { return fBinding->GetDataSource(); }
  void SetDataSource(VDataSource* source, nexa::sLONG index) override;
  void SetCellValue(nexa::sLONG row, const nexa::VValueSingle* value, nexa::sLONG index) override;
  nexa::VValueSingle* GetCellValue(nexa::sLONG row, nexa::sLONG index) const override;
  uint8_t GetValueType() const override;
  void Bind(VFormGrid* listBox) override;
  bool HasChanged() override { return fBinding->PollChange(); }
  void GetSourceText(nexa::VString& out) const override { out = fBinding->GetQualifiedName(); }
  void ReadFromBag(const nexa::VValueBag& bag, IQzDatabase* structure) override;
  void SaveToBag(nexa::VValueBag& bag, nexa::VString& outKind) const override;
  VGridData* Clone() const override;
  void NotifyValueChanged() override;
  IGridDataCache* GetCache() override { return this; }

  VGridVariable* GetBinding() const { return fBinding; }

 protected:
  ~VGridDataVariable() override;

 private:
  VGridVariable* fBinding;  // retained, never null
};

// The texts an invalid expression shows in its first row.
nexa::VString InvalidExpressionText();
// Whether a formula's text is whole: its brackets and quotes close and it does not end with an
// operator waiting for its operand.
bool CheckFormulaBalance(const nexa::VString& text);
