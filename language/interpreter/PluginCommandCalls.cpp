#include <cstring>
#include <memory>
#include <vector>

#include "language/interpreter/CommandCalls.h"
#include "language/interpreter/ExpressionEvaluation.h"
#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/PluginCommandHost.h"
#include "language/interpreter/Statements.h"
#include "language/interpreter/TokenCodeChecks.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ExtendedReal.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTask.h"
#include "runtime/DateRecord.h"
#include "runtime/VErrorQz_generic.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;

namespace {

IPluginCommandHost* gHost = nullptr;

// One declared parameter: where it came from, its value and the area the plug-in sees.
struct PluginParameter {
  bool byValue = true;
  bool wholeArray = false;    // the parameter's kind takes an array
  ReferenceRecord reference;  // a variable passed by reference
  bool isMethodParameter = false;
  sLONG methodParameter = 0;
  ValueCell value{};
  union Area {
    sWORD word;
    sLONG longint;
    sLONG8 long8;
    double real;
    uint8_t extended[10];
    DateRecord date;
  } area{};
  nexa::VString text;
  ValueCell cell{};  // kinds 10 and 15
};

void* AreaOf(PluginParameter& p, uint8_t kind) {
  switch (kind) {
    case 4:
    case 5:
    case 21:
      return &p.text;
    case 10:
    case 15:
      return &p.cell;
    default:
      return &p.area;
  }
}

void FillArea(PluginParameter& p, uint8_t kind) {
  const ValueCell& v = p.value;
  double real = 0;
  switch (kind) {
    case 1: {
      sLONG n = 0;
      ValueCellToLong(&v, &n, true);
      p.area.word = sWORD(n);
      break;
    }
    case 2:
    case 17:
      ValueCellToLong(&v, &p.area.longint, true);
      break;
    case 3:
    case 13:
      ValueCellToReal(&v, &real, true);
      DoubleToExtended(real, p.area.extended);
      break;
    case 14:
      ValueCellToReal(&v, &p.area.real, true);
      break;
    case 12:
      ValueCellToLong8(&v, &p.area.long8, true);
      break;
    case 6:
      if (v.type == VT_DATE) p.area.date = v.u.date;
      break;
    case 4:
    case 5:
    case 21:
      if (IsTextValueType(v.type)) TextCellToString(&v, p.text);
      break;
    case 10:
    case 15:
      if (!CopyValueCell(&v, &p.cell)) p.cell.type = VT_UNDEFINED;
      break;
    default:
      break;
  }
}

// The area read back into a cell.
void AreaToCell(PluginParameter& p, uint8_t kind, ValueCell* out) {
  out->type = VT_UNDEFINED;
  switch (kind) {
    case 1:
      out->type = VT_LONGINT;
      out->u.longint = p.area.word;
      break;
    case 2:
      out->type = VT_LONGINT;
      out->u.longint = p.area.longint;
      break;
    case 17:
      out->type = VT_TIME;
      out->u.time = p.area.longint;
      break;
    case 3:
    case 13:
      out->type = VT_REAL;
      ExtendedToDouble(p.area.extended, &out->u.real);
      break;
    case 14:
      out->type = VT_REAL;
      out->u.real = p.area.real;
      break;
    case 12:
      out->type = VT_LONG8;
      out->u.long8 = p.area.long8;
      break;
    case 6:
      out->type = VT_DATE;
      out->u.date = p.area.date;
      break;
    case 4:
    case 5:
    case 21:
      StringToTextCell(p.text, out);
      break;
    case 10:
    case 15:
      *out = p.cell;
      p.cell.type = VT_UNDEFINED;
      break;
    default:
      break;
  }
}

// A variable or method parameter directly followed by a separator or closing parenthesis is
// passed by reference; anything else is evaluated.
void ReadPluginParameter(calculLink& link, PluginParameter& p) {
  sWORD start = link.fPosition;
  const uint8_t* token = PeekToken(link);
  if (token[0] == kTokenParameter && TokenWord(token) >= 0) {
    ReadToken(link);
    uint8_t next = PeekToken(link)[0];
    if (next == kTokenSeparator || next == kTokenCloseParenthesis) {
      ReadToken(link);
      link.fEndedAtSeparator = next == kTokenSeparator;
      link.fEndedAtParenthesis = next == kTokenCloseParenthesis;
      p.byValue = false;
      p.isMethodParameter = true;
      p.methodParameter = TokenWord(token);
      if (p.methodParameter <= link.fParameterCount && link.fParameters) {
        CopyValueCell(&link.fParameters[p.methodParameter], &p.value);
      }
      return;
    }
    link.fPosition = start;
  } else if (IsVariableKind(token[0])) {
    sLONG second;
    ParseReference(link, p.reference, second);
    uint8_t next = PeekToken(link)[0];
    if (p.reference.kind == kReferenceVariable && (next == kTokenSeparator || next == kTokenCloseParenthesis)) {
      ReadToken(link);
      link.fEndedAtSeparator = next == kTokenSeparator;
      link.fEndedAtParenthesis = next == kTokenCloseParenthesis;
      p.byValue = false;
      // An array parameter takes the whole array; in an expression an array names its
      // selected element.
      IInterpreterContext* context = link.GetContext();
      ValueCell whole;
      if (p.wholeArray && p.reference.element == -1 && context &&
          context->GetVariable(p.reference.scope, p.reference.name, p.reference.owner, &whole, nullptr) &&
          IsArrayValueType(whole.type)) {
        if (!CopyValueCell(&whole, &p.value)) p.value.type = VT_UNDEFINED;
        return;
      }
      ReadVariableValue(link, &p.value, p.reference.name, p.reference.scope, p.reference.owner, p.reference.element,
                        -1);
      return;
    }
    link.fPosition = start;
  }
  EvaluateExpression(&p.value, link, false);
}

void WriteBack(calculLink& link, PluginParameter& p, uint8_t kind) {
  if (p.byValue) return;
  ValueCell value;
  AreaToCell(p, kind, &value);
  if (p.isMethodParameter) {
    if (p.methodParameter >= 0 && p.methodParameter <= link.fParameterCount && link.fParameters) {
      ValueCell* target = &link.fParameters[p.methodParameter];
      ClearValueCell(target);
      *target = value;
      return;
    }
  } else if (IInterpreterContext* context = link.GetContext()) {
    if (p.reference.element == -1) {
      context->SetVariable(p.reference.scope, p.reference.name, p.reference.owner, &value,
                           kAssignTake | kAssignConvert);
    }
  }
  ClearValueCell(&value);
}

}  // namespace

