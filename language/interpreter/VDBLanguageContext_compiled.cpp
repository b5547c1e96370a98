#include "language/interpreter/VDBLanguageContext_compiled.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>

#include "language/interpreter/CompiledCodeErrors.h"
#include "language/interpreter/CompiledDesignation.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/CompiledEntryTable.h"
#include "language/interpreter/FieldAccess.h"
#include "language/interpreter/ICompiledCodeDatabase.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/VDBLanguageRoot_compiled.h"
#include "language/interpreter/VQzTokens.h"
#include "language/interpreter/VariableToken.h"
#include "language/interpreter/calcblock.h"
#include "design/VCodeDescriptor.h"
#include "language/values/VQzVariables.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "language/values/VariableReference.h"
#include "legacy/compat/MacCharset.h"
#include "runtime/LegacyHandles.h"
#include "runtime/LegacyUtilities.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uLONG;
using nexa::uWORD;
using nexa::VString;

namespace {

CompiledRuntimeHooks gHooks;

// A parameter a compiled method cannot convert: runtime error 8, the error method's Error too.
constexpr sLONG kRuntimeErrorBadParameter = 8;

void CopyName(const uint8_t* source, uint8_t* target, sLONG capacity) {
  if (capacity <= 0) return;
  sLONG length = std::min<sLONG>(source[0], capacity - 1);
  target[0] = uint8_t(length);
  std::memcpy(target + 1, source + 1, size_t(length));
}

// A cell brought to a declared type word: the same kind as it is, numbers converted in place,
// texts into a temporary cell of the wanted text kind.
enum class Conversion { kAsIs, kTemporary, kFailed };

bool PassesUnchanged(uint8_t wanted) {
  return wanted == VT_INTEGER || wanted == VT_LONG8 || (wanted >= 26 && wanted <= 29) || (wanted >= 35 && wanted <= 38) ||
         wanted >= 40;
}

Conversion ConvertToDeclared(ValueCell* cell, uWORD typeWord, ValueCell* temporary) {
  uint8_t wanted = uint8_t(typeWord >> 8);
  sLONG width = typeWord & 0xFF;
  // Type 5 declares no result (or no type for extra parameters): anything goes.
  if (cell->type == wanted || wanted == VT_UNDEFINED || PassesUnchanged(wanted)) return Conversion::kAsIs;
  bool fromNumber = cell->type == VT_REAL || cell->type == VT_LONGINT || cell->type == VT_TIME;
  bool toNumber = wanted == VT_REAL || wanted == VT_LONGINT || wanted == VT_TIME;
  if (fromNumber && toNumber) {
    if (cell->type == VT_REAL) {
      sLONG rounded = RoundRealToLong(cell->u.real);
      cell->u.longint = rounded;
    } else if (wanted == VT_REAL) {
      cell->u.real = double(cell->u.longint);
    }
    cell->type = wanted;
    return Conversion::kAsIs;
  }
  if (IsTextValueType(cell->type) && cell->type != VT_STRING &&
      (wanted == VT_TEXT || wanted == VT_FIXED_STRING || wanted == VT_UNITEXT)) {
    std::memset(temporary, 0, sizeof *temporary);
    if (ConvertValueCellToType(cell, temporary, wanted, width, kAssignConvert)) return Conversion::kTemporary;
  }
  return Conversion::kFailed;
}

// The marker of a field reference cell (type 3) and of a variable designation cell (type 9) of
// compiled code.
constexpr uint8_t kFieldReferenceMarker = 1;
constexpr uint8_t kDesignationMarker = 1;
// An operator cell of compiled code: the kind of an operator token, marker 2, its code first.
constexpr uint8_t kOperatorCellType = 0;
constexpr uint8_t kOperatorCellMarker = 2;
// A formula the command calls back (a query's), marker 6, holding the address of its compiled
// formula block; the two cells after it stand for the position and the end of an expression
// parameter, which takes three parameters.
constexpr uint8_t kFormulaCellMarker = 6;

// The command dispatcher, given the cells as values computed already: copies, so that the
// command takes nothing of the compiled code's own cells.
sWORD ExecuteCommandOfCells(calcblock* block, sLONG command, ValueCell* result, ValueCell** parameters, sLONG count) {
  if (count < 0 || count > kMaxCommandParameters) return kErrCommandNotAvailable;
  std::vector<ValueCell> values(static_cast<size_t>(count));
  std::vector<void*> pointers(static_cast<size_t>(count));
  // A field reference cell (a table is field 0) reaches the command as the interpreter hands it
  // a field or table named in the line: the token's entry, its words after the kind.
  // Each entry aligned as a cell: the dispatcher reads an entry's marker byte through a cell first.
  struct alignas(ValueCell) FieldEntry {
    std::array<uint8_t, 2 + 16> bytes;
  };
  std::vector<FieldEntry> entries(static_cast<size_t>(count));
  // A variable designation cell (a longint cell of marker 1 holding a 42-byte reference) reaches
  // it as the interpreter hands it a variable named in the line: a reference block of the
  // variable's token, so that the command writes the variable itself.
  struct alignas(ValueCell) ReferenceBlock {
    std::array<uint8_t, kReferenceBlockSize> bytes;
  };
  std::vector<ReferenceBlock> variables;
  for (sLONG i = 0; i < count; ++i)
    if (parameters[i] && parameters[i]->type == VT_LONGINT && parameters[i]->marker == kDesignationMarker)
      variables.resize(variables.size() + 1);
  size_t designations = 0;
  // Each formula reaches the command as a line of its own, a compiled formula's.
  std::vector<Handle> formulas;
  for (sLONG i = 0; i < count; ++i) {
    ValueCell& value = values[size_t(i)];
    std::memset(&value, 0, sizeof value);
    value.type = VT_UNDEFINED;
    if (parameters[i] && parameters[i]->marker == kFormulaCellMarker && i + 2 < count) {
      const CompiledFormula* formula = nullptr;
      std::memcpy(&formula, &parameters[i]->u, sizeof formula);
      // Code of the shorter form has no line after the block: only a line size says it is there.
      const size_t size = formula && formula->lineSize > 0 ? sizeof *formula : kShortCompiledFormulaSize;
      Handle line = formula ? NewHandleChecked(nexa::sLONG8(size)) : nullptr;
      if (line) std::memcpy(*line, formula, size);
      if (line) formulas.push_back(line);
      pointers[size_t(i)] = line;
      pointers[size_t(i) + 1] = nullptr;
      pointers[size_t(i) + 2] = nullptr;
      i += 2;
      continue;
    }
    if (parameters[i] && parameters[i]->type == VT_LONGINT && parameters[i]->marker == kDesignationMarker) {
      VariableReference reference;
      std::memcpy(&reference, &parameters[i]->u, sizeof reference);
      auto& block = variables[designations++].bytes;
      block.fill(0);
      VariableToken token;
      std::memset(&token, 0, sizeof token);
      token.kind = kTokenKindVariable;
      std::memcpy(token.u.variable.name, reference.u.variable.name, sizeof token.u.variable.name);
      token.u.variable.elementIndex = reference.u.variable.elementIndex;
      token.u.variable.scope = reference.scope;
      token.u.variable.owner = reference.u.variable.owner;
      std::memcpy(block.data(), &token, sizeof token);
      pointers[size_t(i)] = block.data();
      continue;
    }
    if (parameters[i] && parameters[i]->type == kOperatorCellType && parameters[i]->marker == kOperatorCellMarker) {
      // An operator written alone in the call: the command reads its entry as the token's.
      auto& entry = entries[size_t(i)].bytes;
      entry.fill(0);
      entry[0] = kOperatorCellType;
      entry[2] = parameters[i]->u.string[0];
      pointers[size_t(i)] = entry.data();
      continue;
    }
    if (parameters[i] && parameters[i]->type == VT_PICTURE_OLD && parameters[i]->marker == kFieldReferenceMarker) {
      auto& entry = entries[size_t(i)].bytes;
      entry[0] = kTokenKindField;
      entry[1] = kFieldReferenceMarker;
      std::memcpy(entry.data() + 2, &parameters[i]->u, 16);
      pointers[size_t(i)] = entry.data();
      continue;
    }
    if (parameters[i] && !CopyValueCell(parameters[i], &value)) value.type = VT_UNDEFINED;
    value.marker = kCommandValueMarker;
    pointers[size_t(i)] = &value;
  }
  CommandCall call;
  call.result = result;
  call.block = block;
  call.parameters = pointers.empty() ? nullptr : pointers.data();
  call.parameterCount = count;
  call.command = command;
  const sWORD error = ExecuteCommand(call);
  for (ValueCell& value : values) ClearValueCell(&value);
  for (Handle line : formulas) DisposeHandleChecked(line);
  return error;
}

}  // namespace

