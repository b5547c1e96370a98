#include "language/interpreter/CompiledMiscOperation.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "language/interpreter/CompiledCodeErrors.h"
#include "language/interpreter/QzLanguageErrorPath.h"
#include "language/interpreter/CommandParameters.h"
#include "language/interpreter/CompiledCodeHeader.h"
#include "language/interpreter/CompiledParameterCheck.h"
#include "language/interpreter/CompiledServices.h"
#include "language/interpreter/CompiledTextServices.h"
#include "language/interpreter/CompiledVariableCache.h"
#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/OperatorTable.h"
#include "language/interpreter/VDBLanguageContext_compiled.h"
#include "language/interpreter/VDBLanguageRoot_compiled.h"
#include "language/values/ArrayCells.h"
#include "language/values/ArraySearch.h"
#include "language/values/ArraySort.h"
#include "language/values/LegacyText.h"
#include "language/values/ValueCellJSON.h"
#include "language/values/ValueConversions.h"
#include "language/values/VQzVariables.h"
#include "language/values/VariableReference.h"
#include "legacy/compat/MacCharset.h"
#include "legacy/compat/MacStringCompare.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VTask.h"
#include "runtime/DateRecord.h"
#include "runtime/LegacyUtilities.h"
#include "runtime/NumberText.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzRuntimeErrorDialog.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr sWORD kPluginCommandError = -9939;
constexpr sLONG kPluginActionEntry = 100;
constexpr sLONG kMaxRepeatedLength = 1 << 28;

// 0 equal, 1 after, 2 before -> 0, 1, -1.
sLONG Ordered(sLONG comparison) { return comparison == 2 ? -1 : comparison; }

sLONG CompareDates(const DateRecord& a, const DateRecord& b) {
  if (a.year != b.year) return a.year < b.year ? -1 : 1;
  if (a.month != b.month) return a.month < b.month ? -1 : 1;
  if (a.day != b.day) return a.day < b.day ? -1 : 1;
  return 0;
}

sLONG LikeTexts(const ValueCell* a, const ValueCell* b) {
  if (a->type != VT_UNITEXT && b->type != VT_UNITEXT) {
    uint8_t pa[256], pb[256];
    if (a->type == VT_TEXT && b->type == VT_TEXT) {
      auto bytes = [](const ValueCell* cell) {
        return cell->u.text.block ? static_cast<const void*>(*cell->u.text.block) : static_cast<const void*>("");
      };
      return Ordered(CompareMacStrings(bytes(a), bytes(b), LegacyTextLength(&a->u.text), LegacyTextLength(&b->u.text), true));
    }
    TextCellToPString(a, pa, sizeof pa, true);
    TextCellToPString(b, pb, sizeof pb, true);
    return Ordered(CompareLegacyStrings(pa, pb, true));
  }
  VString sa, sb;
  TextCellToString(a, sa);
  TextCellToString(b, sb);
  return Ordered(CompareUniStrings(sa.GetCPointer(), sa.GetLength(), sb.GetCPointer(), sb.GetLength(), true));
}

void RepeatString(const ValueCell* source, sLONG count, ValueCell* target) {
  VString text, repeated;
  TextCellToString(source, text);
  if (count > 0 && int64_t(text.GetLength()) * count <= kMaxRepeatedLength) {
    for (sLONG i = 0; i < count; ++i) repeated.AppendString(text);
  }
  ValueCell unicode;
  std::memset(&unicode, 0, sizeof unicode);
  StringToTextCell(repeated, &unicode);
  AssignValueCellConverted(&unicode, target, false, true);
  ClearValueCell(&unicode);
}

void DateDifference(const DateRecord& a, const DateRecord& b, ValueCell* result) {
  sLONG days = DateToDays(a) - DateToDays(b);
  switch (result->type) {
    case VT_REAL:
      result->u.real = days;
      break;
    case VT_LONG8:
      result->u.long8 = days;
      break;
    default:
      result->u.longint = days;
      break;
  }
}

bool IsWordCharacter(nexa::UniChar c) { return u_isalnum(c) != 0; }

// Whether the word occurs as a word of the text (like comparison, diacritical marks ignored).
sLONG KeywordSearch(const ValueCell* textCell, const ValueCell* wordCell) {
  VString text, word;
  if (!TextCellToString(textCell, text) || !TextCellToString(wordCell, word) || word.IsEmpty()) return -1;
  sLONG length = text.GetLength();
  for (sLONG i = 0; i < length;) {
    while (i < length && !IsWordCharacter(text[i])) ++i;
    sLONG start = i;
    while (i < length && IsWordCharacter(text[i])) ++i;
    if (i > start && text.GetSubString(start + 1, i - start).EqualToString_Like(word, false)) return 0;
  }
  return -1;
}

// A copy into a cell holding nothing yet, as CopyValueCell makes it: what holds no storage by its
// bytes. A cell is 264 bytes; a loop of reads, operators and writes spent most of its time
// clearing them.
bool CopyIntoEmptyCell(const ValueCell* from, ValueCell* to) {
  to->type = VT_UNDEFINED;
  to->marker = 0;
  switch (from->type) {
    case VT_REAL: case VT_LONGINT: case VT_BOOLEAN: case VT_UNDEFINED:
      CopyValueCellRaw(from, to);
      return true;
    default:
      return CopyValueCell(from, to);
  }
}

// An operand as the interpreter's evaluator reads a variable: a whole array is its selected
// element number, a real (a cell of no fixed kind holds an array at times).
bool OperandOf(const ValueCell* from, ValueCell* to) {
  if (!IsArrayValueType(from->type)) return CopyIntoEmptyCell(from, to);
  to->type = VT_REAL;
  to->marker = 0;
  to->u.real = GetArraySelectedElement(from);
  return true;
}

