#include "design/debugger/watch/AWatchExpression.h"

#include <algorithm>
#include <vector>

#include "design/MethodText.h"
#include "design/debugger/AStack.h"
#include "design/debugger/ATraceDesc.h"
#include "design/debugger/watch/AWatchConstant.h"
#include "design/debugger/watch/AWatchContext.h"
#include "design/debugger/watch/AWatchDatabase.h"
#include "design/debugger/watch/AWatchInformation.h"
#include "design/debugger/watch/AWatchVariable.h"
#include "design/debugger/watch/WatchTexts.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/TokenRecords.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/VQzConstantsManager.h"
#include "language/interpreter/VQzTokens.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ValueCellJSON.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VJSONWriter.h"
#include "platform/fundus/VStream.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr sLONG kExpressionWordsList = 852;
constexpr sLONG kErrorPrefixItem = 2;
constexpr sLONG kExpressionSeparatorItem = 10;
constexpr nexa::VError kExpressionCannotBeSaved = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 2);

VString ExpressionTokenName(const uint8_t* name) {
  VString out;
  MacStringToVString(name + 1, name[0], out);
  return out;
}

void ExpressionTypeSuffix(const nexa::VJSONValue& value, VString& out) {
  VString type;
  ValueTypeName(JSONTypeToValueType(value.GetType()), 0, type);
  out.AppendString(WatchListText(kExpressionWordsList, kExpressionSeparatorItem));
  out.AppendString(type);
}

void ExpressionJSONText(const nexa::VJSONValue& value, VString& out, uint8_t options) {
  nexa::VJSONWriter writer((options >> 6) & 1);
  const nexa::VError error = writer.StringifyValue(value, out);
  if (error) {
    out = WatchListText(kExpressionWordsList, kErrorPrefixItem);
    out.AppendLong(sLONG(nexa::ErrorCode(error)));
  }
}

// A typed text read as a value of the JSON type it replaces (1 to 4); false for other types.
bool ExpressionJSONFromText(nexa::JSONType type, const VString& text, nexa::VJSONValue& out) {
  switch (type) {
    case nexa::JSON_true:
    case nexa::JSON_false:
      out = nexa::VJSONValue(text.GetBoolean());
      return true;
    case nexa::JSON_string:
      out = nexa::VJSONValue(text);
      return true;
    case nexa::JSON_number:
      out = nexa::VJSONValue(nexa::Real(text.GetReal()));
      return true;
    default:
      return false;
  }
}

bool ExpressionHasChildren(const nexa::VJSONValue& value) { return value.IsObject() || value.IsArray(); }

}  // namespace

AWatch* WatchFromToken(const FormulaToken& token) {
  switch (token.kind) {
    case kTokenCommand:
      if (token.number == 388) return new AWatchExecutionCycle;
      if (token.number == 308) return new AWatchSelf;
      return nullptr;
    case kTokenField:
      if (token.field != 0) return new AWatchField(token.table, token.field);
      return new AWatchFile(token.table);
    case kTokenProcessVariable:
      return new AWatchVariable(kWatchProcessVariable, ExpressionTokenName(token.name));
    case kTokenParameter:
      return token.number >= 0 ? new AWatchParameter(token.number) : nullptr;
    case kTokenLocalVariable:
      return new AWatchLocalVariable(ExpressionTokenName(token.name));
    case kTokenInterprocessVariable:
      return new AWatchVariable(kWatchInterprocessVariable, ExpressionTokenName(token.name));
    case kTokenNamedConstant: {
      VString name;
      if (!VQzConstantsManager::Get()->GetConstantName(token.name, name)) return nullptr;
      return new AWatchConstant(name);
    }
    default:
      return nullptr;
  }
}

