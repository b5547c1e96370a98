#include "language/interpreter/CommandCalls.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "language/interpreter/CommandCall.h"
#include "language/interpreter/SyntaxState.h"
#include "language/interpreter/CommandPlan.h"
#include "language/interpreter/DecodedCode.h"
#include "language/interpreter/ExpressionEvaluation.h"
#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/PluginCommandHost.h"
#include "language/interpreter/Statements.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VariableSlots.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ValueConversions.h"
#include "language/values/VQzVariables.h"
#include "runtime/VErrorQz_generic.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

constexpr sLONG kAssertionCommand = 1129;
constexpr uint8_t kOperatorEntryKind = 0;

CommandExecutor gExecutor = nullptr;
CommandSyntaxProvider gSyntaxProvider = nullptr;

// Cells of value parameters, recycled.
struct FreeCells {
  std::vector<ValueCell*> cells;
  ~FreeCells() {
    for (ValueCell* cell : cells) std::free(cell);
  }
  bool empty() const { return cells.empty(); }
  size_t size() const { return cells.size(); }
  ValueCell* back() const { return cells.back(); }
  void pop_back() { cells.pop_back(); }
  void push_back(ValueCell* cell) { cells.push_back(cell); }
} gFreeCells;

ValueCell* TakeCell() {
  ValueCell* cell;
  if (gFreeCells.empty()) {
    cell = static_cast<ValueCell*>(std::malloc(sizeof(ValueCell)));
  } else {
    cell = gFreeCells.back();
    gFreeCells.pop_back();
  }
  cell->type = VT_UNDEFINED;
  cell->marker = 0;
  return cell;
}

void GiveBackCell(ValueCell* cell) {
  if (gFreeCells.size() < 20) {
    gFreeCells.push_back(cell);
  } else {
    std::free(cell);
  }
}

// Reference and operator entries (kReferenceBlockSize bytes, zeroed when taken), recycled.
struct FreeBlocks {
  std::vector<void*> blocks;
  ~FreeBlocks() {
    for (void* block : blocks) std::free(block);
  }
} gFreeBlocks;

uint8_t* TakeBlock() {
  void* block;
  if (gFreeBlocks.blocks.empty()) {
    block = std::malloc(kReferenceBlockSize);
  } else {
    block = gFreeBlocks.blocks.back();
    gFreeBlocks.blocks.pop_back();
  }
  std::memset(block, 0, kReferenceBlockSize);
  return static_cast<uint8_t*>(block);
}

void GiveBackBlock(void* block) {
  if (gFreeBlocks.blocks.size() < 20) {
    gFreeBlocks.blocks.push_back(block);
  } else {
    std::free(block);
  }
}

// A list that holds its first entries in place: a command's parameters and the kinds its syntax
// tried are a few, and a call makes them without allocating.
template <class T, size_t N>
class InlineList {
 public:
  InlineList() = default;
  InlineList(const InlineList&) = delete;
  InlineList& operator=(const InlineList&) = delete;
  void push_back(const T& value) {
    if (fSize == fCapacity) Grow();
    fData[fSize++] = value;
  }
  size_t size() const { return fSize; }
  bool empty() const { return fSize == 0; }
  void clear() { fSize = 0; }
  T* data() { return fData; }
  T* begin() { return fData; }
  T* end() { return fData + fSize; }

 private:
  void Grow() {
    fMore.resize(fCapacity * 2);
    std::copy(fData, fData + fSize, fMore.begin());
    fData = fMore.data();
    fCapacity *= 2;
  }
  T fInline[N];
  T* fData = fInline;
  size_t fSize = 0;
  size_t fCapacity = N;
  std::vector<T> fMore;
};


struct Slot {
  void* pointer;
  bool cell;    // a value cell of the free list
  bool triple;  // part of a rest-of-line parameter
};

struct ParseState {
  calculLink* link;
  calcblock* block;
  IInterpreterContext* context;
  InlineList<Slot, 8> slots;
  ValueCell value;          // evaluated once per parameter position (a large cell: not cleared)
  bool evaluated = false;
  sWORD start = 0;          // where the parameter starts
  sWORD end = 0;            // and where its evaluation ended
  bool endedSeparator = false;
  bool endedParenthesis = false;
  bool listEnded = false;
  bool statesPassed = false;
  bool lastEndedAtSeparator = false;
  sLONG state = 0;  // the syntax state being tried
  InlineList<nexa::uBYTE, 16> tried;
  // Set while the walk is recorded into a plan for its call site.
  struct PlanRecorder* recorder = nullptr;
  CommandParameterEvaluator* evaluator = nullptr;

  void ReleaseValue() {
    if (evaluated) ClearValueCell(&value);
    evaluated = false;
    value.type = VT_UNDEFINED;
  }
};

bool Unicode(ParseState& ps) { return !ps.context || ps.context->IsUnicodeMode(); }

// --- recording a walk into a plan ------------------------------------------------------------------

