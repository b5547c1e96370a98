#include "design/debugger/ATraceDesc.h"

#include <cstring>

#include "app/base/VQzLocalizationManager.h"
#include "design/MethodText.h"
#include "design/debugger/AStack.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VQzTokens.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/calculLink.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "legacy/compat/MacCharset.h"
#include "legacy/compat/MacStringCompare.h"
#include "legacy/compat/VSwapMgr.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

// The descriptors' numbers: the first is 1.
sLONG gTraceDescCounter = 0;
constexpr sLONG kDescriptionList = 852;
constexpr sLONG kDescriptionLineItem = 15;
constexpr sLONG kReasonList = 870;
constexpr sLONG kReasonBreakItem = 4;
constexpr sLONG kReasonCatchItem = 5;

// A one-line container of a parsed formula; null for an empty or unparsable text.
VQzTokens* TraceDescParseFormula(const VString& text) {
  if (text.IsEmpty()) return nullptr;
  Handle line = ParseFormulaText(0, text);
  if (!line) return nullptr;
  VQzTokens* tokens = NewEmptyTokens();
  if (!tokens) {
    DisposeHandleChecked(line);
    return nullptr;
  }
  if (!tokens->AppendLine(line)) {
    tokens->Release();
    return nullptr;
  }
  return tokens;
}

void TraceDescFormulaText(const VQzTokens* tokens, VString& out) {
  out.Clear();
  if (tokens && tokens->GetLine(1)) TokensToText(0, tokens->GetLine(1), out);
}

// Each token of the level's current line, until `visit` answers true.
template <class Visit>
bool TraceDescAnyToken(const ATraceLevel& level, Visit visit) {
  if (!level.state || !level.state->code) return false;
  Handle line = level.state->code->GetLine(level.state->currentLine);
  if (!line) return false;
  sWORD position = 0;
  for (int guard = 0; guard < 4096; ++guard) {
    const uint8_t* token;
    NextToken(line, &token, &position);
    if (token[0] == kTokenEndOfLine) return false;
    if (visit(token, line, position)) return true;
  }
  return false;
}

void TraceDescItem(sLONG list, sLONG item, VString& out) { GetIndexedStringOrRef(list, item, out); }

}  // namespace

// The formula's value at the level, in its frame of the call chain: false when it cannot be
// evaluated there or raised an error.
bool EvaluateAtTraceLevel(const ATraceLevel& level, VQzTokens* tokens, ValueCell* result, sWORD* outError) {
  result->type = VT_UNDEFINED;
  result->marker = 0;
  if (!level.context || !level.state) return false;
  AStackFrame* frame = level.context->GetCallChain()->FindFrame(level.state);
  if (!frame) return false;
  const sWORD pending = GetPendingLanguageErrorCode();
  SetPendingLanguageErrorCode(0);
  // An error of the formula is the debugger's answer, not the user's: it is collected, not shown.
  const bool handler = level.context->GetErrorHandlerFlag();
  level.context->SetErrorHandlerFlag(true);
  const sWORD err = level.context->EvaluateInFrame(frame, tokens, result);
  level.context->SetErrorHandlerFlag(handler);
  const bool failed = err != 0 || GetPendingLanguageErrorCode() != 0;
  if (outError) *outError = err != 0 ? err : GetPendingLanguageErrorCode();
  SetPendingLanguageErrorCode(pending);
  if (failed) {
    ClearValueCell(result);
    result->type = VT_UNDEFINED;
  }
  return !failed;
}

ATraceDesc::ATraceDesc() : fNumber(++gTraceDescCounter) {}

ATraceDesc::~ATraceDesc() {
  if (fCondition) fCondition->Release();
}

void ATraceDesc::SetConditionText(VString& ioText) {
  if (fCondition) fCondition->Release();
  fCondition = TraceDescParseFormula(ioText);
  TraceDescFormulaText(fCondition, ioText);
}