bool ParseSubscripts(Handle code, sWORD* ioPosition, sLONG* outIndex, sLONG* outSecond) {
  *outIndex = *outSecond = -1;
  sLONG indices[2] = {-1, -1};
  for (int n = 0;; ++n) {
    FormulaToken token;
    ReadFormulaToken(code, &token, ioPosition);
    ClearValueCell(&token.constant);
    if (token.kind == kTokenEndOfLine) break;
    if (n == 2 || token.kind != kTokenOpenBrace) return false;
    FormulaToken literal;
    ReadFormulaToken(code, &literal, ioPosition);
    const bool number = literal.kind == kTokenConstant &&
                        (literal.constant.type == VT_REAL || literal.constant.type == VT_LONGINT);
    const sLONG value = !number ? 0
                        : literal.constant.type == VT_REAL ? sLONG(literal.constant.u.real)
                                                           : literal.constant.u.longint;
    ClearValueCell(&literal.constant);
    if (!number) return false;
    FormulaToken close;
    ReadFormulaToken(code, &close, ioPosition);
    ClearValueCell(&close.constant);
    if (close.kind != kTokenCloseBrace) return false;
    indices[n] = value;
  }
  *outIndex = indices[0];
  *outSecond = indices[1];
  return true;
}

AWatch* WatchFromFormula(Handle code) {
  if (!code) return nullptr;
  sWORD position = 0;
  FormulaToken first;
  ReadFormulaToken(code, &first, &position);
  ClearValueCell(&first.constant);
  AWatch* watch = WatchFromToken(first);
  if (watch) {
    sLONG index = -1, second = -1;
    if (ParseSubscripts(code, &position, &index, &second)) {
      if (index != -1) watch->SetIndex(index);
      if (second != -1) watch->SetSecondIndex(second);
      DisposeHandleChecked(code);
      return watch;
    }
    delete watch;
  }
  return new AWatchExpression(code);
}

// --- AWatchExpression --------------------------------------------------------------------------

AWatchExpression::AWatchExpression(Handle code) : AWatch(kWatchExpression), fCode(code) {
  if (fCode) TokensToText(0, fCode, fText);
}

AWatchExpression::~AWatchExpression() {
  if (fCode) DisposeHandleChecked(fCode);
}

bool AWatchExpression::IsSameWatch(AWatch& other, AWatchContext&) {
  return other.GetKind() == GetKind() && static_cast<AWatchExpression&>(other).fText.View() == fText.View();
}

AWatch* AWatchExpression::Clone() const {
  Handle copy = nullptr;
  if (fCode && DuplicateHandleChecked(fCode, copy) != 0) return nullptr;
  auto* clone = new AWatchExpression(nullptr);
  clone->fCode = copy;
  clone->fText = fText;
  return clone;
}

void AWatchExpression::GetName(VString& out, AWatchContext&, uint8_t) { out = fText; }

void AWatchExpression::GetValue(VString& out, AWatchContext& ctx, uint8_t options) {
  out.Clear();
  if (!fCode) return;
  AStackFrame* level = ctx.GetCallLevel();
  VDBLanguageContext_interpreted* context = ctx.GetInterpretedContext();
  if (!level || !context) return;
  Handle line = nullptr;
  if (DuplicateHandleChecked(fCode, line) != 0) return;
  VQzTokens* tokens = NewEmptyTokens();
  if (!tokens || !tokens->AppendLine(line)) {
    if (tokens) tokens->Release(); else DisposeHandleChecked(line);
    return;
  }
  ValueCell result;
  ATraceLevel traceLevel{context, level->state};
  sWORD error = 0;
  const bool done = EvaluateAtTraceLevel(traceLevel, tokens, &result, &error);
  tokens->Release();
  if (!done) {
    out = WatchListText(kExpressionWordsList, kErrorPrefixItem);
    out.AppendLong(error);
    return;
  }
  sLONG flags = 0;
  if (options & kWatchValueRequest) flags |= kDisplayQuoted;
  if (options & kWatchShowTypes) flags |= kDisplayTypes;
  if (options & kWatchShowHexa) flags |= kDisplayHexadecimal;
  ValueCellToDisplayText(&result, -1, out, flags, context);
  ClearValueCell(&result);
  CutToCapacity(out, kWatchTextCapacity);
}

