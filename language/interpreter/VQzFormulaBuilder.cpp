#include "language/interpreter/VQzFormulaBuilder.h"

#include <algorithm>
#include <cstring>

#include "language/values/ExtendedReal.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VMemory.h"

using namespace nexa;

VQzFormulaBuilder::VQzFormulaBuilder() : fBuffer(fInline) {}

VQzFormulaBuilder::~VQzFormulaBuilder() {
  if (fBuffer != fInline) VMemory::Free(fBuffer);
}

bool VQzFormulaBuilder::AppendToken(const uint8_t* token) {
  const uint8_t kind = token[0];
  if (kind == kTokenReadAsEnd10 || kind == kTokenReadAsEnd40 || kind > kTokenMemberName)
    return true;  // read as the end of the line: nothing to append
  const bool real = kind == kTokenConstant && token[2] == kTokenReal;
  const sLONG size = TokenSize(token);
  if (size == 0) return false;
  if (sLONG8(fUsed) + size > fCapacity) {
    const sLONG capacity = fUsed + size + kInlineSize;
    uint8_t* grown;
    if (fBuffer == fInline) {
      grown = static_cast<uint8_t*>(VMemory::Malloc(size_t(capacity)));
      if (grown) std::memcpy(grown, fInline, size_t(kInlineSize));
    } else {
      grown = static_cast<uint8_t*>(VMemory::Realloc(fBuffer, size_t(capacity)));
    }
    if (!grown) return false;
    fBuffer = grown;
    fCapacity = capacity;
  }
  uint8_t* at = fBuffer + fUsed;
  if (real) {
    double value;
    std::memcpy(at, token, 4);
    std::memcpy(&value, token + 4, sizeof value);
    DoubleToExtended(value, at + 4);
  } else {
    std::memcpy(at, token, size_t(size));
  }
  fUsed += size;
  return true;
}

bool VQzFormulaBuilder::AppendSimpleToken(uint8_t kind) {
  const bool carriesData = (kind >= 8 && kind <= 11) || kind == 13 || kind == 22 || kind == 23 ||
                           kind == 26 || kind == 27 || kind == 35 || kind == 36;
  if (kind < 4 || kind > 38 || carriesData) return false;
  const uint8_t token[2] = {kind, 0};
  return AppendToken(token);
}

bool VQzFormulaBuilder::AppendOperator(uint8_t code) {
  const uint8_t token[4] = {kTokenOperator, 0, code, 0};
  return AppendToken(token);
}

bool VQzFormulaBuilder::AppendCommand(sLONG number) {
  const uint8_t token[4] = {kTokenCommand, 0, uint8_t(number & 0xFF), uint8_t((number >> 8) & 0xFF)};
  return AppendToken(token);
}

bool VQzFormulaBuilder::AppendFieldReference(sLONG table, sLONG field) {
  const uint8_t token[8] = {kTokenField,          0, uint8_t(field & 0xFF),
                            uint8_t(field >> 8),  uint8_t(table & 0xFF),
                            uint8_t(table >> 8),  0, 0};
  return AppendToken(token);
}

bool VQzFormulaBuilder::AppendReal(double value) {
  uint8_t token[12] = {kTokenConstant, 0, kTokenReal, 0};
  std::memcpy(token + 4, &value, sizeof value);
  return AppendToken(token);
}

bool VQzFormulaBuilder::AppendString(const VString& text) {
  uint8_t token[4 + 256] = {kTokenConstant, 0, kTokenString, 0};
  VStringToMacString(text, token + 4, 256);
  return AppendToken(token);
}

bool VQzFormulaBuilder::AppendComment(const VString& text) {
  uint8_t token[4 + 256] = {kTokenComment, 0, 0, 0};
  VStringToMacString(text, token + 4, 256);
  return AppendToken(token);
}

Handle VQzFormulaBuilder::NewTokenHandle() const {
  if (fUsed > kMaxTokenDataLength) return nullptr;
  Handle line = NewHandleFilled(std::max(kTokenLineHeaderSize + fUsed, kMinTokenLineSize), 0);
  if (!line) return nullptr;
  auto* bytes = reinterpret_cast<uint8_t*>(*line);
  WriteTokenLineHeader(bytes, sWORD(fUsed));
  std::memcpy(bytes + kTokenLineHeaderSize, fBuffer, size_t(fUsed));
  return line;
}

bool VQzFormulaBuilder::AppendTokenOfLine(const uint8_t* decoded, Handle line, sWORD start) {
  if (decoded[0] == kTokenConstant && decoded[2] == kTokenReal) {
    double value;
    std::memcpy(&value, decoded + 4, 8);
    return AppendReal(value);
  }
  return AppendToken(reinterpret_cast<const uint8_t*>(*line) + kTokenLineHeaderSize + start);
}
