#include "app/QzDebugScript.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "database/VQzDatabase.h"
#include "design/VCodeDescriptor.h"
#include "design/VMethodInfo.h"
#include "design/debugger/ABreakManager.h"
#include "design/debugger/VDebugger.h"
#include "design/debugger/AStack.h"
#include "design/debugger/watch/AWatchContext.h"
#include "language/interpreter/CompiledEntryTable.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "language/interpreter/VDBLanguageRoot_compiled.h"
#include "language/interpreter/VQzTokens.h"
#include "language/interpreter/calcblock.h"

using nexa::sLONG;
using nexa::VString;

namespace {

QzDebugScript* gDebugScriptAtStart = nullptr;

std::string DebugScriptTrim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

constexpr long kLargestScriptSkipCount = 32767;

bool DebugScriptNumber(const std::string& text, long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtol(text.c_str(), &end, 10);
  return *end == '\0';
}

// Whether the method runs compiled: the database opened on its compiled code, and the method
// has current code of its own. The debugger stops only in interpreted code.
bool RunsCompiled(VQzDatabase* database, sLONG identifier) {
  VDBLanguageRoot* root = database && database->IsCompiledMode() ? database->GetLanguageRoot() : nullptr;
  auto* compiled = root ? dynamic_cast<VDBLanguageRoot_compiled*>(root->GetCompiledRoot()) : nullptr;
  CompiledMethodSignature signature;
  return compiled && compiled->ReadCurrentMethodSignature(identifier, &signature);
}

}  // namespace

namespace {

// The rows under `first` as the pane shows them: each open row's children below it, indented.
void DebugScriptPrintRows(ATreeView_Mac& tree, sLONG first, int depth, const char* lead) {
  for (sLONG row = first; row != -1; row = tree.GetRelatedItem(row, 4)) {
    VString label, value;
    WatchRowDescription info;
    info.label = &label;
    info.value = &value;
    if (!tree.GetItemInfo(row, info)) continue;
    std::cout << lead << std::string(size_t(depth) * 2, ' ') << label.ToUTF8();
    if (!value.IsEmpty()) std::cout << " = " << value.ToUTF8();
    std::cout << "\n";
    if (info.flags & 0x02) DebugScriptPrintRows(tree, tree.GetRelatedItem(row, 1), depth + 1, lead);
  }
}

}  // namespace

void QzDebugScript::PrintWatches(VDebugStop& stop, const std::string& formula) {
  VDBLanguageContext_interpreted& context = stop.GetContext();
  AStackFrame* level = context.GetCallChain()->FindFrame(&stop.GetLevel());
  VWatchViewDelegate pane(kWatchShowIcons, 1, nexa::VRect(0, 0, 400, 2000));
  pane.SetCallLevel(level, &context);
  AWatchContext ctx(&pane);
  ATreeView_Mac& tree = *pane.GetTreeView();
  if (formula.empty()) {
    ctx.FillStandardWatches();
    // The variables open down to the values of the level, the sets and named selections onto
    // their names; the other headings stay closed.
    auto heading = [&](sLONG id) {
      AWatchCategory* category = NewWatchCategory(id);
      const sLONG found = category ? ctx.FindWatchRow(*category) : -1;
      delete category;
      return found;
    };
    const sLONG variables = heading(kCategoryVariables);
    if (variables >= 0) {
      tree.SetItemExpansion(variables, 1);
      for (sLONG child = tree.GetRelatedItem(variables, 1); child != -1; child = tree.GetRelatedItem(child, 4))
        tree.SetItemExpansion(child, 1);
    }
    for (sLONG id : {kCategorySets, kCategoryNamedSelections})
      if (const sLONG row = heading(id); row >= 0) tree.SetItemExpansion(row, 1);
    std::cout << "watch\n";
    DebugScriptPrintRows(tree, tree.GetRelatedItem(-1, 1), 1, "");
  } else {
    const sLONG row = ctx.AddWatchFromText(VString(formula.c_str()), false, false);
    if (row < 0) {
      std::cout << "watch " << formula << " refused\n" << std::flush;
      return;
    }
    tree.SetItemExpansion(row, 1);
    DebugScriptPrintRows(tree, row, 0, "watch ");
  }
  std::cout << std::flush;
}