struct PlanRecorder {
  CommandPlan plan;
  bool refused = false;
};

// The walk took a course a plan does not check (an expression read as a reference, an index,
// more kinds tried than a resume point keeps): it is not recorded.
void RefusePlan(ParseState& ps) {
  if (ps.recorder) ps.recorder->refused = true;
}

// The parse state now, as a resume point of the plan; its number.
uint16_t RecordResume(ParseState& ps) {
  PlanRecorder& recorder = *ps.recorder;
  CommandPlanResume resume;
  resume.state = ps.state;
  resume.statesPassed = ps.statesPassed;
  resume.listEnded = ps.listEnded;
  resume.endedSeparator = ps.endedSeparator;
  resume.endedParenthesis = ps.endedParenthesis;
  resume.lastEndedAtSeparator = ps.lastEndedAtSeparator;
  // The kind of the state being tried is the last one: the walk adds it again when it goes on.
  const size_t before = ps.tried.empty() ? 0 : ps.tried.size() - 1;
  if (before > resume.tried.size() || recorder.plan.resumes.size() >= kNoDecodedSlot) {
    recorder.refused = true;
    return 0;
  }
  std::copy(ps.tried.begin(), ps.tried.begin() + before, resume.tried.begin());
  resume.triedCount = uint8_t(before);
  recorder.plan.resumes.push_back(resume);
  return uint16_t(recorder.plan.resumes.size() - 1);
}

void RecordStep(ParseState& ps, CommandPlanStep step) {
  if (!ps.recorder) return;
  const calculLink& link = *ps.link;
  step.afterPosition = link.fPosition;
  step.afterLast = link.fAfterLast;
  step.endedSeparator = link.fEndedAtSeparator;
  step.endedParenthesis = link.fEndedAtParenthesis;
  ps.recorder->plan.steps.push_back(step);
}

// What the reference parser read from `start` depends on the tokens alone: nothing, or one
// variable or field token (no index, no pointer followed). Anything more was evaluated.
bool ReadStaticReference(ParseState& ps, sWORD start) {
  const calculLink& link = *ps.link;
  if (link.fPosition == start) return true;
  if (!link.fDecoded) return false;
  uint32_t cursor = 0;
  const DecodedToken* token = link.fDecoded->At(start, cursor);
  return token && (IsVariableKind(token->kind) || token->kind == kTokenField) && link.fPosition == token->next;
}

// The evaluated value converted as the kind asks; false when the kind refuses it.
bool ConvertForKind(ParseState& ps, uint8_t kind, ValueCell* out) {
  const ValueCell& v = ps.value;
  out->type = VT_UNDEFINED;
  if (!ValueTypeFitsKind(kind, v.type)) return false;
  switch (kind) {
    case 1:
    case 2:
      if (kind == 1 && (v.type == VT_REAL || v.type == VT_LONGINT)) return CopyValueCell(&v, out);
      out->type = VT_REAL;
      if (v.type == VT_LONG8) {
        out->u.real = double(v.u.long8);
      } else if (v.type == VT_REAL) {
        out->u.real = v.u.real;
      } else {
        out->u.real = v.u.longint;
      }
      return true;
    case 3:
    case 4: {
      if (!CopyValueCell(&v, out)) return false;
      bool toUnicode = Unicode(ps);
      if (!toUnicode && out->type == VT_FIXED_STRING && kind == 3) return true;
      bool converted = false;
      if (NeedsTextKindConversion(toUnicode, out)) ConvertValueCellTextKind(toUnicode, out, true, &converted);
      return true;
    }
    case 10:
      return v.type == VT_UNDEFINED || CopyValueCell(&v, out);
    default:
      return CopyValueCell(&v, out);
  }
}

bool IsSeparatorOrParenthesis(uint8_t kind) { return kind == kTokenSeparator || kind == kTokenCloseParenthesis; }

// After a parameter read by token: a separator or closing parenthesis is read and recorded.
void RecordEnding(ParseState& ps) {
  uint8_t kind = PeekToken(*ps.link)[0];
  ps.endedSeparator = kind == kTokenSeparator;
  ps.endedParenthesis = kind == kTokenCloseParenthesis;
  if (IsSeparatorOrParenthesis(kind)) ReadToken(*ps.link);
}

// A whole local or process variable of the running frame, named by its token, carries the
// record the run's slot found, so that the command does not look it up by name again.
void BindFrameVariable(ParseState& ps, uint8_t* block, uint16_t slot) {
  constexpr uint8_t kLocal = 0, kProcess = 1;  // scopes; interprocess variables go by name
  if (slot == kNoDecodedSlot || !ps.context || (block[38] != kLocal && block[38] != kProcess)) return;
  sLONG element;
  std::memcpy(&element, block + 34, 4);
  if (element != -1) return;
  InterpreterState* state = ps.link->GetState();
  if (!state || !state->decoded || slot >= state->slotCount || state->decoded->GetVariable(slot).scope != block[38])
    return;
  VQzVariables* table = nullptr;
  Handle record = FindSlotVariable(state, ps.context, slot, &table);
  // The slot was found under the collator: the block's own spelling must be the record's.
  if (!record || std::memcmp(SlotRecord(record)->name, block + 2, size_t(block[2]) + 1) != 0) return;
  BindCommandVariable(block, BoundCommandVariable{table, record, table->GetGeneration(), table->GenerationCounter()});
}

