#include "language/interpreter/CommandParameters.h"

#include <cstring>

#include "language/interpreter/ExpressionEvaluation.h"
#include "language/interpreter/FieldAccess.h"
#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_parameter.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/interpreter/VariableSlots.h"
#include "language/interpreter/VQzPointer.h"
#include "language/interpreter/VariableToken.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ArrayCells.h"
#include "language/values/ArrayElementText.h"
#include "language/values/LegacyText.h"
#include "language/values/VDataSource_value.h"
#include "language/values/VQzVariables.h"
#include "language/values/ValueConversions.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VTask.h"
#include "platform/pictor/VPicture.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VErrorQz_generic.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr uint8_t kReferenceParameterKind = 13;
constexpr sWORD kDefaultMessageIndex = 110;

// A variable reached through the interpreter's own context, for blocks that run without a
// database language context.
class VDataSource_interpreterVariable : public VDataSource {
 public:
  VDataSource_interpreterVariable(IInterpreterContext* context, const VariableToken& token)
      : VDataSource(kDataSourceConvert), fContext(context), fToken(token) {}
  VDataSource* Clone() const override { return new VDataSource_interpreterVariable(fContext, fToken); }
  // The cell is the variable's own (borrowed), as data sources give it.
  sWORD GetValue(ValueCell* out) override {
    bool declared = false;
    return fContext->GetVariable(fToken.u.variable.scope, fToken.u.variable.name, fToken.u.variable.owner, out,
                                 &declared)
               ? sWORD(kValueOK)
               : sWORD(kErrNoTarget);
  }
  sWORD SetValue(ValueCell* value, sLONG options) override {
    sWORD code = fContext->SetVariable(fToken.u.variable.scope, fToken.u.variable.name, fToken.u.variable.owner,
                                       value, options);
    return code;
  }

 protected:
  ~VDataSource_interpreterVariable() override = default;

 private:
  IInterpreterContext* fContext;
  VariableToken fToken;
};

sLONG ParameterOptions(const CommandCall&) { return kDataSourceConvert; }

bool InRange(const CommandCall& call, sLONG n) { return n >= 1 && n <= call.parameterCount && call.parameters; }

// The literal of parameter N, or null when it is a reference or absent.
const ValueCell* Literal(const CommandCall& call, sLONG n) { return GetCommandValueParameter(call, n); }

struct Source {
  explicit Source(VDataSource* source) : fSource(source) {}
  ~Source() {
    if (fSource) fSource->Release();
  }
  VDataSource* operator->() const { return fSource; }
  explicit operator bool() const { return fSource != nullptr; }
  VDataSource* fSource;
};

sWORD ErrorForWrongKind(uint8_t type) {
  switch (type) {
    case VT_STRING: case VT_TEXT: case VT_FIXED_STRING: case VT_UNITEXT: return kCmdErrNotAText;
    case VT_REAL: case VT_INTEGER: case VT_LONGINT: return kCmdErrNotANumber;
    case VT_PICTURE_OLD: case VT_PICTURE: return kCmdErrNotAPicture;
    case VT_DATE: return kCmdErrNotADate;
    case VT_BOOLEAN: return kCmdErrNotABoolean;
    case VT_ARRAY_REAL: case VT_ARRAY_INTEGER: case VT_ARRAY_LONGINT: return kCmdErrNotANumberArray;
    case VT_ARRAY_POINTER: return kCmdErrNotAPointerArray;
    case VT_ARRAY_2D: case VT_ARRAY_DATE: case VT_ARRAY_TEXT: case VT_ARRAY_PICTURE: case VT_ARRAY_STRING:
    case VT_ARRAY_BOOLEAN: case VT_ARRAY_LONG8: case VT_ARRAY_BLOB: case VT_ARRAY_TIME: case VT_ARRAY_UNITEXT:
    case VT_ARRAY_OBJECT: return kCmdErrNotAnArray;
    default: return kCmdErrWrongKind;
  }
}