void QzDebugScript::TellCompiledCallees(VDebugStop& stop) {
  const InterpreterState& level = stop.GetLevel();
  Handle line = level.code ? level.code->GetLine(stop.GetLine()) : nullptr;
  if (!line || !fDatabase || !fDatabase->IsCompiledMode()) return;
  const uint8_t* token = nullptr;
  nexa::sWORD position = 0;
  for (NextToken(line, &token, &position); token && token[0] != kTokenEndOfLine; NextToken(line, &token, &position)) {
    if (token[0] != kTokenMethod) continue;
    VString name;
    DecodeTokenText(line, token + 3, token[2], name);
    nexa::VRefPtr<VMethodInfo> method = nexa::VRefPtr<VMethodInfo>::Adopt(fDatabase->FindMethodInfo(name));
    if (method && RunsCompiled(fDatabase, method->GetIdentifier()))
      std::cout << "into: " << name.ToUTF8() << " runs compiled, the debugger does not step into it\n" << std::flush;
  }
}

void SetDebugScriptAtStart(QzDebugScript* script) { gDebugScriptAtStart = script; }
QzDebugScript* GetDebugScriptAtStart() { return gDebugScriptAtStart; }

bool QzDebugScript::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "--debug-script: cannot read \"" + path + "\"";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (!Parse(text.str(), error)) {
    error = "--debug-script \"" + path + "\": " + error;
    return false;
  }
  return true;
}

bool QzDebugScript::Parse(const std::string& text, std::string& error) {
  std::istringstream lines(text);
  std::string raw;
  int number = 0;
  while (std::getline(lines, raw)) {
    ++number;
    const std::string line = DebugScriptTrim(raw);
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find_first_of(" \t");
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : DebugScriptTrim(line.substr(space));
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    if (word == "break") {
      // METHOD LINE [if FORMULA] [skip N]: the method's name may hold spaces; the line is the
      // first number after it.
      Break added;
      std::string remaining = rest;
      const size_t skipAt = remaining.rfind(" skip ");
      if (skipAt != std::string::npos) {
        const std::string count = DebugScriptTrim(remaining.substr(skipAt + 6));
        if (!DebugScriptNumber(count, added.skip) || added.skip < 0) return fail("skip needs a count");
        // A break point keeps its skips in a 16-bit signed count: a larger one would wrap.
        if (added.skip > kLargestScriptSkipCount)
          return fail("skip " + count + " is more than a break point counts (at most " +
                      std::to_string(kLargestScriptSkipCount) + ")");
        remaining = DebugScriptTrim(remaining.substr(0, skipAt));
      }
      const size_t ifAt = remaining.find(" if ");
      if (ifAt != std::string::npos) {
        added.condition = DebugScriptTrim(remaining.substr(ifAt + 4));
        remaining = DebugScriptTrim(remaining.substr(0, ifAt));
      }
      const size_t lastSpace = remaining.find_last_of(" \t");
      if (lastSpace == std::string::npos || !DebugScriptNumber(remaining.substr(lastSpace + 1), added.line) ||
          added.line < 1)
        return fail("break needs a method and a line number");
      added.method = DebugScriptTrim(remaining.substr(0, lastSpace));
      fBreaks.push_back(added);
    } else if (word == "catch") {
      if (rest.empty()) return fail("catch needs a command, a method, a variable or an expression");
      fCatches.push_back(rest);
    } else if (word == "into" || word == "over" || word == "out" || word == "process" || word == "run" ||
               word == "run-shift" || word == "abort" || word == "chain") {
      if (!rest.empty()) return fail(word + " takes nothing after it");
      fSteps.push_back(Step{word, 0, std::string()});
    } else if (word == "watch") {
      fSteps.push_back(Step{word, 0, rest});
    } else if (word == "cursor" || word == "next") {
      Step step{word, 0, std::string()};
      if (!DebugScriptNumber(rest, step.line) || step.line < 1) return fail(word + " needs a line number");
      fSteps.push_back(step);
    } else {
      return fail("\"" + word + "\" is not a debugger command");
    }
  }
  return true;
}

