#include "sql/VODBC_SQL_BindingsForExecute.h"

#include <algorithm>
#include <cassert>
#include <typeinfo>

#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "app/base/QzApplicationFlags.h"
#include "database/VDataSource_field.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_parameter.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ArrayCells.h"
#include "language/values/QzLanguageHooks.h"
#include "language/values/ValueCellToolboxValues.h"
#include "language/values/ValueConversions.h"
#include "platform/components/sqls/CSQLQzConnection.h"
#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/VSQLResult.h"
#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VLong8.h"
#include "platform/fundus/VReal.h"
#include "platform/fundus/VValue.h"
#include "platform/fundus/VWord.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "sql/VSQLCompiledStatementInfo.h"

using nexa::MakeSQLSError;
using nexa::sLONG;
using nexa::VError;
using nexa::VRefPtr;
using nexa::VString;

namespace {

VDBLanguageContext* LanguageOf(const CommandCall& call) { return call.block ? call.block->GetLanguageContext() : nullptr; }

// "<what> '<name>' <rest>" onto the message, when there is one.
void Append(VString* message, const char* what, const VString& name, const char* rest) {
  if (!message) return;
  message->AppendCString(what).AppendCString(" '").AppendString(name).AppendCString("' ").AppendCString(rest);
}

// "[Table]Field" into its table and field numbers; false when either is missing.
bool FindField(VDBLanguageContext* context, const VString& name, sLONG& outTable, sLONG& outField) {
  const sLONG close = [&] {
    for (sLONG i = 1; i < name.GetLength(); ++i)
      if (name[i] == u']') return i;
    return sLONG(-1);
  }();
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  nexa::CDBQzBaseContext* engine = base ? base->GetEngineContext() : nullptr;
  nexa::CDBQzBase* database = engine ? engine->GetBase() : nullptr;
  if (close < 0 || !database) return false;
  VString tableName, fieldName;
  name.GetSubString(2, close - 1, tableName);
  name.GetSubString(close + 2, name.GetLength() - close - 1, fieldName);
  outTable = database->FindTable(tableName);
  VRefPtr<nexa::CDBQzTable> table = outTable > 0 ? database->RetainTable(outTable) : nullptr;
  outField = table ? table->FindField(fieldName) : 0;
  return outField > 0;
}

// The name from `start` on as the variables know it, when it is plain ASCII not starting with a
// digit and fits (as most names are): the same bytes as from a text of its own, without making one.
bool PlainVariableName(const VString& name, sLONG start, uint8_t (&out)[32]) {
  const sLONG length = name.GetLength() - start;
  if (length <= 0 || length >= sLONG(sizeof out) || IsNonRomanScript()) return false;
  const nexa::UniChar* units = name.GetCPointer() + start;
  if (units[0] >= u'0' && units[0] <= u'9') return false;
  for (sLONG i = 0; i < length; ++i) {
    if (units[i] >= 0x80) return false;
    out[i + 1] = uint8_t(units[i]);
  }
  out[0] = uint8_t(length);
  return true;
}

// The value a resolution read, kept with the reference as what its variable holds now.
void KeepRead(const ValueCell& cell, VSQLReference& out) {
  out.type = cell.type;
  if (out.IsArray()) out.elementCount = GetArrayValueCount(&cell);
  CopyValueCellRaw(&cell, &out.read);
  out.hasRead = true;
}

// The value of `cell` as a statement takes it: filled into `reusable` (a value of an earlier row)
// when that is of the very kind the cell gives, else made anew into `made`.
nexa::sWORD FillOrMakeValue(const ValueCell& cell, nexa::VValue* reusable, nexa::VValue*& made, bool& filled) {
  filled = false;
  if (reusable) {
    // The kinds are known exactly: no cast to look for them.
    const std::type_info& kind = typeid(*reusable);
    switch (cell.type) {
      case VT_STRING:
      case VT_TEXT:
      case VT_FIXED_STRING:
      case VT_UNITEXT:
        if (kind == typeid(nexa::VString)) {
          filled = TextCellToString(&cell, *static_cast<nexa::VString*>(reusable));
          if (!filled) return ValueCellToVValue(&cell, &made);
          static_cast<nexa::VString*>(reusable)->SetNull(false);
        }
        break;
      case VT_REAL:
        if ((filled = kind == typeid(nexa::VReal))) static_cast<nexa::VReal*>(reusable)->FromReal(cell.u.real);
        break;
      case VT_LONGINT:
        if ((filled = kind == typeid(nexa::VLong))) static_cast<nexa::VLong*>(reusable)->FromLong(cell.u.longint);
        break;
      case VT_LONG8:
        if ((filled = kind == typeid(nexa::VLong8))) static_cast<nexa::VLong8*>(reusable)->FromLong8(cell.u.long8);
        break;
      case VT_INTEGER:
        if ((filled = kind == typeid(nexa::VWord))) static_cast<nexa::VWord*>(reusable)->FromWord(cell.u.integer);
        break;
      case VT_BOOLEAN:
        if ((filled = kind == typeid(nexa::VBoolean)))
          static_cast<nexa::VBoolean*>(reusable)->FromBoolean(cell.u.boolean != 0);
        break;
      default: break;
    }
    if (filled) return 0;
  }
  return ValueCellToVValue(&cell, &made);
}

// A local variable named in plain ASCII, read where it is without making a data source for it,
// as most inputs are; false when the name is of another kind or the read needs the general way
// (a pointer to follow, a variable that does not exist, for its message).
bool ReadPlainLocalInput(const CommandCall& call, const VString& name, VSQLReference& out) {
  VDBLanguageContext* context = LanguageOf(call);
  uint8_t pname[32];
  if (!context || name.GetLength() < 2 || name[0] != u'$' || !PlainVariableName(name, 1, pname)) return false;
  nexa::sLONG owner = 0;
  if (!context->ResolveVariableName(kScopeLocal, pname, &owner)) owner = 0;
  ValueCell cell;
  cell.type = VT_UNDEFINED;
  if (!VDBLanguageContext::RouteGetVariableInfo(context, kScopeLocal, pname, owner, &cell, nullptr, nullptr, nullptr) ||
      cell.type == VT_POINTER)
    return false;
  cell.marker = 0;
  out = VSQLReference();
  KeepRead(cell, out);
  return true;
}

// The data source a name designates, before pointers are followed.
VDataSource* NewNamedSource(const CommandCall& call, const VString& name, VSQLReference& out) {
  VDBLanguageContext* context = LanguageOf(call);
  if (!context || name.IsEmpty()) return nullptr;
  constexpr sLONG kOptions = kDataSourceConvert | kDataSourceBooleanNumbers;
  if (name[0] == u'[') {
    sLONG table = 0, field = 0;
    if (!FindField(context, name, table, field)) return nullptr;
    VDBTableContext* tableContext = context->GetBaseContext()->GetTableContextByNumber(table, true);
    if (!tableContext) return nullptr;
    out.table = table;
    out.field = field;
    return new VDataSource_field(tableContext, nexa::sWORD(field), kOptions);
  }
  if (name[0] == u'$') {
    uint8_t pname[32];
    if (PlainVariableName(name, 1, pname)) return new VDataSource_variable(context, kScopeLocal, pname, kOptions);
    VString rest;
    name.GetSubString(2, name.GetLength() - 1, rest);
    bool digits = !rest.IsEmpty();
    for (sLONG i = 0; i < rest.GetLength(); ++i) digits = digits && rest[i] >= u'0' && rest[i] <= u'9';
    if (digits) return new VDataSource_parameter(call.block, rest.GetLong(), kOptions);
    return new VDataSource_variable(context, kScopeLocal, rest, kOptions);
  }
  if (name.GetLength() > 2 && name[0] == u'<' && name[1] == u'>') {
    VString rest;
    name.GetSubString(3, name.GetLength() - 2, rest);
    return new VDataSource_variable(context, kScopeInterprocess, rest, kOptions);
  }
  return new VDataSource_variable(context, kScopeProcess, name, kOptions);
}

}  // namespace