// The result cell through a data source, for values the cell cannot take directly.
bool StoreThroughResultSource(CommandCall& call, ValueCell* value, uint8_t expectedType) {
  if (!call.result) return false;
  Source source(new VDataSource_value(call.result, false, kDataSourceConvert));
  return RaiseCommandError(call.block, source->SetValue(value, kDataSourceTake | kDataSourceConvert), expectedType, true);
}

}  // namespace

DataSourceRef::~DataSourceRef() {
  if (fSource) fSource->Release();
}

bool RaiseCommandError(calcblock* block, sWORD code, uint8_t expectedType, bool, sWORD messageIndex) {
  switch (code) {
    case kValueOK: return true;
    case kErrOutOfRange: RaiseLanguageError(block, kCmdErrOutOfRange); break;
    case kErrNotAssignable: RaiseLanguageError(block, kCmdErrNotAssignable); break;
    case kErrBadCount: RaiseLanguageError(block, kCmdErrBadPosition); break;
    case kErrWrongKind: RaiseLanguageError(block, ErrorForWrongKind(expectedType)); break;
    case kErrNoTarget: RaiseLanguageError(block, kCmdErrBadParameter); break;
    default:
      ReportCommandError(block, messageIndex ? messageIndex : kDefaultMessageIndex, kCmdErrMemory);
      break;
  }
  return false;
}

void RaiseCallError(sWORD code, const CommandCall& call) { RaiseLanguageError(call.block, code); }

void ReportCommandError(calcblock* block, sLONG messageIndex, sWORD code) {
  ReportIndexedLanguageError(block, messageIndex, code);
  if (block) {
    sWORD checked = block->CheckPushedError();
    SetPendingLanguageErrorCode(checked ? checked : code);
  }
}

void RaiseCallErrorWithText(sWORD code, const CommandCall& call, const VString& text) {
  if (!call.block) {
    SetPendingLanguageErrorCode(code);
    return;
  }
  // The text goes beside the code's own text: the running line stays the one shown with it.
  nexa::VTask::GetCurrent()->PushRetainedError(new VErrorQz_generic(code, VString(), text, VString()));
  const sWORD checked = call.block->CheckPushedError();
  SetPendingLanguageErrorCode(checked ? checked : code);
}

namespace {

VDataSource* ParameterDataSource(const CommandCall& call, sLONG n, bool allowConstant, bool transient) {
  if (!InRange(call, n)) return nullptr;
  if (ValueCell* cell = GetCommandValueParameter(call, n))
    return allowConstant ? new VDataSource_const_value(cell, ParameterOptions(call)) : nullptr;
  const uint8_t* reference = GetCommandReferenceParameter(call, n);
  if (!reference || !call.block) return nullptr;
  switch (reference[0]) {
    case kTokenKindVariable: {
      VariableToken token;
      std::memcpy(&token, reference, sizeof token);
      if (VDBLanguageContext* context = call.block->GetLanguageContext()) {
        auto* source = new VDataSource_variable(context, token, ParameterOptions(call));
        BoundCommandVariable found;
        if (transient && FindBoundCommandVariable(reference, &found)) source->UseFoundRecord(found);
        return source;
      }
      if (IInterpreterContext* context = call.block->GetInterpreterContext()) {
        if (token.u.variable.elementIndex != -1) return nullptr;
        return new VDataSource_interpreterVariable(context, token);
      }
      return nullptr;
    }
    case kTokenKindField: {
      // Field 16-bit at 2, table at 4 (0: the default table), subtable depth at 6, path from 8.
      FieldDesignation field;
      std::memcpy(&field.field, reference + 2, 2);
      std::memcpy(&field.table, reference + 4, 2);
      std::memcpy(&field.levels, reference + 6, 2);
      if (field.levels < 0 || field.levels > 5) return nullptr;
      std::memcpy(field.path, reference + 8, size_t(2 * field.levels));
      // Through the database layer's field access (installed with the language runtime).
      IFieldAccess* access = GetFieldAccess();
      return access ? access->NewFieldDataSource(call.block->GetLanguageContext(), call.block, field,
                                                 ParameterOptions(call))
                    : nullptr;
    }
    case kReferenceParameterKind: {
      sWORD number = 0;
      std::memcpy(&number, reference + 2, 2);
      sLONG index = number < 0 ? -sLONG(number) : number;
      if (!call.block->GetParameters() || index > call.block->GetParameterCount()) return nullptr;
      return new VDataSource_parameter(call.block, index, ParameterOptions(call));
    }
    default:
      return nullptr;
  }
}

}  // namespace

