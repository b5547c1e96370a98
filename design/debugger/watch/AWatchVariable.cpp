#include "design/debugger/watch/AWatchVariable.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "design/debugger/AStack.h"
#include "design/debugger/watch/AWatchContext.h"
#include "design/debugger/watch/AWatchDatabase.h"
#include "design/debugger/watch/AWatchExpression.h"
#include "design/debugger/watch/WatchTexts.h"
#include "forms/objects/VFormObject.h"
#include "language/interpreter/ExpressionEvaluation.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueCellJSON.h"
#include "language/values/ValueConversions.h"
#include "language/values/VQzVariables.h"
#include "language/values/VariableReference.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VStream.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr sLONG kVariableWordsList = 852;
constexpr sLONG kSeparatorItem = 10;

uint8_t IndexableElementType(uint8_t type) {
  switch (type) {
    case VT_ARRAY_REAL: return VT_REAL;
    case VT_ARRAY_INTEGER: return VT_LONGINT;
    case VT_ARRAY_LONGINT: return VT_LONGINT;
    case VT_ARRAY_DATE: return VT_DATE;
    case VT_ARRAY_TEXT: return VT_TEXT;
    case VT_ARRAY_PICTURE: return VT_PICTURE;
    case VT_ARRAY_POINTER: return VT_POINTER;
    case VT_ARRAY_STRING: return VT_STRING;
    case VT_ARRAY_BOOLEAN: return VT_BOOLEAN;
    case VT_ARRAY_BLOB: return VT_BLOB;
    case VT_ARRAY_TIME: return VT_TIME;
    case VT_ARRAY_UNITEXT: return VT_UNITEXT;
    case VT_ARRAY_OBJECT: return VT_OBJECT;
    case VT_ARRAY_LONG8: return VT_LONG8;
    default: return type;
  }
}

void IndexableUndefined(ValueCell* cell) {
  cell->type = VT_UNDEFINED;
  cell->marker = 0;
}

// The legacy name of a variable (length-prefixed, at most 31 characters).
void IndexableMacName(const VString& name, uint8_t* out) {
  uint8_t pstring[256];
  VStringToMacString(name, pstring, sizeof pstring);
  CutVariableName(pstring, out);
}

// The method name of the level a local or pointer belongs to, when it is not the inspected one.
void IndexableLevelSuffix(AWatchContext& ctx, nexa::uLONG serial, VString& out) {
  VDBLanguageContext_interpreted* context = ctx.GetInterpretedContext();
  if (!context || serial == 0 || (ctx.GetCallLevel() && ctx.GetCallLevel()->serial == serial)) return;
  AStack* chain = context->GetCallChain();
  for (sLONG i = chain->GetCount(); i-- > 0;) {
    AStackFrame* frame = chain->GetFrame(i);
    if (frame->serial != serial || !frame->descriptor) continue;
    VString name;
    frame->descriptor->GetName(name, 0);
    out.AppendCString(" (");
    out.AppendString(name);
    out.AppendUniChar(u')');
    return;
  }
}

// The record's value as a borrowed cell: the record holds only the bytes its kind uses.
void IndexableBorrowRecordValue(const VariableRecord* record, ValueCell* out) {
  const sLONG size = VariableRecordSize(&record->value) - sLONG(offsetof(VariableRecord, value));
  std::memcpy(out, &record->value, std::min(size_t(size > 0 ? size : 0), sizeof(ValueCell)));
}

VString StreamReadName(nexa::VStream& stream, nexa::VError& error, bool dropNul) {
  sWORD length = 0;
  error = stream.GetWord(length);
  VString name;
  if (error || length <= 0) return name;
  std::string bytes(size_t(length), '\0');
  error = stream.GetData(bytes.data(), nexa::VSize(length));
  if (error) return name;
  if (dropNul && bytes.find('\0') != std::string::npos) return name;
  MacStringToVString(bytes.data(), sLONG(bytes.size()), name);
  return name;
}

