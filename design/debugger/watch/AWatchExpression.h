#pragma once
// Typed or pointed-at formula code turned into watch nodes: one item with its subscripts becomes
// the item's own node, anything else an expression evaluated at every drawing. Also the items of
// the inspected line and the one before it, and the properties and elements of object values.
#include "design/debugger/watch/AWatch.h"
#include "platform/fundus/VJSONValue.h"
#include "runtime/LegacyHandles.h"

class VQzTokens;

// The node of one token (null for tokens that name no item); both indices -1.
struct FormulaToken;
AWatch* WatchFromToken(const FormulaToken& token);
// Takes over the code: disposed, or kept by the expression node made of it.
AWatch* WatchFromFormula(Handle code);
// Reads one or two subscripts (opening brace, number literal, closing brace) after the item at
// the position, up to the code's end: false for anything else. Absent indices are -1.
bool ParseSubscripts(Handle code, nexa::sWORD* ioPosition, nexa::sLONG* outIndex, nexa::sLONG* outSecond);

class AWatchExpression final : public AWatch {
 public:
  // Takes over the code (a token line); null allowed.
  explicit AWatchExpression(Handle code);
  ~AWatchExpression() override;
  const nexa::VString& GetText() const { return fText; }
  bool CanEditName() const override { return true; }
  bool IsSameWatch(AWatch& other, AWatchContext& ctx) override;
  AWatch* Clone() const override;
  void GetName(nexa::VString& out, AWatchContext& ctx, uint8_t options) override;
  void GetValue(nexa::VString& out, AWatchContext& ctx, uint8_t options) override;
  nexa::sWORD GetIconID() const override { return 875; }
  nexa::VError ReadFromStream(nexa::VStream& stream, nexa::sLONG flags) override;
  nexa::VError WriteToStream(nexa::VStream& stream) const override;

 private:
  Handle fCode = nullptr;
  nexa::VString fText;
};

// The items of the inspected level's line and the line before (the most recently met first).
class AWatchLineObjects final : public AWatchCategory {
 public:
  AWatchLineObjects() : AWatchCategory(kCategoryLineObjects) {}
  AWatch* Clone() const override { return new AWatchLineObjects; }
  void FillChildrenOnExpand(AWatchContext& ctx, nexa::sLONG row) override;
  bool Refresh(AWatchContext& ctx, nexa::sLONG row, nexa::sLONG mode, const WatchRowDescription& queried) override;
  nexa::sWORD GetIconID() const override { return 873; }
};

// Rows under the row for an object's properties (sorted by name) or an array's elements.
void AddJSONRows(const nexa::VJSONValue& value, AWatchContext& ctx, nexa::sLONG row);

// A row under an object's or an array's row: what it shows, edits and expands is the JSON value
// it stands for, while there is one; such rows are not saved.
class AWatchJSONMember : public AWatch {
 public:
  bool IsSameWatch(AWatch&, AWatchContext&) override { return false; }
  void GetName(nexa::VString& out, AWatchContext& ctx, uint8_t options) override;
  void GetValue(nexa::VString& out, AWatchContext& ctx, uint8_t options) override;
  bool CanEditValue(AWatchContext& ctx) override;
  bool SetValue(const nexa::VString& text, AWatchContext& ctx) override;
  void DescribeRow(WatchRowDescription& row, AWatchContext& ctx) override;
  void Expand(AWatchContext& ctx, nexa::sLONG row) override;
  void Collapse(AWatchContext& ctx, nexa::sLONG row) override;
  nexa::sWORD GetIconID() const override { return 866; }
  nexa::VError ReadFromStream(nexa::VStream& stream, nexa::sLONG flags) override;
  nexa::VError WriteToStream(nexa::VStream& stream) const override;

 protected:
  using AWatch::AWatch;
  // The row's name, before any type.
  virtual void GetLabel(nexa::VString& out) const = 0;
  // The value the row stands for; false when it stands for none.
  virtual bool GetMember(nexa::VJSONValue& out) const = 0;
  virtual bool SetMember(const nexa::VJSONValue& value) = 0;
};

class AWatchJSONObjectProperty final : public AWatchJSONMember {
 public:
  AWatchJSONObjectProperty(nexa::VJSONObject* object, const nexa::VString& name);
  ~AWatchJSONObjectProperty() override;
  AWatch* Clone() const override { return new AWatchJSONObjectProperty(fObject, fName); }

 private:
  void GetLabel(nexa::VString& out) const override { out = fName; }
  bool GetMember(nexa::VJSONValue& out) const override;
  bool SetMember(const nexa::VJSONValue& value) override;
  nexa::VJSONObject* fObject;  // retained
  nexa::VString fName;
};

class AWatchJSONArrayValue final : public AWatchJSONMember {
 public:
  AWatchJSONArrayValue(nexa::VJSONArray* array, nexa::sLONG position);
  ~AWatchJSONArrayValue() override;
  AWatch* Clone() const override { return new AWatchJSONArrayValue(fArray, fPosition); }

 private:
  void GetLabel(nexa::VString& out) const override;
  bool GetMember(nexa::VJSONValue& out) const override;
  bool SetMember(const nexa::VJSONValue& value) override;
  bool Inside() const { return fPosition >= 0 && fPosition < fArray->GetCount(); }
  nexa::VJSONArray* fArray;  // retained
  nexa::sLONG fPosition;
};