VDataSource* GetParameterDataSource(const CommandCall& call, sLONG n, bool allowConstant) {
  return ParameterDataSource(call, n, allowConstant, false);
}

VDataSource* GetTransientParameterDataSource(const CommandCall& call, sLONG n, bool allowConstant) {
  return ParameterDataSource(call, n, allowConstant, true);
}

bool FindFrameVariableParameter(const CommandCall& call, sLONG n, BoundCommandVariable* out) {
  const uint8_t* reference = InRange(call, n) ? GetCommandReferenceParameter(call, n) : nullptr;
  return reference && reference[0] == kTokenKindVariable && FindBoundCommandVariable(reference, out);
}

bool PeekFrameVariableParameter(const CommandCall& call, sLONG n, ValueCell* out) {
  BoundCommandVariable found;
  if (!FindFrameVariableParameter(call, n, &found)) return false;
  CopyValueCellRaw(&SlotRecord(found.record)->value, out);
  out->marker = 0;
  return true;
}

VDataSource* NewVariableDataSourceForParameter(const CommandCall& call, sLONG n, VDBLanguageContext* context) {
  const uint8_t* reference = InRange(call, n) ? GetCommandReferenceParameter(call, n) : nullptr;
  if (!reference || reference[0] != kTokenKindVariable || !context) return nullptr;
  VariableToken token;
  std::memcpy(&token, reference, sizeof token);
  // By name, not by owner: the owner the token carries is a context of the calling process.
  return new VDataSource_variable(context, token.u.variable.scope, token.u.variable.name,
                                  token.u.variable.elementIndex, -1, ParameterOptions(call));
}

bool IsReferenceParameter(const CommandCall& call, sLONG n) { return GetCommandReferenceParameter(call, n) != nullptr; }

bool IsOperatorParameter(const CommandCall& call, sLONG n, uint8_t code) {
  constexpr uint8_t kOperatorEntry = 0;
  const uint8_t* entry = GetCommandReferenceParameter(call, n);
  return entry && entry[0] == kOperatorEntry && entry[2] == code;
}

bool IsStarParameter(const CommandCall& call, sLONG n) {
  constexpr uint8_t kStarCode = 3;
  return IsOperatorParameter(call, n, kStarCode);
}

bool IsFieldEntry(const CommandCall& call, sLONG n) {
  const uint8_t* entry = GetCommandReferenceParameter(call, n);
  return entry && entry[0] == kTokenKindField;
}

bool IsVariableEntry(const CommandCall& call, sLONG n) {
  const uint8_t* entry = GetCommandReferenceParameter(call, n);
  return entry && entry[0] == kTokenKindVariable;
}

bool ReadVariableEntry(const CommandCall& call, sLONG n, VariableReference* out) {
  if (!IsVariableEntry(call, n)) return false;
  VariableToken token;
  std::memcpy(&token, GetCommandReferenceParameter(call, n), sizeof token);
  TokenToReference(&token, out);
  return true;
}

uint8_t GetParameterType(const CommandCall& call, sLONG n) {
  if (const ValueCell* cell = Literal(call, n)) return cell->type;
  Source source(GetTransientParameterDataSource(call, n, true));
  if (!source) return VT_UNDEFINED;
  ValueCell value;
  return source->GetValue(&value) == kValueOK ? value.type : uint8_t(VT_UNDEFINED);
}