nexa::VError StreamWriteName(nexa::VStream& stream, const VString& name) {
  std::string bytes;
  VStringToMacBytes(name, bytes, 31);
  nexa::VError error = stream.PutWord(sWORD(bytes.size()));
  if (!error && !bytes.empty()) error = stream.PutData(bytes.data(), nexa::VSize(bytes.size()));
  return error;
}

}  // namespace

// --- AWatchIndexable ---------------------------------------------------------------------------

void AWatchIndexable::GetValueCell(ValueCell* out, bool* outOwned, AWatchContext&) {
  IndexableUndefined(out);
  *outOwned = false;
}

AWatch* AWatchIndexable::CloneAt(sLONG index, sLONG second) const {
  AWatch* copy = Clone();
  if (copy) {
    copy->SetIndex(index);
    copy->SetSecondIndex(second);
  }
  return copy;
}

uint8_t AWatchIndexable::GetValueType(AWatchContext& ctx, sWORD* outLength) {
  ValueCell cell;
  bool owned = false;
  GetValueCell(&cell, &owned, ctx);
  const uint8_t type = cell.type;
  if (outLength) {
    *outLength = type == VT_STRING ? 255 : type == VT_FIXED_STRING ? cell.u.fixedString.declaredLength : 0;
  }
  if (owned) ClearValueCell(&cell);
  return type;
}

void AWatchIndexable::GetNameText(VString& out, sWORD capacity, AWatchContext& ctx, uint8_t options) {
  GetBaseName(out, ctx);
  if (fIndex != -1 && fIndex != -2) {
    out.AppendUniChar(u'{');
    out.AppendLong(fIndex);
    out.AppendUniChar(u'}');
    if (fSecondIndex != -1) {
      out.AppendUniChar(u'{');
      out.AppendLong(fSecondIndex);
      out.AppendUniChar(u'}');
    }
  }
  if (options & kWatchShowTypes) {
    sWORD length = 0;
    uint8_t type = 8;
    if (fIndex != -2) {
      type = GetValueType(ctx, &length);
      if (type == VT_BLOB && fIndex >= 0) type = VT_LONGINT;
      if (IsArrayValueType(type) && (type == VT_ARRAY_2D ? fSecondIndex : fIndex) != -1) type = IndexableElementType(type);
    }
    VString typeName;
    ValueTypeName(type, length, typeName);
    out.AppendString(WatchListText(kVariableWordsList, kSeparatorItem));
    out.AppendString(typeName);
  }
  CutToCapacity(out, capacity);
}

void AWatchIndexable::ValueTextOfCell(const ValueCell* cell, VString& out, AWatchContext& ctx, uint8_t options) {
  sLONG flags = 0;
  if (options & kWatchValueRequest) flags |= kDisplayQuoted;
  if (options & kWatchShowTypes) flags |= kDisplayTypes;
  if (options & kWatchShowHexa) flags |= kDisplayHexadecimal;
  if (options & 0x80) flags |= kDisplayElementNumber;
  out.Clear();
  if (fIndex != -1 && fSecondIndex != -1) {
    if (cell->type != VT_ARRAY_2D || fIndex < 1 || fIndex > cell->u.array.count || !cell->u.array.block) return;
    const ArrayRow* row = reinterpret_cast<const ArrayRow*>(*cell->u.array.block) + fIndex;
    ValueCell rowCell;
    std::memcpy(&rowCell, row, sizeof(ArrayRow));
    ValueCellToDisplayText(&rowCell, fSecondIndex, out, flags, ctx.GetLanguageContext());
    return;
  }
  ValueCellToDisplayText(cell, fIndex, out, flags, ctx.GetLanguageContext());
  if (cell->type == VT_POINTER && fIndex == -1 && cell->u.pointer && *cell->u.pointer) {
    const auto* reference = reinterpret_cast<const VariableReference*>(*cell->u.pointer);
    if (reference->isVariable && reference->scope == 0) IndexableLevelSuffix(ctx, nexa::uLONG(reference->u.variable.owner), out);
  }
}