void ATraceDesc::GetConditionText(VString& out) const { TraceDescFormulaText(fCondition, out); }

bool ATraceDesc::ShouldStop(const ATraceLevel& level) {
  if (fCondition) {
    ValueCell result;
    if (!EvaluateAtTraceLevel(level, fCondition, &result)) return false;
    const bool holds = result.type != VT_BOOLEAN || result.u.boolean != 0;
    ClearValueCell(&result);
    if (!holds) return false;
  }
  if (fSkipCount > 0 && fRemainingSkips > 0) {
    --fRemainingSkips;
    return false;
  }
  return true;
}

bool ATraceDesc::WriteToStream(ATraceStreamWriter& stream) const {
  stream.PutWord(fReserved);
  stream.PutWord(fDisabled ? 1 : 0);
  stream.PutWord(fSkipCount);
  stream.PutCode(fCondition);
  return true;
}

bool ATraceDesc::ReadFromStream(ATraceStreamReader& stream) {
  sWORD disabled = 0;
  if (!stream.GetWord(fReserved) || !stream.GetWord(disabled) || !stream.GetWord(fSkipCount)) return false;
  fDisabled = disabled != 0;
  fRemainingSkips = 0;
  if (fCondition) fCondition->Release();
  fCondition = nullptr;
  return stream.GetCode(fCondition);
}

ABreakDesc::ABreakDesc(VCodeDescriptor* descriptor, sLONG line, bool permanent)
    : fDescriptor(descriptor), fLine(line), fPermanent(permanent) {}

void ABreakDesc::GetDescription(VString& out) const {
  out.Clear();
  if (fDescriptor) fDescriptor->GetName(out, 1);
  VString between;
  TraceDescItem(kDescriptionList, kDescriptionLineItem, between);
  out.AppendString(between).AppendLong(fLine);
}

void ABreakDesc::GetKindName(VString& out) const { TraceDescItem(kReasonList, kReasonBreakItem, out); }

bool ABreakDesc::WriteToStream(ATraceStreamWriter& stream) const {
  ATraceDesc::WriteToStream(stream);
  stream.PutWord(sWORD(fLine));
  stream.PutWord(sWORD(fKind));
  if (fDescriptor) WriteCodeDescriptor(stream, *fDescriptor);
  return true;
}

bool ABreakDesc::ReadFromStream(ATraceStreamReader& stream) {
  if (!ATraceDesc::ReadFromStream(stream)) return false;
  sWORD line = 0, kind = 0;
  if (!stream.GetWord(line) || !stream.GetWord(kind)) return false;
  fLine = line;
  fKind = kind;
  fPermanent = true;
  return true;
}

bool ACatchDesc::Matches(const ATraceLevel&) { return false; }

void ACatchCommand::GetDescription(VString& out) const {
  out.Clear();
  if (fCommand > 0) GetCommandName(fCommand, out);
}

void ACatchCommand::GetKindName(VString& out) const {
  TraceDescItem(kReasonList, kReasonCatchItem, out);
  if (fCommand > 0) {
    VString name;
    GetCommandName(fCommand, name);
    out.AppendString(name);
  }
}

bool ACatchCommand::Matches(const ATraceLevel& level) {
  return TraceDescAnyToken(level, [&](const uint8_t* token, Handle, sWORD) {
    return token[0] == kTokenCommand && TokenWord(token) == fCommand;
  });
}

bool ACatchCommand::WriteToStream(ATraceStreamWriter& stream) const {
  ATraceDesc::WriteToStream(stream);
  stream.PutWord(sWORD(fCommand));
  return true;
}

bool ACatchCommand::ReadFromStream(ATraceStreamReader& stream) {
  sWORD command = 0;
  if (!ATraceDesc::ReadFromStream(stream) || !stream.GetWord(command)) return false;
  fCommand = command;
  return true;
}

void ACatchMethod::GetKindName(VString& out) const {
  TraceDescItem(kReasonList, kReasonCatchItem, out);
  out.AppendString(fPattern);
}