bool GetPointerParameter(const CommandCall& call, sLONG n, VariableReference* out) {
  ClearVariableReference(out);
  ValueCell value;
  if (!CopyParameterValue(call, n, &value)) return false;
  const VariableReference* reference = PointerReference(&value);
  // A declared pointer that was never set holds no reference: it is the nil pointer.
  const bool nil = !reference && value.type == VT_POINTER;
  if (reference) *out = *reference;
  else if (!nil) RaiseCommandError(call.block, kErrWrongKind, VT_POINTER);
  ClearValueCell(&value);
  return reference != nullptr || nil;
}

bool CopyParameterValue(const CommandCall& call, sLONG n, ValueCell* out) {
  out->type = VT_UNDEFINED;
  Source source(GetTransientParameterDataSource(call, n, true));
  if (!source) return false;
  ValueCell value;
  if (source->GetValue(&value) != kValueOK) return false;
  return CopyValueCell(&value, out);
}

bool GetTextParameter(const CommandCall& call, sLONG n, VString& out) {
  if (const ValueCell* cell = Literal(call, n)) {
    if (!IsTextValueType(cell->type)) {
      RaiseCommandError(call.block, kErrWrongKind, VT_TEXT);
      return false;
    }
    return TextCellToString(cell, out);
  }
  Source source(GetTransientParameterDataSource(call, n, true));
  if (!source) return false;
  return RaiseCommandError(call.block, source->GetString(out), VT_TEXT);
}

bool GetTextBytesParameter(const CommandCall& call, sLONG n, std::string& out) {
  out.clear();
  if (const ValueCell* cell = Literal(call, n)) {
    if (!IsTextValueType(cell->type)) {
      RaiseCommandError(call.block, kErrWrongKind, VT_TEXT);
      return false;
    }
    return TextCellToBytes(cell, out);
  }
  Source source(GetTransientParameterDataSource(call, n, true));
  if (!source) return false;
  ValueCell value;
  if (source->GetValue(&value) == kValueOK && IsTextValueType(value.type)) return TextCellToBytes(&value, out);
  // Other kinds read as their text, as GetTextParameter reads them.
  VString text;
  return RaiseCommandError(call.block, source->GetString(text), VT_TEXT) && VStringToMacBytes(text, out);
}

sLONG GetLongParameter(const CommandCall& call, sLONG n) {
  sLONG value = 0;
  if (const ValueCell* cell = Literal(call, n)) {
    if (!ValueCellToLong(cell, &value, false)) {
      RaiseCommandError(call.block, kErrWrongKind, VT_LONGINT);
      return 0;
    }
    return value;
  }
  Source source(GetTransientParameterDataSource(call, n, true));
  if (source && !RaiseCommandError(call.block, source->GetLong(&value), VT_LONGINT)) return 0;
  return value;
}

sWORD GetWordParameter(const CommandCall& call, sLONG n) {
  sLONG value = GetLongParameter(call, n);
  if (value < -32768 || value > 32767) {
    RaiseLanguageError(call.block, kCmdErrOutOfRange);
    return 0;
  }
  return sWORD(value);
}

double GetRealParameter(const CommandCall& call, sLONG n) {
  double value = 0;
  const ValueCell* cell = Literal(call, n);
  if (cell && cell->type == VT_REAL) return cell->u.real;
  Source source(GetTransientParameterDataSource(call, n, true));
  if (source && !RaiseCommandError(call.block, source->GetReal(&value), VT_REAL)) return 0;
  return value;
}

nexa::sLONG8 GetLong8Parameter(const CommandCall& call, sLONG n) {
  nexa::sLONG8 value = 0;
  const ValueCell* cell = Literal(call, n);
  if (cell && cell->type == VT_LONG8) return cell->u.long8;
  Source source(GetTransientParameterDataSource(call, n, true));
  if (source && !RaiseCommandError(call.block, source->GetLong8(&value), VT_LONG8)) return 0;
  return value;
}