void StoreReference(ParseState& ps, uint8_t kind, const ReferenceRecord* record, sWORD parameter) {
  uint8_t* block = TakeBlock();
  block[0] = kind;
  if (kind == kReferenceVariable) {
    std::memcpy(block + 2, record->name, 32);
    std::memcpy(block + 34, &record->element, 4);
    block[38] = record->scope;
    sLONG owner = record->owner;
    if (owner == 0 && ps.context) owner = ps.context->GetVariableOwner(record->scope);
    std::memcpy(block + 40, &owner, 4);
  } else if (kind == kReferenceField) {
    std::memcpy(block + 2, &record->field, 2);
    std::memcpy(block + 4, &record->table, 2);
    std::memcpy(block + 6, &record->levels, 2);
    std::memcpy(block + 8, record->path, 10);
  } else {
    std::memcpy(block + 2, &parameter, 2);
  }
  ps.slots.push_back({block, false, false});
  if (ps.recorder) {
    CommandPlan& plan = ps.recorder->plan;
    CommandPlanStep step{CommandPlanStep::kStoreBlock};
    step.index = uint16_t(plan.blocks.size());
    auto& bytes = plan.blocks.emplace_back();
    std::memcpy(bytes.data(), block, bytes.size());
    if (kind == kReferenceVariable && record->owner == 0 && ps.context) {
      step.detail = uint8_t(record->scope + 1);
      step.variableSlot = record->slot;
      std::memset(bytes.data() + 40, 0, 4);
    }
    RecordStep(ps, step);
  }
  if (kind == kReferenceVariable && record->owner == 0) BindFrameVariable(ps, block, record->slot);
}

// A method parameter token of the running method; stored as a parameter reference.
bool AcceptMethodParameter(ParseState& ps, bool needsEnding) {
  calculLink& link = *ps.link;
  const uint8_t* token = PeekToken(link);
  if (token[0] != kTokenParameter) return false;
  ReadToken(link);
  sLONG number = TokenWord(token);
  sWORD stored = sWORD(number);
  if (number == -1) {
    RefusePlan(ps);
    if (!ReadIndex(link, kTokenOpenBrace, &number)) {
      if (!IsLanguageErrorPending()) RaiseExpressionError(link, kLangErrIndexNotNumeric);
      return false;
    }
    stored = sWORD(-number);
  }
  if (number > link.fParameterCount && ps.context && ps.context->IsStrictOptionSet()) {
    RaiseExpressionError(link, kLangErrStrict);
    return false;
  }
  if (needsEnding && !IsSeparatorOrParenthesis(PeekToken(link)[0])) return false;
  RecordEnding(ps);
  StoreReference(ps, 13, nullptr, stored);
  return true;
}

// A whole array variable where any value is taken arrives as a reference to the array: as a
// value it would read as its element zero.
bool AcceptWholeArray(ParseState& ps) {
  calculLink& link = *ps.link;
  const uint8_t tokenKind = PeekToken(link)[0];
  if (!ps.context || (tokenKind != kTokenProcessVariable && tokenKind != kTokenLocalVariable &&
                      tokenKind != kTokenInterprocessVariable))
    return false;
  const sWORD start = link.fPosition;
  const uint16_t resume = ps.recorder ? RecordResume(ps) : 0;
  ReferenceRecord record;
  sLONG second;
  bool isArray = false;
  if (ParseReference(link, record, second) && !IsLanguageErrorPending() && record.kind == kReferenceVariable &&
      record.element == -1 && IsSeparatorOrParenthesis(PeekToken(link)[0])) {
    ValueCell current;
    bool declared = false;
    sLONG owner = record.owner ? record.owner : ps.context->GetVariableOwner(record.scope);
    isArray = ps.context->GetVariable(record.scope, record.name, owner, &current, &declared) &&
              IsArrayValueType(current.type);
    if (ps.recorder) {
      if (record.slot == kNoDecodedSlot || !ReadStaticReference(ps, start)) RefusePlan(ps);
      CommandPlanStep step{CommandPlanStep::kArrayCheck};
      step.detail = isArray ? 1 : 0;
      step.index = record.slot;
      step.position = start;
      step.resume = resume;
      if (!isArray) link.fPosition = start;
      RecordStep(ps, step);
    }
  } else if (!ReadStaticReference(ps, start)) {
    RefusePlan(ps);
  }
  if (!isArray) {
    link.fPosition = start;
    return false;
  }
  RecordEnding(ps);
  StoreReference(ps, kReferenceVariable, &record, 0);
  return true;
}