void AWatchIndexable::GetValue(VString& out, AWatchContext& ctx, uint8_t options) {
  ValueCell cell;
  bool owned = false;
  GetValueCell(&cell, &owned, ctx);
  ValueTextOfCell(&cell, out, ctx, options);
  if (owned) ClearValueCell(&cell);
  CutToCapacity(out, kWatchTextCapacity);
}

bool AWatchIndexable::CanEditValue(AWatchContext& ctx) {
  const uint8_t type = GetValueType(ctx, nullptr);
  const sLONG index = type == VT_ARRAY_2D && fIndex >= 0 ? fSecondIndex : fIndex;
  switch (type) {
    case 0: case 1: case 2: case 4: case 6: case 8: case 9: case 11: case 24: case 33: case 38:
      return true;
    case 3: case 10: case 30:
      return index >= 0;
    case 14: case 15: case 16: case 17: case 18: case 21: case 22: case 26: case 32: case 34: case 39:
      return index >= 0 || index == -2;
    case 13: case 19: case 20: case 29: case 31:
      return index == -2;
    default:
      return false;
  }
}

bool AWatchIndexable::HasChildren(AWatchContext& ctx) {
  const uint8_t type = GetValueType(ctx, nullptr);
  if (type == VT_PICTURE || type == VT_POINTER || type == VT_OBJECT) return true;
  if (type == VT_ARRAY_PICTURE || type == VT_ARRAY_POINTER || type == VT_ARRAY_OBJECT) return fIndex != -2;
  if (IsArrayValueType(type)) return fIndex == -1 || (type == VT_ARRAY_2D && fIndex >= 0 && fSecondIndex == -1);
  return type == VT_BLOB && fIndex == -1;
}

void AWatchIndexable::DescribeRow(WatchRowDescription& row, AWatchContext& ctx) {
  row.label = nullptr;
  row.value = nullptr;
  if (HasChildren(ctx)) row.flags |= 0x20;
}

void AWatchIndexable::Collapse(AWatchContext& ctx, sLONG row) { ctx.RemoveChildren(row); }

void AWatchIndexable::FillElements(AWatchContext& ctx, sLONG row) {
  ValueCell cell;
  bool owned = false;
  GetValueCell(&cell, &owned, ctx);
  sLONG after = -1;
  auto add = [&](AWatch* watch) {
    if (!watch) return;
    const sLONG added = ctx.AddWatchRow(row, after, *watch);
    if (added >= 0) after = added;
    delete watch;
  };
  ctx.SuspendRedraw(false);
  const uint8_t type = cell.type;
  if (type == VT_POINTER && fIndex == -1) {
    if (cell.u.pointer && *cell.u.pointer)
      add(WatchFromPointer(ctx, *reinterpret_cast<const VariableReference*>(*cell.u.pointer)));
  } else if (type == VT_ARRAY_POINTER && fIndex >= 0) {
    ValueCell element;
    bool elementOwned = false;
    IndexableUndefined(&element);
    if (GetArrayElementCell(&cell, fIndex, -1, &element, &elementOwned) == 0 && element.type == VT_POINTER &&
        element.u.pointer && *element.u.pointer)
      add(WatchFromPointer(ctx, *reinterpret_cast<const VariableReference*>(*element.u.pointer)));
    if (elementOwned) ClearValueCell(&element);
  } else if (type == VT_OBJECT && fIndex == -1) {
    if (cell.u.object) AddJSONRows(nexa::VJSONValue(cell.u.object), ctx, row);
  } else if (type == VT_ARRAY_OBJECT && fIndex >= 0) {
    ValueCell element;
    bool elementOwned = false;
    IndexableUndefined(&element);
    if (GetArrayElementCell(&cell, fIndex, -1, &element, &elementOwned) == 0 && element.type == VT_OBJECT &&
        element.u.object)
      AddJSONRows(nexa::VJSONValue(element.u.object), ctx, row);
    if (elementOwned) ClearValueCell(&element);
  } else if (IsArrayValueType(type) && fIndex == -1) {
    add(CloneAt(-2, -1));
    const sLONG last = std::min(cell.u.array.count, kWatchMostElementRows);
    for (sLONG i = 0; i <= last; ++i) add(CloneAt(i, -1));
  } else if (type == VT_ARRAY_2D && fIndex >= 0 && fIndex <= cell.u.array.count && fSecondIndex == -1 &&
             cell.u.array.block) {
    const ArrayRow* arrayRow = reinterpret_cast<const ArrayRow*>(*cell.u.array.block) + fIndex;
    const sLONG last = std::min(arrayRow->array.count, kWatchMostElementRows);
    for (sLONG i = 0; i <= last; ++i) add(CloneAt(fIndex, i));
  } else if (type == VT_BLOB && fIndex == -1) {
    const sLONG count = std::min(sLONG(cell.u.blob.size), kWatchMostElementRows);
    for (sLONG i = 0; i < count; ++i) add(CloneAt(i, -1));
  }
  ctx.SuspendRedraw(true);
  if (owned) ClearValueCell(&cell);
}

