#include "language/interpreter/DecodedCode.h"

#include <algorithm>
#include <cstring>

#include "language/interpreter/LeanLines.h"
#include "language/interpreter/LoopBody.h"
#include "language/interpreter/NumberProgram.h"
#include "language/interpreter/OperandTree.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VQzTokens.h"
#include "language/values/ExtendedReal.h"
#include "legacy/compat/MacCharset.h"

using nexa::sLONG;
using nexa::sWORD;

nexa::uLONG8 gDecodedFormChanges = 0;

namespace {

bool IsVariableToken(uint8_t kind) {
  return kind == kTokenProcessVariable || kind == kTokenLocalVariable || kind == kTokenInterprocessVariable;
}

uint8_t ScopeOf(uint8_t kind) {
  return kind == kTokenLocalVariable ? 0 : (kind == kTokenInterprocessVariable ? 2 : 1);
}

}  // namespace

const DecodedToken* DecodedLine::Search(sWORD position, uint32_t& cursor) const {
  auto it = std::lower_bound(tokens.begin(), tokens.end(), position,
                             [](const DecodedToken& t, sWORD p) { return t.position < p; });
  if (it == tokens.end() || it->position != position) return nullptr;
  cursor = uint32_t(it - tokens.begin());
  return &*it;
}

DecodedCode::DecodedCode(const VQzTokens& code) {
  fLines.resize(size_t(std::max<sLONG>(code.CountLines(), 0)));
  for (sLONG n = 1; n <= code.CountLines(); ++n) {
    DecodedLine& line = fLines[size_t(n - 1)];
    DecodeLine(code.GetLine(n), line);
    if (code.GetLineMarker(n) != 0) ++fMarkedLines;
    line.kind = line.tokens.front().kind;
    line.firstNext = line.tokens.front().next;
    if (auto operands = CompileOperandLine(line)) {
      line.operands = operands.get();
      const OperandLineShape shape = operands->shape;
      if (operands->lean && (shape == OperandLineShape::kAssignVariable || shape == OperandLineShape::kAssignElement ||
                             shape == OperandLineShape::kAssignParameter || shape == OperandLineShape::kCall))
        line.lean = operands->lean.get();
      fOperands.push_back(std::move(operands));
    }
  }
  nexa::sLONG next = nexa::sLONG(fLines.size()) + 1;
  for (size_t i = fLines.size(); i-- > 0;) {
    fLines[i].following = next;
    const uint8_t kind = fLines[i].kind;
    if (kind != kTokenComment && kind != kTokenEndOfLine && kind != kTokenEndIf && kind != kTokenEndCase)
      next = nexa::sLONG(i) + 1;
  }
  fFirstRunLine = next;
  if (code.GetEndMarker() != 0) ++fMarkedLines;
  fMethodSites.resize(fMethodNames.size());
  fControlTargets.assign(fLines.size() * 2, 0);
  fLineCount = fLines.size();
  if (fVariables.empty() && fFirstRunLine <= nexa::sLONG(fLineCount)) {
    const DecodedLine& first = fLines[size_t(fFirstRunLine - 1)];
    const OperandLine* operands = first.operands;
    fStartsWithNumbers = operands && operands->lean && operands->lean->quick &&
                         (first.lean || (first.kind == kTokenIf && operands->shape == OperandLineShape::kCondition));
  }
  if (fVariables.empty()) fNumbers = BuildNumberProgram(fLines);
}

DecodedCode::~DecodedCode() {
  for (ValueCell& cell : fStrings) ClearValueCell(&cell);
  for (auto& [line, block] : fSQLBlocks) {
    ClearValueCell(&block.text);
    if (block.line) DisposeHandleChecked(block.line);
  }
}

const LoopBody* DecodedCode::FindLoopBody(sLONG first, sLONG endFor, uint16_t loopSlot) const {
  if (fStale) return nullptr;
  auto [it, added] = fLoopBodies.try_emplace(endFor);
  if (added) it->second = BuildLoopBody(*this, first, endFor, loopSlot);
  const LoopBody* body = it->second.get();
  // The same End for reached from another loop's rounds (lines out of order) runs the usual way.
  return body && body->first == first && body->registers[body->loopRegister].slot == loopSlot ? body : nullptr;
}

const DecodedCode::SQLBlock* DecodedCode::FindSQLBlock(sLONG beginLine) const {
  auto it = fSQLBlocks.find(beginLine);
  return it == fSQLBlocks.end() ? nullptr : &it->second;
}