// "$a{2}" where $a is a two-dimensional array names its row, itself an array.
// The type of the array an element reference is of; VT_UNDEFINED for anything else.
uint8_t ArrayTypeOfElement(ParseState& ps, const ReferenceRecord& record) {
  if (!ps.context || record.kind != kReferenceVariable || record.element < 0) return VT_UNDEFINED;
  ValueCell current;
  bool declared = false;
  sLONG owner = record.owner ? record.owner : ps.context->GetVariableOwner(record.scope);
  return ps.context->GetVariable(record.scope, record.name, owner, &current, &declared) ? current.type
                                                                                         : uint8_t(VT_UNDEFINED);
}

bool IsRowOfTwoDimArray(ParseState& ps, const ReferenceRecord& record) {
  return ArrayTypeOfElement(ps, record) == VT_ARRAY_2D;
}

bool IsLoneStar(calculLink& link) {
  constexpr uint8_t kStarOperator = 3;
  const uint8_t* token = PeekToken(link);
  if (token[0] != kTokenOperator || token[2] != kStarOperator) return false;
  const sWORD start = link.fPosition;
  ReadToken(link);
  bool alone = IsSeparatorOrParenthesis(PeekToken(link)[0]);
  link.fPosition = start;
  return alone;
}

// The expression from `start` evaluated once for the parameter position.
void EvaluateParameter(ParseState& ps, sWORD start) {
  calculLink& link = *ps.link;
  link.fPosition = start;
  ps.start = start;
  if (!ps.evaluator || !ps.evaluator->Evaluate(start, &ps.value, link)) EvaluateExpression(&ps.value, link, false);
  ps.evaluated = true;
  ps.end = link.fPosition;
  ps.endedSeparator = link.fEndedAtSeparator;
  ps.endedParenthesis = link.fEndedAtParenthesis;
}

// The parameter's evaluated value stored for a value kind; false when the kind refuses it.
bool StoreEvaluated(uint8_t kind, ParseState& ps) {
  if (IsLanguageErrorPending()) return false;
  ValueCell* cell = TakeCell();
  if (!ConvertForKind(ps, kind, cell)) {
    ClearValueCell(cell);
    GiveBackCell(cell);
    return false;
  }
  cell->marker = kCommandValueMarker;
  ps.slots.push_back({cell, true, false});
  CommandPlanStep step{CommandPlanStep::kStoreValue};
  step.detail = kind;
  RecordStep(ps, step);
  return true;
}

bool CheckCommandParameter(uint8_t kind, ParseState& ps) {
  calculLink& link = *ps.link;
  if (sLONG(ps.slots.size()) >= kMaxCommandParameters) {
    ps.listEnded = true;
    return false;
  }
  if (kind == 0) {
    if (!ps.statesPassed) return false;
    ps.listEnded = true;
    return true;
  }
  // Nothing is left to read once the list has ended.
  if (ps.listEnded) return false;
  if (kind == 32) {
    if (ps.recorder) {
      CommandPlanStep step{CommandPlanStep::kStoreLine};
      step.position = link.fPosition;
      RecordStep(ps, step);
    }
    ps.slots.push_back({link.GetLine(), false, true});
    ps.slots.push_back({reinterpret_cast<void*>(intptr_t(link.fPosition)), false, true});
    ps.slots.push_back({nullptr, false, true});
    ps.listEnded = true;
    return true;
  }
  if (kind >= 1 && kind <= 11) {
    if ((kind == 10 || kind == 11) && !ps.evaluated && AcceptWholeArray(ps)) return true;
    // A lone "*" is the star operator, which a later item of the syntax may take: it is no value.
    if (!ps.evaluated && IsLoneStar(link)) return false;
    if (!ps.evaluated) {
      const uint16_t resume = ps.recorder ? RecordResume(ps) : 0;
      EvaluateParameter(ps, link.fPosition);
      CommandPlanStep step{CommandPlanStep::kEvaluate};
      step.detail = ps.value.type;
      step.position = ps.start;
      step.resume = resume;
      RecordStep(ps, step);
    } else {
      // A reference kind tried in between may have moved the position.
      link.fPosition = ps.end;
      link.fAfterLast = ps.end;
    }
    return StoreEvaluated(kind, ps);
  }
  if (kind >= 12 && kind <= 20) {
    if (ps.evaluated) {
      link.fPosition = ps.start;
    } else {
      ps.start = link.fPosition;
    }
    if (kind == 17) {
      if (AcceptMethodParameter(ps, false)) return true;
      link.fPosition = ps.start;
      return false;
    }
    ReferenceRecord record;
    sLONG second;
    ParseReference(link, record, second);
    if (IsLanguageErrorPending()) return false;
    if (!ReadStaticReference(ps, ps.start)) RefusePlan(ps);
    SyntaxReference r;
    r.variable = record.kind == kReferenceVariable && record.element == -1;
    r.fieldReference = record.kind == kReferenceField && record.element == -1;
    r.field = r.fieldReference && record.field != 0;
    r.table = r.fieldReference && record.table != 0;
    // Only a kind that takes a row looks the variable up.
    r.row = ReferenceKindTakesRow(kind) && second == -1 && IsRowOfTwoDimArray(ps, record);
    r.blobElement = (kind == 14 || kind == 19) && ArrayTypeOfElement(ps, record) == VT_ARRAY_BLOB;
    bool accepted = ReferenceFitsKind(kind, r);
    // A reference is the parameter only when the parameter ends there: "[T]f>3" is an expression.
    accepted = accepted && IsSeparatorOrParenthesis(PeekToken(link)[0]);
    if (accepted) {
      RecordEnding(ps);
      StoreReference(ps, record.kind, &record, 0);
      return true;
    }
    link.fPosition = ps.start;
    // A method's own parameter (the result $0 too) takes what a variable takes.
    if ((kind == 14 || kind == 19 || kind == 20) && AcceptMethodParameter(ps, true)) return true;
    link.fPosition = ps.start;
    return false;
  }
  // Operators. A value kind tried before may have read past the token.
  if (ps.evaluated) link.fPosition = ps.start;
  const uint8_t* token = PeekToken(link);
  if (token[0] != kTokenOperator || !OperatorFitsKind(kind, token[2])) return false;
  const uint8_t code = token[2];
  ReadToken(link);
  RecordEnding(ps);
  // Commands read the operator where it stands (exact search, sort order, indented JSON).
  uint8_t* entry = TakeBlock();
  entry[0] = kOperatorEntryKind;
  entry[2] = code;
  ps.slots.push_back({entry, false, false});
  if (ps.recorder) {
    CommandPlan& plan = ps.recorder->plan;
    CommandPlanStep step{CommandPlanStep::kStoreBlock};
    step.index = uint16_t(plan.blocks.size());
    std::memcpy(plan.blocks.emplace_back().data(), entry, kPlannedBlockBytes);
    RecordStep(ps, step);
  }
  return true;
}