// The local an operand is (`name` length-prefixed, null for none) as the error of an undefined
// value names it: when it holds none.
VString UndefinedLocal(const ValueCell* operand, const uint8_t* name) {
  VString shown;
  if (!name || operand->type != VT_UNDEFINED) return shown;
  VString bare;
  MacStringToVString(name + 1, name[0], bare);
  return shown.AppendCString("$").AppendString(bare);
}

// The interpreter's own operator table, on copies: the operands stay the caller's (the table may
// change its right operand), the result is the caller's to let go of. What the table refuses is
// raised as the interpreter raises it, naming the local never given a value that caused it (the
// right one first: the interpreter names the last it read).
bool ApplyCompiledOperator(CompiledProcessFrame* frame, VDBLanguageContext_compiled* context, sLONG op,
                           const ValueCell* left, const ValueCell* right, ValueCell* result,
                           const uint8_t* leftName = nullptr, const uint8_t* rightName = nullptr) {
  VString local = UndefinedLocal(right, rightName);
  if (local.IsEmpty()) local = UndefinedLocal(left, leftName);
  ValueCell l, r;
  r.type = VT_UNDEFINED;
  if (!OperandOf(left, &l) || !OperandOf(right, &r) || op < 0 || op > 255) {
    ClearValueCell(&l);
    ClearValueCell(&r);
    result->type = VT_UNDEFINED;
    return false;
  }
  VDBLanguageContext* holder = context->GetHolderContext();
  const sWORD error = ApplyOperator(&l, &r, uint8_t(op), false, result, holder->GetInterpreterView());
  ClearValueCell(&l);
  ClearValueCell(&r);
  if (error != 0) {
    ClearValueCell(result);
    result->type = VT_UNDEFINED;
    RaiseCompiledLanguageError(frame, error, local);
  }
  return error != 0;
}

// The language errors the array commands raise for what the array cells answer.
constexpr sWORD kLangErrNotAnArray = 52;
constexpr sWORD kLangErrOutOfRange = 53;
constexpr sWORD kLangErrBadPosition = 59;
constexpr sWORD kLangErrMemory = -108;

constexpr sWORD kLangErrWrongKind = 54;
constexpr sWORD kLangErrFieldType = 18;

// `wrongKind`: what a value of the wrong kind raises (the commands differ).
// True when it raised one.
bool RaiseArrayError(CompiledProcessFrame* frame, sWORD code, sWORD wrongKind = kLangErrNotAnArray) {
  switch (code) {
    case 0: return false;
    case kErrOutOfRange: RaiseCompiledLanguageError(frame, kLangErrOutOfRange); return true;
    case kErrBadCount: RaiseCompiledLanguageError(frame, kLangErrBadPosition); return true;
    case kErrWrongKind: RaiseCompiledLanguageError(frame, wrongKind); return true;
    default: RaiseCompiledLanguageError(frame, kLangErrMemory); return true;
  }
}

// What a field's read or write answered, raised as the interpreter raises it on a line: a value
// the field refuses is error 18, a position outside the value 53, anything else (no such field or
// table, a refusal of the record) the access's own code, which an error method sees as Error.
// True when it raised one.
bool RaiseFieldError(CompiledProcessFrame* frame, sLONG code) {
  if (code == 0) return false;
  RaiseCompiledLanguageError(frame, code == kErrWrongKind ? kLangErrFieldType
                                    : code == kErrOutOfRange ? kLangErrOutOfRange : sWORD(code));
  return true;
}

// Without range checking an index outside the array reads or writes nothing silently; any other
// failure (no memory, no array) raises its error all the same.
bool Raises(CompiledProcessFrame* frame, sWORD code, bool checking) {
  return (checking || code != kErrOutOfRange) && RaiseArrayError(frame, code);
}

// A cell made empty of the kind a generated read expects: a Unicode text for text arrays, else
// the number 0.
void EmptyElement(const ValueCell* array, ValueCell* out) {
  // A two-dimensional array's elements are of its rows' kind.
  if (array->type == VT_ARRAY_2D && ArrayLastStoredElement(array) >= 0) array = RowElement(array, 0);
  if (array->type == VT_ARRAY_UNITEXT || array->type == VT_ARRAY_TEXT) {
    out->type = VT_UNITEXT;
    InitEmptyTextPayload(&out->u.unitext);
  } else {
    out->type = VT_REAL;
    out->u.real = 0;
  }
}

// These answer whether they raised an error.
// `second`: the column of a two-dimensional array's element (its row `index`), else -1.
bool ReadArrayElement(CompiledProcessFrame* frame, const ValueCell* array, double index, ValueCell* out, bool checking,
                      sLONG second = -1) {
  ClearValueCell(out);
  ValueCell element;
  bool owned = false;
  const sWORD code = GetArrayElementCell(array, RoundRealToLong(index), second, &element, &owned, false);
  if (code != 0) {
    if (owned) ClearValueCell(&element);
    EmptyElement(array, out);
    return Raises(frame, code, checking);
  }
  // Numbers as reals, texts as Unicode texts of the caller's own.
  if (element.type == VT_LONGINT || element.type == VT_INTEGER || element.type == VT_REAL) {
    double value = element.type == VT_REAL ? element.u.real
                   : element.type == VT_LONGINT ? double(element.u.longint) : double(element.u.integer);
    out->type = VT_REAL;
    out->u.real = value;
  } else if (element.type == VT_BOOLEAN) {
    out->type = VT_BOOLEAN;
    out->u.boolean = element.u.boolean;
  } else {
    EmptyElement(array, out);
    if (IsTextValueType(element.type)) {
      nexa::VString text;
      TextCellToString(&element, text);
      ClearValueCell(out);
      StringToTextCell(text, out);
    }
  }
  out->marker = 3;
  if (owned) ClearValueCell(&element);
  return false;
}