void SetCompiledRuntimeHooks(const CompiledRuntimeHooks& hooks) { gHooks = hooks; }
const CompiledRuntimeHooks& GetCompiledRuntimeHooks() { return gHooks; }

VDBLanguageContext_compiled::VDBLanguageContext_compiled(VDBLanguageRoot_compiled* root, VDBBaseContext* baseContext,
                                                         VDBLanguageContext* parentContext, Handle area,
                                                         CompiledProcessFrame* frame)
    : VDBLanguageContext(root, baseContext, parentContext), fCompiledRoot(root), fFrame(frame), fArea(area) {
  fFrame->context = this;
  fCompiledRoot->LinkContext(this);
}

VDBLanguageContext_compiled::~VDBLanguageContext_compiled() {
  fCompiledRoot->UnlinkContext(this);
  ReleaseCompiledVariableCells(fCompiledRoot->GetProcessVariables(), reinterpret_cast<char*>(fFrame));
  UnlockHandle(fArea);
  DisposeHandleChecked(fArea);
}

bool VDBLanguageContext_compiled::IsInProcessArea(const void* address) const {
  const char* start = *fArea;
  const char* at = static_cast<const char*>(address);
  return at >= start && at + sizeof(ValueCell) <= start + fCompiledRoot->GetHeader()->processAreaSize;
}