bool AWatchIndexable::Refresh(AWatchContext& ctx, sLONG row, sLONG, const WatchRowDescription& queried) {
  ATreeView_Mac* tree = ctx.GetTreeView();
  if (!tree) return false;
  if (queried.flags & 0x02) {
    const sLONG first = tree->GetRelatedItem(row, 1);
    const bool firstOpen = first != -1 && ctx.IsExpanded(first);
    ctx.RemoveChildren(row);
    FillElements(ctx, row);
    const sLONG again = tree->GetRelatedItem(row, 1);
    if (firstOpen && again != -1) tree->SetItemExpansion(again, 1);
  }
  const bool children = HasChildren(ctx);
  if (children != ((queried.flags & 0x20) != 0)) {
    WatchRowDescription update = queried;
    update.label = nullptr;
    update.value = nullptr;
    update.flags = children ? uint8_t(queried.flags | 0x20) : uint8_t(queried.flags & ~0x20);
    tree->SetItemInfo(row, update);
  }
  return false;
}

bool AWatchIndexable::StoreTextInCell(const VString& text, ValueCell* cell) const {
  // Whole values and elements of the kinds typed texts convert to.
  const bool array = IsArrayValueType(cell->type);
  if (array && fIndex < 0) return false;
  const uint8_t target = array ? IndexableElementType(cell->type) : cell->type;
  ValueCell typed;
  IndexableUndefined(&typed);
  switch (target) {
    case VT_BOOLEAN:
      typed.type = VT_BOOLEAN;
      typed.u.boolean = text.GetBoolean() ? 1 : 0;
      break;
    case VT_REAL:
      typed.type = VT_REAL;
      typed.u.real = text.GetReal();
      break;
    case VT_INTEGER:
    case VT_LONGINT:
      typed.type = VT_LONGINT;
      typed.u.longint = text.GetLong();
      break;
    case VT_LONG8:
      typed.type = VT_LONG8;
      typed.u.long8 = text.GetLong8();
      break;
    default: {
      ValueCell source;
      IndexableUndefined(&source);
      StringToTextCell(text, &source);
      const bool done = target == VT_UNITEXT ? (typed = source, true) : ConvertValueCellToType(&source, &typed, target, 0, 0);
      if (target != VT_UNITEXT) ClearValueCell(&source);
      if (!done) return false;
      break;
    }
  }
  if (array) {
    const bool stored = SetArrayElementFromCell(cell, fIndex, -1, &typed, 2 | 4 | 8) == 0;
    if (!stored) ClearValueCell(&typed);
    return stored;
  }
  if (target == VT_INTEGER && typed.type == VT_LONGINT) {
    const sLONG value = typed.u.longint;
    typed.type = VT_INTEGER;
    typed.u.integer = sWORD(value);
  }
  ClearValueCell(cell);
  const uint8_t marker = cell->marker;
  *cell = typed;
  cell->marker = marker;
  return true;
}

