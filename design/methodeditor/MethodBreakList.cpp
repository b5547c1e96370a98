#include "design/methodeditor/MethodBreakList.h"

#include <set>

#include "database/VQzDatabase.h"
#include "design/VCodeDescriptor.h"
#include "design/debugger/ABreakManager.h"
#include "design/debugger/VDebugger.h"
#include "platform/components/CodeEditorDocument.h"
#include "language/interpreter/VDBLanguageRoot.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

ABreakManager* DebuggerBreakList(IQzLanguageDatabase* database) {
  auto* qz = dynamic_cast<VQzDatabase*>(database);
  VDBLanguageRoot* root = qz ? qz->GetLanguageRoot() : nullptr;
  VDebugger* debugger = root ? root->GetDebugger() : nullptr;
  return debugger ? debugger->GetBreakManager() : nullptr;
}

}  // namespace

MethodBreakList::MethodBreakList(Finder finder) : fFinder(finder ? std::move(finder) : Finder(DebuggerBreakList)) {}

MethodBreakList& MethodBreakList::Get() {
  static MethodBreakList list;
  return list;
}

ABreakManager* MethodBreakList::ManagerOf(VCodeDescriptor* code) const {
  return code ? fFinder(code->GetDatabase()) : nullptr;
}

sLONG MethodBreakList::AddBreakAtLine(VCodeDescriptor* code, sLONG line) {
  ABreakManager* manager = ManagerOf(code);
  if (!manager) return 0;
  const sLONG added = manager->AddBreakPoint(code, line + 1, true);
  return added != 0 ? added : NumberAt(code, line);
}

void MethodBreakList::RemoveBreakAtLine(VCodeDescriptor* code, sLONG line) {
  if (ABreakManager* manager = ManagerOf(code)) manager->RemoveBreakPointsAtLine(code, line + 1);
}

bool MethodBreakList::GetBreakState(VCodeDescriptor* code, sLONG identifier) const {
  ABreakManager* manager = ManagerOf(code);
  const ABreakDesc* desc = manager ? manager->FindBreakPoint(identifier) : nullptr;
  return desc && !desc->IsDisabled();
}

bool MethodBreakList::SetBreakLine(VCodeDescriptor* code, sLONG identifier, sLONG line) {
  ABreakManager* manager = ManagerOf(code);
  if (!manager || !manager->FindBreakPoint(identifier)) return false;
  fPendingMoves.emplace_back(identifier, line + 1);
  return true;
}

void MethodBreakList::ShiftBreaks(VCodeDescriptor* code, sLONG line, sLONG delta) {
  if (delta == 0) return;
  for (const auto& [at, identifier] : MarksOf(code))
    if (at >= line) SetBreakLine(code, identifier, at + delta);
  Refresh(code);
}

void MethodBreakList::Refresh(VCodeDescriptor* code) {
  std::vector<std::pair<sLONG, sLONG>> moves;
  moves.swap(fPendingMoves);
  if (ABreakManager* manager = ManagerOf(code)) manager->MoveBreakPoints(moves);
}

std::map<sLONG, sLONG> MethodBreakList::MarksOf(VCodeDescriptor* code) const {
  std::map<sLONG, sLONG> marks;
  ABreakManager* manager = ManagerOf(code);
  if (!manager) return marks;
  std::vector<sLONG> lines;
  std::vector<sWORD> numbers;
  std::vector<bool> disabled;
  manager->GetBreakPointsOfMethod(code, lines, numbers, disabled);
  for (size_t i = 0; i < lines.size() && i < numbers.size(); ++i) marks[lines[i] - 1] = numbers[i];
  return marks;
}

sLONG MethodBreakList::NumberAt(VCodeDescriptor* code, sLONG line) const {
  const std::map<sLONG, sLONG> marks = MarksOf(code);
  const auto found = marks.find(line);
  return found == marks.end() ? 0 : found->second;
}

void FollowBreakMarks(ISyntaxBreakpoints& breaks, VCodeDescriptor* code, const CodeEditorDocument& document,
                      std::map<sLONG, sLONG>& shown) {
  std::map<sLONG, sLONG> lineOf;  // identifier -> line now
  for (const auto& [line, identifier] : document.GetBreakMarks())
    if (identifier > 0) lineOf[identifier] = line;
  // Removed first, by the lines the list still has for them.
  for (const auto& [line, identifier] : shown)
    if (identifier > 0 && !lineOf.contains(identifier)) breaks.RemoveBreakAtLine(code, line);
  bool moved = false;
  for (const auto& [line, identifier] : shown)
    if (const auto now = lineOf.find(identifier); identifier > 0 && now != lineOf.end() && now->second != line)
      moved = breaks.SetBreakLine(code, identifier, now->second) || moved;
  if (moved) breaks.Refresh(code);
  shown = document.GetBreakMarks();
}