bool GetBooleanParameter(const CommandCall& call, sLONG n) {
  bool value = false;
  const ValueCell* cell = Literal(call, n);
  if (cell && cell->type == VT_BOOLEAN) return cell->u.boolean != 0;
  Source source(GetTransientParameterDataSource(call, n, true));
  if (source && !RaiseCommandError(call.block, source->GetBoolean(&value), VT_BOOLEAN)) return false;
  return value;
}

void GetDateParameter(const CommandCall& call, sLONG n, DateRecord& out) {
  out = DateRecord{0, 0, 0};
  const ValueCell* cell = Literal(call, n);
  if (cell && cell->type == VT_DATE) {
    out = cell->u.date;
    return;
  }
  Source source(GetTransientParameterDataSource(call, n, true));
  if (source && !RaiseCommandError(call.block, source->GetDate(&out), VT_DATE)) out = DateRecord{0, 0, 0};
}

sLONG GetTimeParameter(const CommandCall& call, sLONG n) {
  sLONG value = 0;
  const ValueCell* cell = Literal(call, n);
  if (cell && cell->type == VT_TIME) return cell->u.time;
  Source source(GetTransientParameterDataSource(call, n, true));
  if (source && !RaiseCommandError(call.block, source->GetTime(&value), VT_TIME)) return 0;
  return value;
}

bool TryGetLongParameter(const CommandCall& call, sLONG n, sLONG* out) {
  if (!InRange(call, n)) return false;
  sLONG value = 0;
  if (const ValueCell* cell = Literal(call, n)) {
    if (!ValueCellToLong(cell, &value, false)) return false;
  } else {
    Source source(GetTransientParameterDataSource(call, n, true));
    if (!source || source->GetLong(&value) != kValueOK) return false;
  }
  *out = value;
  return true;
}

namespace {

template <typename Write>
bool WriteParameter(const CommandCall& call, sLONG n, uint8_t expectedType, Write write) {
  Source source(GetTransientParameterDataSource(call, n, false));
  if (!source) {
    RaiseLanguageError(call.block, kCmdErrNotAssignable);
    return false;
  }
  return RaiseCommandError(call.block, write(*source.fSource), expectedType, true);
}

}  // namespace

bool SetLongParameter(const CommandCall& call, sLONG n, sLONG value) {
  return WriteParameter(call, n, VT_LONGINT, [&](VDataSource& s) { return s.SetLong(value); });
}
bool SetRealParameter(const CommandCall& call, sLONG n, double value) {
  return WriteParameter(call, n, VT_REAL, [&](VDataSource& s) { return s.SetReal(value); });
}
bool SetBooleanParameter(const CommandCall& call, sLONG n, bool value) {
  return WriteParameter(call, n, VT_BOOLEAN, [&](VDataSource& s) { return s.SetBoolean(value); });
}
bool SetTextParameter(const CommandCall& call, sLONG n, const VString& value) {
  return WriteParameter(call, n, VT_TEXT, [&](VDataSource& s) { return s.SetString(value); });
}
bool SetDateParameter(const CommandCall& call, sLONG n, const DateRecord& value) {
  return WriteParameter(call, n, VT_DATE, [&](VDataSource& s) { return s.SetDate(value); });
}
bool SetParameterValue(const CommandCall& call, sLONG n, ValueCell* value, uint8_t expectedType) {
  return WriteParameter(call, n, expectedType,
                        [&](VDataSource& s) { return s.SetValue(value, kDataSourceConvert | kDataSourceTake); });
}
bool SetPictureParameter(const CommandCall& call, sLONG n, const nexa::VPicture& picture) {
  ValueCell cell;
  InitValueCell(VT_PICTURE, 0, &cell);
  cell.u.picture = new nexa::VPicture(picture);
  // The cell is handed over when the store takes it; a refused store leaves it here to free.
  const bool stored = SetParameterValue(call, n, &cell, VT_PICTURE);
  ClearValueCell(&cell);
  return stored;
}
bool SetBlobParameter(const CommandCall& call, sLONG n, const std::string& bytes) {
  ValueCell cell{};
  cell.type = VT_BLOB;
  if (SetBlobSize(&cell, sLONG(bytes.size()), false, 0) != 0) return false;
  if (!bytes.empty()) std::memcpy(*cell.u.blob.block, bytes.data(), bytes.size());
  bool done = SetParameterValue(call, n, &cell, VT_BLOB);
  ClearValueCell(&cell);
  return done;
}