bool ACatchMethod::Matches(const ATraceLevel& level) {
  return TraceDescAnyToken(level, [&](const uint8_t* token, Handle, sWORD) {
    if (token[0] != kTokenMethod) return false;
    uint8_t name[32];
    TokenName(token, name);
    VString text;
    if (!MacStringToVString(name + 1, name[0], text)) return false;
    return text.EqualToString_Like(fPattern);
  });
}

bool ACatchMethod::WriteToStream(ATraceStreamWriter& stream) const {
  ATraceDesc::WriteToStream(stream);
  stream.PutString(fPattern);
  return true;
}

bool ACatchMethod::ReadFromStream(ATraceStreamReader& stream) {
  return ATraceDesc::ReadFromStream(stream) && stream.GetString(fPattern);
}

ACatchVariable::ACatchVariable(const uint8_t* name, bool interprocess) : fInterprocess(interprocess) {
  const uint8_t length = name[0] > 31 ? 31 : name[0];
  fName[0] = length;
  std::memcpy(fName + 1, name + 1, length);
}

void ACatchVariable::GetDescription(VString& out) const {
  out.Clear();
  if (fInterprocess) out.AppendCString("<>");
  VString name;
  if (MacStringToVString(fName + 1, fName[0], name)) out.AppendString(name);
}

void ACatchVariable::GetKindName(VString& out) const {
  TraceDescItem(kReasonList, kReasonCatchItem, out);
  VString name;
  GetDescription(name);
  out.AppendString(name);
}

bool ACatchVariable::Matches(const ATraceLevel& level) {
  if (!level.state || !level.state->code || fName[0] == 0) return false;
  Handle line = level.state->code->GetLine(level.state->currentLine);
  if (!line) return false;
  sWORD position = 0;
  const uint8_t* token;
  NextToken(line, &token, &position);
  if (!IsVariableKind(token[0]) || (token[0] == kTokenInterprocessVariable) != fInterprocess) return false;
  uint8_t name[32];
  TokenName(token, name);
  if (CompareMacStrings(name + 1, fName + 1, name[0], fName[0], true) != 0) return false;
  NextToken(line, &token, &position);
  return token[0] == kTokenAssignment;
}

bool ACatchVariable::WriteToStream(ATraceStreamWriter& stream) const {
  ATraceDesc::WriteToStream(stream);
  stream.PutByte(fInterprocess ? 1 : 0);
  VString name;
  if (!MacStringToVString(fName + 1, fName[0], name)) name.Clear();
  stream.PutString(name);
  return true;
}

bool ACatchVariable::ReadFromStream(ATraceStreamReader& stream) {
  uint8_t interprocess = 0;
  VString name;
  if (!ATraceDesc::ReadFromStream(stream) || !stream.GetByte(interprocess) || !stream.GetString(name)) return false;
  fInterprocess = interprocess != 0;
  VStringToMacString(name, fName, 32);
  return true;
}

ACatchExpression::ACatchExpression(VQzTokens* expression) : fExpression(expression) {
  TraceDescFormulaText(fExpression, fSource);
}

ACatchExpression::~ACatchExpression() {
  if (fExpression) fExpression->Release();
}

// The expression follows, as a catch of another kind names what it catches: "Catch: " alone says
// nothing of which of several conditions stopped the process.
void ACatchExpression::GetKindName(VString& out) const {
  TraceDescItem(kReasonList, kReasonCatchItem, out);
  out.AppendString(fSource);
}