bool AWatchIndexable::EditedCopyOf(const VariableRecord* record, const VString& text, ValueCell* out) const {
  ValueCell borrowed;
  IndexableBorrowRecordValue(record, &borrowed);
  IndexableUndefined(out);
  if (!CopyValueCellCloningObjects(&borrowed, out)) return false;
  if (StoreTextInCell(text, out)) return true;
  ClearValueCell(out);
  return false;
}

nexa::VError AWatchIndexable::ReadIndicesAndName(nexa::VStream& stream, sLONG flags, VString& name, bool dropNul) {
  nexa::VError error = AWatchIndexable::ReadFromStream(stream, flags);
  if (!error) name = StreamReadName(stream, error, dropNul);
  return error;
}

nexa::VError AWatchIndexable::WriteIndicesAndName(nexa::VStream& stream, const VString& name) const {
  nexa::VError error = AWatchIndexable::WriteToStream(stream);
  return error ? error : StreamWriteName(stream, name);
}

AWatch* AWatchIndexable::WithIndicesOf(AWatchIndexable* copy) const {
  copy->SetIndex(fIndex);
  copy->SetSecondIndex(fSecondIndex);
  return copy;
}

nexa::VError AWatchIndexable::ReadFromStream(nexa::VStream& stream, sLONG) {
  nexa::VError error = stream.GetLong(fIndex);
  if (!error) error = stream.GetLong(fSecondIndex);
  return error;
}

nexa::VError AWatchIndexable::WriteToStream(nexa::VStream& stream) const {
  nexa::VError error = stream.PutLong(fIndex);
  if (!error) error = stream.PutLong(fSecondIndex);
  return error;
}

// --- AWatchVariable ----------------------------------------------------------------------------

namespace {

// A legacy marker, not a name: five characters or more, the first a control code of 7 or less.
bool IsVariableName(const VString& name) { return !(name.GetLength() >= 5 && name[0] <= 7); }

}  // namespace

AWatchVariable::AWatchVariable(sLONG kind, const VString& name)
    : AWatchIndexable(kind), fName(name), fValid(IsVariableName(name)) {}

AWatch* AWatchVariable::Clone() const { return WithIndicesOf(new AWatchVariable(GetKind(), fName)); }

bool AWatchVariable::IsSameWatch(AWatch& other, AWatchContext&) {
  if (other.GetKind() != GetKind()) return false;
  auto& variable = static_cast<AWatchVariable&>(other);
  return variable.fName.View() == fName.View() && variable.GetIndex() == GetIndex();
}

void AWatchVariable::GetBaseName(VString& out, AWatchContext&) {
  out.Clear();
  if (!fValid) {
    out = "n/a";
    return;
  }
  if (GetKind() == kWatchInterprocessVariable) out = "<>";
  out.AppendString(fName);
}

void AWatchVariable::GetValueCell(ValueCell* out, bool* outOwned, AWatchContext& ctx) {
  IndexableUndefined(out);
  *outOwned = false;
  VDBLanguageContext* context = ctx.GetLanguageContext();
  if (!context || !fValid) return;
  uint8_t name[32];
  IndexableMacName(fName, name);
  VariableRecord* record = context->PeekVariable(GetKind() == kWatchInterprocessVariable ? 2 : 1, name, 0);
  if (record) IndexableBorrowRecordValue(record, out);
}

bool AWatchVariable::SetValue(const VString& text, AWatchContext& ctx) {
  VDBLanguageContext* context = ctx.GetLanguageContext();
  if (!context || !fValid) return false;
  uint8_t name[32];
  IndexableMacName(fName, name);
  const uint8_t scope = GetKind() == kWatchInterprocessVariable ? 2 : 1;
  VariableRecord* record = context->PeekVariable(scope, name, 0);
  if (!record) return false;
  ValueCell cell;
  if (!EditedCopyOf(record, text, &cell)) return false;
  const sWORD error = context->SetVariableInfo(scope, name, 0, &cell, 2, nullptr, nullptr);
  if (error != 0) ClearValueCell(&cell);
  return error == 0;
}