bool VDBLanguageContext_compiled::HoldsVariable(uint8_t scope, const uint8_t* name) const {
  return IsAddressForm(name) || fCompiledRoot->ResolveVariable(scope, name, fFrame) != nullptr;
}

VDBLanguageContext_compiled* AsCompiledContext(VDBLanguageContext* context) {
  return context ? static_cast<VDBLanguageContext_compiled*>(context->GetCompiledContext()) : nullptr;
}

VDBLanguageRoot* VDBLanguageContext_compiled::GetRoot() const { return fCompiledRoot; }

bool VDBLanguageContext_compiled::LinkComponentContexts(IQzLanguageDatabase*, std::vector<VDBLanguageContext*>& contexts) {
  const std::vector<sLONG>& numbers = fCompiledRoot->GetComponentNumbers();
  fComponentFrames.assign(numbers.size(), nullptr);
  for (size_t i = 0; i < numbers.size(); ++i) {
    sLONG number = numbers[i];
    if (number < 0 || size_t(number) >= contexts.size() || !contexts[size_t(number)]) continue;
    if (VDBLanguageContext_compiled* compiled = AsCompiledContext(contexts[size_t(number)]))
      fComponentFrames[i] = compiled->GetFrame();
  }
  if (!fComponentFrames.empty()) fComponentFrames[0] = fFrame;
  fFrame->componentFrames = fComponentFrames.empty() ? nullptr : fComponentFrames.data();
  return true;
}

VDBLanguageContext_compiled* VDBLanguageContext_compiled::FindOwnerContext(sLONG owner, sLONG scope) {
  if (owner == 0 || owner == GetIdentifier()) return this;
  VDBLanguageContext* context = GetRoot()->FindContextById(owner, scope == kScopeInterprocess);
  return AsCompiledContext(context);
}

void VDBLanguageContext_compiled::HoldLocalCells(const ValueCell* first, sLONG count) {
  if (!first || count <= 0) return;
  if (++fLastHold == 0) ++fLastHold;  // 0 names no hold
  fLocalCells.push_back({first, count, fLastHold});
}

void VDBLanguageContext_compiled::OpenFormulaFrame(bool open) {
  VDBLanguageContext* host = GetHolderContext();
  auto* interpreted = host ? dynamic_cast<VDBLanguageContext_interpreted*>(host->GetInterpretedContext()) : nullptr;
  if (!interpreted) return;
  if (open)
    interpreted->EnterCompiledCall();
  else
    interpreted->LeaveCompiledCall();
}

void VDBLanguageContext_compiled::ReleaseLocalCells(const ValueCell* first) {
  for (size_t k = fLocalCells.size(); k-- > 0;) {
    if (fLocalCells[k].first != first) continue;
    fLocalCells.erase(fLocalCells.begin() + std::ptrdiff_t(k));
    return;
  }
}

uLONG VDBLanguageContext_compiled::LocalCellsHold(const ValueCell* cell) const {
  for (size_t k = fLocalCells.size(); k-- > 0;)
    if (cell >= fLocalCells[k].first && cell < fLocalCells[k].first + fLocalCells[k].count) return fLocalCells[k].hold;
  return 0;
}

bool VDBLanguageContext_compiled::HoldsLocalCell(const ValueCell* cell, uLONG hold) const {
  for (const HeldCells& held : fLocalCells)
    if (cell >= held.first && cell < held.first + held.count && (hold == 0 || held.hold == hold)) return true;
  return false;
}

ValueCell* VDBLanguageContext_compiled::ResolveAddressForm(const uint8_t* name, VDBLanguageContext_compiled* owner) {
  if (!owner) return nullptr;
  sLONG offset = AddressFormOffset(name);
  if (name[1] == kAddressProcess) {
    // The owner's frame, within the owner's area.
    char* cell = reinterpret_cast<char*>(owner->GetFrame()) + offset;
    return owner->IsInProcessArea(cell) ? reinterpret_cast<ValueCell*>(cell) : nullptr;
  }
  if (name[1] == kAddressInterprocess) {
    VDBLanguageRoot_compiled* root = owner->GetCompiledRoot();
    CompiledCodeHeader* header = root->GetHeader();
    int64_t at = int64_t(header->headerOffset) + offset;
    if (at < 0 || at + int64_t(sizeof(ValueCell)) > int64_t(header->interprocessAreaSize)) return nullptr;
    return reinterpret_cast<ValueCell*>(root->GetInterprocessArea() + at);
  }
  return nullptr;
}