bool WriteArrayElement(CompiledProcessFrame* frame, ValueCell* array, double index, ValueCell* value, bool checking,
                       sLONG second = -1) {
  const sWORD code = SetArrayElementFromCell(array, RoundRealToLong(index), second, value, kAssignConvert);
  // A value the array's elements cannot take is the interpreter's 54; 52 is for what is no array.
  if (code == kErrWrongKind && IsArrayValueType(array->type)) return RaiseArrayError(frame, code, kLangErrWrongKind);
  return Raises(frame, code, checking);
}

// A byte of a BLOB, the element the interpreter reads of one: a longint (compiled code reads it as
// a real); outside the BLOB, 53 and 0.
bool ReadBlobByte(CompiledProcessFrame* frame, const ValueCell* blob, double index, ValueCell* out, bool checking) {
  ClearValueCell(out);
  out->type = VT_REAL;
  out->u.real = 0;
  const sLONG at = RoundRealToLong(index);
  if (at < 0 || nexa::uLONG(at) >= blob->u.blob.size || !blob->u.blob.block) return Raises(frame, kErrOutOfRange, checking);
  out->u.real = reinterpret_cast<const uint8_t*>(*blob->u.blob.block)[at];
  return false;
}

// A byte of a BLOB given a value as the interpreter's element assignment gives it: 54 for what is
// no number, 53 outside the BLOB.
bool WriteBlobByte(CompiledProcessFrame* frame, ValueCell* blob, double index, const ValueCell* value, bool checking) {
  sLONG byte;
  if (!ValueCellToLong(value, &byte, false)) {
    RaiseCompiledLanguageError(frame, kLangErrWrongKind);
    return true;
  }
  const sLONG at = RoundRealToLong(index);
  if (at < 0 || nexa::uLONG(at) >= blob->u.blob.size || !blob->u.blob.block) return Raises(frame, kErrOutOfRange, checking);
  reinterpret_cast<uint8_t*>(*blob->u.blob.block)[at] = uint8_t(byte);
  return false;
}

// The element kind an array command makes: reals, integers, longints, booleans, or texts.
uint8_t ElementOfArrayCommand(sLONG command) {
  return command == kArrayCommandReal      ? VT_REAL
         : command == kArrayCommandInteger ? VT_INTEGER
         : command == kArrayCommandLongint ? VT_LONGINT
         : command == kArrayCommandBoolean ? VT_BOOLEAN
                                           : VT_UNITEXT;
}

// Real, Longint, Text or Boolean array of rows and columns, as the array command makes one: the
// rows kept when the variable has rows of that kind, each sized to the columns.
bool DeclareTwoDimensionalArray(CompiledProcessFrame* frame, sLONG command, ValueCell* array, double rows,
                                double columns) {
  const uint8_t element = ElementOfArrayCommand(command);
  uint8_t kind = element;
  ArrayKindForType(&kind, 0);
  const sLONG size = RoundRealToLong(rows), width = RoundRealToLong(columns);
  sWORD code = kValueOK;
  if (size < 0 || width < 0) {
    code = kErrBadCount;
  } else {
    const bool same = array->type == VT_ARRAY_2D && ArrayLastStoredElement(array) >= 0 && RowElement(array, 0)->type == kind;
    if (!same) {
      ClearValueCell(array);
      code = NewTwoDimArrayCell(array, kind, 0);
    }
    if (code == kValueOK) code = ResizeArrayCell(array, VT_UNDEFINED, 0, size, false);
    for (sLONG row = 1; code == kValueOK && row <= size; ++row)
      code = ResizeArrayCell(RowElement(array, row), element, 0, width, false);
    if (code != kValueOK && array->type == VT_ARRAY_2D) ResizeArrayCell(array, VT_UNDEFINED, 0, 0, false);
  }
  array->marker = 3;
  return RaiseArrayError(frame, code, kLangErrWrongKind);
}

// The array commands as the command layer runs them on a variable, here on the cell itself.
bool ArrayRowSize(CompiledProcessFrame* frame, const ValueCell* array, double row, double* size, bool checking) {
  *size = 0;
  ValueCell cell;
  const sWORD code = GetArrayElementCell(array, RoundRealToLong(row), -1, &cell, nullptr, false);
  if (code != 0) return Raises(frame, code, checking);
  if (IsArrayValueType(cell.type)) *size = GetArrayValueCount(&cell);
  return false;
}