void RaiseSyntaxListError(ParseState& ps) {
  const std::vector<nexa::uBYTE> tried(ps.tried.begin(), ps.tried.end());
  RaiseLanguageErrorAt(ps.block, kLangErrSyntaxList, ps.link->fAfterLast, &tried);
  if (!ps.block && !IsLanguageErrorPending()) SetPendingLanguageErrorCode(kLangErrSyntaxList);
}

void RaiseOnLine(ParseState& ps, sWORD code) { RaiseExpressionError(*ps.link, code); }

// Walks the command's syntax from `state`; false when the command is not to be called. With
// `evaluated`, the first state is tried on the value the parse state holds already.
bool WalkStates(const uint8_t* syntax, ParseState& ps, sLONG state, bool evaluated) {
  sWORD count;
  std::memcpy(&count, syntax, 2);
  while (state >= 1 && state <= count) {
    SyntaxState st = ReadSyntaxState(syntax, state);
    ps.tried.push_back(st.kind);
    ps.state = state;
    bool accepted = evaluated ? StoreEvaluated(st.kind, ps) : CheckCommandParameter(st.kind, ps);
    evaluated = false;
    bool ownTransition = false;
    if (accepted) {
      ownTransition = true;
      ps.statesPassed = true;
      ps.lastEndedAtSeparator = ps.endedSeparator;
      state = StateAfterAccepted(st, state);
      ps.ReleaseValue();
      ps.tried.clear();
    } else if (IsLanguageErrorPending()) {
      return false;
    } else {
      state = StateAfterRefused(st, state);
      if (state == kSyntaxMayEnd && ps.listEnded) break;
      if (state == kSyntaxRefused) SetPendingLanguageErrorCode(0);
      if (state == kSyntaxMayEnd || state == kSyntaxRefused) {
        RaiseSyntaxListError(ps);
        return false;
      }
    }
    if (accepted && ps.endedParenthesis) ps.listEnded = true;
    if (st.separator && ownTransition && st.kind != 0 && st.kind != 32 && !ps.endedSeparator &&
        !ps.endedParenthesis && !ps.listEnded) {
      RaiseOnLine(ps, state == -1 ? kLangErrEndExpected : kLangErrSeparatorExpected);
      return false;
    }
  }
  ps.ReleaseValue();
  // More parameters than the syntax takes.
  if (!ps.listEnded && ps.lastEndedAtSeparator) {
    RaiseOnLine(ps, kLangErrEndExpected);
    return false;
  }
  return true;
}