nexa::VError AWatchVariable::ReadFromStream(nexa::VStream& stream, sLONG flags) {
  const nexa::VError error = ReadIndicesAndName(stream, flags, fName, true);
  fValid = IsVariableName(fName);
  return error;
}

nexa::VError AWatchVariable::WriteToStream(nexa::VStream& stream) const { return WriteIndicesAndName(stream, fName); }

// --- AWatchLocalVariable -----------------------------------------------------------------------

AWatch* AWatchLocalVariable::Clone() const { return WithIndicesOf(new AWatchLocalVariable(fName, fLevelSerial)); }

bool AWatchLocalVariable::IsSameWatch(AWatch& other, AWatchContext&) {
  if (other.GetKind() != GetKind()) return false;
  auto& local = static_cast<AWatchLocalVariable&>(other);
  return local.fName.View() == fName.View() && local.GetIndex() == GetIndex() &&
         local.GetSecondIndex() == GetSecondIndex() && local.fLevelSerial == fLevelSerial;
}

void AWatchLocalVariable::GetBaseName(VString& out, AWatchContext& ctx) {
  out = "$";
  out.AppendString(fName);
  IndexableLevelSuffix(ctx, fLevelSerial, out);
}

VQzVariables* AWatchLocalVariable::FindTable(AWatchContext& ctx) const {
  if (fLevelSerial == 0) return ctx.GetCallLevel() ? ctx.GetCallLevel()->locals : nullptr;
  VDBLanguageContext_interpreted* context = ctx.GetInterpretedContext();
  return context ? context->GetCallChain()->FindLocalsBySerial(fLevelSerial) : nullptr;
}

void AWatchLocalVariable::GetValueCell(ValueCell* out, bool* outOwned, AWatchContext& ctx) {
  IndexableUndefined(out);
  *outOwned = false;
  VQzVariables* table = FindTable(ctx);
  VDBLanguageContext* context = ctx.GetLanguageContext();
  if (!table || !context) return;
  uint8_t name[32];
  IndexableMacName(fName, name);
  VariableRecord* record = table->PeekVariable(context->GetCollator(), name);
  if (record) IndexableBorrowRecordValue(record, out);
}

bool AWatchLocalVariable::SetValue(const VString& text, AWatchContext& ctx) {
  VQzVariables* table = FindTable(ctx);
  VDBLanguageContext* context = ctx.GetLanguageContext();
  if (!table || !context) return true;
  uint8_t name[32];
  IndexableMacName(fName, name);
  VariableRecord* record = table->PeekVariable(context->GetCollator(), name);
  if (!record) return true;
  ValueCell cell;
  if (!EditedCopyOf(record, text, &cell)) return false;
  if (table->SetVariable(context->GetCollator(), name, &cell, kSetVariableTake, nullptr, nullptr) != 0)
    ClearValueCell(&cell);
  return true;
}

nexa::VError AWatchLocalVariable::ReadFromStream(nexa::VStream& stream, sLONG flags) {
  return ReadIndicesAndName(stream, flags, fName, false);
}

nexa::VError AWatchLocalVariable::WriteToStream(nexa::VStream& stream) const {
  return WriteIndicesAndName(stream, fName);
}

// --- AWatchParameter ---------------------------------------------------------------------------

AWatch* AWatchParameter::Clone() const { return WithIndicesOf(new AWatchParameter(fNumber)); }

bool AWatchParameter::IsSameWatch(AWatch& other, AWatchContext&) {
  if (other.GetKind() != GetKind()) return false;
  auto& parameter = static_cast<AWatchParameter&>(other);
  return parameter.fNumber == fNumber && parameter.GetIndex() == GetIndex() &&
         parameter.GetSecondIndex() == GetSecondIndex();
}

