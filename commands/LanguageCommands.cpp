// Small commands of the language: the clocks, clearing OK, the text test, appending to a text
// in place, regular expressions and scripts.
#include <memory>
#include <utility>
#include <vector>

#include "commands/CommandHandlers.h"
#include "commands/CommandLengthLimits.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/ValueCellToolboxValues.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VRegexMatcher.h"
#include "platform/fundus/VSystem.h"
#include "platform/scriptor/VJSGlobalContext.h"
#include "runtime/DateTimeText.h"
#include "runtime/NumberText.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr sLONG kXMLDateFormat = 8;
// The expected kind a failed write of a match output reports.
constexpr uint8_t kMatchOutputKind = 9;
// The expected kind a script result that cannot be stored reports.
constexpr uint8_t kAnyValueKind = 12;

// A value as the XML commands write it: numbers with a period, Booleans and dates in XML form.
void AppendValueText(const CommandCall& call, sLONG n, VString& out) {
  VString text;
  switch (GetParameterType(call, n)) {
    case VT_REAL: RealToString(GetRealParameter(call, n), text, true); break;
    case VT_INTEGER: case VT_LONGINT: text.FromLong(GetLongParameter(call, n)); break;
    case VT_BOOLEAN: text = VString(GetBooleanParameter(call, n) ? "true" : "false"); break;
    case VT_DATE: {
      DateRecord date;
      GetDateParameter(call, n, date);
      FormatDate(date, 0, kXMLDateFormat, text);
      break;
    }
    case VT_TIME: FormatTimeSeconds(GetTimeParameter(call, n), 1, text); break;
    default: GetTextParameter(call, n, text); break;
  }
  out.AppendString(text);
}

// The last matcher built: a loop that tests many texts against one pattern compiles it once.
nexa::VRefPtr<nexa::VRegexMatcher>& CachedMatcher() {
  static nexa::VRefPtr<nexa::VRegexMatcher> matcher;
  return matcher;
}

nexa::VRegexMatcher* MatcherFor(const VString& pattern) {
  nexa::VRefPtr<nexa::VRegexMatcher>& cached = CachedMatcher();
  if (!cached || cached->GetPattern() != pattern)
    cached = nexa::VRefPtr<nexa::VRegexMatcher>::Adopt(nexa::VRegexMatcher::Create(pattern));
  return cached.Get();
}

// A position or length output: a longint array receives element i for group i (element 0 the
// whole match), a variable the whole match's.
void SetMatchOutput(const CommandCall& call, sLONG n, const std::vector<std::pair<sLONG, sLONG>>& groups,
                    sLONG groupCount, bool lengths) {
  if (n > call.parameterCount || IsStarParameter(call, n)) return;
  if (!IsArrayValueType(GetParameterType(call, n))) {
    SetLongParameter(call, n, groups.empty() ? 0 : lengths ? groups[0].second : groups[0].first);
    return;
  }
  DataSourceRef source(GetParameterDataSource(call, n, false));
  sWORD code = kErrNoTarget;
  if (source) {
    VDataSource_array array(source.fSource);
    const sLONG count = groups.empty() ? 0 : groupCount + 1;
    code = array.EnsureArrayKind(VT_ARRAY_LONGINT, 0);
    if (code == kValueOK && array.GetCount() > 0) code = array.DeleteElements(1, array.GetCount());
    if (code == kValueOK && count > 0) code = array.InsertElements(1, count);
    for (sLONG g = 0; code == kValueOK && g < sLONG(groups.size()); ++g)
      code = array.SetLongElement(g, lengths ? groups[size_t(g)].second : groups[size_t(g)].first);
    const sWORD committed = array.Commit();
    if (code == kValueOK) code = committed;
  }
  RaiseCommandError(call.block, code, kMatchOutputKind, true);
}

}  // namespace

void Command_458(CommandCall& call, sLONG) { SetLongResult(call, sLONG(nexa::VSystem::GetCurrentTicks())); }

void Command_459(CommandCall& call, sLONG) { SetLongResult(call, sLONG(nexa::VSystem::GetTickCount())); }

void Command_871(CommandCall& call, sLONG) { SetOKVariable(call, false); }

void Command_968(CommandCall& call, sLONG) {
  VString first, other;
  GetTextParameter(call, 1, first);
  // The others are read as texts, so that a value of another kind is the usual type error.
  for (sLONG n = 2; n <= call.parameterCount && GetPendingLanguageErrorCode() == 0; ++n) GetTextParameter(call, n, other);
  if (GetPendingLanguageErrorCode() == 0) SetBooleanResult(call, !first.IsEmpty());
}

void DoAppendToText(CommandCall& call, sLONG) {
  VString added;
  for (sLONG n = 2; n <= call.parameterCount && GetPendingLanguageErrorCode() == 0; ++n) AppendValueText(call, n, added);
  if (GetPendingLanguageErrorCode() != 0) return;
  // A variable that holds no text yet starts empty.
  VString text;
  if (IsTextValueType(GetParameterType(call, 1))) GetTextParameter(call, 1, text);
  if (!AppendedTextFits(text.GetLength(), added.GetLength())) {
    RaiseCommandError(call.block, kErrOutOfMemory, VT_TEXT);
    return;
  }
  text.AppendString(added);
  SetTextParameter(call, 1, text);
}

void DoMatchRegex(CommandCall& call, sLONG) {
  VString pattern, text;
  GetTextParameter(call, 1, pattern);
  GetTextParameter(call, 2, text);
  sLONG start = call.parameterCount >= 3 ? GetLongParameter(call, 3) : 1;
  if (GetPendingLanguageErrorCode() != 0) return;
  // A pattern that does not compile matches nothing; it is no language error.
  nexa::VRegexMatcher* matcher = MatcherFor(pattern);
  if (call.parameterCount <= 2) {
    SetBooleanResult(call, matcher && matcher->MatchesAll(text));
    return;
  }
  bool anchored = false;
  for (sLONG n = 4; n <= 6 && n <= call.parameterCount; ++n) anchored = anchored || IsStarParameter(call, n);
  std::vector<std::pair<sLONG, sLONG>> groups;
  const bool found = matcher && matcher->Find(text, start, !anchored, groups);
  const sLONG groupCount = matcher ? matcher->GetGroupCount() : 0;
  SetMatchOutput(call, 4, groups, groupCount, false);
  if (GetPendingLanguageErrorCode() == 0) SetMatchOutput(call, 5, groups, groupCount, true);
  SetBooleanResult(call, found);
}

// A JavaScript text run in the process's script context; its value is the result, OK tells
// whether it ran to its end.
void Command_1057(CommandCall& call, sLONG) {
  VString script;
  GetTextParameter(call, 1, script);
  if (GetPendingLanguageErrorCode() != 0) return;
  VDBLanguageContext* language = GetCallLanguageContext(call);
  nexa::VJSGlobalContext* context = language ? language->GetJSGlobalContext() : nullptr;
  nexa::VValueSingle* value = nullptr;
  const bool ran = context && context->EvaluateScript(script, nullptr, &value);
  std::unique_ptr<nexa::VValueSingle> owned(value);
  SetOKVariable(call, ran);
  if (!owned) return;
  ValueCell cell;
  cell.type = VT_UNDEFINED;
  const sWORD code = VValueToValueCell(owned.get(), &cell);
  if (code == kValueOK)
    SetValueResult(call, &cell, kAnyValueKind);
  else
    RaiseCommandError(call.block, code, kAnyValueKind);
}