// Walks the command's syntax; false when the command is not to be called.
bool WalkSyntax(const uint8_t* syntax, ParseState& ps) {
  sWORD count;
  std::memcpy(&count, syntax, 2);
  calculLink& link = *ps.link;
  if (count <= 0) {
    // No parameters: an empty pair of parentheses may still follow.
    if (PeekToken(link)[0] == kTokenOpenParenthesis) {
      sWORD position = link.fPosition;
      ReadToken(link);
      if (PeekToken(link)[0] == kTokenCloseParenthesis) {
        ReadToken(link);
      } else {
        link.fPosition = position;
      }
    }
    return true;
  }
  SyntaxState first = ReadSyntaxState(syntax, 1);
  if (PeekToken(link)[0] != kTokenOpenParenthesis) {
    if (first.kind != 0) {
      RaiseOnLine(ps, kLangErrNeedsParenthesis);
      return false;
    }
    return true;
  }
  ReadToken(link);
  // An empty list: "()" closes at once.
  if (PeekToken(link)[0] == kTokenCloseParenthesis) {
    ReadToken(link);
    ps.listEnded = true;
    ps.endedParenthesis = true;
  }
  return WalkStates(syntax, ps, 1, false);
}

void ReleaseSlots(ParseState& ps) {
  for (Slot& slot : ps.slots) {
    if (slot.triple) continue;
    if (slot.cell) {
      auto* cell = static_cast<ValueCell*>(slot.pointer);
      DisposeValueCellContent(cell);
      cell->type = VT_UNDEFINED;
      GiveBackCell(cell);
    } else {
      GiveBackBlock(slot.pointer);
    }
  }
  ps.slots.clear();
}

const uint8_t* CatalogSyntax(sLONG command) { return VLegacyLanguage::Get().GetCommandSyntax(command); }

}  // namespace

SyntaxState ReadSyntaxState(const uint8_t* syntax, sLONG n) {
  const uint8_t* s = syntax + 4 + 12 * (n - 1);
  SyntaxState state;
  state.kind = s[0];
  std::memcpy(&state.failure, s + 2, 2);
  state.optional = s[4] != 0;
  state.mode = s[5];
  state.separator = s[6] != 0;
  std::memcpy(&state.next, s + 8, 2);
  std::memcpy(&state.alternative, s + 10, 2);
  return state;
}

bool ValueTypeFitsKind(uint8_t kind, uint8_t type) {
  switch (kind) {
    case 1: case 2: return type == VT_REAL || type == VT_LONGINT || type == VT_TIME || type == VT_LONG8;
    case 3: case 4: return IsTextValueType(type);
    case 5: return type == VT_DATE;
    case 6: return type == VT_BOOLEAN;
    case 7: return type == VT_TIME;
    case 8: return type == VT_OBJECT;
    case 9: return type == VT_POINTER;
    case 10: return true;
    case 11: return type != VT_UNDEFINED;
    default: return false;
  }
}

void SetCommandSyntaxProvider(CommandSyntaxProvider provider) { gSyntaxProvider = provider; }

const uint8_t* GetCommandSyntaxFor(sLONG command) {
  return gSyntaxProvider ? gSyntaxProvider(command) : CatalogSyntax(command);
}

void SetCommandExecutor(CommandExecutor executor) { gExecutor = executor; }

namespace {
thread_local bool tResultKeptOnError = false;
}  // namespace

void KeepCommandResultOnError() { tResultKeptOnError = true; }

bool IsCommandResultKeptOnError() { return tResultKeptOnError; }

bool TakeCommandResultKeptOnError() { return std::exchange(tResultKeptOnError, false); }

sWORD ExecuteCommand(CommandCall& call) {
  tResultKeptOnError = false;
  if (gExecutor) return gExecutor(call);
  RaiseLanguageError(call.block, kErrCommandNotAvailable);
  return GetPendingLanguageErrorCode();
}

ValueCell* GetCommandValueParameter(const CommandCall& call, sLONG n) {
  if (n < 1 || n > call.parameterCount || !call.parameters) return nullptr;
  auto* cell = static_cast<ValueCell*>(call.parameters[n - 1]);
  return cell && cell->marker == kCommandValueMarker ? cell : nullptr;
}

const uint8_t* GetCommandReferenceParameter(const CommandCall& call, sLONG n) {
  if (n < 1 || n > call.parameterCount || !call.parameters) return nullptr;
  auto* block = static_cast<const uint8_t*>(call.parameters[n - 1]);
  return block && block[1] != kCommandValueMarker ? block : nullptr;
}

