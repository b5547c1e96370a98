// Sorting the selection of the calling process: by fields given as parameters (kept with the
// table while calls end with "*"), or by criteria written as formulas.
#include <cstdint>
#include <memory>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/ExpressionParameter.h"
#include "commands/NextSortItem.h"
#include "data/OrderByEditor.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBTableContext.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

constexpr nexa::uBYTE kAscending = 1, kDescending = 0;

// Sorts by the table's lines and loads the first record; the lines are then used.
bool SortByLines(VDBTableContext* context) {
  bool done = context->OrderSelection(&context->GetSortLines());
  context->GotoFirstSelectedRecord(0);
  context->SetSortLinesUsed(true);
  return done;
}

// The table of an order: a table reference or a subtable field at 1, else the default table,
// else the table of a field reference at 1. `outFirst` is where the criteria start.
VDBTableContext* OrderTableContext(const CommandCall& call, sLONG* outFirst) {
  *outFirst = 1;
  VDBQzTableProxy* proxy = nullptr;
  sLONG field = 0;
  // A subtable field first: the current record's subrecords are sorted.
  if (ReadFieldReferenceParameter(call, 1, &proxy, &field, false) && IsSubtableField(proxy, field)) {
    *outFirst = 2;
    return TableContextForProxy(call, GetSubtableProxyOfField(proxy, field));
  }
  sLONG table = 0;
  if (ReadTableReferenceParameter(call, 1, &table, false)) {
    *outFirst = 2;
  } else if (VDBLanguageContext* language = GetCallLanguageContext(call)) {
    table = language->GetDefaultTable();
  }
  if (table > 0) return TableContextForNumber(call, table);
  if (ReadFieldReferenceParameter(call, 1, &proxy, &field, false)) return TableContextForProxy(call, proxy);
  return nullptr;
}

}  // namespace

// Order by: optional table or field; fields each optionally followed by ">" or "<"; optional
// "*" that keeps the lines for the next call.
void Command_49(CommandCall& call, sLONG) {
  sLONG first = 1;
  VDBTableContext* context = OrderTableContext(call, &first);
  if (!context) {
    RaiseCallError(kCmdErrNoTable, call);
    SetOKVariable(call, false);
    return;
  }
  VSortLines& lines = context->GetSortLines();
  if (context->AreSortLinesUsed()) {
    lines.Clear();
    context->SetSortLinesUsed(false);
  }
  bool star = false;
  bool read = ReadSortCriteria(call, first, &lines, &star);
  if (!read || star) {
    SetOKVariable(call, read);
    return;
  }
  if (lines.CountLines() == 0 && !ShowOrderByEditor(context->GetTableProxy(), &lines, 0, 0)) {
    SetOKVariable(call, false);
    return;
  }
  SetOKVariable(call, SortByLines(context));
}

// A table or a subtable field, then fields each optionally followed by ">" or "<": the selection
// (the current record's subrecords) is sorted and its first record loaded; no editor, no kept lines.
void Command_107(CommandCall& call, sLONG) {
  VDBQzTableProxy* proxy = nullptr;
  sLONG field = 0;
  sLONG first = 1;
  // Without a table, the first criterion's table.
  if (!ReadFieldReferenceParameter(call, 1, &proxy, &field, false) || field == 0 || IsSubtableField(proxy, field))
    first = ReadTableProxyParameter(call, 1, &proxy, true);
  VDBTableContext* context = proxy && GetPendingLanguageErrorCode() == 0 ? TableContextForProxy(call, proxy) : nullptr;
  if (!context) return;
  VSortLines lines;
  bool star = false;
  if (!ReadSortCriteria(call, first, &lines, &star) || lines.CountLines() == 0) return;
  context->OrderSelection(&lines);
  context->GotoFirstSelectedRecord(0);
}