nexa::VError AWatchExpression::WriteToStream(nexa::VStream& stream) const {
  // No code owner: typed expressions render with no method's context.
  nexa::VError error = stream.PutWord(0);
  const nexa::sLONG size = fCode ? nexa::sLONG(GetHandleSizeOrZero(fCode)) : 0;
  if (!error) error = stream.PutLong(size);
  if (!error && size > 0) error = stream.PutData(*fCode, nexa::VSize(size));
  return error;
}

nexa::VError AWatchExpression::ReadFromStream(nexa::VStream& stream, sLONG) {
  sWORD kind = 0;
  nexa::VError error = stream.GetWord(kind);
  if (error) return error;
  if (kind != 0) {
    sWORD id = 0, count = 0;
    if ((error = stream.GetWord(id)) || (error = stream.GetWord(count))) return error;
    if (count < 0 || count > 5) return nexa::MakeVError(nexa::kCOMPONENT_NEXA, 1);
    for (sWORD i = 0; i < count && !error; ++i) error = stream.GetWord(id);
    if (error) return error;
  }
  sLONG size = 0;
  if ((error = stream.GetLong(size))) return error;
  if (size < 0 || size > 0x7FFF + kTokenLineHeaderSize) return nexa::VE_STREAM_BAD_DATA;
  Handle code = nullptr;
  if (size > 0) {
    code = NewHandleChecked(size);
    if (!code) return nexa::VE_MEMORY_FULL;
    if ((error = stream.GetData(*code, nexa::VSize(size)))) {
      DisposeHandleChecked(code);
      return error;
    }
  }
  if (fCode) DisposeHandleChecked(fCode);
  fCode = code;
  fText.Clear();
  if (fCode) TokensToText(0, fCode, fText);
  return 0;
}

// --- line objects ------------------------------------------------------------------------------

void AWatchLineObjects::FillChildrenOnExpand(AWatchContext& ctx, sLONG row) {
  AStackFrame* level = ctx.GetCallLevel();
  if (!level || !level->state || !level->state->code) return;
  InterpreterState& state = *level->state;
  std::vector<AWatch*> found;
  for (sLONG number : {state.currentLine - 1, state.currentLine}) {
    if (number <= 0 || number > state.code->CountLines()) continue;
    Handle line = state.code->GetLine(number);
    sWORD position = 0;
    for (int guard = 0; guard < 4096; ++guard) {
      FormulaToken token;
      ReadFormulaToken(line, &token, &position);
      ClearValueCell(&token.constant);
      if (token.kind == kTokenEndOfLine) break;
      AWatch* watch = WatchFromToken(token);
      if (!watch) continue;
      const bool known = std::any_of(found.begin(), found.end(), [&](AWatch* w) { return w->IsSameWatch(*watch, ctx); });
      if (known) delete watch; else found.push_back(watch);
    }
  }
  ctx.SuspendRedraw(false);
  sLONG after = -1;
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    const sLONG added = ctx.AddWatchRow(row, after, **it);
    if (added >= 0) after = added;
  }
  ctx.SuspendRedraw(true);
  for (AWatch* watch : found) delete watch;
}

bool AWatchLineObjects::Refresh(AWatchContext& ctx, sLONG row, sLONG, const WatchRowDescription& queried) {
  if (queried.flags & 0x02) {
    ctx.RemoveChildren(row);
    FillChildrenOnExpand(ctx, row);
  }
  return false;
}

// --- JSON --------------------------------------------------------------------------------------