void AWatchParameter::GetBaseName(VString& out, AWatchContext&) {
  out = "$";
  out.AppendLong(fNumber);
}

ValueCell* AWatchParameter::FindCell(AWatchContext& ctx) const {
  AStackFrame* level = ctx.GetCallLevel();
  InterpreterState* state = level ? level->state : nullptr;
  if (!state || !state->parameters || fNumber < 0 || fNumber > state->parameterCount) return nullptr;
  return &state->parameters[fNumber];
}

void AWatchParameter::GetValueCell(ValueCell* out, bool* outOwned, AWatchContext& ctx) {
  IndexableUndefined(out);
  *outOwned = false;
  if (ValueCell* cell = FindCell(ctx)) *out = *cell;
}

bool AWatchParameter::SetValue(const VString& text, AWatchContext& ctx) {
  ValueCell* cell = FindCell(ctx);
  return cell && StoreTextInCell(text, cell);
}

sLONG AWatchParameter::MakeRowToken(AWatchContext& ctx) {
  if (GetIndex() == -1 && GetSecondIndex() == -1 && fNumber >= 0 && fNumber <= 223)
    return kWatchParameterToken + fNumber;
  return AWatch::MakeRowToken(ctx);
}

nexa::VError AWatchParameter::ReadFromStream(nexa::VStream& stream, sLONG flags) {
  nexa::VError error = AWatchIndexable::ReadFromStream(stream, flags);
  sWORD number = 0;
  if (!error) error = stream.GetWord(number);
  fNumber = number;
  return error;
}

nexa::VError AWatchParameter::WriteToStream(nexa::VStream& stream) const {
  nexa::VError error = AWatchIndexable::WriteToStream(stream);
  return error ? error : stream.PutWord(sWORD(fNumber));
}

// --- AWatchSelf --------------------------------------------------------------------------------

void AWatchSelf::GetBaseName(VString& out, AWatchContext&) { GetCommandName(308, out); }

void AWatchSelf::GetValueCell(ValueCell* out, bool* outOwned, AWatchContext& ctx) {
  IndexableUndefined(out);
  *outOwned = false;
  AStackFrame* level = ctx.GetCallLevel();
  VDBLanguageContext* context = ctx.GetLanguageContext();
  void* object = level ? level->currentObject : nullptr;
  // The level's object is asked only while its event runs: a form closed since took it away.
  if (!context || !context->IsEventFormObject(object)) return;
  // The pointer `Object pointer` gives: nil for an object of no variable.
  VariableReference reference;
  ClearVariableReference(&reference);
  if (!static_cast<const VFormObject*>(object)->GetVariableReference(&reference)) ClearVariableReference(&reference);
  if (MakePointerCell(reference, out)) *outOwned = true;
}

// --- pointers ----------------------------------------------------------------------------------

AWatch* WatchFromPointer(AWatchContext&, const VariableReference& reference) {
  if (!reference.isVariable) {
    if (reference.u.field.field != 0) return new AWatchField(reference.u.field.table, reference.u.field.field);
    if (reference.u.field.table != 0) return new AWatchFile(reference.u.field.table);
    return nullptr;
  }
  VString name;
  MacStringToVString(reference.u.variable.name + 1, reference.u.variable.name[0], name);
  AWatchIndexable* watch = nullptr;
  if (reference.scope == 0) {
    watch = new AWatchLocalVariable(name, nexa::uLONG(reference.u.variable.owner));
  } else {
    watch = new AWatchVariable(reference.scope == 2 ? kWatchInterprocessVariable : kWatchProcessVariable, name);
  }
  watch->SetIndex(reference.u.variable.elementIndex);
  return watch;
}

// --- categories --------------------------------------------------------------------------------