bool CatchValueHolds(const ValueCell& value) {
  switch (value.type) {
    case VT_REAL:
      return value.u.real != 0;
    case VT_TEXT:
      return value.u.text.length != 0;
    case VT_UNITEXT:
      return value.u.unitext.length != 0;
    case VT_BOOLEAN:
      return value.u.boolean != 0;
    case VT_LONGINT:
    case VT_TIME:
      return value.u.longint != 0;
    case VT_INTEGER:
      return value.u.integer != 0;
    case VT_LONG8:
      return value.u.long8 != 0;
    case VT_DATE:
      return value.u.date.day != 0 || value.u.date.month != 0 || value.u.date.year != 0;
    case VT_STRING:
      return value.u.string[0] != 0;
    case VT_FIXED_STRING:
      return value.u.fixedString.string[0] != 0;
    default:
      return false;
  }
}

bool ACatchExpression::Matches(const ATraceLevel& level) {
  if (!fExpression) return false;
  ValueCell result;
  if (!EvaluateAtTraceLevel(level, fExpression, &result)) return false;
  const bool holds = CatchValueHolds(result);
  ClearValueCell(&result);
  return holds;
}

bool ACatchExpression::WriteToStream(ATraceStreamWriter& stream) const {
  ATraceDesc::WriteToStream(stream);
  stream.PutCode(fExpression);
  return true;
}

bool ACatchExpression::ReadFromStream(ATraceStreamReader& stream) {
  if (!ATraceDesc::ReadFromStream(stream)) return false;
  if (fExpression) fExpression->Release();
  fExpression = nullptr;
  if (!stream.GetCode(fExpression) || !fExpression) return false;
  TraceDescFormulaText(fExpression, fSource);
  return true;
}

std::unique_ptr<ACatchDesc> NewCatchDescByTag(uint32_t tag) {
  switch (tag) {
    case kCatchTagCommand:
      return std::make_unique<ACatchCommand>();
    case kCatchTagMethod:
      return std::make_unique<ACatchMethod>();
    case kCatchTagVariable:
      return std::make_unique<ACatchVariable>();
    case kCatchTagExpression:
      return std::make_unique<ACatchExpression>();
    default:
      return nullptr;
  }
}

std::unique_ptr<ACatchDesc> NewCatchDescFromText(const VString& text) {
  VQzTokens* tokens = TraceDescParseFormula(text);
  if (!tokens) return nullptr;
  Handle line = tokens->GetLine(1);
  sWORD position = 0;
  const uint8_t* first;
  NextToken(line, &first, &position);
  const uint8_t* second;
  sWORD after = position;
  NextToken(line, &second, &after);
  std::unique_ptr<ACatchDesc> made;
  if (first[0] == kTokenEndOfLine) {
    // nothing
  } else if (second[0] != kTokenEndOfLine) {
    return std::make_unique<ACatchExpression>(tokens);
  } else if (first[0] == kTokenCommand) {
    made = std::make_unique<ACatchCommand>(TokenWord(first));
  } else if (first[0] == kTokenMethod) {
    uint8_t name[32];
    TokenName(first, name);
    VString pattern;
    if (MacStringToVString(name + 1, name[0], pattern)) made = std::make_unique<ACatchMethod>(pattern);
  } else if (first[0] == kTokenProcessVariable || first[0] == kTokenLocalVariable ||
             first[0] == kTokenInterprocessVariable) {
    uint8_t name[32];
    TokenName(first, name);
    made = std::make_unique<ACatchVariable>(name, first[0] == kTokenInterprocessVariable);
  }
  tokens->Release();
  return made;
}

void ATraceStreamWriter::PutWord(sWORD v) {
  const uint16_t u = uint16_t(v);
  if (fSwap) {
    fBytes.push_back(uint8_t(u));
    fBytes.push_back(uint8_t(u >> 8));
  } else {
    fBytes.push_back(uint8_t(u >> 8));
    fBytes.push_back(uint8_t(u));
  }
}

void ATraceStreamWriter::PutLong(sLONG v) {
  const uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; ++i) fBytes.push_back(uint8_t(u >> (fSwap ? 8 * i : 24 - 8 * i)));
}

void ATraceStreamWriter::PutTag(uint32_t tag) { PutLong(sLONG(tag)); }