void QzDebugScript::Apply(VQzDatabase* database) {
  VDBLanguageRoot* root = database ? database->GetLanguageRoot() : nullptr;
  VDebugger* debugger = root ? root->GetDebugger() : nullptr;
  ABreakManager* manager = debugger ? debugger->GetBreakManager() : nullptr;
  if (!manager) {
    if (!fBreaks.empty() || !fCatches.empty()) std::cerr << "qzdeskrun: --debug-script: no debugger for this database\n";
    return;
  }
  fDatabase = database;
  for (const Break& wanted : fBreaks) {
    nexa::VRefPtr<VMethodInfo> method =
        nexa::VRefPtr<VMethodInfo>::Adopt(database->FindMethodInfo(VString(wanted.method.c_str())));
    // A database method (onStartup...) takes break points as a project method does.
    const sLONG kind = method ? 0 : FindDatabaseMethodKind(wanted.method);
    const sLONG identifier = method ? method->GetIdentifier() : kind ? database->GetDatabaseMethod(kind) : 0;
    if (identifier == 0) {
      std::cerr << "qzdeskrun: --debug-script: no method \"" << wanted.method << "\"\n";
      continue;
    }
    auto descriptor = method ? nexa::VRefPtr<VCodeDescriptor>::Adopt(new VProjectMethodDesc(database, identifier))
                             : nexa::VRefPtr<VCodeDescriptor>::Adopt(new VDatabaseMethodDesc(
                                   database, identifier, VString(wanted.method.c_str()), nexa::sWORD(kind)));
    sLONG number = manager->AddBreakPoint(descriptor.Get(), sLONG(wanted.line), true);
    if (number == 0) {
      // Already there (a list stored by an earlier run): its condition and skips are set anew.
      AMethodIdentity identity{static_cast<IQzLanguageDatabase*>(database), identifier};
      number = manager->GetBreakPointNumberAt(identity, sLONG(wanted.line));
    }
    if (number == 0) {
      std::cerr << "qzdeskrun: --debug-script: no break point can stand on line " << wanted.line << " of "
                << wanted.method << "\n";
      continue;
    }
    VString condition(wanted.condition.c_str());
    manager->SetBreakPointCondition(number, condition);
    manager->SetBreakPointSkipCount(number, nexa::sWORD(wanted.skip));
  }
  // Each break point on a method that runs compiled is told, the script's and those a list stored
  // by an earlier run holds alike.
  for (const std::unique_ptr<ABreakDesc>& stored : manager->GetBreakPoints()) {
    const auto* method = dynamic_cast<const VProjectMethodDesc*>(stored->GetCodeDescriptor());
    if (!method || !RunsCompiled(database, method->GetIdentifier())) continue;
    VString name;
    method->GetName(name, 0);
    std::cout << "break " << name.ToUTF8() << " " << stored->GetLine() << ": " << name.ToUTF8()
              << " runs compiled, the debugger does not stop in it\n" << std::flush;
  }
  for (const std::string& text : fCatches) {
    std::unique_ptr<ACatchDesc> made = NewCatchDescFromText(VString(text.c_str()));
    if (!made) {
      std::cerr << "qzdeskrun: --debug-script: \"" << text << "\" gives no catch\n";
      continue;
    }
    manager->AddCatch(std::move(made));
  }
}

void QzDebugScript::RunModalLoop(VDebugStop& stop) {
  VString name, reason;
  stop.GetMethodName(name);
  stop.GetReason(reason);
  std::cout << "stop " << name.ToUTF8() << " " << stop.GetLine();
  if (!reason.IsEmpty()) std::cout << " " << reason.ToUTF8();
  std::cout << "\n" << std::flush;
  while (!stop.IsEnded()) {
    if (fSteps.empty()) {
      stop.Run(false);
      break;
    }
    const Step step = fSteps.front();
    fSteps.pop_front();
    if (step.command == "chain") {
      std::cout << "chain";
      for (sLONG level = 1; level <= stop.CountLevels(); ++level) {
        VString levelName;
        stop.GetLevelMethodName(level, levelName);
        std::cout << " " << levelName.ToUTF8() << ":" << stop.GetLevelLine(level)
                  << (stop.IsLevelCompiled(level) ? "(compiled)" : "");
      }
      std::cout << "\n" << std::flush;
    } else if (step.command == "watch") {
      PrintWatches(stop, step.text);
    } else if (step.command == "into") {
      TellCompiledCallees(stop);
      stop.StepInto();
    } else if (step.command == "over") {
      stop.StepOver();
    } else if (step.command == "out") {
      stop.StepOut();
    } else if (step.command == "process") {
      stop.StepIntoProcess();
    } else if (step.command == "run") {
      stop.Run(false);
    } else if (step.command == "run-shift") {
      stop.Run(true);
    } else if (step.command == "abort") {
      stop.Abort();
    } else if (step.command == "cursor") {
      if (!stop.RunToCursor(sLONG(step.line))) std::cout << "cursor " << step.line << " refused\n" << std::flush;
    } else if (step.command == "next") {
      if (stop.SetNextStatement(sLONG(step.line))) {
        std::cout << "next " << step.line << "\n" << std::flush;
      } else {
        std::cout << "next " << step.line << " refused\n" << std::flush;
      }
    }
  }
}