ValueCell* VDBLanguageContext_compiled::ResolveDesignation(const VariableReference* reference) {
  if (!reference || !reference->isVariable) return nullptr;
  const uint8_t* name = reference->u.variable.name;
  sLONG owner = reference->u.variable.owner;
  sLONG scope = reference->scope;
  if (IsAddressForm(name)) {
    if (name[1] == kAddressAbsolute) {
      ValueCell* cell = AddressFormCell(name);
      if (cell && scope == kScopeLocal) {
        VDBLanguageContext_compiled* holder = FindOwnerContext(owner, scope);
        if (!holder || !holder->HoldsLocalCell(cell, AddressFormHold(name))) return nullptr;
      }
      if (!cell || owner == 0 || owner == GetIdentifier()) return cell;
      VDBLanguageContext* ownerContext = GetRoot()->FindContextById(owner, scope == kScopeInterprocess);
      if (!ownerContext) return nullptr;
      if (scope == kScopeInterprocess) return cell;
      VDBLanguageContext* ownerBase = ownerContext->GetHostContext() ? ownerContext->GetHostContext() : ownerContext;
      VDBLanguageContext* main = GetMainContext();
      if (ownerBase == main) return cell;
      std::vector<VDBLanguageContext*> contexts;
      GetContextChain(contexts);
      return std::find(contexts.begin(), contexts.end(), ownerBase) != contexts.end() ? cell : nullptr;
    }
    if (name[1] == kAddressInterprocess || name[1] == kAddressProcess)
      return ResolveAddressForm(name, FindOwnerContext(owner, scope));
    return nullptr;
  }
  VDBLanguageContext* holder = GetHolderContext();
  if (owner != 0 && owner != GetIdentifier() && scope != kScopeLocal) {
    holder = GetRoot()->FindContextById(owner, scope == kScopeInterprocess);
    if (!holder) return nullptr;
  }
  VariableRecord* record = holder->PeekVariable(uint8_t(scope), name, 0);
  return record ? &record->value : nullptr;
}

ValueCell* VDBLanguageContext_compiled::ResolveName(sLONG scope, const uint8_t* name) {
  if (IsAddressForm(name)) {
    VariableReference reference;
    std::memset(&reference, 0, sizeof reference);
    reference.isVariable = 1;
    reference.scope = uint8_t(scope);
    CopyName(name, reference.u.variable.name, sizeof reference.u.variable.name);
    reference.u.variable.owner = GetIdentifier();
    return ResolveDesignation(&reference);
  }
  return fCompiledRoot->ResolveVariable(scope, name, fFrame);
}

sWORD VDBLanguageContext_compiled::DeclareVariable(uint8_t, const uint8_t*, uint8_t, sLONG) { return -4; }

bool VDBLanguageContext_compiled::GetVariableInfo(uint8_t scope, const uint8_t* name, sLONG, ValueCell* value,
                                                  bool* declared, bool* flag, uLONG* stamp) {
  ValueCell* cell = ResolveName(scope, name);
  if (!cell) {
    if (value) value->type = VT_UNDEFINED;
    return false;
  }
  if (declared) *declared = !VDBLanguageRoot_compiled::HoldsNoKind(cell);
  return fCompiledRoot->CopyVariableCell(cell, value, flag, stamp);
}

sWORD VDBLanguageContext_compiled::SetVariableInfo(uint8_t scope, const uint8_t* name, sLONG, ValueCell* value,
                                                   sLONG options, const bool* flag, const uLONG* stamp) {
  ValueCell* cell = ResolveName(scope, name);
  if (!cell) return -1;
  return sWORD(fCompiledRoot->SetVariableValue(cell, value, options, flag, stamp));
}

sWORD VDBLanguageContext_compiled::StoreVariable(uint8_t scope, const uint8_t* name, sLONG, ValueCell* value) {
  ValueCell* cell = ResolveName(scope, name);
  if (!cell) return -1;
  ValueCell copy;
  std::memset(&copy, 0, sizeof copy);
  copy.type = VT_UNDEFINED;
  if (value && !CopyValueCell(value, &copy)) return kErrOutOfMemory;
  fCompiledRoot->StoreVariableValue(cell, &copy, true, nullptr, nullptr);
  ClearValueCell(&copy);
  return 0;
}

