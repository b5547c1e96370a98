#pragma once
// The value watches an element index reaches into: process and interprocess variables, the locals
// and parameters of a call level, the current object, and the variable categories that list them.
// A whole array opens onto its current element and its first elements, a pointer onto what it
// points at, an object onto its properties.
#include "design/debugger/watch/AWatch.h"
#include "language/values/ValueCell.h"

class VQzVariables;
struct AStackFrame;
struct VariableReference;
struct VariableRecord;

// Most element rows an array opens onto (element 0 included), after its current element row.
constexpr nexa::sLONG kWatchMostElementRows = 100;

class AWatchIndexable : public AWatch {
 public:
  explicit AWatchIndexable(nexa::sLONG kind) : AWatch(kind) {}
  nexa::sLONG GetIndex() const { return fIndex; }
  nexa::sLONG GetSecondIndex() const { return fSecondIndex; }

  bool CanEditName() const override { return true; }
  void SetIndex(nexa::sLONG index) override { fIndex = index; }
  void SetSecondIndex(nexa::sLONG index) override { fSecondIndex = index; }
  uint8_t GetValueType(AWatchContext& ctx, nexa::sWORD* outLength) override;
  void GetNameText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  void GetValue(nexa::VString& out, AWatchContext& ctx, uint8_t options) override;
  bool CanEditValue(AWatchContext& ctx) override;
  bool HasChildren(AWatchContext& ctx) override;
  void DescribeRow(WatchRowDescription& row, AWatchContext& ctx) override;
  void Expand(AWatchContext& ctx, nexa::sLONG row) override { FillElements(ctx, row); }
  void Collapse(AWatchContext& ctx, nexa::sLONG row) override;
  bool Refresh(AWatchContext& ctx, nexa::sLONG row, nexa::sLONG mode, const WatchRowDescription& queried) override;
  nexa::VError ReadFromStream(nexa::VStream& stream, nexa::sLONG flags) override;
  nexa::VError WriteToStream(nexa::VStream& stream) const override;

  virtual void FillElements(AWatchContext& ctx, nexa::sLONG row);
  // The value into `out`: a borrowed cell (never cleared by the caller) unless *outOwned is set;
  // undefined when there is none.
  virtual void GetValueCell(ValueCell* out, bool* outOwned, AWatchContext& ctx);
  virtual void GetBaseName(nexa::VString& out, AWatchContext& ctx) = 0;

 protected:
  // A copy of this node at other indices.
  AWatch* CloneAt(nexa::sLONG index, nexa::sLONG second) const;
  // The cell's text at the node's indices.
  void ValueTextOfCell(const ValueCell* cell, nexa::VString& out, AWatchContext& ctx, uint8_t options);
  // Writes a typed text into the cell at the node's indices: false when the kind takes none.
  bool StoreTextInCell(const nexa::VString& text, ValueCell* cell) const;
  // A copy of the variable's value with the typed text stored into it (the caller owns it).
  bool EditedCopyOf(const VariableRecord* record, const nexa::VString& text, ValueCell* out) const;
  // The copy given the node's indices.
  AWatch* WithIndicesOf(AWatchIndexable* copy) const;
  // The indices, then the name as saved lists keep it (16-bit length, at most 31 bytes).
  nexa::VError ReadIndicesAndName(nexa::VStream& stream, nexa::sLONG flags, nexa::VString& name, bool dropNul);
  nexa::VError WriteIndicesAndName(nexa::VStream& stream, const nexa::VString& name) const;

 private:
  nexa::sLONG fIndex = -1;
  nexa::sLONG fSecondIndex = -1;
};

// A process (kind 3) or interprocess (kind 2) variable by name.
class AWatchVariable final : public AWatchIndexable {
 public:
  AWatchVariable(nexa::sLONG kind, const nexa::VString& name);
  const nexa::VString& GetVariableName() const { return fName; }
  // False for a name no variable can have (a legacy marker of an old list): the row shows "n/a"
  // and looks nothing up.
  bool IsValid() const { return fValid; }
  QZ_WATCH_OVERRIDES;
  nexa::sWORD GetIconID() const override { return 869; }
  nexa::VError ReadFromStream(nexa::VStream& stream, nexa::sLONG flags) override;
  nexa::VError WriteToStream(nexa::VStream& stream) const override;

 private:
  nexa::VString fName;
  bool fValid;
};