bool RunArrayCommand(CompiledProcessFrame* frame, sLONG command, ValueCell* array, void* first, double* second) {
  sWORD code = 0;
  sWORD wrongKind = kLangErrNotAnArray;
  double* number = static_cast<double*>(first);
  switch (command) {
    case kArrayCommandReal: case kArrayCommandInteger: case kArrayCommandLongint: case kArrayCommandText:
    case kArrayCommandBoolean: {
      const uint8_t element = ElementOfArrayCommand(command);
      uint8_t kind = element;
      ArrayKindForType(&kind, 0);
      const sLONG size = RoundRealToLong(*number);
      wrongKind = kLangErrWrongKind;
      if (size < 0) {
        code = kErrBadCount;
      } else if (array->type == kind) {
        code = ResizeArrayCell(array, element, 0, size, false);
      } else {
        ClearValueCell(array);
        code = NewArrayCell(array, kind, 0, size);
      }
      array->marker = 3;
      break;
    }
    case kArrayCommandInsert: case kArrayCommandDelete: {
      const sLONG position = RoundRealToLong(*number), count = RoundRealToLong(*second);
      if (!IsArrayValueType(array->type) || array->type == VT_ARRAY_2D) {
        code = kErrWrongKind;
      } else {
        code = InsertOrDeleteElements(array, command == kArrayCommandInsert, position, count);
      }
      break;
    }
    case kArrayCommandCopy: {
      // The target takes a copy of the whole array (element 0 too); a source that holds nothing
      // is the command's bad parameter, the target left as it was.
      const ValueCell* source = static_cast<const ValueCell*>(first);
      if (source->type == VT_UNDEFINED) {
        RaiseCompiledLanguageError(frame, kCmdErrBadParameter);
        return true;
      }
      ValueCell copy;
      std::memset(&copy, 0, sizeof copy);
      copy.type = VT_UNDEFINED;
      if (!CopyValueCell(source, &copy)) {
        code = kErrOutOfMemory;
        break;
      }
      ClearValueCell(array);
      CopyValueCellRaw(&copy, array);
      array->marker = 3;
      break;
    }
    case kArrayCommandFind: {
      // As the command searches: a negative start finds nothing, an array not made yet is its
      // bad parameter.
      const sLONG start = RoundRealToLong(*second);
      *second = -1;
      if (start < 0) break;
      if (!IsArrayValueType(array->type)) {
        RaiseCompiledLanguageError(frame, kCmdErrBadParameter);
        return true;
      }
      VDBLanguageContext* host = frame && frame->context ? frame->context->GetHostContext() : nullptr;
      sLONG index = -1;
      code = FindInArray(array, static_cast<const ValueCell*>(first), start, &index, nullptr,
                         host ? host : frame ? frame->context : nullptr);
      if (code == 0) *second = double(index);
      break;
    }
    case kArrayCommandSort:
      if (!IsArrayValueType(array->type) || array->type == VT_ARRAY_2D) {
        code = kErrWrongKind;
      } else {
        // The elements move in the array's own blocks, as the command sorts a variable's.
        MultiArraySortRequest request;
        AddSortArray(&request, array);
        request.keys.push_back(SortKey{0, uint8_t(*number != 0 ? 1 : 0)});
        code = SortMultipleArrays(&request);
      }
      break;
    case kArrayCommandSize:
      if (!IsArrayValueType(array->type)) {
        code = kErrWrongKind;
        *number = 0;
      } else {
        *number = GetArrayValueCount(array);
      }
      break;
    case kArrayCommandAppend: {
      // An array not made yet takes the kind of its first element.
      const ValueCell* value = static_cast<const ValueCell*>(first);
      wrongKind = kLangErrWrongKind;
      if (array->type == VT_UNDEFINED) {
        uint8_t kind = value->type;
        code = ArrayKindForType(&kind, 0) ? NewArrayCell(array, kind, 0, 0) : sWORD(kErrWrongKind);
        array->marker = 3;
      } else if (!IsArrayValueType(array->type) || array->type == VT_ARRAY_2D) {
        code = kErrWrongKind;
      }
      if (code == 0) code = AppendValueCellToArray(array, value);
      break;
    }
    default:
      return false;
  }
  return RaiseArrayError(frame, code, wrongKind);
}

bool Convertible(uint8_t type) {
  return !((type >= 25 && type <= 29) || type == VT_ARRAY_BLOB || type >= 35);
}

// The object a cell holds and the name a Unicode text gives, taken as they are where the property
// commands would take them so: false where only the command can say what they are (no object
// yet, a name of another kind, texts not in Unicode, an error waiting to be handled).
bool HeldObjectAndName(VDBLanguageContext_compiled* context, const ValueCell* object, const ValueCell* name,
                       std::u16string_view* view) {
  if (!context || object->type != VT_OBJECT || !object->u.object || name->type != VT_UNITEXT ||
      GetPendingLanguageErrorCode() != 0 || !context->GetRoot()->IsUnicodeMode())
    return false;
  const TextPayload& text = name->u.unitext;
  *view = text.length > 0 && text.buffer ? std::u16string_view(text.buffer, size_t(text.length)) : std::u16string_view();
  return true;
}

// A property of a text, a number or a boolean read into `result` as Object property gives it.
bool ReadHeldProperty(VDBLanguageContext_compiled* context, const ValueCell* object, const ValueCell* name,
                      ValueCell* result) {
  std::u16string_view view;
  if (!HeldObjectAndName(context, object, name, &view)) return false;
  const nexa::VJSONValue* value = object->u.object->FindProperty(view);
  if (!value || !(value->IsString() || value->IsNumber() || value->IsBool())) return false;
  const uint8_t marker = result->marker;
  ClearValueCell(result);
  result->type = VT_UNDEFINED;
  result->marker = marker;
  bool taken = false;
  if (JSONValueToValueCell(*value, result, false, &taken) == 0) return true;
  ClearValueCell(result);
  result->type = VT_UNDEFINED;
  return false;
}

// A text, a number or a boolean given to a property as Set object property gives it.
bool WriteHeldProperty(VDBLanguageContext_compiled* context, const ValueCell* object, const ValueCell* name,
                       const ValueCell* value) {
  std::u16string_view view;
  return HeldObjectAndName(context, object, name, &view) && SetPlainProperty(object->u.object, view, value);
}

// Whether the object has the property, as Is object defined tells it.
bool HasHeldProperty(VDBLanguageContext_compiled* context, const ValueCell* object, const ValueCell* name, sLONG* defined) {
  std::u16string_view view;
  if (!HeldObjectAndName(context, object, name, &view)) return false;
  const nexa::VJSONValue* value = object->u.object->FindProperty(view);
  *defined = value && !value->IsUndefined() ? 1 : 0;
  return true;
}

bool RemoveHeldProperty(VDBLanguageContext_compiled* context, const ValueCell* object, const ValueCell* name) {
  // An object never made holds no property: nothing to remove, as the interpreter's command finds.
  if (context && object->type == VT_OBJECT && !object->u.object && name->type == VT_UNITEXT &&
      GetPendingLanguageErrorCode() == 0)
    return true;
  std::u16string_view view;
  if (!HeldObjectAndName(context, object, name, &view)) return false;
  object->u.object->RemoveProperty(nexa::VString(view));
  return true;
}

}  // namespace

