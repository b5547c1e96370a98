#include "commands/NextSortItem.h"

#include <cstring>

#include "commands/DatabaseParameters.h"
#include "language/interpreter/TokenLine.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

bool Opens(uint8_t kind) {
  return kind == kTokenOpenParenthesis || kind == kTokenOpenBrace || kind == kTokenOpenIndex;
}

bool Closes(uint8_t kind) {
  return kind == kTokenCloseParenthesis || kind == kTokenCloseBrace || kind == kTokenCloseIndex;
}

}  // namespace

SortItemKind NextSortItem(Handle line, sWORD* ioPosition, SortItem* out) {
  *out = SortItem();
  if (!line || !*line) return kSortItemEnd;
  const auto* bytes = reinterpret_cast<const uint8_t*>(*line);
  const size_t size = size_t(GetHandleSizeOrZero(line));
  const sWORD start = *ioPosition;
  sWORD position = start;
  sWORD end = start;
  sLONG depth = 0;
  sLONG count = 0;
  const uint8_t* first = nullptr;
  bool separated = false;
  for (;;) {
    sWORD before = position;
    const uint8_t* token = StepToken(bytes, size, &position);
    if (!token || token[0] == kTokenEndOfLine) {
      position = before;
      break;
    }
    const uint8_t kind = token[0];
    if (depth == 0 && kind == kTokenSeparator) {
      separated = true;
      break;
    }
    if (depth == 0 && Closes(kind)) {
      // The list ends here; the closing token is left for whoever reads on.
      position = before;
      break;
    }
    if (Opens(kind)) ++depth;
    if (Closes(kind)) --depth;
    if (!first) first = token;
    ++count;
    end = position;
  }
  *ioPosition = position;
  if (count == 0) {
    out->kind = separated ? kSortItemToken : kSortItemEnd;
    return out->kind;
  }
  if (count == 1) {
    if (first[0] == kTokenField) {
      out->kind = kSortItemField;
      out->field = VFieldToken::Read(first);
    } else if (first[0] == kTokenOperator && (first[2] == kSymbolGreater || first[2] == kSymbolLess)) {
      out->kind = kSortItemDirection;
      out->ascending = first[2] == kSymbolGreater;
    } else {
      out->kind = kSortItemToken;
    }
    return out->kind;
  }
  // The tokens as they stand in the line, under a header that counts them.
  const size_t length = size_t(end - start);
  out->tokens.assign(kTokenBlockHeaderSize + length, 0);
  const sWORD tokenCount = sWORD(count);
  std::memcpy(out->tokens.data() + 2, &tokenCount, 2);
  std::memcpy(out->tokens.data() + kTokenBlockHeaderSize, bytes + kTokenLineHeaderSize + start, length);
  out->kind = kSortItemExpression;
  return out->kind;
}