bool IsSQLArrayType(uint8_t type) { return (type >= 13 && type <= 22) || type == VT_ARRAY_TIME || type == VT_ARRAY_UNITEXT; }

bool VSQLReference::IsArray() const { return IsSQLArrayType(type); }

VError ResolveSQLReference(const CommandCall& call, const VString& name, VString* message, VSQLReference& out,
                           bool target) {
  out = VSQLReference();
  out.source = VRefPtr<VDataSource>::Adopt(NewNamedSource(call, name, out));
  if (!out.source) {
    Append(message, "Field", name, "does not exist.");
    return MakeSQLSError(nexa::kSQLSErr_BadReference);
  }
  ValueCell cell;
  cell.type = VT_UNDEFINED;
  nexa::sWORD read = out.source->GetValue(&cell);
  if (read == 0 && cell.type == VT_POINTER) {
    VariableReference target;
    VDataSource* pointed = out.source->GetPointer(&target) == 0 ? NewFieldOrVariableDataSource(LanguageOf(call), &target)
                                                                 : nullptr;
    if (!pointed) {
      Append(message, "Pointer", name, "is not pointing to a variable.");
      return MakeSQLSError(nexa::kSQLSErr_BadPointer);
    }
    out.source = VRefPtr<VDataSource>::Adopt(pointed);
    if (!target.isVariable) {
      out.table = target.u.field.table;
      out.field = target.u.field.field;
    }
    cell.type = VT_UNDEFINED;
    read = out.source->GetValue(&cell);
  }
  if (read == -1 && !out.IsField()) {
    if (target) {
      out.type = VT_UNDEFINED;
      return nexa::VE_OK;
    }
    Append(message, "Variable", name, "does not exist.");
    return MakeSQLSError(nexa::kSQLSErr_NoSuchVariable);
  }
  if (read != 0) return MakeSQLSError(nexa::kSQLSErr_BadReference);
  KeepRead(cell, out);
  return nexa::VE_OK;
}