sLONG CallPluginCommand(CompiledProcessFrame* frame, sLONG count, CompiledPluginCall* call) {
  if (!frame || !frame->context || !call || !call->command || count < 0) return 0;
  VDBLanguageContext_compiled* context = frame->context;
  VDBLanguageRoot_compiled* root = context->GetCompiledRoot();
  sLONG number = sLONG(nexa::uLONG(call->command->u.longint) >> 16);
  sLONG command = call->command->u.longint & 0xFFFF;
  VQzPlugin* plugin = root->GetCompiledPlugin(number);
  const CompiledRuntimeHooks& hooks = GetCompiledRuntimeHooks();
  if (!plugin || !hooks.callPluginCommand) {
    VString name;
    root->GetCompiledPluginName(number, name);
    calcblock* block = context->GetCurrentCalcblock();
    ReportIndexedLanguageErrorWithText(block, kPluginActionEntry, kPluginCommandError, name);
    VDBLanguageContext* holder = context->GetHolderContext();
    if (block && !holder->GetErrorHandlerFlag()) ShowRuntimeErrorDialog(holder->GetErrorContext());
    return 0;
  }
  std::vector<ValueCell*> cells;
  for (sLONG i = 0; i < count; ++i) {
    ValueCell* cell = call->parameters[i].cell;
    if (cell && !Convertible(cell->type)) return 1;
    cells.push_back(cell);
  }
  hooks.callPluginCommand(context, plugin, command, cells.data(), count, call->result);
  return 0;
}

namespace {

// The context holding the variables of a scope that compiled code reaches by name (process and
// interprocess variables); null for any other scope.
VDBLanguageContext* VariableHolder(VDBLanguageContext_compiled* context, sLONG scope) {
  if (!context || (scope != kScopeProcess && scope != kScopeInterprocess)) return nullptr;
  return context->GetHolderContext();
}

// Such a variable, read and written through the record its process last found for the name
// (the interpreter's own), else by name, as the interpreter's view reads and writes it.
class NamedVariable {
 public:
  NamedVariable(VDBLanguageContext_compiled* context, VDBLanguageContext* holder, sLONG scope, const uint8_t* name)
      : fView(holder->GetInterpreterView()), fScope(uint8_t(scope)), fName(name),
        fFound(context->GetVariableCache().Find(fView, fScope, name)) {}

  // Borrowed (its storage stays the variable's); false, undefined, when it does not exist.
  bool Read(ValueCell* out, bool* outDeclared) const {
    if (!fFound.Holds()) return fView->GetVariable(fScope, fName, 0, out, outDeclared);
    // As VQzVariables::ReadVariableRecord reads it, in place.
    const VariableRecord* record = Record();
    CopyValueCellRaw(&record->value, out);
    out->marker = 0;
    if (outDeclared) *outDeclared = (record->flags & kVariableDeclaredBit) != 0;
    return true;
  }
  // As the view's SetVariable: a value read from the variable and changed in place goes back as
  // it is.
  void Store(ValueCell* cell, sLONG options) const {
    if (!fFound.Holds()) {
      fView->SetVariable(fScope, fName, 0, cell, options);
      return;
    }
    const ValueCell& stored = Record()->value;
    if (stored.type == cell->type && !IsNumber(cell->type) && SharesValueStorage(&stored, cell)) {
      fFound.table->StoreRecordValue(fFound.record, cell);
      if (options & kAssignTake) cell->type = VT_UNDEFINED;
    } else {
      fFound.table->SetRecordValue(fFound.record, cell, options);
    }
  }

 private:
  const VariableRecord* Record() const { return reinterpret_cast<const VariableRecord*>(*fFound.record); }
  static bool IsNumber(uint8_t type) { return type == VT_REAL || type == VT_LONGINT || type == VT_BOOLEAN; }

  IInterpreterContext* fView;
  uint8_t fScope;
  const uint8_t* fName;
  BoundCommandVariable fFound;
};

}  // namespace

bool AssignVariableByName(CompiledProcessFrame* frame, VDBLanguageContext_compiled* context, sLONG scope,
                          const uint8_t* name, const ValueCell* source) {
  VDBLanguageContext* holder = VariableHolder(context, scope);
  if (!holder) return false;
  const NamedVariable variable(context, holder, scope, name);
  ValueCell value;
  if (!CopyIntoEmptyCell(source, &value)) return false;
  if (value.type == VT_LONG8) {
    const double real = double(value.u.long8);
    value.type = VT_REAL;
    value.u.real = real;
  }
  ValueCell current;
  current.type = VT_UNDEFINED;
  current.marker = 0;
  bool declared = false;
  const bool exists = variable.Read(&current, &declared);
  auto store = [&](ValueCell* cell) {
    variable.Store(cell, kAssignTake);
    ClearValueCell(cell);
  };
  if (!exists || current.type == VT_UNDEFINED) {
    store(&value);
    return false;
  }
  if (IsArrayValueType(current.type)) {
    // A number selects an element of the array; any other value leaves it as it is.
    double number = 0;
    ValueCell array;
    std::memset(&array, 0, sizeof array);
    array.type = VT_UNDEFINED;
    if (IsNumericValueType(value.type) && ValueCellToReal(&value, &number, false) && CopyValueCell(&current, &array)) {
      SetArraySelectedElement(&array, sWORD(RoundRealToLong(number)));
      store(&array);
    }
    ClearValueCell(&value);
    return false;
  }
  if (!declared && !(current.type == VT_TEXT && IsTextValueType(value.type))) {
    store(&value);
    return false;
  }
  if (current.type == value.type && CellsHaveSameDeclaredKind(&current, &value)) {
    store(&value);
    return false;
  }
  ValueCell converted;
  std::memset(&converted, 0, sizeof converted);
  converted.type = VT_UNDEFINED;
  if (!CopyValueCell(&current, &converted)) {
    ClearValueCell(&value);
    return false;
  }
  const bool ok = AssignValueCellConverted(&value, &converted, false, true);
  ClearValueCell(&value);
  if (ok) store(&converted);
  ClearValueCell(&converted);
  if (!ok) RaiseCompiledLanguageError(frame, kLangErrWrongKind);
  return !ok;
}

