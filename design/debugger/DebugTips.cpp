#include "design/debugger/DebugTips.h"

#include <memory>
#include <set>

#include "design/MethodText.h"
#include "design/debugger/watch/AWatch.h"
#include "design/debugger/watch/AWatchContext.h"
#include "design/debugger/watch/AWatchExpression.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/TokenRecords.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VErrorContext.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr sLONG kTipValueLength = 500;
// The name without its type (which would run into it), the value as the watch panes ask it.
constexpr uint8_t kTipNameMode = 0, kTipValueMode = 192;

// Commands that only read values: what a tip may evaluate (looked up by name each time: the
// catalog may be loaded after a first tip).
std::set<sLONG> TipCommands() {
  std::set<sLONG> numbers;
  for (const char* name :
       {"String", "Num", "Length", "Substring", "Position", "Uppercase", "Lowercase", "Char", "Character code",
          "Abs", "Round", "Trunc", "Int", "Mod", "Dec", "Current date", "Current time", "Day of", "Month of",
          "Year of", "Size of array", "Count parameters", "Type", "Undefined", "Is nil pointer", "True", "False",
          "Not", "Records in selection", "Records in table", "Record number", "Selected record number",
          "Current process", "Table", "Field", "Table name", "Field name"}) {
    if (const sLONG number = VLegacyLanguage::Get().FindCommand(VString(name)); number > 0) numbers.insert(number);
  }
  return numbers;
}

bool Render(AWatch* made, AStackFrame* level, VDBLanguageContext* context, VString& out) {
  std::unique_ptr<AWatch> watch(made);
  if (!watch) return false;
  AWatchContext watches(level, context);
  // Errors of the evaluation stay here: a tip reports none.
  nexa::StErrorContextInstaller quiet(false, true);
  VString name, value;
  watch->GetName(name, watches, kTipNameMode);
  watch->GetValue(value, watches, kTipValueMode);
  if (value.GetLength() > kTipValueLength) {
    value.Truncate(kTipValueLength);
    value.AppendCString("...");
  }
  out = name;
  out.AppendCString(" = ").AppendString(value);
  return true;
}

}  // namespace

bool CheckAllowedCommands(Handle code) {
  if (!code) return false;
  const std::set<sLONG> allowed = TipCommands();
  nexa::sWORD position = 0;
  for (;;) {
    FormulaToken token;
    ReadFormulaToken(code, &token, &position);
    ClearValueCell(&token.constant);
    if (token.kind == kTokenEndOfLine) return true;
    // A project method or a plug-in's command may do anything.
    if (token.kind == kTokenMethod || token.kind == kTokenPluginCommand) return false;
    if (token.kind == kTokenCommand && !allowed.count(token.number)) return false;
  }
}

bool DescribeExpression(AStackFrame* level, VDBLanguageContext* context, const VString& text, VString& out) {
  if (text.IsEmpty()) return false;
  Handle code = ParseFormulaText(0, text);
  if (!code) return false;
  const bool allowed = CheckAllowedCommands(code);
  AWatch* watch = WatchFromFormula(code);
  if (watch && watch->GetKind() == kWatchExpression && !allowed) {
    delete watch;
    return false;
  }
  return Render(watch, level, context, out);
}

bool DescribeToken(AStackFrame* level, VDBLanguageContext* context, Handle code, sLONG position, VString& out) {
  if (!code || position < 0) return false;
  nexa::sWORD at = 0;
  FormulaToken token;
  for (sLONG i = 0; i <= position; ++i) {
    ReadFormulaToken(code, &token, &at);
    if (token.kind == kTokenEndOfLine) {
      ClearValueCell(&token.constant);
      return false;
    }
    if (i < position) ClearValueCell(&token.constant);
  }
  AWatch* watch = WatchFromToken(token);
  ClearValueCell(&token.constant);
  return Render(watch, level, context, out);
}