void ATraceStreamWriter::PutBytes(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  fBytes.insert(fBytes.end(), bytes, bytes + size);
}

void ATraceStreamWriter::PutString(const VString& text) {
  const std::u16string units = text.ToU16();
  PutLong(sLONG(units.size()));
  for (char16_t unit : units) PutWord(sWORD(unit));
}

void ATraceStreamWriter::PutCode(const VQzTokens* code) {
  std::vector<uint8_t> bytes;
  // The code's own form is little-endian: the big-endian stream holds it swapped.
  if (!code || !code->Serialize(bytes, !fSwap)) {
    PutLong(0);
    return;
  }
  PutLong(sLONG(bytes.size()));
  PutBytes(bytes.data(), bytes.size());
}

bool ATraceStreamReader::Take(void* out, size_t size) {
  if (fSize - fPosition < size || fPosition > fSize) return false;
  std::memcpy(out, fData + fPosition, size);
  fPosition += size;
  return true;
}

bool ATraceStreamReader::GetWord(sWORD& v) {
  uint8_t b[2];
  if (!Take(b, 2)) return false;
  v = sWORD(fSwap ? uint16_t(b[0] | b[1] << 8) : uint16_t(b[0] << 8 | b[1]));
  return true;
}

bool ATraceStreamReader::GetLong(sLONG& v) {
  uint8_t b[4];
  if (!Take(b, 4)) return false;
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u = u << 8 | b[fSwap ? 3 - i : i];
  v = sLONG(u);
  return true;
}

bool ATraceStreamReader::GetTag(uint32_t& tag) {
  sLONG v;
  if (!GetLong(v)) return false;
  tag = uint32_t(v);
  return true;
}

bool ATraceStreamReader::GetByte(uint8_t& v) { return Take(&v, 1); }

bool ATraceStreamReader::GetString(VString& text) {
  sLONG count;
  if (!GetLong(count) || count < 0 || size_t(count) > (fSize - fPosition) / 2) return false;
  std::u16string units(size_t(count), u'\0');
  for (auto& unit : units) {
    sWORD w;
    if (!GetWord(w)) return false;
    unit = char16_t(uint16_t(w));
  }
  text = VString(std::u16string_view(units));
  return true;
}

bool ATraceStreamReader::GetCode(VQzTokens*& out) {
  out = nullptr;
  sLONG length;
  if (!GetLong(length) || length < 0 || size_t(length) > fSize - fPosition) return false;
  if (length == 0) return true;
  std::vector<uint8_t> bytes(fData + fPosition, fData + fPosition + length);
  fPosition += size_t(length);
  // The big-endian stream holds the code swapped; the other order holds it as is.
  if (!fSwap && !VSwapMgr::SwapTokenBlob(bytes.data(), length, true)) return false;
  sWORD result = 0;
  out = NewTokensFromBlob(bytes.data(), bytes.size(), &result);
  if (out && result != 0) {
    out->Release();
    out = nullptr;
  }
  return out != nullptr;
}

void WriteCodeDescriptor(ATraceStreamWriter& stream, const VCodeDescriptor& descriptor) {
  stream.PutWord(descriptor.GetKind());
  stream.PutLong(descriptor.GetIdentifier());
}

VCodeDescriptor* NewCodeDescriptorFromStream(ATraceStreamReader& stream, IQzLanguageDatabase* database,
                                             bool* outReadError) {
  *outReadError = false;
  sWORD kind = 0;
  sLONG identifier = 0;
  if (!stream.GetWord(kind) || !stream.GetLong(identifier)) {
    *outReadError = true;
    return nullptr;
  }
  switch (kind) {
    case kCodeProjectMethod:
      return new VProjectMethodDesc(database, identifier);
    case kCodeDatabaseMethod:
      return new VDatabaseMethodDesc(database, identifier);
    case kCodeFormMethod:
      return new VFormMethodDesc(database, identifier);
    default:
      return nullptr;
  }
}