bool VDBLanguageContext_compiled::MakeVariableReference(uint8_t scope, const uint8_t* name, sLONG element,
                                                        VariableReference* reference) {
  std::memset(reference, 0, sizeof *reference);
  uint8_t* target = reference->u.variable.name;
  bool found = true;
  if (IsAddressForm(name)) {
    CopyName(name, target, sizeof reference->u.variable.name);
  } else if (ValueCell* cell = fCompiledRoot->ResolveVariable(scope, name, fFrame)) {
    if (scope == kScopeProcess)
      MakeOffsetAddressForm(target, kAddressProcess, sLONG(reinterpret_cast<char*>(cell) - reinterpret_cast<char*>(fFrame)));
    else
      MakeOffsetAddressForm(target, kAddressInterprocess,
                            sLONG(reinterpret_cast<char*>(cell) - reinterpret_cast<char*>(fCompiledRoot->GetHeader())));
  } else {
    found = false;
  }
  reference->isVariable = 1;
  reference->scope = found ? uint8_t(scope) : uint8_t(kScopeProcess);
  reference->u.variable.elementIndex = found ? element : -1;
  reference->u.variable.owner = found ? GetIdentifier() : 0;
  return found;
}

bool VDBLanguageContext_compiled::ReadVariableReference(const VariableReference& reference, uint8_t* outScope,
                                                        VString* outName, sLONG nameCapacity, sLONG* outElement) {
  if (!reference.isVariable) return false;
  const uint8_t* stored = reference.u.variable.name;
  const uint8_t* name = stored;
  uint8_t scope = reference.scope;
  if (IsAddressForm(stored)) {
    VDBLanguageContext_compiled* owner = FindOwnerContext(reference.u.variable.owner, reference.scope);
    ValueCell* cell = owner ? owner->ResolveDesignation(&reference) : nullptr;
    sLONG found = 0;
    const uint8_t* entry = cell ? fCompiledRoot->FindVariableByAddress(cell, owner->GetFrame(), &found, false) : nullptr;
    if (!entry) return false;
    name = VariableEntryName(entry);
    scope = uint8_t(found);
  }
  if (outElement) *outElement = reference.u.variable.elementIndex;
  if (outScope) *outScope = scope;
  if (outName) {
    MacStringToVString(name + 1, name[0], *outName);
    if (outName->GetLength() > nameCapacity) outName->Truncate(nameCapacity < 0 ? 0 : nameCapacity);
  }
  return true;
}

bool VDBLanguageContext_compiled::ResolveVariableName(uint8_t scope, uint8_t* name, sLONG* owner) {
  if ((scope != kScopeProcess && scope != kScopeInterprocess) || IsAddressForm(name)) return true;
  ValueCell* cell = fCompiledRoot->ResolveVariable(scope, name, fFrame);
  if (!cell) return false;
  if (scope == kScopeProcess)
    MakeOffsetAddressForm(name, kAddressProcess, sLONG(reinterpret_cast<char*>(cell) - reinterpret_cast<char*>(fFrame)));
  else
    MakeOffsetAddressForm(name, kAddressInterprocess,
                          sLONG(reinterpret_cast<char*>(cell) - reinterpret_cast<char*>(fCompiledRoot->GetHeader())));
  if (owner) *owner = GetIdentifier();
  return true;
}

bool VDBLanguageContext_compiled::PackVariableName(uint8_t scope, const uint8_t* name, uint8_t* buffer, sLONG capacity,
                                                   sLONG* size) {
  uint8_t real[32];
  if (!fCompiledRoot->VariableNameOf(scope, name, fFrame, real)) return false;
  return VDBLanguageContext::PackVariableName(scope, real, buffer, capacity, size);
}

bool VDBLanguageContext_compiled::UnpackVariableNameForm(const uint8_t* buffer, sLONG size, sLONG* outConsumed,
                                                         uint8_t* outScope, uint8_t* outName, sLONG capacity,
                                                         bool resolve) {
  bool ok = buffer && size > 2 && buffer[0] <= 3 && size >= buffer[1] + 2;
  if (outScope) *outScope = ok ? buffer[0] : uint8_t(kScopeProcess);
  if (!ok) {
    if (capacity > 0) outName[0] = 0;
    return false;
  }
  CopyName(buffer + 1, outName, capacity);
  if (outConsumed) *outConsumed = buffer[1] + 2;
  if (resolve && capacity >= 32) ResolveVariableName(buffer[0], outName, nullptr);
  return true;
}

bool VDBLanguageContext_compiled::MarkVariableDeclared(uint8_t scope, const uint8_t* name) {
  return ResolveName(scope, name) != nullptr;
}

namespace {

// The current method record: method number, 16-bit name length, the name.
bool ReadMethodRecord(const CompiledProcessFrame* frame, sLONG* number, uint8_t* name) {
  const bool kept = frame->rangeChecking || (frame->header && (frame->header->flags & kHeaderRecordsMethodFlag));
  if (!kept || !frame->currentMethod) return false;
  std::memcpy(number, frame->currentMethod, sizeof *number);
  sWORD length;
  std::memcpy(&length, frame->currentMethod + 4, sizeof length);
  length = std::clamp<sWORD>(length, 0, 255);
  name[0] = uint8_t(length);
  std::memcpy(name + 1, frame->currentMethod + 6, size_t(length));
  return true;
}

}  // namespace