// A local variable of the inspected call level, or of the level of that serial when bound (its
// name as the locals table keeps it, shown after the local prefix).
class AWatchLocalVariable final : public AWatchIndexable {
 public:
  explicit AWatchLocalVariable(const nexa::VString& name, nexa::uLONG levelSerial = 0)
      : AWatchIndexable(kWatchLocalVariable), fName(name), fLevelSerial(levelSerial) {}
  QZ_WATCH_OVERRIDES;
  nexa::sWORD GetIconID() const override { return 869; }
  nexa::VError ReadFromStream(nexa::VStream& stream, nexa::sLONG flags) override;
  nexa::VError WriteToStream(nexa::VStream& stream) const override;

 private:
  VQzVariables* FindTable(AWatchContext& ctx) const;
  nexa::VString fName;
  nexa::uLONG fLevelSerial;  // 0: the inspected level
};

// Parameter n of the inspected call level ($0 is the result).
class AWatchParameter final : public AWatchIndexable {
 public:
  explicit AWatchParameter(nexa::sLONG number) : AWatchIndexable(kWatchParameter), fNumber(number) {}
  nexa::sLONG GetNumber() const { return fNumber; }
  QZ_WATCH_OVERRIDES;
  nexa::sLONG MakeRowToken(AWatchContext& ctx) override;
  nexa::sWORD GetIconID() const override { return 869; }
  nexa::VError ReadFromStream(nexa::VStream& stream, nexa::sLONG flags) override;
  nexa::VError WriteToStream(nexa::VStream& stream) const override;

 private:
  ValueCell* FindCell(AWatchContext& ctx) const;
  nexa::sLONG fNumber;
};

// The current object of the inspected level's method.
class AWatchSelf final : public AWatchIndexable {
 public:
  AWatchSelf() : AWatchIndexable(kWatchSelf) {}
  AWatch* Clone() const override { return new AWatchSelf; }
  void GetBaseName(nexa::VString& out, AWatchContext& ctx) override;
  void GetValueCell(ValueCell* out, bool* outOwned, AWatchContext& ctx) override;
  nexa::sWORD GetIconID() const override { return 869; }
};

// The node a pointer value designates: a table or field, a variable of its scope or a local of
// its level; null when none.
AWatch* WatchFromPointer(AWatchContext& ctx, const VariableReference& reference);

class AWatchVariables final : public AWatchCategory {
 public:
  AWatchVariables() : AWatchCategory(kCategoryVariables) {}
  AWatch* Clone() const override { return new AWatchVariables; }
  void FillChildren(AWatchContext& ctx, nexa::sLONG row) override;
  void Collapse(AWatchContext& ctx, nexa::sLONG row) override;
  bool Refresh(AWatchContext& ctx, nexa::sLONG row, nexa::sLONG mode, const WatchRowDescription& queried) override;
  nexa::sWORD GetIconID() const override { return 869; }
};

// Interprocess (id 3), process (4) and local (5) variables: refilled when their table or its
// count changed.
class AWatchVariableTable : public AWatchCategory {
 public:
  explicit AWatchVariableTable(nexa::sLONG id) : AWatchCategory(id) {}
  void FillChildrenOnExpand(AWatchContext& ctx, nexa::sLONG row) override;
  bool Refresh(AWatchContext& ctx, nexa::sLONG row, nexa::sLONG mode, const WatchRowDescription& queried) override;
  nexa::sWORD GetIconID() const override { return 869; }

 private:
  VQzVariables* TableOf(AWatchContext& ctx) const;
  VQzVariables* fTable = nullptr;  // as seen at the last fill (not retained: compared only)
  nexa::sLONG fCount = -1;
};

class AWatchVarInterp final : public AWatchVariableTable {
 public:
  AWatchVarInterp() : AWatchVariableTable(kCategoryInterprocess) {}
  AWatch* Clone() const override { return new AWatchVarInterp; }
};
class AWatchVarProcess final : public AWatchVariableTable {
 public:
  AWatchVarProcess() : AWatchVariableTable(kCategoryProcess) {}
  AWatch* Clone() const override { return new AWatchVarProcess; }
};
class AWatchVarLocals final : public AWatchVariableTable {
 public:
  AWatchVarLocals() : AWatchVariableTable(kCategoryLocals) {}
  AWatch* Clone() const override { return new AWatchVarLocals; }
};

class AWatchVarParam final : public AWatchCategory {
 public:
  AWatchVarParam() : AWatchCategory(kCategoryParameters) {}
  AWatch* Clone() const override { return new AWatchVarParam; }
  void FillChildrenOnExpand(AWatchContext& ctx, nexa::sLONG row) override;
  bool Refresh(AWatchContext& ctx, nexa::sLONG row, nexa::sLONG mode, const WatchRowDescription& queried) override;
  nexa::sWORD GetIconID() const override { return 869; }

 private:
  const AStackFrame* fLevel = nullptr;  // compared only
};