const DecodedCode::SQLBlock* DecodedCode::KeepSQLBlock(sLONG beginLine, Handle line, nexa::sWORD position,
                                                       ValueCell& text) const {
  auto [it, added] = fSQLBlocks.try_emplace(beginLine);
  if (!added) {
    // Another process kept the same block meanwhile and may be running it: its entry stays.
    ClearValueCell(&text);
    DisposeHandleChecked(line);
    return &it->second;
  }
  it->second.line = line;
  it->second.position = position;
  it->second.text = text;
  return &it->second;
}

uint8_t DecodedCode::GetFirstKind(sLONG n) const {
  if (n < 1 || size_t(n) > fLines.size() || fLines[size_t(n - 1)].tokens.empty()) return kTokenEndOfLine;
  return fLines[size_t(n - 1)].tokens.front().kind;
}

uint16_t DecodedCode::VariableSlot(const uint8_t* token) {
  DecodedVariable variable{};
  variable.scope = ScopeOf(token[0]);
  uint8_t length = std::min<uint8_t>(token[2], 31);
  variable.name[0] = length;
  std::memcpy(variable.name + 1, token + 3, length);
  for (size_t i = 0; i < fVariables.size(); ++i) {
    if (fVariables[i].scope == variable.scope && std::memcmp(fVariables[i].name, variable.name, length + 1u) == 0)
      return uint16_t(i);
  }
  if (fVariables.size() >= kNoDecodedSlot) return kNoDecodedSlot;
  fVariables.push_back(variable);
  return uint16_t(fVariables.size() - 1);
}

uint16_t DecodedCode::MethodSlot(Handle line, const uint8_t* token) {
  nexa::VString name;
  DecodeTokenText(line, token + 3, token[2], name);
  for (size_t i = 0; i < fMethodNames.size(); ++i)
    if (fMethodNames[i].EqualToStringRaw(name)) return uint16_t(i);
  if (fMethodNames.size() >= kNoDecodedSlot) return kNoDecodedSlot;
  fMethodNames.push_back(name);
  return uint16_t(fMethodNames.size() - 1);
}

uint16_t DecodedCode::StringSlot(Handle line, const uint8_t* token) {
  if (fStrings.size() >= kNoDecodedSlot) return kNoDecodedSlot;
  const uint8_t* pstring = token + 4;
  nexa::VString text;
  DecodeTokenText(line, pstring + 1, pstring[0], text);
  ValueCell cell;
  cell.marker = 0;
  StringToTextCell(text, &cell);
  fStrings.push_back(cell);
  return uint16_t(fStrings.size() - 1);
}

void DecodedCode::DecodeLine(Handle line, DecodedLine& out) {
  out.line = line;
  out.bytes = line ? reinterpret_cast<const uint8_t*>(*line) : nullptr;
  const size_t size = line && *line ? size_t(GetHandleSizeOrZero(line)) : 0;
  sWORD position = 0;
  for (;;) {
    const sWORD start = position;
    const uint8_t* token = out.bytes ? StepToken(out.bytes, size, &position) : nullptr;
    DecodedToken decoded{EndOfLineToken(), start, position, kTokenEndOfLine, kNoDecodedSlot};
    if (token) {
      decoded.token = token;
      decoded.kind = token[0];
      if (IsVariableToken(decoded.kind)) {
        decoded.slot = VariableSlot(token);
      } else if (decoded.kind == kTokenMethod) {
        decoded.slot = MethodSlot(line, token);
      } else if (decoded.kind == kTokenCommand && fCommandSites.size() < kNoDecodedSlot) {
        decoded.slot = uint16_t(fCommandSites.size());
        fCommandSites.emplace_back();
      } else if (decoded.kind == kTokenConstant && token[2] == kTokenReal) {
        RealToken& real = fReals.emplace_back();
        std::memcpy(real.bytes, token, 4);
        double value = 0;
        ExtendedToDouble(token + 4, &value);
        std::memcpy(real.bytes + 4, &value, sizeof value);
        decoded.token = real.bytes;
      } else if (decoded.kind == kTokenConstant && token[2] == kTokenString) {
        decoded.slot = StringSlot(line, token);
      }
    }
    out.tokens.push_back(decoded);
    // The end of the data reads as the end token and does not move: the walk stops there.
    if (position == start) break;
  }
}