namespace {

// --- following a plan ------------------------------------------------------------------------------

// The command's site in the decoded code of the running method, when the command token was the
// last one read from a line of it.
CommandCallSite* SiteOfCommand(calculLink& link, sLONG command) {
  const DecodedToken* token = link.fLastRead;
  InterpreterState* state = link.GetState();
  if (!token || token->kind != kTokenCommand || token->slot == kNoDecodedSlot || !link.fDecoded || !state ||
      !state->decoded || state->decoded->IsStale() || state->strict || TokenWord(token->token) != command) {
    return nullptr;
  }
  return &state->decoded->GetCommandSite(token->slot);
}

void RestoreReader(calculLink& link, const CommandPlanStep& step) {
  link.fPosition = step.afterPosition;
  link.fAfterLast = step.afterLast;
  link.fEndedAtSeparator = step.endedSeparator;
  link.fEndedAtParenthesis = step.endedParenthesis;
  link.fLastRead = nullptr;
}

// Whether the variable of the slot holds an array, as the walk asks the context.
bool HoldsArray(ParseState& ps, uint16_t slot) {
  if (!ps.context) return false;
  InterpreterState* state = ps.link->GetState();
  VQzVariables* table;
  if (Handle record = FindSlotVariable(state, ps.context, slot, &table))
    return IsArrayValueType(SlotRecord(record)->value.type);
  const DecodedVariable& variable = state->decoded->GetVariable(slot);
  ValueCell current;
  bool declared = false;
  return ps.context->GetVariable(variable.scope, variable.name, ps.context->GetVariableOwner(variable.scope), &current,
                                 &declared) &&
         IsArrayValueType(current.type);
}

enum class PlanEnd { kCall, kStop, kGuard };

// Stores the parameters as the plan says. kGuard when a check did not hold: `failed` is the step
// to go on from (the parse state holds the value it read when that was an evaluation).
PlanEnd FollowPlan(const CommandPlan& plan, ParseState& ps, size_t& failed) {
  calculLink& link = *ps.link;
  size_t evaluation = 0;
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    const CommandPlanStep& step = plan.steps[i];
    switch (step.kind) {
      case CommandPlanStep::kEvaluate:
        EvaluateParameter(ps, step.position);
        if (IsLanguageErrorPending()) return PlanEnd::kStop;
        if (ps.value.type != step.detail) {
          failed = i;
          return PlanEnd::kGuard;
        }
        evaluation = i;
        break;
      case CommandPlanStep::kStoreValue: {
        ValueCell* cell = TakeCell();
        if (!ConvertForKind(ps, step.detail, cell)) {
          ClearValueCell(cell);
          GiveBackCell(cell);
          failed = evaluation;
          return PlanEnd::kGuard;
        }
        cell->marker = kCommandValueMarker;
        ps.slots.push_back({cell, true, false});
        ps.ReleaseValue();
        break;
      }
      case CommandPlanStep::kArrayCheck:
        if (HoldsArray(ps, step.index) != (step.detail != 0)) {
          failed = i;
          return PlanEnd::kGuard;
        }
        break;
      case CommandPlanStep::kStoreBlock: {
        uint8_t* block = TakeBlock();
        std::memcpy(block, plan.blocks[step.index].data(), kPlannedBlockBytes);
        if (step.detail != 0 && ps.context) {
          const sLONG owner = ps.context->GetVariableOwner(uint8_t(step.detail - 1));
          std::memcpy(block + 40, &owner, 4);
          BindFrameVariable(ps, block, step.variableSlot);
        }
        ps.slots.push_back({block, false, false});
        ps.ReleaseValue();
        break;
      }
      case CommandPlanStep::kStoreLine:
        ps.slots.push_back({link.GetLine(), false, true});
        ps.slots.push_back({reinterpret_cast<void*>(intptr_t(step.position)), false, true});
        ps.slots.push_back({nullptr, false, true});
        ps.ReleaseValue();
        break;
    }
    RestoreReader(link, step);
  }
  ps.ReleaseValue();
  link.fPosition = plan.endPosition;
  link.fAfterLast = plan.endAfterLast;
  link.fEndedAtSeparator = plan.endedSeparator;
  link.fEndedAtParenthesis = plan.endedParenthesis;
  link.fLastRead = nullptr;
  return PlanEnd::kCall;
}

// After a check of the plan did not hold at `failed`: the walk goes on from that step's resume
// point, recorded into `recorder` from the steps that held.
bool WalkOnFrom(const uint8_t* syntax, const CommandPlan& plan, size_t failed, ParseState& ps,
                PlanRecorder& recorder) {
  const CommandPlanStep step = plan.steps[failed];
  const CommandPlanResume resume = plan.resumes[step.resume];
  recorder.plan.unicode = plan.unicode;
  recorder.plan.blocks = plan.blocks;
  recorder.plan.resumes = plan.resumes;
  recorder.plan.steps.assign(plan.steps.begin(), plan.steps.begin() + ptrdiff_t(failed));
  ps.statesPassed = resume.statesPassed;
  ps.listEnded = resume.listEnded;
  ps.endedSeparator = resume.endedSeparator;
  ps.endedParenthesis = resume.endedParenthesis;
  ps.lastEndedAtSeparator = resume.lastEndedAtSeparator;
  ps.tried.clear();
  for (uint8_t i = 0; i < resume.triedCount; ++i) ps.tried.push_back(resume.tried[i]);
  ps.recorder = &recorder;
  if (step.kind == CommandPlanStep::kEvaluate) {
    // The value read stays the parameter's: the walk goes on as if it had just evaluated it.
    ps.endedSeparator = ps.link->fEndedAtSeparator;
    ps.endedParenthesis = ps.link->fEndedAtParenthesis;
    CommandPlanStep evaluated = step;
    evaluated.detail = ps.value.type;
    RecordStep(ps, evaluated);
    return WalkStates(syntax, ps, resume.state, true);
  }
  ps.link->fPosition = step.position;
  return WalkStates(syntax, ps, resume.state, false);
}