bool VDBLanguageContext_compiled::GetCurrentMethodInfo(VString& name, sLONG flags, sLONG* line) {
  sLONG number = 0;
  uint8_t pname[256];
  if (!ReadMethodRecord(fFrame, &number, pname)) return VDBLanguageContext::GetCurrentMethodInfo(name, flags, line);
  bool withDatabase = flags != 0;
  MacStringToVString(pname + 1, pname[0], name);
  ICompiledCodeDatabase* database = fCompiledRoot->GetCodeDatabase();
  if (withDatabase && database && database->GetComponentNumber() != 0) {
    VString databaseName;
    database->GetName(databaseName);
    name.AppendCString(" (").AppendString(databaseName).AppendCString(")");
  }
  if (line) *line = fFrame->currentLine;
  return true;
}

bool VDBLanguageContext_compiled::GetCurrentMethodId(sLONG* identifier) {
  sLONG number = 0;
  uint8_t pname[256];
  if (!ReadMethodRecord(fFrame, &number, pname)) return VDBLanguageContext::GetCurrentMethodId(identifier);
  if (identifier) *identifier = fCompiledRoot->GetCompiledMethodId(number);
  return true;
}

bool VDBLanguageContext_compiled::GetCurrentCodeText(VString& text) {
  sLONG number = 0;
  uint8_t pname[256];
  text.Clear();
  if (fFormulaLine && fFormulaLineSize > 0) {
    Handle line = NewHandleChecked(fFormulaLineSize);
    if (line) {
      std::memcpy(*line, fFormulaLine, size_t(fFormulaLineSize));
      RenderTokenLine(line, text);
      DisposeHandleChecked(line);
    }
    return !text.IsEmpty();
  }
  if (!ReadMethodRecord(fFrame, &number, pname) || fFrame->currentLine <= 0) return false;
  ICompiledCodeDatabase* database = fCompiledRoot->GetCodeDatabase();
  return database && database->GetMethodLineText(fCompiledRoot->GetCompiledMethodId(number), fFrame->currentLine, text);
}

VCodeDescriptor* VDBLanguageContext_compiled::RetainCurrentCodeDescriptor(sLONG* line) {
  if (line) *line = fFrame->currentLine;
  return nullptr;
}

bool VDBLanguageContext_compiled::CompareVariableReferences(const VariableReference& a, const VariableReference& b) {
  return ResolveDesignation(&a) == ResolveDesignation(&b) && a.u.variable.elementIndex == b.u.variable.elementIndex;
}

void VDBLanguageContext_compiled::OnAbort() { fFrame->abort = 1; }
void VDBLanguageContext_compiled::OnClearAbort() { fFrame->abort = 0; }

void VDBLanguageContext_compiled::CallSlot(sLONG slot, sLONG count, ValueCell* result, ValueCell** parameters,
                                          bool fromCode) {
  std::vector<ValueCell*> arguments(parameters, parameters + count);
  arguments.push_back(reinterpret_cast<ValueCell*>(kCompiledCallEndMark));
  auto code = reinterpret_cast<CompiledMethodProc>(fCompiledRoot->GetHeader()->entryTable[slot]);
  // A method run while a formula runs (its error method) shows its own lines, not the formula's.
  const void* formulaLine = std::exchange(fFormulaLine, nullptr);
  const nexa::sLONG formulaLineSize = std::exchange(fFormulaLineSize, 0);
  // Called by other code than a compiled method's, the method's calls are the chain's compiled
  // levels above the caller's: the calls compiled methods are making below it are no callers of them.
  const CompiledCallerLevel* const calls = CompiledCallerLevelOf(fFrame);
  if (!fromCode) CompiledCallerLevelOf(fFrame) = nullptr;
  code(slot, fFrame, count, result, arguments.data());
  CompiledCallerLevelOf(fFrame) = calls;
  fFormulaLine = formulaLine;
  fFormulaLineSize = formulaLineSize;
}

sWORD VDBLanguageContext_compiled::CallCompiledMethod(sLONG n) {
  if (!fCompiledRoot->IsValidMethodNumber(n)) return kMethodMissingError;
  CallSlot(MethodSlot(fCompiledRoot->GetHeader(), n), 0, nullptr, nullptr);
  return 0;
}

const CompiledMethodSignature* VDBLanguageContext_compiled::FindSignature(sLONG n) {
  if (!fCompiledRoot->IsValidMethodNumber(n)) return nullptr;
  if (fSignatures.size() < size_t(n)) fSignatures.resize(size_t(n));
  KnownSignature& known = fSignatures[size_t(n - 1)];
  // A method saved since it was read may have left its code behind: read again.
  nexa::uLONG8 epoch = fCompiledRoot->CheckCodeEpoch();
  if (known.read && known.epoch != epoch) known.read = false;
  if (!known.read) {
    known.epoch = epoch;
    known.present = fCompiledRoot->ReadCurrentMethodSignature(fCompiledRoot->GetCompiledMethodId(n), &known.signature);
    known.read = true;
  }
  return known.present ? &known.signature : nullptr;
}

