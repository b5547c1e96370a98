#include "sql/odbc/ODBCCommands.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VDataSource_field.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/values/QzLanguageHooks.h"
#include "language/values/VDataSource.h"
#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/VSQLServer.h"
#include "platform/fundus/VTextConverters.h"
#include "platform/fundus/VValue.h"
#include "sql/SQLErrors.h"
#include "sql/SQLLogin.h"
#include "sql/SQLPassThrough.h"
#include "sql/VBeginEndSQLSession.h"
#include "sql/VODBC_SQL_BindingsForExecute.h"
#include "sql/VSQLProcessState.h"
#include "sql/odbc/ODBCErrors.h"
#include "sql/odbc/ODBCPassThrough.h"
#include "sql/odbc/ODBCTypeMapping.h"
#include "sql/odbc/SQLConnectDelegate.h"
#include "sql/odbc/VODBCBind.h"
#include "sql/odbc/VODBCConnection.h"
#include "sql/odbc/VODBCDatablock.h"
#include "sql/odbc/VODBCRecordSet.h"
#include "sql/odbc/VStmtPreprocessor.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VRefPtr;
using nexa::VString;

namespace {

VDBLanguageContext* LanguageOf(const CommandCall& call) { return call.block ? call.block->GetLanguageContext() : nullptr; }

// A connection-string value that may hold any character.
VString Braced(const VString& value) {
  VString out("{");
  for (sLONG i = 0; i < value.GetLength(); ++i) {
    out.AppendUniChar(value[i]);
    if (value[i] == u'}') out.AppendUniChar(u'}');
  }
  out.AppendUniChar(u'}');
  return out;
}

bool IsValidOption(sLONG number) { return (number >= 1 && number <= 5) || number == 100; }

// A pointer variable stands for what it points to; anything else stays as it is (retained).
VRefPtr<VDataSource> Resolved(VDBLanguageContext* context, VDataSource* source) {
  if (!source) return VRefPtr<VDataSource>();
  if (source->GetValueType(nullptr) == VT_POINTER) {
    VariableReference reference;
    VDataSource* pointed = source->GetPointer(&reference) == 0 ? NewFieldOrVariableDataSource(context, &reference) : nullptr;
    if (!pointed || pointed->GetValueType(nullptr) == VT_POINTER) {
      if (pointed) pointed->Release();
      return VRefPtr<VDataSource>();
    }
    return VRefPtr<VDataSource>::Adopt(pointed);
  }
  return VRefPtr<VDataSource>(source);
}

// The values sent at execution time, in pieces: texts, pictures and BLOBs.
bool SentAtExecution(uint8_t type) {
  switch (type) {
    case VT_TEXT: case VT_PICTURE_OLD: case VT_PICTURE: case VT_ARRAY_TEXT: case VT_ARRAY_PICTURE: case VT_BLOB:
    case VT_UNITEXT: case VT_ARRAY_UNITEXT: return true;
    default: return false;
  }
}

}  // namespace

ODBCCommands* ODBCCommands::Get(VDBLanguageContext* context, bool create) {
  VSQLProcessState* state = VSQLProcessState::Get(context, create);
  if (!state) return nullptr;
  if (!state->fODBCCommands && create) state->fODBCCommands = std::make_unique<ODBCCommands>(context);
  return static_cast<ODBCCommands*>(state->fODBCCommands.get());
}

void ODBCCommands::Delete(VDBLanguageContext* context) {
  if (VSQLProcessState* state = VSQLProcessState::Get(context, false)) state->fODBCCommands.reset();
}

ODBCCommands::ODBCCommands(VDBLanguageContext* context) : fContext(context) {}

ODBCCommands::~ODBCCommands() { Disconnect(); }

void ODBCCommands::ResetErrorState() {
  fErrorFlag = false;
  if (fConnection) fConnection->ClearErrorFlag();
}

bool ODBCCommands::IsOK() const { return !fErrorFlag && (!fConnection || fConnection->GetErrorFlag() == 0); }

void ODBCCommands::ClearPending() {
  for (auto& [n, pending] : fPending)
    if (pending.source) pending.source->Release();
  fPending.clear();
}

void ODBCCommands::ClearBindings() {
  fResultTargets.clear();
  fParameterBindings.clear();
  fRowCount = 0;
  fArrayRows = 0;
  fCurrentArrayRow = 0;
  fParameterCounter = 0;
  fFieldTargetCount = 0;
  fFieldTargetTable = 0;
  fParametersUsed = false;
  ClearPending();
}

bool ODBCCommands::Connect(const VString& source, const VString& user, const VString& password, bool star) {
  fStar = star;
  fTextTransaction = false;
  if (fConnection) fConnection->ClearErrorFlag();
  ClearBindings();
  fConnection.reset(new VODBCConnection(&fOptions));
  sLONG result;
  if (source.FindRawString(VString("=")) > 0) {
    VString text = source;
    if (!user.IsEmpty()) text.AppendCString(";UID=").AppendString(Braced(user));
    if (!password.IsEmpty()) text.AppendCString(";PWD=").AppendString(Braced(password));
    result = fConnection->DriverConnect(text);
  } else {
    result = fConnection->Connect(source, user, password);
  }
  if (result != 0) {
    // A connection string is named by its source or driver alone: it may hold the password.
    VString named = source;
    if (source.FindRawString(VString("=")) > 0) fConnection->GetDataSourceName(named);
    ReportODBCCommandError(kODBCErrConnection, fConnection.get(), named.IsEmpty() ? nullptr : &named);
    return false;
  }
  sWORD mode = 0;
  fConnection->GetAsyncMode(&mode);
  if (mode != 0) {
    if (fConnection->PeekStatement()) ApplyOption(1, VString("1"));
    else fOptions[1] = VString("1");
  } else if (VDBBaseContext* base = fContext ? fContext->GetBaseContext() : nullptr) {
    (void)base;  // a synchronous driver keeps the client's idle time-out as it is
  }
  for (auto& [number, value] : fOptions)
    if (ApplyOption(number, value) != 0) break;
  fOptions.clear();
  return true;
}