namespace {

// The most characters a kept text holds on to between statements.
constexpr sLONG kKeptTextCapacity = 1024;

// What the next statement can fill in place, and nothing of what this one read. A text shares
// its variable's buffer: kept, it would make the variable's next append copy the whole text; a
// private buffer is kept small and wiped. Other values (bytes, pictures...) are never reused.
void KeepReusableValues(SQLValueList& values) {
  for (auto& value : values) {
    if (!value) continue;
    const nexa::VValue& held = *value;
    const std::type_info& kind = typeid(held);
    if (kind == typeid(nexa::VString)) {
      auto& text = static_cast<nexa::VString&>(*value);
      const sLONG length = text.GetLength();
      text.Clear();
      if (text.GetCapacity() > kKeptTextCapacity) {
        value.reset();
      } else if (text.GetCapacity() > 0) {
        nexa::UniChar* characters = text.GetCPointerForWrite(text.GetCapacity());
        std::fill_n(characters, std::min(length, text.GetCapacity()), nexa::UniChar(0));
      }
    } else if (kind != typeid(nexa::VReal) && kind != typeid(nexa::VLong) && kind != typeid(nexa::VLong8) &&
               kind != typeid(nexa::VWord) && kind != typeid(nexa::VBoolean)) {
      value.reset();
    }
  }
}

}  // namespace

VODBC_SQL_BindingsForExecute::VODBC_SQL_BindingsForExecute(VDBLanguageContext* owner) : fOwner(owner) {}

VODBC_SQL_BindingsForExecute::~VODBC_SQL_BindingsForExecute() = default;

void VODBC_SQL_BindingsForExecute::Clear(bool keepValues) {
  fArraySize = -1;
  fInputTable = -1;
  fOutputTable = -1;
  fCurrentRow = -1;
  fRowCount = -1;
  fColumnCount = 0;
  fFetchCounter = 0;
  fTargetsAreArrays = false;
  fOutputs.clear();
  fOutputFields.clear();
  if (keepValues) KeepReusableValues(fInputValues);
  else fInputValues.clear();
  fBoundValues.clear();
  fCheckedInputs.clear();
  fResult = nullptr;
}

VError CheckReferences(const CommandCall& call, sLONG kind, const std::vector<VString>& names,
                       VODBC_SQL_BindingsForExecute& bindings, sLONG table, VString* message,
                       const VSQLCompiledStatementInfo*, bool outputs) {
  if (outputs && kind == 1 && table != -1) return nexa::VE_OK;
  // The inputs are resolved into the bindings' own list, which keeps its room from one statement
  // to the next.
  std::vector<VSQLReference>& checked = bindings.fCheckedInputs;
  if (!outputs) checked.clear();
  struct StDropChecked {
    std::vector<VSQLReference>& list;
    bool done = false;
    ~StDropChecked() {
      if (!done) list.clear();
    }
  } dropChecked{checked, outputs};
  sLONG arraySize = -1;
  bool arrays = false, scalars = false, fields = table != -1;
  for (size_t i = 0; i < names.size(); ++i) {
    const VString& name = names[i];
    if (name.IsEmpty()) return MakeSQLSError(nexa::kSQLSErr_NoBoundParameter);
    // Two columns into one target would leave only the last one's values there.
    if (outputs && std::find(names.begin(), names.begin() + i, name) != names.begin() + i) {
      Append(message, "INTO names", name, "for two columns: each column needs a target of its own.");
      return MakeSQLSError(nexa::kSQLSErr_Outputs);
    }
    VSQLReference reference;
    if (outputs || !ReadPlainLocalInput(call, name, reference)) {
      VError err = ResolveSQLReference(call, name, message, reference, outputs);
      if (err != nexa::VE_OK) return err;
    }
    if (reference.IsField()) {
      if (fields && table != -1 && table != reference.table) return MakeSQLSError(nexa::kSQLSErr_MixedBindings);
      fields = true;
      table = reference.table;
    } else if (reference.IsArray()) {
      arrays = true;
      if (arraySize == -1) {
        arraySize = reference.elementCount;
      } else if (arraySize != reference.elementCount && !outputs) {
        return MakeSQLSError(nexa::kSQLSErr_MixedBindings);
      }
      // Outputs of other sizes are resized to the result.
    } else {
      scalars = true;
    }
    if (!outputs) checked.push_back(std::move(reference));
  }
  if ((scalars && (arrays || fields)) || (arrays && fields)) return MakeSQLSError(nexa::kSQLSErr_MixedBindings);
  bindings.fArraySize = arraySize;
  bindings.fInputTable = table;
  dropChecked.done = true;
  return nexa::VE_OK;
}