void SetPluginCommandHost(IPluginCommandHost* host) { gHost = host; }
IPluginCommandHost* GetPluginCommandHost() { return gHost; }

void CallPluginCommand(const uint8_t* nameToken, calculLink& link, ValueCell* result) {
  if (result) result->type = VT_UNDEFINED;
  sLONG index = gHost ? gHost->FindPluginCommandByName(nameToken + 2) : 0;
  if (index == 0) {
    // The method holds the plug-in's number, not its name: the error says which plug-in is missing.
    sLONG plugin = 0, command = 0;
    calcblock* block = link.GetBlock();
    if (block && ReadCodedPluginReference(nameToken + 2, &plugin, &command)) {
      nexa::VString action;
      action.AppendPrintf("No plug-in of id %d was loaded from the plug-in folders (the program's Plugins, "
                          "QZ_PLUGIN_FOLDERS): its command %d cannot run.",
                          int(plugin), int(command));
      Handle previous = block->GetCurrentLine();
      block->SetCurrentLine(link.GetLine());
      nexa::VTask::GetCurrent()->PushRetainedError(
          new VErrorQz_generic(kLangErrPluginMissing, action, nexa::VString(), nexa::VString()));
      SetPendingLanguageErrorCode(block->CheckPushedError());
      block->SetCurrentLine(previous);
      return;
    }
    RaiseExpressionError(link, kLangErrPluginMissing);
    return;
  }
  uint8_t resultKind = gHost->GetResultKind(index);
  if (result && resultKind == 0) {
    RaiseExpressionError(link, kLangErrPluginWithoutResult);
    return;
  }
  sLONG count = gHost->CountDeclaredParameters(index);
  std::vector<std::unique_ptr<PluginParameter>> parameters;
  bool listOpen = PeekToken(link)[0] == kTokenOpenParenthesis;
  if (listOpen) ReadToken(link);
  if (listOpen && PeekToken(link)[0] == kTokenCloseParenthesis) {
    ReadToken(link);
    listOpen = false;
  }
  std::vector<void*> areas;
  for (sLONG n = 1; n <= count; ++n) {
    auto p = std::make_unique<PluginParameter>();
    p->value.type = VT_UNDEFINED;
    p->cell.type = VT_UNDEFINED;
    p->wholeArray = gHost->GetParameterKind(index, n) == 15;
    if (listOpen) {
      ReadPluginParameter(link, *p);
      if (IsLanguageErrorPending()) {
        ClearValueCell(&p->value);
        for (auto& q : parameters) ClearValueCell(&q->value), ClearValueCell(&q->cell);
        return;
      }
      if (!link.fEndedAtSeparator) listOpen = false;
    }
    uint8_t kind = gHost->GetParameterKind(index, n);
    FillArea(*p, kind);
    areas.push_back(AreaOf(*p, kind));
    parameters.push_back(std::move(p));
  }
  // More parameters than the command declares: the command is not called, as a language
  // command given one too many is not.
  if (listOpen) {
    for (auto& q : parameters) ClearValueCell(&q->value), ClearValueCell(&q->cell);
    RaiseExpressionError(link, kLangErrEndExpected);
    return;
  }
  PluginParameter resultArea;
  resultArea.value.type = VT_UNDEFINED;
  resultArea.cell.type = VT_UNDEFINED;
  gHost->InvokePluginCommand(link.GetBlock(), index, areas.empty() ? nullptr : areas.data(), count,
                             resultKind ? AreaOf(resultArea, resultKind) : nullptr);
  if (result) AreaToCell(resultArea, resultKind, result);
  ClearValueCell(&resultArea.cell);
  for (sLONG n = 1; n <= count; ++n) {
    PluginParameter& p = *parameters[size_t(n - 1)];
    WriteBack(link, p, gHost->GetParameterKind(index, n));
    ClearValueCell(&p.value);
    ClearValueCell(&p.cell);
  }
  calcblock* block = link.GetBlock();
  if (block) SetPendingLanguageErrorCode(block->CheckPushedError());
}