void AWatchVariables::FillChildren(AWatchContext& ctx, sLONG row) {
  ATreeView_Mac* tree = ctx.GetTreeView();
  sLONG after = tree ? tree->GetRelatedItem(row, 10) : -1;
  auto add = [&](AWatch* watch) {
    const sLONG added = ctx.AddWatchRow(row, after, *watch);
    if (added >= 0) after = added;
    delete watch;
  };
  add(new AWatchVarInterp);
  add(new AWatchVarProcess);
  if (ctx.GetMode() == 1) {
    add(new AWatchVarLocals);
    add(new AWatchVarParam);
    add(new AWatchSelf);
  }
}

void AWatchVariables::Collapse(AWatchContext& ctx, sLONG row) {
  ATreeView_Mac* tree = ctx.GetTreeView();
  if (!tree) return;
  for (sLONG child = tree->GetRelatedItem(row, 1); child != -1; child = tree->GetRelatedItem(child, 4))
    tree->SetItemExpansion(child, 0);
}

bool AWatchVariables::Refresh(AWatchContext&, sLONG, sLONG, const WatchRowDescription& queried) {
  return (queried.flags & 0x02) != 0;
}

VQzVariables* AWatchVariableTable::TableOf(AWatchContext& ctx) const {
  if (GetCategoryID() == kCategoryLocals) return ctx.GetCallLevel() ? ctx.GetCallLevel()->locals : nullptr;
  VDBLanguageContext_interpreted* context = ctx.GetInterpretedContext();
  if (!context) return nullptr;
  return context->GetVariableTable(GetCategoryID() == kCategoryInterprocess ? 2 : 1, 0);
}

void AWatchVariableTable::FillChildrenOnExpand(AWatchContext& ctx, sLONG row) {
  fTable = TableOf(ctx);
  fCount = fTable ? fTable->GetCount() : 0;
  if (!fTable) return;
  ctx.SuspendRedraw(false);
  sLONG after = -1;
  for (sLONG i = 0; i < fTable->GetCount(); ++i) {
    Handle record = fTable->GetRecordAt(i);
    if (!record || !*record) continue;
    const uint8_t* name = reinterpret_cast<const VariableRecord*>(*record)->name;
    VString text;
    MacStringToVString(name + 1, name[0], text);
    AWatch* watch = nullptr;
    if (GetCategoryID() == kCategoryLocals) {
      watch = new AWatchLocalVariable(text);
    } else {
      watch = new AWatchVariable(GetCategoryID() == kCategoryInterprocess ? kWatchInterprocessVariable
                                                                          : kWatchProcessVariable,
                                 text);
    }
    const sLONG added = ctx.AddWatchRow(row, after, *watch);
    if (added >= 0) after = added;
    delete watch;
  }
  ctx.SuspendRedraw(true);
}

bool AWatchVariableTable::Refresh(AWatchContext& ctx, sLONG row, sLONG mode, const WatchRowDescription& queried) {
  if (!(queried.flags & 0x02)) return false;
  VQzVariables* table = TableOf(ctx);
  const sLONG count = table ? table->GetCount() : 0;
  if (table == fTable && count == fCount && !(GetCategoryID() == kCategoryLocals && mode != 0)) return true;
  ctx.RemoveChildren(row);
  FillChildrenOnExpand(ctx, row);
  return false;
}

void AWatchVarParam::FillChildrenOnExpand(AWatchContext& ctx, sLONG row) {
  fLevel = ctx.GetCallLevel();
  if (!fLevel || !fLevel->state) return;
  ctx.SuspendRedraw(false);
  sLONG after = -1;
  for (sLONG n = 0; n <= fLevel->state->parameterCount; ++n) {
    AWatchParameter parameter(n);
    const sLONG added = ctx.AddWatchRow(row, after, parameter);
    if (added >= 0) after = added;
  }
  ctx.SuspendRedraw(true);
}

bool AWatchVarParam::Refresh(AWatchContext& ctx, sLONG row, sLONG mode, const WatchRowDescription& queried) {
  if (!(queried.flags & 0x02)) return false;
  if (ctx.GetCallLevel() == fLevel && mode == 0) return true;
  ctx.RemoveChildren(row);
  FillChildrenOnExpand(ctx, row);
  return false;
}