void ODBCCommands::Disconnect() {
  ResetErrorState();
  fConnection.reset();
  ClearBindings();
  fOptions.clear();
}

void ODBCCommands::CloseStatement() {
  VODBCRecordSet* statement = fConnection ? fConnection->PeekStatement() : nullptr;
  if (!statement) {
    ReportODBCCommandError(kODBCErrNoConnection, fConnection.get());
    fErrorFlag = true;
    return;
  }
  ClearBindings();
  fOptions.clear();
  statement->Close();
}

sWORD ODBCCommands::ApplyOption(sLONG number, const VString& value) {
  if (!fConnection) return 1;
  VODBCRecordSet* statement = fConnection->GetStatement();
  const sLONG numeric = std::labs(value.GetLong());
  switch (number) {
    case 1: {
      sWORD mode = 0;
      fConnection->GetAsyncMode(&mode);
      const bool on = value.GetLong() != 0;
      if (mode == 1) return fConnection->SetAsyncEnable(on);
      if (mode == 2 && statement) return statement->SetAsyncEnable(on);
      return 0;
    }
    case 2:
    case 4: {
      if (!statement || (number == 2 ? statement->SetMaxRows(numeric) : statement->SetQueryTimeout(numeric)) != 0) {
        ReportODBCCommandError(kODBCErrStatement, fConnection.get());
        return 1;
      }
      return 0;
    }
    case 3:
      if (fConnection->SetMaxLength(numeric) == 0) return 0;
      if (statement && statement->SetMaxLength(numeric) == 0) return 0;
      ReportODBCCommandError(kODBCErrStatement, fConnection.get());
      return 1;
    case 5:
      if (fConnection->SetConnectionTimeout(numeric) != 0) {
        ReportODBCCommandError(kODBCErrConnection, fConnection.get());
        return 1;
      }
      return 0;
    case 100: {
      nexa::VTextConverters* converters = nexa::VTextConverters::Get();
      nexa::CharSet found = nexa::VTC_UNKNOWN;
      VString name = value;
      if (value == VString("WCHAR")) {
        fConnection->SetCharSet(kODBCWideCharSet);
        return 0;
      }
      if (value == VString("auto")) fConnection->GetCharSetName(name);
      found = converters->GetCharSetFromName(name);
      if (found == nexa::VTC_UNKNOWN && value.GetLong() != 0) found = converters->GetCharSetFromMIBEnum(value.GetLong());
      if (found == nexa::VTC_UNKNOWN && value.GetLong() != 0 && converters->IsKnownCharSet(nexa::CharSet(value.GetLong())))
        found = nexa::CharSet(value.GetLong());
      if (found == nexa::VTC_UNKNOWN) return 1;
      fConnection->SetCharSet(found);
      return 0;
    }
    default: return 1;
  }
}

void ODBCCommands::SetOption(sLONG number, const VString& text) {
  ResetErrorState();
  VODBCRecordSet* statement = fConnection ? fConnection->PeekStatement() : nullptr;
  if (statement && statement->IsExecuted()) {
    ReportODBCCommandError(kODBCErrOptionWhileOpen, fConnection.get());
    fErrorFlag = true;
  }
  if (!IsValidOption(number)) {
    ReportODBCCommandError(kODBCErrBadOption, fConnection.get());
    fErrorFlag = true;
  }
  if (fConnection && (number < 1 || number > 4 || statement)) {
    if (ApplyOption(number, text) != 0) fErrorFlag = true;
  } else {
    fOptions[number] = text;
  }
}

bool ODBCCommands::GetOption(sLONG number, VString& out) {
  ResetErrorState();
  VODBCRecordSet* statement = fConnection ? fConnection->GetStatement() : nullptr;
  if (!statement) {
    // Without a connection the stored value is what the next connection will take.
    auto stored = fOptions.find(number);
    if (stored != fOptions.end()) {
      out = stored->second;
      return true;
    }
    ReportODBCCommandError(kODBCErrNoConnection, fConnection.get());
    fErrorFlag = true;
    return false;
  }
  sLONG value = 0;
  auto fail = [&](sLONG code) {
    ReportODBCCommandError(code, fConnection.get());
    fErrorFlag = true;
    return false;
  };
  switch (number) {
    case 1: {
      sWORD mode = 0;
      fConnection->GetAsyncMode(&mode);
      bool on = false;
      if (mode == 1 && fConnection->GetAsyncEnable(&on) != 0) return fail(kODBCErrConnection);
      if (mode == 2 && statement->GetAsyncEnable(&on) != 0) return fail(kODBCErrStatement);
      value = on ? 1 : 0;
      break;
    }
    case 2:
      if (statement->GetMaxRows(&value) != 0) return fail(kODBCErrStatement);
      break;
    case 4:
      if (statement->GetQueryTimeout(&value) != 0) return fail(kODBCErrStatement);
      break;
    case 3:
      if (!SQL_SUCCEEDED(fConnection->GetMaxLength(&value)) && statement->GetMaxLength(&value) != 0)
        return fail(kODBCErrStatement);
      break;
    case 5:
      if (fConnection->GetConnectionTimeout(&value) != 0) return fail(kODBCErrConnection);
      break;
    case 100: {
      if (fConnection->IsWide()) {
        out = VString("WCHAR");
        return true;
      }
      nexa::VTextConverters* converters = nexa::VTextConverters::Get();
      if (!converters->GetNameFromCharSet(nexa::CharSet(fConnection->GetNarrowCharSet()), out))
        out.FromLong(converters->GetMIBEnumFromCharSet(nexa::CharSet(fConnection->GetNarrowCharSet())));
      return true;
    }
    default: return false;
  }
  out.FromLong(value);
  return true;
}

