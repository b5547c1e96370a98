#include "language/interpreter/TokenRecords.h"

#include <algorithm>
#include <cstring>

#include "language/interpreter/TokenLine.h"
#include "language/values/ExtendedReal.h"
#include "legacy/compat/MacCharset.h"

using namespace nexa;

namespace {

constexpr sLONG kPluginMaxLevels = 5;

sWORD ReadRecordWord(const uint8_t* p) { return sWORD(uint16_t(p[0] | p[1] << 8)); }
sLONG Read32(const uint8_t* p) { return sLONG(uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24)); }

void CopyName(const uint8_t* from, uint8_t* to) {
  const uint8_t length = std::min<uint8_t>(from[0], 31);
  to[0] = length;
  std::memcpy(to + 1, from + 1, length);
}

void DecodeConstant(const uint8_t* token, ValueCell* cell) {
  std::memset(cell, 0, sizeof *cell);
  switch (token[2]) {
    case kTokenString:
      cell->type = VT_STRING;
      std::memcpy(cell->u.string, token + 4, size_t(token[4]) + 1);
      break;
    case kTokenReal:  // the walk hands reals out already as doubles
      cell->type = VT_REAL;
      std::memcpy(&cell->u.real, token + 4, sizeof cell->u.real);
      break;
    case kTokenDate:
      cell->type = VT_DATE;
      cell->u.date = {ReadRecordWord(token + 4), ReadRecordWord(token + 6), ReadRecordWord(token + 8)};
      break;
    case kTokenLongint:
      cell->type = VT_LONGINT;
      cell->u.longint = Read32(token + 4);
      break;
    case kTokenTime:
      cell->type = VT_TIME;
      cell->u.time = Read32(token + 4);
      break;
    case kTokenLong8:
      cell->type = VT_LONG8;
      cell->u.long8 = sLONG8(uint64_t(uint32_t(Read32(token + 4))) |
                             uint64_t(uint32_t(Read32(token + 8))) << 32);
      break;
    default:
      cell->type = VT_UNDEFINED;
      break;
  }
}

}  // namespace

void ReadFormulaToken(Handle line, FormulaToken* out, sWORD* ioPosition) {
  const uint8_t* token = nullptr;
  NextToken(line, &token, ioPosition);
  std::memset(out, 0, sizeof *out);
  out->kind = token[0];
  out->attribute = token[1];
  out->elementIndex = -1;
  switch (token[0]) {
    case kTokenOperator:
      out->operatorCode = token[2];
      break;
    case kTokenCommand:
    case kTokenParameter:
      out->number = ReadRecordWord(token + 2);
      break;
    case kTokenConstant:
      DecodeConstant(token, &out->constant);
      break;
    case kTokenField:
      out->field = ReadRecordWord(token + 2);
      out->table = ReadRecordWord(token + 4);
      out->levelCount = std::min<sWORD>(ReadRecordWord(token + 6), kMaxDecodedLevels);
      for (sLONG i = 0; i < out->levelCount; ++i) out->levels[i] = ReadRecordWord(token + 8 + 2 * i);
      break;
    case kTokenProcessVariable:
    case kTokenLocalVariable:
    case kTokenInterprocessVariable:
      CopyName(token + 2, out->name);
      out->scope = token[0] == kTokenLocalVariable ? 0 : token[0] == kTokenProcessVariable ? 1 : 2;
      break;
    case kTokenMethod:
    case kTokenPluginCommand:
    case kTokenNamedConstant:
    case kTokenMemberName:
      CopyName(token + 2, out->name);
      break;
    case kTokenComment:
    case kTokenUnrecognisedText:
    case kTokenSQLText:
      out->byte2 = token[2];
      out->byte3 = token[3];
      std::memcpy(out->text, token + 4, size_t(token[4]) + 1);
      break;
    default:
      break;
  }
}

void ReadPluginToken(Handle line, PluginTokenRecord* out, sWORD* ioPosition) {
  std::memset(out, 0, sizeof *out);
  out->bytes[0] = kTokenEndOfLine;
  if (!line || !*line) return;
  const uint8_t* token = StepToken(reinterpret_cast<const uint8_t*>(*line),
                                   size_t(GetHandleSizeOrZero(line)), ioPosition);
  if (!token) return;
  const uint8_t kind = token[0];
  const sLONG whole = TokenSize(token);
  if (kind == kTokenNamedConstant || kind > kTokenSQLText) return;  // read as the end

  sLONG copy = 2;
  switch (kind) {
    case kTokenOperator:
    case kTokenCommand:
    case kTokenParameter:
      copy = 4;
      break;
    case kTokenConstant:
    case kTokenComment:
    case kTokenUnrecognisedText:
    case kTokenSQLText:
      copy = whole;
      break;
    case kTokenField:
      copy = 8 + 2 * std::min<sLONG>(uint16_t(ReadRecordWord(token + 6)), kPluginMaxLevels);
      break;
    case kTokenProcessVariable:
    case kTokenLocalVariable:
    case kTokenInterprocessVariable:
      copy = token[2] <= 5 ? 8 : 14;
      break;
    case kTokenMethod:
    case kTokenPluginCommand:
      copy = 18;
      break;
    default:
      break;
  }
  copy = std::min<sLONG>({copy, whole, sLONG(sizeof out->bytes)});
  std::memcpy(out->bytes, token, size_t(copy));
  if (kind == kTokenField && uint16_t(ReadRecordWord(token + 6)) > kPluginMaxLevels) {
    out->bytes[6] = kPluginMaxLevels;
    out->bytes[7] = 0;
  } else if (kind == kTokenProcessVariable || kind == kTokenLocalVariable ||
             kind == kTokenInterprocessVariable || kind == kTokenMethod ||
             kind == kTokenPluginCommand) {
    // A name cut by the copy says so in its length byte.
    out->bytes[2] = uint8_t(std::min<sLONG>(out->bytes[2], copy - 3));
  } else if (kind == kTokenConstant && token[2] == kTokenReal) {
    double value = 0;
    ExtendedToDouble(token + 4, &value);
    std::memcpy(out->bytes + 4, &value, sizeof value);
  }
}

void TokenStringToText(const uint8_t* pstring, VString& out) {
  out.Clear();
  if (pstring && !MacStringToVString(pstring + 1, pstring[0], out)) out.Clear();
}

void TextToTokenString(const VString& text, uint8_t* buffer, sLONG capacity) {
  VStringToMacString(text, buffer, capacity);
}