namespace {

// Compiled code gives a criterion written as a formula as a block of three entries (the block,
// then two null entries), a field written alone as its field entry, and a direction as an operator
// entry after its criterion. A block is told by that shape before any entry is read as an operator:
// the bytes a block's handle points to may read as one.
Handle CompiledBlockAt(const CommandCall& call, sLONG n) {
  if (!call.parameters || n < 1 || n + 2 > call.parameterCount || !call.parameters[n - 1] || call.parameters[n] ||
      call.parameters[n + 1])
    return nullptr;
  auto block = static_cast<Handle>(call.parameters[n - 1]);
  return IsCompiledFormulaBlock(block) ? block : nullptr;
}

enum class CompiledCriteria { kNone, kRead, kRaised };

// kNone, reading nothing, when the first entry is neither a block nor a field: the rest of the
// line is then the interpreter's.
CompiledCriteria ReadCompiledSortCriteria(CommandCall& call, sLONG n, VSortLines& lines) {
  if (n > call.parameterCount) return CompiledCriteria::kNone;
  const sLONG first = n;
  while (n <= call.parameterCount) {
    VDBQzTableProxy* proxy = nullptr;
    sLONG field = 0;
    if (Handle block = CompiledBlockAt(call, n)) {
      if (!lines.AddCompiledFormula(*block, size_t(GetHandleSizeOrZero(block)), kAscending)) {
        RaiseCallError(kCmdErrBadParameter, call);
        return CompiledCriteria::kRaised;
      }
      n += 3;
    } else if (ReadFieldReferenceParameter(call, n, &proxy, &field, false)) {
      // A field line, as the interpreter makes of a field alone.
      if (!lines.AddField(proxy, sWORD(field), kAscending, 0)) {
        RaiseCallError(kCmdErrFieldRefused, call);
        return CompiledCriteria::kRaised;
      }
      ++n;
    } else {
      if (n == first) return CompiledCriteria::kNone;
      const sLONG before = n;
      const uint8_t direction = ReadSortDirection(call, &n, kAscending);
      if (n == before) {
        RaiseCallError(kCmdErrBadParameter, call);
        return CompiledCriteria::kRaised;
      }
      lines.SetLastDirection(direction);
    }
  }
  return CompiledCriteria::kRead;
}

}  // namespace

// Order by formula: table; criteria as the rest of the line, each a field, an expression, or a
// ">" or "<" that sets the direction of the criterion before it.
void Command_300(CommandCall& call, sLONG) {
  sLONG table = 0;
  sLONG n = ReadTableParameter(call, 1, &table, true);
  VDBTableContext* context = table > 0 ? TableContextForNumber(call, table) : nullptr;
  if (!context) return;
  VSortLines& lines = context->GetSortLines();
  lines.Clear();
  context->SetSortLinesUsed(false);
  const CompiledCriteria compiled = ReadCompiledSortCriteria(call, n, lines);
  if (compiled == CompiledCriteria::kRaised) {
    lines.Clear();
    SetOKVariable(call, false);
    return;
  }
  if (compiled == CompiledCriteria::kRead) {
    // The formula criteria read the calling frame: they must not outlive this call.
    const bool sorted = SortByLines(context);
    lines.SpendCompiledFormulas();
    SetOKVariable(call, sorted);
    return;
  }
  if (n + 2 <= call.parameterCount && call.parameters[n - 1] && !call.parameters[n + 1]) {
    // The rest of the line arrives as three entries: the token line, the position, nothing.
    Handle line = static_cast<Handle>(call.parameters[n - 1]);
    auto position = sWORD(reinterpret_cast<intptr_t>(call.parameters[n]));
    SortItem item;
    while (NextSortItem(line, &position, &item) != kSortItemEnd) {
      bool added = true;
      switch (item.kind) {
        case kSortItemField: {
          VDBQzTableProxy* proxy = nullptr;
          sLONG field = 0;
          added = ResolveFieldReference(item.field, context->GetTableProxy(), &proxy, &field) && field != 0 &&
                  lines.AddField(proxy, sWORD(field), kAscending, 0);
          if (!added) RaiseCallError(kCmdErrFieldRefused, call);
          break;
        }
        case kSortItemDirection:
          lines.SetLastDirection(item.ascending ? kAscending : kDescending);
          break;
        case kSortItemExpression:
          added = lines.AddFormula(GetCallDatabase(call), std::make_unique<VTokenBlock>(std::move(item.tokens)),
                                   kAscending, 0);
          if (!added) RaiseCallError(kCmdErrBadParameter, call);
          break;
        default:
          RaiseCallError(kCmdErrBadParameter, call);
          added = false;
          break;
      }
      if (!added) {
        SetOKVariable(call, false);
        return;
      }
    }
  }
  if (lines.CountLines() > 0) SetOKVariable(call, SortByLines(context));
}
