#include "sql/VSQLCompiledStatementInfo.h"

#include <cstring>

#include "design/VMethodInfo.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/IQzLanguageDatabase.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/ValueConversions.h"
#include "sql/VSQLProcessState.h"

using nexa::sLONG;
using nexa::VRefPtr;

namespace {

bool IsArrayType(uint8_t type) { return (type >= 13 && type <= 22) || type == VT_ARRAY_TIME || type == VT_ARRAY_UNITEXT; }

// A variable entry of the command's parameters as a reference; false for any other entry.
bool ReadVariableEntry(const CommandCall& call, sLONG n, VariableReference& out) {
  const uint8_t* block = GetCommandReferenceParameter(call, n);
  if (!block || block[0] != 9) return false;
  std::memset(&out, 0, sizeof out);
  out.isVariable = 1;
  out.scope = block[38];
  const uint8_t length = std::min<uint8_t>(block[2], 31);
  out.u.variable.name[0] = length;
  std::memcpy(out.u.variable.name + 1, block + 3, length);
  std::memcpy(&out.u.variable.elementIndex, block + 34, 4);
  std::memcpy(&out.u.variable.owner, block + 40, 4);
  return true;
}

bool ReadLongEntry(const CommandCall& call, sLONG n, sLONG& out) {
  const ValueCell* cell = GetCommandValueParameter(call, n);
  return cell && ValueCellToLong(cell, &out, true);
}

}  // namespace

VSQLCompiledStatementInfo::VSQLCompiledStatementInfo() = default;
VSQLCompiledStatementInfo::~VSQLCompiledStatementInfo() = default;

void VSQLCompiledStatementInfo::AddCall(sLONG methodNumber, sLONG callIdentifier, sLONG argumentCount) {
  fCalls.push_back({methodNumber, callIdentifier, argumentCount, {}});
}

void VSQLCompiledStatementInfo::AddCallArgument(const VariableReference& reference) {
  if (!fCalls.empty()) fCalls.back().arguments.push_back(reference);
}

void VSQLCompiledStatementInfo::AddTarget(const VariableReference& reference, sLONG column) {
  fTargets.push_back(reference);
  fTargetColumns.push_back(column);
}

bool VSQLCompiledStatementInfo::HasCall(sLONG callIdentifier) const {
  for (const Call& call : fCalls)
    if (call.identifier == callIdentifier) return true;
  return false;
}

bool VSQLCompiledStatementInfo::HasTargetForColumn(sLONG column) const { return GetTargetForColumn(column) != nullptr; }

const VariableReference* VSQLCompiledStatementInfo::GetTargetForColumn(sLONG column) const {
  for (size_t i = 0; i < fTargetColumns.size(); ++i)
    if (fTargetColumns[i] == column) return &fTargets[i];
  return nullptr;
}

bool VSQLCompiledStatementInfo::CallMethod(sLONG callIdentifier, VDBLanguageContext* context, ValueCell* result) const {
  const Call* call = nullptr;
  for (const Call& c : fCalls)
    if (c.identifier == callIdentifier) call = &c;
  if (!call || !context) return false;
  IQzLanguageDatabase* database = context->GetRoot() ? context->GetRoot()->GetDatabase() : nullptr;
  VMethodInfo* method = database ? database->RetainMethodInfo(call->method) : nullptr;
  if (!method) return false;
  std::vector<ValueCell> cells(call->arguments.size() + 1);
  for (ValueCell& cell : cells) cell.type = VT_UNDEFINED;
  bool ok = true, array = false;
  for (size_t i = 0; ok && i < call->arguments.size(); ++i) {
    auto source = VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(context, call->arguments[i], 0));
    ValueCell value;
    value.type = VT_UNDEFINED;
    if (source->GetValue(&value) != 0) {
      ok = false;
    } else if (IsArrayType(value.type)) {
      ClearValueCell(result);
      ok = CopyValueCell(&value, result);
      array = true;
      break;
    } else {
      ok = CopyValueCell(&value, &cells[i + 1]);
    }
  }
  if (ok && !array) {
    VSQLProcessState* state = VSQLProcessState::Get(context);
    ++state->fSQLCallDepth;
    ClearValueCell(result);
    const nexa::sWORD err = VDBLanguageContext::CallProjectMethod(context, method, sLONG(call->arguments.size()),
                                                                  cells.data(), nullptr, nullptr, 0, 0);
    --state->fSQLCallDepth;
    ok = err == 0;
    if (ok) ok = CopyValueCell(&cells[0], result);
  }
  for (ValueCell& cell : cells) ClearValueCell(&cell);
  method->Release();
  return ok;
}

void VSQLCompiledStatementInfo::LoadCompiledStatementInfos(const CommandCall& call,
                                                           std::vector<std::unique_ptr<VSQLCompiledStatementInfo>>& out) {
  std::vector<VariableReference> pool;
  sLONG n = 3;
  for (VariableReference reference; n <= call.parameterCount && ReadVariableEntry(call, n, reference); ++n)
    pool.push_back(reference);
  sLONG statements = 0;
  if (pool.empty() || !ReadLongEntry(call, n++, statements) || statements <= 0) return;
  size_t next = 0;
  auto take = [&](VariableReference& reference) {
    if (next >= pool.size()) return false;
    reference = pool[next++];
    return true;
  };
  for (sLONG s = 0; s < statements; ++s) {
    auto info = std::make_unique<VSQLCompiledStatementInfo>();
    sLONG unused = 0, calls = 0, targets = 0;
    if (!ReadLongEntry(call, n++, unused) || !ReadLongEntry(call, n++, calls)) break;
    for (sLONG c = 0; c < calls; ++c) {
      sLONG method = 0, identifier = 0, count = 0;
      if (!ReadLongEntry(call, n++, method) || !ReadLongEntry(call, n++, identifier) || !ReadLongEntry(call, n++, count))
        break;
      info->AddCall(method, identifier, count);
      VariableReference argument;
      for (sLONG a = 0; a < count && take(argument); ++a) info->AddCallArgument(argument);
    }
    if (ReadLongEntry(call, n++, targets)) {
      for (sLONG t = 0; t < targets; ++t) {
        sLONG column = 0;
        VariableReference target;
        if (!ReadLongEntry(call, n++, column) || !take(target)) break;
        info->AddTarget(target, column);
      }
    }
    out.push_back(std::move(info));
  }
}

sLONG GetSQLCallDepth(VDBLanguageContext* context) {
  VSQLProcessState* state = VSQLProcessState::Get(context, false);
  return state ? state->fSQLCallDepth : 0;
}