sLONG CompiledMiscOperation(CompiledProcessFrame* frame, sLONG selector, void** operands) {
  if (!operands) return 0;
  VDBLanguageContext_compiled* context = frame ? frame->context : nullptr;
  const CompiledRuntimeHooks& hooks = GetCompiledRuntimeHooks();
  auto cell = [operands](int i) { return static_cast<ValueCell*>(operands[i]); };
  auto longAt = [operands](int i) { return *static_cast<sLONG*>(operands[i]); };
  auto answer = [operands](int i, sLONG value) { *static_cast<sLONG*>(operands[i]) = value; };
  auto date = [operands](int i) -> DateRecord& { return *static_cast<DateRecord*>(operands[i]); };
  auto pstring = [operands](int i) { return static_cast<const uint8_t*>(operands[i]); };
  switch (selector) {
    case kMiscReadField:
      if (context && hooks.readField &&
          hooks.readField(context, static_cast<VariableReference*>(operands[0]), -1, cell(1)) == 0) {
        bool converted = false;
        ConvertValueCellTextKind(context->GetRoot()->IsUnicodeMode(), cell(1), true, &converted);
      }
      break;
    case kMiscWriteField:
      if (context && hooks.writeField) hooks.writeField(context, static_cast<VariableReference*>(operands[0]), -1, cell(1));
      break;
    case kMiscLikeTexts:
      answer(2, LikeTexts(cell(0), cell(1)));
      break;
    case kMiscCompareDates:
      answer(2, CompareDates(date(0), date(1)));
      break;
    case kMiscLikeStrings:
      answer(2, Ordered(CompareLegacyStrings(pstring(0), pstring(1), true)));
      break;
    case kMiscCompareStrings:
    case kMiscCompareStrings2:
      answer(2, Ordered(CompareLegacyStrings(pstring(0), pstring(1), false)));
      break;
    case kMiscRepeatString:
      RepeatString(cell(0), longAt(1), cell(2));
      break;
    case kMiscDateDifference:
      DateDifference(date(0), date(1), cell(2));
      break;
    case kMiscDateMinusDays:
      AddDaysToDate(date(0), -longAt(1), date(2));
      break;
    case kMiscDatePlusDays:
      AddDaysToDate(date(0), longAt(1), date(2));
      break;
    case kMiscOperator:
      if (context && hooks.evaluateOperator)
        hooks.evaluateOperator(context, longAt(0), cell(1), cell(2), cell(3));
      else if (context)
        return ApplyCompiledOperator(frame, context, longAt(0), cell(1), cell(2), cell(3)) ? 1 : 0;
      break;
    case kMiscOperatorNaming:
      if (context && hooks.evaluateOperator)
        hooks.evaluateOperator(context, longAt(0), cell(1), cell(2), cell(3));
      else if (context)
        return ApplyCompiledOperator(frame, context, longAt(0), cell(1), cell(2), cell(3),
                                     static_cast<const uint8_t*>(operands[4]), static_cast<const uint8_t*>(operands[5]))
                   ? 1 : 0;
      break;
    case kMiscReportError:
      ReportCompiledLanguageError(frame, longAt(0));
      break;
    case kMiscRaiseError:
      RaiseCompiledLanguageError(frame, sWORD(longAt(0)));
      return 1;
    case kMiscCheckCommandParameters:
      return CompiledCommandParametersRefused(frame, longAt(0), longAt(1), static_cast<ValueCell* const*>(operands[2]))
                 ? 1 : 0;
    case kMiscDesignateLocal: {
      VariableReference reference;
      MakeCompiledReference(frame, (1 << 8) | kScopeLocal, cell(0), &reference);
      cell(1)->type = VT_LONGINT;
      cell(1)->marker = 1;
      std::memcpy(&cell(1)->u, &reference, sizeof reference);
      break;
    }
    case kMiscLocalCells:
      if (!context) break;
      if (longAt(1) > 0) context->HoldLocalCells(cell(0), longAt(1));
      else context->ReleaseLocalCells(cell(0));
      break;
    case kMiscFormulaFrame:
      if (context) context->OpenFormulaFrame(longAt(0) != 0);
      break;
    case kMiscCallConverting:
      if (!context) return 1;
      context->TakeCallRefused();
      if (context->CallCompiledMethod(longAt(0), longAt(1), static_cast<ValueCell**>(operands[2]), true) != 0) return 1;
      // A refused parameter stops the calling line, as the interpreter stops a line whose error was handled.
      return context->TakeCallRefused() ? 2 : 0;
    case kMiscCommandRaising:
      if (!context) return 0;
      return context->CallCommand(longAt(0), longAt(1), static_cast<ValueCell**>(operands[2])) ? 1 : 0;
    case kMiscReadWhole: {
      if (cell(0) == cell(1)) break;
      const uint8_t marker = cell(1)->marker;
      ClearValueCell(cell(1));
      const bool read = OperandOf(cell(0), cell(1));
      if (!read) cell(1)->type = VT_UNDEFINED;
      cell(1)->marker = marker;
      if (!read) return 1;
      break;
    }
    case kMiscTextCharacter:
      return CompiledCharacterOfText(frame, cell(0), *static_cast<double*>(operands[1]), cell(2)) ? 1 : 0;
    case kMiscUserAccess: {
      sLONG access = longAt(0);
      bool allowed = access == 0 || (hooks.checkUserAccess && hooks.checkUserAccess(access));
      cell(1)->type = VT_BOOLEAN;
      cell(1)->u.boolean = allowed ? 1 : 0;
      break;
    }
    case kMiscReadFieldByNumber:
      if (context && hooks.readFieldByNumber) {
        hooks.readFieldByNumber(context, longAt(0), longAt(1), cell(2));
      } else if (context) {
        if (RaiseFieldError(frame, context->AccessField(false, longAt(0), longAt(1), cell(2)))) return 1;
        bool converted = false;
        ConvertValueCellTextKind(context->GetRoot()->IsUnicodeMode(), cell(2), true, &converted);
        cell(2)->marker = 3;
      }
      break;
    case kMiscWriteFieldByNumber:
      if (context && hooks.writeFieldByNumber)
        hooks.writeFieldByNumber(context, longAt(0), longAt(1), cell(2));
      else if (context && RaiseFieldError(frame, context->AccessField(true, longAt(0), longAt(1), cell(2))))
        return 1;
      break;
    case kMiscReadFieldByPath:
    case kMiscWriteFieldByPath: {
      if (!context) break;
      const auto* words = static_cast<const nexa::sWORD*>(operands[0]);
      const bool write = selector == kMiscWriteFieldByPath;
      if (RaiseFieldError(frame, context->AccessField(write, words[1], words[0], cell(1), words[2], words + 3)))
        return 1;
      if (!write) {
        bool converted = false;
        ConvertValueCellTextKind(context->GetRoot()->IsUnicodeMode(), cell(1), true, &converted);
        cell(1)->marker = 3;
      }
      break;
    }
    case kMiscKeywordSearch:
      answer(2, KeywordSearch(cell(0), cell(1)));
      break;
    case kMiscYield:
      YieldToSchedulerIfDue();
      PauseIfRequested();
      // Methods saved meanwhile are found at their next call.
      if (context) context->GetCompiledRoot()->CheckCodeEpoch();
      return frame ? frame->abort : 0;
    case kMiscAppendText:
      return CompiledAppendUniText(frame, static_cast<TextPayload*>(operands[0]), static_cast<const TextPayload*>(operands[1]))
                 ? 0 : 1;
    case kMiscJoinTexts:
      return CompiledJoinUniTexts(frame, static_cast<const TextPayload*>(operands[1]), static_cast<const TextPayload*>(operands[0]),
                                  static_cast<TextPayload*>(operands[2]))
                 ? 0 : 1;
    case kMiscArrayRead:
      return ReadArrayElement(frame, cell(0), *static_cast<double*>(operands[1]), cell(2), longAt(3) != 0) ? 1 : 0;
    case kMiscArrayWrite:
      return WriteArrayElement(frame, cell(0), *static_cast<double*>(operands[1]), cell(2), longAt(3) != 0) ? 1 : 0;
    case kMiscArrayCommand:
      return RunArrayCommand(frame, longAt(0), cell(1), operands[2], static_cast<double*>(operands[3])) ? 1 : 0;
    case kMiscArrayRead2D:
      return ReadArrayElement(frame, cell(0), *static_cast<double*>(operands[1]), cell(3), longAt(4) != 0,
                              RoundRealToLong(*static_cast<double*>(operands[2]))) ? 1 : 0;
    case kMiscArrayRowSize:
      return ArrayRowSize(frame, cell(0), *static_cast<double*>(operands[1]), static_cast<double*>(operands[2]),
                          longAt(3) != 0) ? 1 : 0;
    case kMiscArrayWrite2D:
      return WriteArrayElement(frame, cell(0), *static_cast<double*>(operands[1]), cell(3), longAt(4) != 0,
                               RoundRealToLong(*static_cast<double*>(operands[2]))) ? 1 : 0;
    case kMiscArrayDeclare2D:
      return DeclareTwoDimensionalArray(frame, longAt(0), cell(1), *static_cast<double*>(operands[2]),
                                        *static_cast<double*>(operands[3])) ? 1 : 0;
    case kMiscClearCell:
      ClearValueCell(cell(0));
      break;
    case kMiscAssignCell:
      if (IsArrayValueType(cell(1)->type)) {
        double number = 0;
        if ((IsNumericValueType(cell(0)->type) || cell(0)->type == VT_LONG8) && ValueCellToReal(cell(0), &number, false))
          SetArraySelectedElement(cell(1), sWORD(RoundRealToLong(number)));
        break;
      }
      [[fallthrough]];
    case kMiscCopyCell: {
      if (cell(0) == cell(1)) break;
      ValueCell copy;
      std::memset(&copy, 0, sizeof copy);
      copy.type = VT_UNDEFINED;
      const bool copied = CopyValueCell(cell(0), &copy);
      const uint8_t marker = cell(1)->marker;
      ClearValueCell(cell(1));
      if (copied) CopyValueCellRaw(&copy, cell(1));
      else cell(1)->type = VT_UNDEFINED;
      cell(1)->marker = marker;
      if (!copied) return 1;
      break;
    }
    case kMiscNumberText: {
      // A whole number's digits, as String writes them, made without a string in between.
      const double number = *static_cast<double*>(operands[0]);
      TextPayload digits;
      if (number >= -2147483648.0 && number <= 2147483647.0 && number == double(sLONG(number)) &&
          WholeNumberTextPayload(sLONG(number), &digits)) {
        ClearValueCell(cell(1));
        cell(1)->type = VT_UNITEXT;
        cell(1)->u.unitext = digits;
        cell(1)->marker = 3;
        break;
      }
      nexa::VString text;
      RealToString(number, text, false);
      ClearValueCell(cell(1));
      StringToTextCell(text, cell(1));
      cell(1)->marker = 3;
      break;
    }
    case kMiscReadVariable: {
      ClearValueCell(cell(2));
      cell(2)->type = VT_UNDEFINED;
      const sLONG scope = longAt(0);
      VDBLanguageContext* holder = VariableHolder(context, scope);
      if (!holder) break;
      ValueCell borrowed;
      borrowed.type = VT_UNDEFINED;
      borrowed.marker = 0;
      const uint8_t marker = cell(2)->marker;
      if (NamedVariable(context, holder, scope, pstring(1)).Read(&borrowed, nullptr) && !CopyValueCell(&borrowed, cell(2)))
        cell(2)->type = VT_UNDEFINED;
      cell(2)->marker = marker;
      break;
    }
    case kMiscWriteVariable:
      return AssignVariableByName(frame, context, longAt(0), pstring(1), cell(2)) ? 1 : 0;
    case kMiscDeclareVariable: {
      const sLONG scope = longAt(0);
      VDBLanguageContext* holder = VariableHolder(context, scope);
      if (!holder) break;
      holder->DeclareVariable(uint8_t(scope), pstring(1), uint8_t(longAt(2)), 0);
      break;
    }
    case kMiscReadVariableElement: {
      const sLONG scope = longAt(0);
      VDBLanguageContext* holder = VariableHolder(context, scope);
      if (!holder) break;
      ValueCell borrowed;
      std::memset(&borrowed, 0, sizeof borrowed);
      borrowed.type = VT_UNDEFINED;
      NamedVariable(context, holder, scope, pstring(1)).Read(&borrowed, nullptr);
      if (borrowed.type == VT_BLOB)
        return ReadBlobByte(frame, &borrowed, *static_cast<double*>(operands[2]), cell(3), longAt(4) != 0) ? 1 : 0;
      if (!IsArrayValueType(borrowed.type)) {
        ClearValueCell(cell(3));
        cell(3)->type = VT_UNDEFINED;
        cell(3)->marker = 3;
        RaiseCompiledLanguageError(frame, kLangErrNotAnArray);
        return 1;
      }
      return ReadArrayElement(frame, &borrowed, *static_cast<double*>(operands[2]), cell(3), longAt(4) != 0) ? 1 : 0;
    }
    case kMiscWriteVariableElement: {
      const sLONG scope = longAt(0);
      VDBLanguageContext* holder = VariableHolder(context, scope);
      if (!holder) break;
      const NamedVariable variable(context, holder, scope, pstring(1));
      ValueCell current;
      std::memset(&current, 0, sizeof current);
      current.type = VT_UNDEFINED;
      variable.Read(&current, nullptr);
      // A BLOB's byte changes in the block it holds (borrowed), then given back as an array is.
      if (current.type == VT_BLOB) {
        if (WriteBlobByte(frame, &current, *static_cast<double*>(operands[2]), cell(3), longAt(4) != 0)) return 1;
        variable.Store(&current, 0);
        break;
      }
      // Of what is no array the variable takes the value whole, then the error is raised, as the
      // interpreter's line routes it after the line; a value that does not convert raises its own.
      if (!IsArrayValueType(current.type)) {
        if (!AssignVariableByName(frame, context, scope, pstring(1), cell(3)))
          RaiseCompiledLanguageError(frame, kLangErrNotAnArray);
        return 1;
      }
      // The element changes in the array the variable holds (its cell is borrowed), which is then
      // given back to it, as the interpreter's line stores the variable.
      if (WriteArrayElement(frame, &current, *static_cast<double*>(operands[2]), cell(3), longAt(4) != 0)) return 1;
      variable.Store(&current, 0);
      break;
    }
    case kMiscDesignateVariable: {
      const sLONG scope = longAt(0);
      VariableReference reference;
      std::memset(&reference, 0, sizeof reference);
      reference.isVariable = 1;
      reference.scope = uint8_t(scope);
      CutVariableName(pstring(1), reference.u.variable.name);
      reference.u.variable.elementIndex = -1;
      cell(2)->type = VT_LONGINT;
      cell(2)->marker = 1;
      std::memcpy(&cell(2)->u, &reference, sizeof reference);
      break;
    }
    case kMiscConvertCell: {
      const sLONG kind = longAt(0);
      ValueCell* target = cell(2);
      const uint8_t marker = target->marker;
      ClearValueCell(target);
      if (kind != VT_REAL && kind != VT_UNITEXT && kind != VT_BOOLEAN && kind != VT_LONG8) return 1;
      InitValueCell(uint8_t(kind), 0, target);
      target->marker = marker;
      if (AssignValueCellConverted(cell(1), target, false, true)) break;
      ClearValueCell(target);
      target->type = VT_UNDEFINED;
      target->marker = marker;
      RaiseCompiledLanguageError(frame, kLangErrWrongKind);
      return 1;
    }
    case kMiscReadObjectProperty:
      return ReadHeldProperty(context, cell(0), cell(1), cell(2)) ? 1 : 0;
    case kMiscWriteObjectProperty:
      return WriteHeldProperty(context, cell(0), cell(1), cell(2)) ? 1 : 0;
    case kMiscRemoveObjectProperty:
      return RemoveHeldProperty(context, cell(0), cell(1)) ? 1 : 0;
    case kMiscHasObjectProperty:
      return HasHeldProperty(context, cell(0), cell(1), static_cast<sLONG*>(operands[2])) ? 1 : 0;
    case kMiscStackRoom:
      answer(0, nexa::VTask::GetCurrent()->GetFreeStackSize());
      break;
    case kMiscComparisonLevel:
      *static_cast<double*>(operands[0]) = context ? context->GetCompiledRoot()->GetRealComparisonLevel() : 1e-6;
      break;
    default:
      break;
  }
  return 0;
}