void AddJSONRows(const nexa::VJSONValue& value, AWatchContext& ctx, sLONG row) {
  sLONG after = -1;
  auto add = [&](AWatch& watch) {
    const sLONG added = ctx.AddWatchRow(row, after, watch);
    if (added >= 0) after = added;
  };
  if (nexa::VJSONObject* object = value.GetObject()) {
    std::vector<VString> names;
    object->GetPropertyNames(names);
    std::sort(names.begin(), names.end(), [](const VString& a, const VString& b) { return a.View() < b.View(); });
    for (const VString& name : names) {
      AWatchJSONObjectProperty property(object, name);
      add(property);
    }
  } else if (nexa::VJSONArray* array = value.GetArray()) {
    for (sLONG i = 0; i < array->GetCount(); ++i) {
      AWatchJSONArrayValue element(array, i);
      add(element);
    }
  }
}

void AWatchJSONMember::GetName(VString& out, AWatchContext&, uint8_t options) {
  GetLabel(out);
  nexa::VJSONValue value;
  if ((options & kWatchShowTypes) && GetMember(value)) ExpressionTypeSuffix(value, out);
}

void AWatchJSONMember::GetValue(VString& out, AWatchContext&, uint8_t options) {
  out.Clear();
  nexa::VJSONValue value;
  if (GetMember(value)) ExpressionJSONText(value, out, options);
}

bool AWatchJSONMember::CanEditValue(AWatchContext&) {
  nexa::VJSONValue value;
  if (!GetMember(value)) return false;
  const nexa::JSONType type = value.GetType();
  return type >= nexa::JSON_true && type <= nexa::JSON_number;
}

bool AWatchJSONMember::SetValue(const VString& text, AWatchContext&) {
  nexa::VJSONValue current, value;
  if (!GetMember(current)) return false;
  if (!ExpressionJSONFromText(current.GetType(), text, value)) return false;
  return SetMember(value);
}

void AWatchJSONMember::DescribeRow(WatchRowDescription& row, AWatchContext&) {
  row.label = row.value = nullptr;
  row.collapsedIcon = row.expandedIcon = GetIconID();
  nexa::VJSONValue value;
  if (GetMember(value) && ExpressionHasChildren(value)) row.flags |= 0x20;
}

void AWatchJSONMember::Expand(AWatchContext& ctx, sLONG row) {
  nexa::VJSONValue value;
  if (GetMember(value)) AddJSONRows(value, ctx, row);
}

void AWatchJSONMember::Collapse(AWatchContext& ctx, sLONG row) { ctx.RemoveChildren(row); }

nexa::VError AWatchJSONMember::ReadFromStream(nexa::VStream&, sLONG) { return kExpressionCannotBeSaved; }
nexa::VError AWatchJSONMember::WriteToStream(nexa::VStream&) const { return kExpressionCannotBeSaved; }

AWatchJSONObjectProperty::AWatchJSONObjectProperty(nexa::VJSONObject* object, const VString& name)
    : AWatchJSONMember(kWatchJSONObjectProperty), fObject(object), fName(name) {
  fObject->Retain();
}

AWatchJSONObjectProperty::~AWatchJSONObjectProperty() { fObject->Release(); }

bool AWatchJSONObjectProperty::GetMember(nexa::VJSONValue& out) const {
  out = fObject->GetProperty(fName);
  return true;
}

bool AWatchJSONObjectProperty::SetMember(const nexa::VJSONValue& value) {
  fObject->SetProperty(fName, value);
  return true;
}

AWatchJSONArrayValue::AWatchJSONArrayValue(nexa::VJSONArray* array, sLONG position)
    : AWatchJSONMember(kWatchJSONArrayValue), fArray(array), fPosition(position) {
  fArray->Retain();
}

AWatchJSONArrayValue::~AWatchJSONArrayValue() { fArray->Release(); }

void AWatchJSONArrayValue::GetLabel(VString& out) const { out = VString::Printf("[%d]", int(fPosition)); }

bool AWatchJSONArrayValue::GetMember(nexa::VJSONValue& out) const {
  if (!Inside()) return false;
  out = fArray->GetNth(fPosition);
  return true;
}

bool AWatchJSONArrayValue::SetMember(const nexa::VJSONValue& value) { return fArray->SetNth(fPosition, value); }