bool VDBLanguageContext_compiled::HasCompiledMethod(VCodeDescriptor* descriptor) {
  return descriptor && FindSignature(fCompiledRoot->GetCompiledMethodNumber(descriptor->GetIdentifier()));
}

sWORD VDBLanguageContext_compiled::CallCompiledMethod(sLONG n, sLONG count, ValueCell** cells, bool fromCode) {
  if (!fCompiledRoot->IsValidMethodNumber(n) || count < 0 || !cells) return kMethodMissingError;
  ICompiledCodeDatabase* database = fCompiledRoot->GetCodeDatabase();
  const CompiledMethodSignature* found = FindSignature(n);
  if (!found) return kMethodMissingError;
  const CompiledMethodSignature& signature = *found;

  // Cells converted into temporaries are released after the call.
  std::vector<std::unique_ptr<ValueCell>> temporaries;
  std::vector<ValueCell*> converted(cells, cells + count + 1);
  bool ok = true;
  ValueCell* result = cells[0];
  if (result && result->type == VT_UNDEFINED) {
    InitValueCell(uint8_t(signature.resultType >> 8), signature.resultType & 0xFF, result);
    result->marker = kPlainCellMarker;
  }
  for (sLONG i = 0; ok && i <= count; ++i) {
    if (!converted[size_t(i)]) continue;
    uWORD wanted = i == 0 ? signature.resultType
                   : i <= signature.parameterCount ? signature.parameterTypes[size_t(i - 1)]
                                                   : signature.extraParameterType;
    auto temporary = std::make_unique<ValueCell>();
    switch (ConvertToDeclared(converted[size_t(i)], wanted, temporary.get())) {
      case Conversion::kAsIs:
        break;
      case Conversion::kTemporary:
        converted[size_t(i)] = temporary.get();
        temporaries.push_back(std::move(temporary));
        break;
      case Conversion::kFailed:
        ok = false;
        break;
    }
  }
  if (ok) {
    CallSlot(MethodSlot(fCompiledRoot->GetHeader(), n), count, converted[0], converted.data() + 1, fromCode);
    // Compiled code does not keep text tags: the text it gave is storage of its own, and a variable
    // given it must let go of its old text rather than take the new one as the same storage.
    if (converted[0] && converted[0]->type == VT_UNITEXT) converted[0]->u.unitext.tag = TakeTextTag();
    if (result && converted[0] != result) AssignValueCell(result, converted[0], false, kAssignConvert);
  }
  for (auto& temporary : temporaries) ClearValueCell(temporary.get());
  if (!ok) {
    // The call never started: the error is its caller's, at the calling line, and an abort there
    // stops the caller's line as an error of its own would.
    // Both name the caller's method and line: the callee never became the current method.
    VDBLanguageContext* handlerContext = GetHolderContext();
    fEnteringCall = !fromCode;
    fCallRefused = true;
    sWORD refused = 0;
    if (handlerContext->GetErrorHandlerFlag() && !fromCode) {
      // An interpreted caller's line raises it as an error of its own: its error method hears it
      // and the line stops there.
      refused = sWORD(kRuntimeErrorBadParameter);
    } else if (handlerContext->GetErrorHandlerFlag()) {
      database->CallErrorHandler(handlerContext, kRuntimeErrorBadParameter);
    } else if (sWORD aborted = RaiseCompiledRuntimeError(fFrame, kRuntimeErrorBadParameter)) {
      SetPendingLanguageErrorCode(aborted);
    }
    fEnteringCall = false;
    return refused;
  }
  return 0;
}

sWORD VDBLanguageContext_compiled::ExecuteMethodCall(calcblock* block, VCodeDescriptor* descriptor) {
  if (!descriptor) return 0;
  sLONG n = fCompiledRoot->GetCompiledMethodNumber(descriptor->GetIdentifier());
  if (!fCompiledRoot->IsValidMethodNumber(n)) return kMethodMissingError;
  ValueCell* parameters = block ? block->GetParameters() : nullptr;
  sLONG count = parameters ? std::max<sLONG>(block->GetParameterCount(), 0) : 0;
  std::vector<ValueCell*> cells;
  for (sLONG i = 0; parameters && i <= count; ++i) cells.push_back(parameters + i);
  calcblock* previous = SwapCurrentCalcblock(block);
  sWORD refused = parameters ? CallCompiledMethod(n, count, cells.data()) : CallCompiledMethod(n);
  SwapCurrentCalcblock(previous);
  // The code stopped its callers through the abort byte (a stack overflow): once out, it is let
  // go of unless the process itself is aborting.
  VDBLanguageContext* holder = GetHolderContext();
  if (fFrame->abort && !holder->IsAborting()) fFrame->abort = 0;
  return refused ? refused : GetPendingLanguageErrorCode();
}