void SetLongResult(CommandCall& call, sLONG value) {
  if (!call.result) return;
  if (call.result->type == VT_LONGINT || call.result->type == VT_UNDEFINED) {
    call.result->type = VT_LONGINT;
    call.result->u.longint = value;
    return;
  }
  ValueCell cell;
  InitValueCell(VT_LONGINT, 0, &cell);
  cell.u.longint = value;
  StoreThroughResultSource(call, &cell, VT_LONGINT);
}

void SetRealResult(CommandCall& call, double value) {
  if (!call.result) return;
  if (call.result->type == VT_REAL || call.result->type == VT_UNDEFINED) {
    call.result->type = VT_REAL;
    call.result->u.real = value;
    return;
  }
  ValueCell cell;
  InitValueCell(VT_REAL, 0, &cell);
  cell.u.real = value;
  StoreThroughResultSource(call, &cell, VT_REAL);
}

void SetBooleanResult(CommandCall& call, bool value) {
  ValueCell cell;
  InitValueCell(VT_BOOLEAN, 0, &cell);
  cell.u.boolean = value ? 1 : 0;
  StoreThroughResultSource(call, &cell, VT_BOOLEAN);
}

void SetTextResult(CommandCall& call, const VString& text) {
  if (!call.result) return;
  if (call.result->type == VT_UNITEXT || call.result->type == VT_UNDEFINED) {
    DisposeValueCellContent(call.result);
    call.result->type = VT_UNDEFINED;
    StringToTextCell(text, call.result);
    return;
  }
  ValueCell cell;
  cell.type = VT_UNDEFINED;
  StringToTextCell(text, &cell);
  StoreThroughResultSource(call, &cell, VT_TEXT);
  ClearValueCell(&cell);
}

void SetLegacyTextResult(CommandCall& call, const std::string& bytes) {
  ValueCell cell;
  InitValueCell(VT_TEXT, 0, &cell);
  if (!JoinLegacyTextPayload(bytes.data(), nullptr, sLONG(bytes.size()), 0, &cell.u.text)) {
    ReportCommandError(call.block, kDefaultMessageIndex, kCmdErrMemory);
    return;
  }
  SetValueResult(call, &cell, VT_TEXT);
}

void SetDateResult(CommandCall& call, const DateRecord& date) {
  ValueCell cell;
  InitValueCell(VT_DATE, 0, &cell);
  cell.u.date = date;
  StoreThroughResultSource(call, &cell, VT_DATE);
}

void SetTimeResult(CommandCall& call, sLONG seconds) {
  ValueCell cell;
  InitValueCell(VT_TIME, 0, &cell);
  cell.u.time = seconds;
  StoreThroughResultSource(call, &cell, VT_TIME);
}

void SetPointerResult(CommandCall& call, const VariableReference& reference) {
  ValueCell cell;
  if (!MakePointerCell(reference, &cell)) {
    RaiseCommandError(call.block, kCmdErrMemory, VT_POINTER, true);
    return;
  }
  StoreThroughResultSource(call, &cell, VT_POINTER);
}

void SetValueResult(CommandCall& call, ValueCell* value, uint8_t expectedType) {
  if (call.result && call.result->type == VT_UNDEFINED) {
    CopyValueCellRaw(value, call.result);
    value->type = VT_UNDEFINED;
    return;
  }
  StoreThroughResultSource(call, value, expectedType);
  ClearValueCell(value);
}

