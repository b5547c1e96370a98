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

class AWatchJSONObjectProperty final : public AWatch {
 public:
  AWatchJSONObjectProperty(nexa::VJSONObject* object, const nexa::VString& name);
  ~AWatchJSONObjectProperty() override;
  AWatch* Clone() const override { return new AWatchJSONObjectProperty(fObject, fName); }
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

 private:
  nexa::VJSONObject* fObject;  // retained
  nexa::VString fName;
};

class AWatchJSONArrayValue final : public AWatch {
 public:
  AWatchJSONArrayValue(nexa::VJSONArray* array, nexa::sLONG position);
  ~AWatchJSONArrayValue() override;
  AWatch* Clone() const override { return new AWatchJSONArrayValue(fArray, fPosition); }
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

 private:
  bool Inside() const { return fPosition >= 0 && fPosition < fArray->GetCount(); }
  nexa::VJSONArray* fArray;  // retained
  nexa::sLONG fPosition;
};