// A walk that was recorded becomes the site's plan when nothing the plan does not check steered it.
void BindPlan(CommandCallSite& site, PlanRecorder& recorder, const calculLink& link) {
  if (recorder.refused || site.refused || site.active != 0) return;
  constexpr uint8_t kMostRebinds = 8;
  if (site.plan && ++site.rebinds > kMostRebinds) {
    // The site's parameters change kind from call to call: it walks each time.
    site.refused = true;
    site.plan.reset();
    return;
  }
  CommandPlan& plan = recorder.plan;
  plan.endPosition = link.fPosition;
  plan.endAfterLast = link.fAfterLast;
  plan.endedSeparator = link.fEndedAtSeparator;
  plan.endedParenthesis = link.fEndedAtParenthesis;
  site.plan = std::make_unique<CommandPlan>(std::move(plan));
}

// Holds a site while a call follows its plan: a call below of the same site makes no new plan.
class StSiteInUse {
 public:
  explicit StSiteInUse(CommandCallSite* site) : fSite(site) {
    if (fSite) ++fSite->active;
  }
  ~StSiteInUse() {
    if (fSite) --fSite->active;
  }
  StSiteInUse(const StSiteInUse&) = delete;
  StSiteInUse& operator=(const StSiteInUse&) = delete;

 private:
  CommandCallSite* fSite;
};

}  // namespace

void CallLanguageCommand(sLONG command, ValueCell* result, calcblock* block, calculLink& link,
                         CommandParameterEvaluator* evaluator) {
  IInterpreterContext* context = link.GetContext();
  if (command == kAssertionCommand && !(context && context->GetProcessOption())) return;
  CommandCallSite* site = SiteOfCommand(link, command);
  ParseState ps;
  ps.link = &link;
  ps.block = block;
  ps.context = context;
  ps.evaluator = evaluator;
  ps.value.type = VT_UNDEFINED;
  ps.value.marker = 0;
  // The syntax is only walked where a site has no plan or its plan did not hold.
  auto syntax = [command] {
    static const uint8_t kNoSyntax[4] = {0, 0, 0, 0};
    const uint8_t* found = GetCommandSyntaxFor(command);
    return found ? found : kNoSyntax;
  };
  // Made only when the walk is recorded: most calls follow their site's plan.
  std::optional<PlanRecorder> recorder;
  bool call;
  if (site && site->plan && site->plan->unicode == Unicode(ps)) {
    StSiteInUse inUse(site);
    size_t failed = 0;
    const PlanEnd end = FollowPlan(*site->plan, ps, failed);
    call = end == PlanEnd::kCall;
    if (end == PlanEnd::kGuard) call = WalkOnFrom(syntax(), *site->plan, failed, ps, recorder.emplace());
  } else {
    if (site && !site->refused) {
      recorder.emplace().plan.unicode = Unicode(ps);
      ps.recorder = &*recorder;
    }
    call = WalkSyntax(syntax(), ps);
  }
  ps.ReleaseValue();
  if (call && !IsLanguageErrorPending()) {
    if (recorder) BindPlan(*site, *recorder, link);
    InlineList<void*, 8> pointers;
    for (const Slot& slot : ps.slots) pointers.push_back(slot.pointer);
    CommandCall record;
    record.result = result;
    record.block = block;
    record.parameters = pointers.empty() ? nullptr : pointers.data();
    record.parameterCount = sLONG(pointers.size());
    record.command = command;
    record.position = link.fAfterLast;
    SetPendingLanguageErrorCode(ExecuteCommand(record));
  }
  ReleaseSlots(ps);
}

void CallLanguageCommandWithValues(sLONG command, calcblock* block, sWORD position, const ValueCell* values,
                                   sLONG count) {
  InlineList<void*, 8> pointers;
  for (sLONG i = 0; i < count; ++i) {
    ValueCell* cell = TakeCell();
    if (!CopyValueCell(&values[i], cell)) cell->type = VT_UNDEFINED;
    cell->marker = kCommandValueMarker;
    pointers.push_back(cell);
  }
  ValueCell result;
  result.type = VT_UNDEFINED;
  result.marker = 0;
  CommandCall record;
  record.result = &result;
  record.block = block;
  record.parameters = pointers.empty() ? nullptr : pointers.data();
  record.parameterCount = sLONG(pointers.size());
  record.command = command;
  record.position = position;
  SetPendingLanguageErrorCode(ExecuteCommand(record));
  ClearValueCell(&result);
  for (void* pointer : pointers) {
    auto* cell = static_cast<ValueCell*>(pointer);
    DisposeValueCellContent(cell);
    cell->type = VT_UNDEFINED;
    GiveBackCell(cell);
  }
}