void ODBCCommands::DeclareParameter(VDataSource* source, sLONG direction) {
  if (fParametersUsed) {
    fParameterBindings.clear();
    ClearPending();
    fRowCount = fArrayRows = fCurrentArrayRow = 0;
    fParameterCounter = 0;
    fParametersUsed = false;
  }
  ResetErrorState();
  if (!fConnection) {
    ReportODBCCommandError(kODBCErrNoConnection, nullptr);
    fErrorFlag = true;
    return;
  }
  VRefPtr<VDataSource> resolved = Resolved(fContext, source);
  if (!resolved) {
    ReportODBCCommandError(kODBCErrBadTarget, fConnection.get());
    fErrorFlag = true;
    return;
  }
  // A plain variable is bound by its value at the time of the call; arrays and fields by themselves.
  VRefPtr<VDataSource> kept = resolved;
  if (!dynamic_cast<VDataSource_field*>(resolved.Get()) && !IsSQLArrayType(resolved->GetValueType(nullptr))) {
    ValueCell cell;
    cell.type = VT_UNDEFINED;
    if (resolved->GetValue(&cell) == 0) kept = VRefPtr<VDataSource>::Adopt(NewOwnedValueDataSource(&cell));
  }
  kept->Retain();
  fPending[++fParameterCounter] = {kept.Get(), direction};
}

bool ODBCCommands::BindTargets(const std::vector<VDataSource*>& targets) {
  fResultTargets.clear();
  fFieldTargetCount = 0;
  fFieldTargetTable = 0;
  sWORD column = 0;
  for (VDataSource* target : targets) {
    ++column;
    VRefPtr<VDataSource> resolved = Resolved(fContext, target);
    if (!resolved) {
      ReportODBCCommandError(kODBCErrBadTarget, fConnection.get());
      return false;
    }
    if (auto* field = dynamic_cast<VDataSource_field*>(resolved.Get())) {
      const sWORD table = field->GetTableContext() ? field->GetTableContext()->GetTableNumber() : 0;
      if (fFieldTargetTable != 0 && table != fFieldTargetTable) {
        ReportODBCCommandError(kODBCErrTablesMixed, fConnection.get());
        return false;
      }
      fFieldTargetTable = table;
      ++fFieldTargetCount;
    } else if (fFieldTargetCount > 0) {
      ReportODBCCommandError(kODBCErrKindsMixed, fConnection.get());
      return false;
    }
    auto bind = std::make_unique<VODBCBind>(fConnection.get(), resolved.Get(), false, 0);
    bind->ClearArray();
    fResultTargets[column] = std::move(bind);
  }
  return true;
}

bool ODBCCommands::BindParameters(const CommandCall& call, const VString& original) {
  fParameterBindings.clear();
  fParameterCounter = 0;
  VStmtPreprocessor preprocessor(original);
  preprocessor.StripComments();
  preprocessor.Tokenize();
  if (preprocessor.GetReferenceCount() > 0) {
    for (const StmtReference& reference : preprocessor.GetReferences()) {
      VSQLReference resolved;
      VString message;
      if (ResolveSQLReference(call, reference.BindingName(), &message, resolved) != nexa::VE_OK) {
        ReportODBCCommandError(kODBCErrBadTarget, fConnection.get());
        return false;
      }
      fParameterBindings[++fParameterCounter] = std::make_unique<VODBCBind>(fConnection.get(), resolved.source.Get(), true, 1);
    }
  } else {
    for (auto& [n, pending] : fPending)
      fParameterBindings[++fParameterCounter] = std::make_unique<VODBCBind>(fConnection.get(), pending.source, true, pending.direction);
    ClearPending();
  }
  return true;
}