sWORD VDBLanguageContext_compiled::ExecuteFormula(calcblock* block, VQzTokens* code, ValueCell* result) {
  Handle tokens = code ? code->GetLine(1) : nullptr;
  const nexa::sLONG8 size = GetHandleSizeOrZero(tokens);
  if (!tokens || !*tokens || size < nexa::sLONG8(kShortCompiledFormulaSize)) return -1;
  CompiledFormula formula;
  std::memcpy(&formula, *tokens, std::min<size_t>(size_t(size), sizeof formula));
  if (formula.marker != kCompiledFormulaMarker || !formula.code) return -1;
  calcblock* previous = SwapCurrentCalcblock(block);
  const uLONG handledBefore = fHandledErrors;
  const void* outerLine = std::exchange(fFormulaLine, formula.lineSize > 0 ? formula.line : nullptr);
  const nexa::sLONG outerSize = std::exchange(fFormulaLineSize, formula.line ? formula.lineSize : 0);
  ValueCell* out = formula.code(fCompiledRoot->GetHeader(), fFrame, formula.data);
  fFormulaLine = outerLine;
  fFormulaLineSize = outerSize;
  if (result) {
    if (out)
      CopyValueCellRaw(out, result);
    else
      result->type = VT_UNDEFINED;
    // A text the formula gave is storage of its own (compiled code keeps no text tags).
    if (out && result->type == VT_UNITEXT) result->u.unitext.tag = TakeTextTag();
  } else if (out) {
    DisposeValueCellContent(out);
  }
  SwapCurrentCalcblock(previous);
  // As after a method call: a process that aborts meanwhile (its error method's error) stops the
  // code that asked for the formula too.
  if (!GetHolderContext()->IsAborting()) fFrame->abort = 0;
  const sWORD pending = GetPendingLanguageErrorCode();
  return pending != 0 || fHandledErrors == handledBefore ? pending : fHandledError;
}

sLONG VDBLanguageContext_compiled::AccessField(bool write, sLONG table, sLONG field, ValueCell* cell, sLONG levels,
                                               const sWORD* path) {
  IFieldAccess* access = GetFieldAccess();
  calcblock* block = GetCurrentCalcblock();
  const sLONG most = sLONG(sizeof FieldDesignation::path / sizeof(sWORD));
  if (!access || !block || table <= 0 || field <= 0 || levels < 0 || levels > most || (levels > 0 && !path))
    return kFieldAccessNoTable;
  FieldDesignation designation;
  designation.table = sWORD(table);
  designation.field = sWORD(field);
  designation.levels = sWORD(levels);
  for (sLONG i = 0; i < levels; ++i) designation.path[i] = path[i];
  // The record is the process's: the block answers for the host context while the access runs.
  VDBLanguageContext* context = GetHolderContext();
  VDBLanguageContext* blockContext = block->GetLanguageContext();
  block->SetLanguageContext(context);
  sLONG code;
  if (write) {
    // The access consumes the value it stores: it gets a copy, the caller keeps its own.
    ValueCell copy;
    copy.type = VT_UNDEFINED;
    code = CopyValueCell(cell, &copy) ? access->WriteField(block, designation, 0, false, &copy) : sLONG(kErrOutOfMemory);
    ClearValueCell(&copy);
  } else {
    ClearValueCell(cell);
    code = access->ReadField(block, designation, 0, false, cell);
    if (code != 0) ClearValueCell(cell);
  }
  block->SetLanguageContext(blockContext);
  return code;
}

bool VDBLanguageContext_compiled::CallCommand(sLONG number, sLONG count, ValueCell** parameters) {
  VDBLanguageContext* context = GetHolderContext();
  calcblock* block = GetCurrentCalcblock();
  sLONG command = number < 0 ? -number : number;
  sWORD result = -1;
  // The command runs as the interpreter runs it: its block is the host context's, so that what
  // it reaches through the block (variables, the record, the error path) is the process's.
  VDBLanguageContext* blockContext = block ? block->GetLanguageContext() : nullptr;
  if (block) block->SetLanguageContext(context);
  if (gHooks.executeCommand && parameters)
    result = gHooks.executeCommand(context, block, command & 0xFFFF, parameters[0], parameters + 1, count);
  else if (parameters)
    result = ExecuteCommandOfCells(block, command & 0xFFFF, parameters[0], parameters + 1, count);
  if (block) block->SetLanguageContext(blockContext);
  SetPendingLanguageErrorCode(result);
  if (result != 0 && !HandCompiledErrorToMethod(fFrame, sLONG((uLONG(command) & 0xFFFF0000u) | uWORD(result))))
    context->AbortExecution(false);
  if (number > 0) {
    YieldToSchedulerIfDue();
    PauseIfRequested();
  }
  return result != 0;
}