VError ComputeInputValues(const CommandCall& call, const std::vector<VString>& names,
                          VODBC_SQL_BindingsForExecute& bindings, SQLValueList& out, nexa::sLONG8 row,
                          const VSQLCompiledStatementInfo*, bool) {
  // Nothing ran since the check resolved the names for the first row: what it found stands, for
  // that row only.
  std::vector<VSQLReference>& checked = bindings.fCheckedInputs;
  const bool useChecked = row == 0 && checked.size() == names.size();
  struct StDropChecked {
    std::vector<VSQLReference>& list;
    ~StDropChecked() { list.clear(); }
  } dropChecked{checked};
  if (out.size() > names.size()) out.resize(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    VSQLReference resolved;
    if (!useChecked && !ReadPlainLocalInput(call, names[i], resolved) &&
        ResolveSQLReference(call, names[i], nullptr, resolved) != nexa::VE_OK)
      return MakeSQLSError(nexa::kSQLSErr_BadReference);
    const VSQLReference& reference = useChecked ? checked[i] : resolved;
    nexa::VValue* reusable = i < out.size() ? out[i].get() : nullptr;
    // An input read in place has no data source: its value is the one read.
    assert(reference.hasRead || reference.source);
    ValueCell cell;
    cell.type = VT_UNDEFINED;
    // A variable is as the check read it; a field may have moved to the row's record.
    if (reference.hasRead && !reference.IsField()) CopyValueCellRaw(&reference.read, &cell);
    else if (reference.source->GetValue(&cell) != 0) return MakeSQLSError(nexa::kSQLSErr_BadReference);
    nexa::VValue* value = nullptr;
    nexa::sWORD err = 0;
    bool filled = false;
    if (reference.IsArray()) {
      ValueCell element;
      element.type = VT_UNDEFINED;
      bool owned = false;
      err = GetArrayElementCell(&cell, sLONG(row + 1), -1, &element, &owned);
      if (err == 0) err = FillOrMakeValue(element, reusable, value, filled);
      if (owned) ClearValueCell(&element);
    } else if (cell.type == VT_UNDEFINED) {
      value = new nexa::VEmpty;
    } else {
      err = FillOrMakeValue(cell, reusable, value, filled);
    }
    if (filled) continue;
    if (err != 0 || !value) {
      delete value;
      return MakeSQLSError(nexa::kSQLSErr_BadReference);
    }
    if (i < out.size()) out[i].reset(value);
    else out.emplace_back(value);
  }
  return nexa::VE_OK;
}

VError BindOutputVariables(VODBC_SQL_BindingsForExecute& bindings, const std::vector<VString>& names,
                           const CommandCall& call, bool arrays) {
  bindings.fOutputs.clear();
  for (const VString& name : names) {
    VSQLReference reference;
    if (ResolveSQLReference(call, name, nullptr, reference, true) != nexa::VE_OK || reference.IsField())
      return MakeSQLSError(nexa::kSQLSErr_NotAVariable);
    bindings.fOutputs.push_back(reference.source);
  }
  bindings.fTargetsAreArrays = arrays;
  return nexa::VE_OK;
}

VError PrepareOutputBindings(VODBC_SQL_BindingsForExecute& bindings, const std::vector<VString>& names, sLONG table,
                             const CommandCall& call, bool arrays) {
  if (table == -1) return names.empty() ? nexa::VE_OK : BindOutputVariables(bindings, names, call, arrays);
  bindings.fOutputTable = table;
  bindings.fOutputFields.clear();
  for (const VString& name : names) {
    VSQLReference reference;
    if (ResolveSQLReference(call, name, nullptr, reference) != nexa::VE_OK || !reference.IsField())
      return MakeSQLSError(nexa::kSQLSErr_NoSuchField);
    if (reference.table != table) return MakeSQLSError(nexa::kSQLSErr_NoSuchTable);
    bindings.fOutputFields.push_back(reference.field);
  }
  return nexa::VE_OK;
}