namespace {

// Array rows go to the driver in batches of at most this many rows and about this many bytes.
constexpr sLONG kODBCArrayBatchRows = 8192;
constexpr sLONG kODBCArrayBatchBytes = 8 << 20;
// Longer texts are sent in pieces, one row at a time.
constexpr sLONG kODBCArrayLongestText = 8000;

// The first word of a statement's text, in capitals.
std::string ODBCLeadingWord(const VString& text, sLONG* end = nullptr) {
  sLONG i = 0;
  while (i < text.GetLength() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n' || text[i] == u'('))
    ++i;
  std::string word;
  for (; i < text.GetLength() && ((text[i] >= u'a' && text[i] <= u'z') || (text[i] >= u'A' && text[i] <= u'Z')); ++i)
    word += char(text[i] >= u'a' ? text[i] - 32 : text[i]);
  if (end) *end = i;
  return word;
}

}  // namespace

void ODBCCommands::FollowTextTransaction(const VString& text) {
  sLONG end = 0;
  const std::string word = ODBCLeadingWord(text, &end);
  if (word == "BEGIN" || word == "START" || word == "SAVEPOINT") {
    fTextTransaction = true;
  } else if (word == "COMMIT" || word == "END") {
    fTextTransaction = false;
  } else if (word == "ROLLBACK") {
    // ROLLBACK TO a savepoint stays in the transaction.
    VString rest;
    text.GetSubString(end + 1, text.GetLength() - end, rest);
    if (ODBCLeadingWord(rest) != "TO") fTextTransaction = false;
  }
}

bool ODBCCommands::CanSendAsArrays(VODBCRecordSet* statement) {
  if (fArrayRows < 2 || !fResultTargets.empty() || fTextTransaction) return false;
  for (auto& [number, bind] : fParameterBindings) {
    // Fields move through their selection row by row; outputs come back row by row.
    if (bind->IsField() || (bind->GetDirection() != 0 && bind->GetDirection() != SQL_PARAM_INPUT)) return false;
    switch (bind->GetRowType()) {
      case VT_PICTURE: case VT_PICTURE_OLD: case VT_BLOB: case VT_UNDEFINED: return false;
      default: break;
    }
  }
  // A statement that returns rows gives each parameter row's result in turn.
  return statement->CountResultColumns() == 0;
}

int ODBCCommands::RunArrayBatch(sLONG first, sLONG count, const std::map<sWORD, sLONG>& widest) {
  VODBCRecordSet* statement = fConnection->GetStatement();
  if (!statement || !statement->SetParameterSetSize(sWORD(count))) return 0;
  const bool wide = fConnection->IsWide();
  for (auto& [number, binding] : fParameterBindings) {
    auto& bind = binding;  // a structured binding cannot be captured by the older compilers of the fuzz build
    const bool perRow = bind->IsArray();
    const uint8_t type = perRow ? bind->GetRowType() : [&] {
      ValueCell cell;
      const uint8_t t = bind->GetRowValue(1, &cell) ? uint8_t(cell.type) : uint8_t(VT_UNDEFINED);
      ClearValueCell(&cell);
      return t;
    }();
    const sWORD cType = LanguageTypeToCType(wide, type);
    const sWORD sqlType = LanguageTypeToSQLType(wide, type);
    sLONG columnSize = 0;
    if (cType == SQL_C_WCHAR || cType == SQL_C_CHAR) {
      // The batch's rows were measured when it was made.
      columnSize = widest.at(number);
      if (columnSize > kODBCArrayLongestText) return 0;
      // 8-bit texts may need several bytes per character.
      if (cType == SQL_C_CHAR && !wide) columnSize *= 4;
    } else {
      columnSize = ColumnSizeFor(sqlType, type);
    }
    if (columnSize <= 0) columnSize = 1;
    if (statement->BindParameter(number, SQL_PARAM_INPUT, cType, sqlType, columnSize, kBindValue, sWORD(count)) != 0)
      return 0;
    VODBCParameter* parameter = statement->GetParameter(number);
    if (!parameter) return 0;
    for (sLONG row = 0; row < count; ++row) {
      ValueCell cell;
      if (!bind->GetRowValue(perRow ? first + row : 1, &cell)) return 0;
      const sLONG set = SetBlockFromValueCell(parameter, &cell, sWORD(row + 1));
      // The empty date is no date: it goes as NULL.
      if (IsEmptyDateCell(cell)) parameter->GetBuffer()->SetIndicator(sWORD(row + 1), SQL_NULL_DATA);
      ClearValueCell(&cell);
      if (set != 0) return 0;
    }
  }
  // The batch is one transaction: a failing row takes the whole batch back, and the caller
  // runs its rows again one at a time, so what is kept is what running them so would keep.
  if (fConnection->DisableAutoCommit() != 0) return 0;
  statement->SetQuiet(true);
  const bool executed = statement->Execute() == 0;
  statement->SetQuiet(false);
  if (!executed) {
    fConnection->Rollback();
    return fConnection->EnableAutoCommit() == 0 ? 0 : -1;
  }
  const bool committed = !fConnection->Commit();
  if (fConnection->EnableAutoCommit() != 0 || !committed) {
    ReportODBCCommandError(kODBCErrStatement, fConnection.get());
    return -1;
  }
  return 1;
}

bool ODBCCommands::RunRowsAsArrays() {
  VODBCRecordSet* statement = fConnection->GetStatement();
  sLONG row = 1;
  while (row <= fArrayRows) {
    // As many rows as the batch's bytes allow, each text as wide as the longest of its batch.
    std::map<sWORD, sLONG> widest;
    const sLONG most = std::min(fArrayRows - row + 1, kODBCArrayBatchRows);
    sLONG count = 0;
    while (count < most) {
      nexa::sLONG8 rowBytes = 0;
      std::map<sWORD, sLONG> withRow = widest;
      for (auto& [number, bind] : fParameterBindings) {
        sLONG& width = withRow[number];
        width = std::max(width, bind->GetTextLength(row + count));
        rowBytes += 16 + 4 * nexa::sLONG8(width);
      }
      if (count > 0 && rowBytes * (count + 1) > kODBCArrayBatchBytes) break;
      widest = std::move(withRow);
      ++count;
    }
    const int outcome = count > 1 ? RunArrayBatch(row, count, widest) : 0;
    if (outcome < 0) return false;
    if (outcome == 0) {
      // Refused or failed: these rows one at a time, as the driver takes them.
      statement->SetParameterSetSize(1);
      for (sLONG i = 0; i < count; ++i) {
        fCurrentArrayRow = row + i;
        if (!RunRow(fCurrentArrayRow)) return false;
      }
    }
    row += count;
    fCurrentArrayRow = row - 1;
  }
  statement->SetParameterSetSize(1);
  return true;
}

bool ODBCCommands::RunRow(sLONG row) {
  VODBCRecordSet* statement = fConnection->GetStatement();
  if (!statement) return false;
  const bool wide = fConnection->IsWide();
  const bool putData = fConnection->IsFunctionSupported(SQL_API_SQLPUTDATA, fConnection->GetFunctionSupportCache());
  for (auto& [number, bind] : fParameterBindings) {
    ValueCell cell;
    if (!bind->GetRowValue(bind->IsArray() || bind->IsField() ? row : 1, &cell)) cell.type = VT_UNDEFINED;
    uint8_t type = cell.type == VT_UNDEFINED ? bind->GetRowType() : cell.type;
    const sWORD cType = LanguageTypeToCType(wide, type);
    const sWORD sqlType = LanguageTypeToSQLType(wide, type);
    sLONG size = 0;
    if (cType == SQL_C_WCHAR || cType == SQL_C_CHAR || cType == SQL_C_BINARY) size = bind->GetTextLength(row);
    const bool atExecution = putData && size > 0 && SentAtExecution(type);
    sLONG columnSize = size;
    if (cType == SQL_C_CHAR && !wide) {
      // 8-bit texts may need several bytes per character.
      columnSize = size * 4;
    }
    if (type == VT_PICTURE || type == VT_PICTURE_OLD) columnSize = 0;
    if (columnSize <= 0 && !(cType == SQL_C_WCHAR || cType == SQL_C_CHAR || cType == SQL_C_BINARY))
      columnSize = ColumnSizeFor(sqlType, type);
    if (columnSize <= 0) columnSize = 1;
    const sLONG direction = bind->GetDirection() == 0 ? SQL_PARAM_INPUT : bind->GetDirection();
    if (statement->BindParameter(number, direction, cType, sqlType, columnSize, atExecution ? kBindAtExecution : kBindValue) != 0) {
      ClearValueCell(&cell);
      ReportODBCCommandError(kODBCErrStatement, fConnection.get());
      return false;
    }
    VODBCParameter* parameter = statement->GetParameter(number);
    if (direction == SQL_PARAM_INPUT || direction == SQL_PARAM_INPUT_OUTPUT) {
      const sLONG set = parameter ? SetBlockFromValueCell(parameter, &cell, 1) : 1;
      if (set != 0) {
        ClearValueCell(&cell);
        ReportODBCCommandError(set == kODBCErrNoPicture ? kODBCErrNoPicture : kODBCErrStatement, fConnection.get());
        return false;
      }
      // The empty date is no date: it goes as NULL.
      if (IsEmptyDateCell(cell)) statement->RebindParameterAsNull(number);
    }
    ClearValueCell(&cell);
    // A field parameter moves through the selection, row by row.
    if (bind->IsField()) {
      VDBTableContext* table = bind->GetFieldSource()->GetTableContext();
      if (table && row < fRowCount) table->GotoSelectedRecord(row + 1, 0);
      else if (table) table->GotoSelectedRecord(1, 0);
    }
  }
  if (statement->Execute() != 0 || fConnection->Commit()) {
    ReportODBCCommandError(kODBCErrStatement, fConnection.get());
    return false;
  }
  for (auto& [number, bind] : fParameterBindings) {
    if (bind->GetDirection() != SQL_PARAM_INPUT_OUTPUT && bind->GetDirection() != SQL_PARAM_OUTPUT) continue;
    VODBCParameter* parameter = statement->GetParameter(number);
    ValueCell cell;
    cell.type = VT_UNDEFINED;
    ValueCell borrowed;
    borrowed.type = VT_UNDEFINED;
    if (!parameter || bind->GetSource()->GetValue(&borrowed) != 0 || !CopyValueCell(&borrowed, &cell)) continue;
    ReadBlockIntoValueCell(parameter, &cell);
    bind->GetSource()->SetValue(&cell, kSetValueNewStampTake);
    ClearValueCell(&cell);
  }
  return true;
}

void ODBCCommands::Execute(const CommandCall& call, const VString& text, const std::vector<VDataSource*>& targets) {
  ResetErrorState();
  fFieldTargetTable = 0;
  VODBCRecordSet* statement = fConnection ? fConnection->GetStatement() : nullptr;
  auto fail = [&](sLONG code) {
    if (code) ReportODBCCommandError(code, fConnection.get());
    fErrorFlag = true;
  };
  if (!statement || !fConnection->IsAllocated()) return fail(kODBCErrNoConnection);
  if (statement->IsExecuted()) return fail(kODBCErrStatementOpen);
  // A statement that failed leaves nothing open: the next one runs on a clean statement.
  auto failAndClose = [&](sLONG code) {
    fail(code);
    statement->Abandon();
    fResultTargets.clear();
  };

  VStmtPreprocessor preprocessor(text, [&](const VString& name) {
    VSQLReference reference;
    return ResolveSQLReference(call, name, nullptr, reference) == nexa::VE_OK;
  });
  preprocessor.StripComments();
  if (preprocessor.Tokenize() != 0) return fail(kODBCErrPreprocess);
  statement->Close();
  const bool direct = preprocessor.GetReferenceCount() == 0 && fPending.empty();
  statement->SetDirectExecution(direct);
  if (fConnection->EnableAutoCommit() != 0) return fail(kODBCErrConnection);
  fPreparedText = preprocessor.GetOutput();
  FollowTextTransaction(fPreparedText);
  if (statement->Prepare(fPreparedText) != 0) return failAndClose(kODBCErrStatement);
  if (direct && statement->Execute() != 0) return failAndClose(kODBCErrStatement);

  if (!BindTargets(targets)) return failAndClose(0);
  fParameterBindings.clear();
  if (!direct && !BindParameters(call, text)) return failAndClose(0);

  fRowCount = 0;
  fArrayRows = 0;
  if (!fParameterBindings.empty()) {
    fRowCount = fParameterBindings.begin()->second->GetRowCount();
    for (auto& [n, bind] : fParameterBindings)
      if (bind->GetRowCount() != fRowCount) return failAndClose(kODBCErrRowCounts);
    if (fRowCount > 1) fArrayRows = fRowCount;
  }
  fParametersUsed = true;
  if (!direct) {
    if (fRowCount == 0 && !fParameterBindings.empty()) return failAndClose(kODBCErrNoRows);
    fCurrentArrayRow = 1;
    if (CanSendAsArrays(statement)) {
      if (!RunRowsAsArrays()) return failAndClose(0);
    } else if (!RunRow(1)) {
      return failAndClose(0);
    }
    while (fCurrentArrayRow < fArrayRows && !statement->HasResultColumns()) {
      ++fCurrentArrayRow;
      if (!RunRow(fCurrentArrayRow)) return failAndClose(0);
    }
  }
  // A statement that returns nothing and has nowhere to put its row count is done with.
  if (!statement->HasResultColumns() && fResultTargets.empty() && fCurrentArrayRow >= fArrayRows) statement->Close();
}

bool ODBCCommands::LoadOneRow(const CommandCall& call) {
  fConnection->ClearErrorFlag();
  VODBCRecordSet* statement = fConnection->PeekStatement();
  if (!statement) {
    ReportODBCCommandError(kODBCErrNoConnection, fConnection.get());
    return false;
  }
  if (!statement->IsEndOfData() && !statement->IsExecuted()) {
    ReportODBCCommandError(kODBCErrNotExecuted, fConnection.get());
    return false;
  }
  const sLONG columns = statement->HasResultColumns() ? statement->CountResultColumns() : 1;
  if (statement->Fetch() != 0) {
    ReportODBCCommandError(kODBCErrConnection, fConnection.get());
    return false;
  }
  bool ok = true;
  if (!statement->IsEndOfData()) {
    VDBTableContext* table = nullptr;
    if (fFieldTargetCount > 0) {
      VDBBaseContext* base = fContext ? fContext->GetBaseContext() : nullptr;
      table = base ? base->GetTableContextByNumber(fFieldTargetTable, true) : nullptr;
      if (!table || !table->CreateRecord(0)) ok = false;
    }
    for (auto& [column, bind] : fResultTargets) {
      if (column > columns) {
        ok = false;
        continue;
      }
      const uint8_t type = bind->GetSource()->GetValueType(nullptr);
      const bool picture = type == VT_PICTURE || type == VT_ARRAY_PICTURE || type == VT_PICTURE_OLD;
      std::unique_ptr<nexa::VValue> value(statement->GetColumnValue(column, picture));
      if (bind->ReceiveValue(call, value.get()) != 0 && value) ok = false;
    }
    if (table && ok && !table->SaveCurrentRecord(1)) ok = false;
  } else if (fCurrentArrayRow < fArrayRows) {
    // The next parameter row runs once the current result is read.
    ++fCurrentArrayRow;
    statement->SetDirectExecution(false);
    if (statement->Prepare(fPreparedText) != 0 || !RunRow(fCurrentArrayRow)) return false;
  }
  return ok;
}

bool ODBCCommands::LoadRows(const CommandCall& call, sLONG rows) {
  bool ok = true;
  for (sLONG loaded = 0; rows == -1 || loaded < rows; ++loaded) {
    VODBCRecordSet* statement = fConnection ? fConnection->PeekStatement() : nullptr;
    if (!statement || (statement->IsEndOfData() && fCurrentArrayRow >= fArrayRows) ||
        (!statement->IsExecuted() && statement->IsEndOfData()))
      break;
    if (!LoadOneRow(call)) {
      ok = false;
      break;
    }
  }
  for (auto& [column, bind] : fResultTargets) bind->Flush();
  if (!ok) fErrorFlag = true;
  return ok;
}

bool ODBCCommands::IsEndOfSelection() {
  VODBCRecordSet* statement = fConnection ? fConnection->PeekStatement() : nullptr;
  return !statement || (statement->IsEndOfData() && fCurrentArrayRow >= fArrayRows);
}

sLONG CurrentConnectionKind(VDBLanguageContext* context) {
  VSQLProcessState* state = VSQLProcessState::Get(context, false);
  if (state && state->fLogin && nexa::VSQLServer::RetainComponent()) return 1;
  ODBCCommands* commands = ODBCCommands::Get(context, false);
  if (commands && commands->GetConnection() && commands->GetConnection()->IsAllocated()) return 2;
  return 0;
}

namespace {

void SetOKFromODBCState(const CommandCall& call, ODBCCommands* commands) {
  if (commands) SetCallOK(call, commands->IsOK());
}

// Hands what the command pushed to the method's error handling at once.
void Finish(const CommandCall& call, ODBCCommands* commands) {
  SetOKFromODBCState(call, commands);
  CheckSQLErrors(call.block);
}

}  // namespace

void ODBCLogoutCommand(const CommandCall& call) {
  VDBLanguageContext* context = LanguageOf(call);
  VSQLProcessState* state = VSQLProcessState::Get(context, false);
  if (CurrentConnectionKind(context) == 1) {
    LogoutSQLSession(call);
    SetOKFromODBCState(call, ODBCCommands::Get(context, false));
    return;
  }
  ODBCCommands* commands = ODBCCommands::Get(context, false);
  if (!commands) {
    ReportODBCCommandError(kODBCErrNoConnection, nullptr);
    CheckSQLErrors(call.block);
    return;
  }
  commands->Disconnect();
  if (state && state->fBlockSession && commands->GetStar()) state->fBlockSession = nullptr;
  SetCallOK(call, true);
  ODBCCommands::Delete(context);
}

void ODBCLoginCommand(const CommandCall& call, bool hasParameters, const VString& source, const VString& user,
                      const VString& password, bool star) {
  VDBLanguageContext* context = LanguageOf(call);
  if (CurrentConnectionKind(context) != 0) ODBCLogoutCommand(call);
  VString chosenSource = source, chosenUser = user, chosenPassword = password;
  // The dialog cancelled: nothing is connected, which OK tells (it kept the last command's value).
  if (!hasParameters && RunODBCLoginDialog(chosenSource, chosenUser, chosenPassword, true) != 0) {
    SetCallOK(call, false);
    return;
  }
  // Logins to the SQL server of an application go through the SQL login, not ODBC; the login
  // time-out option bounds the connection to another application's server.
  sLONG timeout = 15000;
  if (ODBCCommands* commands = ODBCCommands::Get(context, false)) {
    sLONG seconds = 0;
    if (commands->GetConnection() && commands->GetConnection()->GetConnectionTimeout(&seconds) == 0 && seconds > 0)
      timeout = seconds * 1000;
  }
  if (SQLLogin(call, chosenSource, chosenUser, chosenPassword, star, timeout)) return;
  if (ODBCCommands* old = ODBCCommands::Get(context, false); old && old->GetConnection()) {
    ODBCCommands::Delete(context);
    if (VSQLProcessState* state = VSQLProcessState::Get(context, false); state && state->fBlockSession)
      state->fBlockSession->SetSourceName(VString());
  }
  ODBCCommands* commands = ODBCCommands::Get(context, true);
  if (!commands->Connect(chosenSource, chosenUser, chosenPassword, star)) {
    SetCallOK(call, false);
    CheckSQLErrors(call.block);
    ODBCCommands::Delete(context);
    return;
  }
  Finish(call, commands);
}

void ODBCSetOptionCommand(const CommandCall& call, sLONG option, const VString& value) {
  VDBLanguageContext* context = LanguageOf(call);
  ODBCCommands* commands = ODBCCommands::Get(context, CurrentConnectionKind(context) != 1);
  if (!commands) {
    ReportODBCCommandError(kODBCErrNoConnection, nullptr);
    CheckSQLErrors(call.block);
    return;
  }
  commands->SetOption(option, value);
  Finish(call, commands);
}

bool ODBCGetOptionCommand(const CommandCall& call, sLONG option, VString& out) {
  VDBLanguageContext* context = LanguageOf(call);
  ODBCCommands* commands = ODBCCommands::Get(context, CurrentConnectionKind(context) != 1);
  if (!commands) {
    ReportODBCCommandError(kODBCErrNoConnection, nullptr);
    CheckSQLErrors(call.block);
    return false;
  }
  const bool got = commands->GetOption(option, out);
  Finish(call, commands);
  return got;
}

void ODBCExecuteCommand(const CommandCall& call, const VString& text, const std::vector<VDataSource*>& targets) {
  if (HasSQLLogin(call)) return ExecuteOnSQLLogin(call, text, targets);
  ODBCCommands* commands = ODBCCommands::Get(LanguageOf(call), false);
  if (!commands || !commands->GetConnection()) {
    ReportODBCCommandError(kODBCErrNoConnection, nullptr);
    if (commands) SetCallOK(call, false);
    CheckSQLErrors(call.block);
    return;
  }
  commands->Execute(call, text, targets);
  Finish(call, commands);
}

void ODBCLoadRecordsCommand(const CommandCall& call, bool hasCount, sLONG rows) {
  if (!hasCount) rows = 1;
  if (rows < -1) {
    VString text("ODBC LOAD RECORDS: Wrong parameter - should be -1(ODBC all records)<=Parameter<=2E9");
    ReportEngineSQLError(call.block, 9922, nexa::MakeSQLSError(1001), nullptr, &text);
    SetCallOK(call, false);
    return;
  }
  if (HasSQLLogin(call)) return LoadRecordsOnSQLLogin(call, rows);
  ODBCCommands* commands = ODBCCommands::Get(LanguageOf(call), false);
  if (!commands || !commands->GetConnection()) {
    ReportODBCCommandError(kODBCErrNoConnection, nullptr);
    SetCallOK(call, false);
    CheckSQLErrors(call.block);
    return;
  }
  const bool ok = rows == 0 || commands->LoadRows(call, rows);
  SetCallOK(call, ok);
  CheckSQLErrors(call.block);
}

void ODBCDeclareParameterCommand(const CommandCall& call, VDataSource* target, sLONG direction) {
  ODBCCommands* commands = ODBCCommands::Get(LanguageOf(call), false);
  if (!commands) {
    ReportODBCCommandError(kODBCErrNoConnection, nullptr);
    CheckSQLErrors(call.block);
    return;
  }
  commands->DeclareParameter(target, direction == 2 || direction == 4 ? direction : 1);
  Finish(call, commands);
}

void ODBCCancelLoadCommand(const CommandCall& call) {
  if (HasSQLLogin(call)) return CloseSelectionOnSQLLogin(call);
  ODBCCommands* commands = ODBCCommands::Get(LanguageOf(call), false);
  if (!commands) {
    ReportODBCCommandError(kODBCErrNoConnection, nullptr);
    CheckSQLErrors(call.block);
    return;
  }
  commands->ResetErrorState();
  commands->CloseStatement();
  Finish(call, commands);
}

bool ODBCEndOfSelectionCommand(const CommandCall& call) {
  if (HasSQLLogin(call)) return EndOfSelectionOnSQLLogin(call);
  ODBCCommands* commands = ODBCCommands::Get(LanguageOf(call), false);
  if (!commands) {
    ReportODBCCommandError(kODBCErrNoConnection, nullptr);
    CheckSQLErrors(call.block);
    return true;
  }
  commands->ResetErrorState();
  if (!commands->GetConnection()) {
    ReportODBCCommandError(kODBCErrNoConnection, nullptr);
    Finish(call, commands);
    return true;
  }
  const bool end = commands->IsEndOfSelection();
  Finish(call, commands);
  return end;
}

ODBCErrorDetails ODBCErrorDetailsCommand(const CommandCall& call) {
  ODBCErrorDetails details;
  ODBCCommands* commands = ODBCCommands::Get(LanguageOf(call), false);
  VODBCConnection* connection = commands ? commands->GetConnection() : nullptr;
  if (connection && connection->GetFirstDiagnostic(&details.native, details.state, details.message))
    details.code = kODBCErrDiagnostic;
  if (commands) SetOKFromODBCState(call, commands);
  return details;
}

VString CurrentDataSourceCommand(const CommandCall& call) {
  VDBLanguageContext* context = LanguageOf(call);
  SetCallOK(call, true);
  VSQLProcessState* state = VSQLProcessState::Get(context, false);
  if (state && state->fBlockSession && !state->fBlockSession->GetSourceName().IsEmpty())
    return state->fBlockSession->GetSourceName();
  if (state && state->fLogin) return state->fLogin->fSourceName;
  ODBCCommands* commands = ODBCCommands::Get(context, false);
  if (commands && commands->GetConnection()) {
    VString name;
    commands->GetConnection()->GetDataSourceName(name);
    return name;
  }
  return VString(";DBQZ_SQL_LOCAL;");
}

namespace {

// The SQL blocks reach the ODBC connection through these, this layer being built above theirs.
const bool gPassThroughServices = [] {
  SQLPassThroughServices services;
  services.starSource = GetODBCStarSource;
  services.run = ExecutePassThrough;
  SetSQLPassThroughServices(services);
  return true;
}();

}  // namespace

void UseSQLSourceCommand(const CommandCall& call, const VString& source, const VString& user, const VString& password) {
  VDBLanguageContext* context = LanguageOf(call);
  SetCallOK(call, true);
  if (VRefPtr<VBeginEndSQLSession> current = GetBlockSQLSession(context)) {
    if (current->GetSourceName().IsEmpty()) {
      const nexa::VError nested = nexa::MakeSQLSError(nexa::kSQLSErr_NestedBlock);
      VString text("Nested Begin/End SQL not allowed.");
      ReportEngineSQLError(call.block, kSQLErrGeneric, nested, nullptr, &text);
      SetCallOK(call, false);
      return;
    }
    if (CurrentConnectionKind(context) != 0) ODBCLogoutCommand(call);
    SetBlockSQLSession(context, nullptr);
  }
  auto session = VRefPtr<VBeginEndSQLSession>::Adopt(new VBeginEndSQLSession(VBeginEndSQLSession::kNamedConnection));
  session->SetSourceName(source);
  ODBCLoginCommand(call, true, source, user, password, false);
  if (!context || !context->IsOK()) return;
  // A SQL server's source: the block's statements go to the login's connection.
  if (VSQLProcessState* state = VSQLProcessState::Get(context, false); state && state->fLogin)
    session->SetLoginConnection(state->fLogin->fRemoteConnection.get());
  SetBlockSQLSession(context, session.Get());
}

void CloseSQLSourceCommand(const CommandCall& call) {
  VDBLanguageContext* context = LanguageOf(call);
  SetCallOK(call, true);
  VRefPtr<VBeginEndSQLSession> current = GetBlockSQLSession(context);
  if (!current || current->GetSourceName().IsEmpty()) return;
  if (CurrentConnectionKind(context) != 0) ODBCLogoutCommand(call);
  SetBlockSQLSession(context, nullptr);
  SetCallOK(call, true);
}