namespace {

// Empties the array parameter, of that kind, through the source given; then, when asked, fills it
// with the values.
bool SetArrayParameterThrough(const CommandCall& call, DataSourceRef& source, uint8_t arrayType, bool fill,
                              const nexa::VJSONArray* values) {
  if (!source) {
    RaiseCommandError(call.block, kErrWrongKind, VT_ARRAY_2D, true);
    return false;
  }
  ValueCell empty;
  InitValueCell(arrayType, 0, &empty);
  if (!RaiseCommandError(call.block, source->SetValue(&empty, kDataSourceTake), VT_ARRAY_2D, true)) return false;
  if (!fill) return true;
  return RaiseCommandError(call.block,
                           source->SetJSONValue(nexa::VJSONValue(const_cast<nexa::VJSONArray*>(values)), VT_UNTYPED),
                           VT_ARRAY_2D, true);
}

}  // namespace

bool SetArrayParameterFromJSON(const CommandCall& call, sLONG n, uint8_t arrayType, const nexa::VJSONArray* values) {
  DataSourceRef source(IsReferenceParameter(call, n) ? GetParameterDataSource(call, n, false) : nullptr);
  // No values: the array emptied is the answer (a query without form variables, most often).
  return SetArrayParameterThrough(call, source, arrayType, !(values && values->IsEmpty()), values);
}

bool SetTextArrayParameter(const CommandCall& call, sLONG n, const std::vector<VString>& texts) {
  if (texts.empty()) {
    // Released before the command returns: a variable of the running frame is reached through
    // the record its call found.
    DataSourceRef source(IsReferenceParameter(call, n) ? GetTransientParameterDataSource(call, n, false) : nullptr);
    return SetArrayParameterThrough(call, source, VT_ARRAY_UNITEXT, false, nullptr);
  }
  auto* values = new nexa::VJSONArray();
  for (const VString& text : texts) values->Push(nexa::VJSONValue(text));
  bool done = SetArrayParameterFromJSON(call, n, VT_ARRAY_UNITEXT, values);
  values->Release();
  return done;
}

void SetDocumentVariable(const CommandCall& call, const VString& path) {
  if (!call.block) return;
  if (VDBLanguageContext* context = call.block->GetLanguageContext()) {
    context->SetDocumentVariable(path);
  } else if (IInterpreterContext* context = call.block->GetInterpreterContext()) {
    static const uint8_t kDocument[] = {8, 'D', 'o', 'c', 'u', 'm', 'e', 'n', 't'};
    ValueCell cell;
    cell.type = VT_UNDEFINED;
    StringToTextCell(path, &cell);
    constexpr sLONG kTakeOver = 1 << 1;
    context->SetVariable(1, kDocument, context->GetVariableOwner(1), &cell, kTakeOver);
  }
}

void SetOKVariable(const CommandCall& call, bool flag) {
  if (!call.block) return;
  if (VDBLanguageContext* context = call.block->GetLanguageContext()) {
    context->SetOK(flag);
  } else if (IInterpreterContext* context = call.block->GetInterpreterContext()) {
    static const uint8_t kOK[] = {2, 'O', 'K'};
    ValueCell cell;
    InitValueCell(VT_LONGINT, 0, &cell);
    cell.u.longint = flag ? 1 : 0;
    context->SetVariable(1, kOK, context->GetVariableOwner(1), &cell, 0);
  }
}

bool IsUnicodeCall(const CommandCall& call) {
  IInterpreterContext* context = call.block ? call.block->GetInterpreterContext() : nullptr;
  return !context || context->IsUnicodeMode();
}

bool GetTextArrayParameter(const CommandCall& call, sLONG n, std::vector<VString>& out) {
  out.clear();
  ValueCell cell {};
  CopyParameterValue(call, n, &cell);
  const bool isText = cell.type == VT_ARRAY_UNITEXT || cell.type == VT_ARRAY_TEXT || cell.type == VT_ARRAY_STRING;
  if (isText) {
    const sLONG count = GetArrayValueCount(&cell);
    for (sLONG i = 1; i <= count; ++i) {
      VString text;
      FormatArrayElement(&cell, i, text, 0, VString(), nullptr);
      out.push_back(text);
    }
  }
  ClearValueCell(&cell);
  return isText;
}
