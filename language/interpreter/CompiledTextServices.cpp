#include "language/interpreter/CompiledTextServices.h"

#include <algorithm>
#include <cstring>

#include "language/interpreter/CompiledCodeErrors.h"
#include "language/interpreter/CompiledCodeHeader.h"
#include "language/interpreter/OperatorTable.h"
#include "language/values/LegacyText.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VString.h"
#include "runtime/LegacyHandles.h"

using nexa::sLONG;
using nexa::UniChar;

namespace {

constexpr sLONG kErrStringCut = 4;
constexpr sLONG kErrCharacterPosition = 5;
constexpr sLONG kErrEmptyCharacter = 6;

void RangeError(CompiledProcessFrame* frame, sLONG n) {
  if (frame && frame->rangeChecking) RaiseCompiledRuntimeError(frame, n);
}

struct Bytes {
  const uint8_t* data;
  sLONG count;
};

const uint8_t kNoBytes[1] = {0};

Bytes TextBytes(const LegacyTextPayload* text) {
  if (!text || !text->block || !*text->block) return {kNoBytes, 0};
  return {reinterpret_cast<const uint8_t*>(*text->block), LegacyTextLength(text)};
}

Bytes ShortBytes(const uint8_t* pstring) { return pstring ? Bytes{pstring + 1, pstring[0]} : Bytes{kNoBytes, 0}; }

// first followed by second, cut to the declared length.
void StoreShort(CompiledProcessFrame* frame, FixedStringPayload* target, Bytes first, Bytes second) {
  uint8_t joined[512];
  sLONG count = std::min<sLONG>(first.count, 255);
  std::memcpy(joined, first.data, size_t(count));
  sLONG rest = std::min<sLONG>(second.count, 255);
  std::memcpy(joined + count, second.data, size_t(rest));
  count += rest;
  sLONG limit = std::clamp<sLONG>(target->declaredLength, 0, 255);
  bool cut = count > limit;
  if (cut) count = limit;
  target->string[0] = uint8_t(count);
  std::memcpy(target->string + 1, joined, size_t(count));
  if (cut) RangeError(frame, kErrStringCut);
}

// first followed by second into a legacy text, which is replaced even when it is one of them.
void StoreText(LegacyTextPayload* target, Bytes first, Bytes second) {
  LegacyTextPayload joined{0, nullptr};
  bool made = JoinLegacyTextPayload(first.data, second.data, first.count, second.count, &joined);
  DisposeHandleIfAny(target->block);
  target->length = 0;
  if (made) *target = joined;
}

void CharacterOf(CompiledProcessFrame* frame, sLONG position, Bytes source, uint8_t* result) {
  result[0] = 0;
  if (position < 1 || position > source.count) {
    RangeError(frame, kErrCharacterPosition);
    return;
  }
  result[0] = 1;
  result[1] = source.data[position - 1];
}

}  // namespace

void CompiledShortStringToText(CompiledProcessFrame*, const uint8_t* source, LegacyTextPayload* target) {
  StoreText(target, ShortBytes(source), {kNoBytes, 0});
}

void CompiledTextToText(CompiledProcessFrame*, const LegacyTextPayload* source, LegacyTextPayload* target) {
  if (source == target) return;
  StoreText(target, TextBytes(source), {kNoBytes, 0});
}

void CompiledUniTextToUniText(CompiledProcessFrame*, const TextPayload* source, TextPayload* target) {
  AssignTextPayload(target, source);
}

void CompiledShortStringToShortString(CompiledProcessFrame* frame, const uint8_t* source, FixedStringPayload* target) {
  StoreShort(frame, target, ShortBytes(source), {kNoBytes, 0});
}

void CompiledTextToShortString(CompiledProcessFrame* frame, const LegacyTextPayload* source, FixedStringPayload* target) {
  StoreShort(frame, target, TextBytes(source), {kNoBytes, 0});
}

void CompiledConcatTexts(CompiledProcessFrame*, const LegacyTextPayload* b, const LegacyTextPayload* a,
                         LegacyTextPayload* target) {
  StoreText(target, TextBytes(a), TextBytes(b));
}

namespace {

enum class Joined { kDone, kTooLong, kNoMemory };

// target = a followed by b. A join (slot 7) reuses the target's own buffer only when it is not
// wasteful and otherwise makes one of the exact size (empty when it cannot be had); an append to a
// variable (a is the target) keeps half as much again to grow into, so that a text built by
// appends is copied a few times, not at every append, and keeps its text when no buffer can be
// had. A text longer than the longest text leaves the target as it was.
Joined ConcatUniTexts(const TextPayload* b, const TextPayload* a, TextPayload* target, bool appending) {
  if (!a->buffer || a->length <= 0) {
    if (b == target) return Joined::kDone;
    AssignTextPayload(target, b);
    target->length = b->length;
    return Joined::kDone;
  }
  if (!b->buffer || b->length <= 0) {
    if (a == target) return Joined::kDone;
    AssignTextPayload(target, a);
    target->length = a->length;
    return Joined::kDone;
  }
  const sLONG lengthA = a->length, lengthB = b->length;
  const int64_t total = int64_t(lengthA) + lengthB;
  if (total > nexa::VString::kMaxLength) return Joined::kTooLong;
  const int64_t capacity = target->capacity;
  bool own = target->buffer && GetTextPayloadRefCount(target) == 1;
  bool fits = capacity >= total &&
              (appending || capacity < 33 || (total / 2 >= capacity - total && capacity - total <= 1048576));
  if (own && fits) {
    // b first: it may sit where a goes when the target shares its buffer.
    std::memmove(target->buffer + lengthA, b->buffer, size_t(lengthB) * sizeof(UniChar));
    if (a->buffer != target->buffer) std::memcpy(target->buffer, a->buffer, size_t(lengthA) * sizeof(UniChar));
    target->buffer[total] = 0;
    target->length = sLONG(total);
    return Joined::kDone;
  }
  int64_t room = appending ? std::min<int64_t>(total + total / 2, nexa::VString::kMaxLength) : total;
  UniChar* buffer = nexa::VString::AllocateBuffer(sLONG(room));
  if (!buffer && appending && room > total) buffer = nexa::VString::AllocateBuffer(sLONG(room = total));
  if (!buffer && appending) return Joined::kNoMemory;
  if (buffer) {
    std::memcpy(buffer, a->buffer, size_t(lengthA) * sizeof(UniChar));
    std::memcpy(buffer + lengthA, b->buffer, size_t(lengthB) * sizeof(UniChar));
    buffer[total] = 0;
  }
  ReleaseTextPayload(target);
  if (!buffer) {
    InitEmptyTextPayload(target);
    return Joined::kDone;
  }
  target->buffer = buffer;
  target->length = sLONG(total);
  target->capacity = sLONG(room);
  if (appending) target->tag = TakeTextTag();
  return Joined::kDone;
}

// The interpreter's errors for a join that could not be made; false after one.
bool RaiseJoinError(CompiledProcessFrame* frame, Joined joined) {
  if (joined == Joined::kTooLong) RaiseCompiledLanguageError(frame, kOpErrTextTooLong);
  if (joined == Joined::kNoMemory) RaiseCompiledLanguageError(frame, kOpErrMemory);
  return joined == Joined::kDone;
}

}  // namespace

void CompiledConcatUniTexts(CompiledProcessFrame* frame, const TextPayload* b, const TextPayload* a, TextPayload* target) {
  RaiseJoinError(frame, ConcatUniTexts(b, a, target, false));
}

bool CompiledJoinUniTexts(CompiledProcessFrame* frame, const TextPayload* b, const TextPayload* a, TextPayload* target) {
  return RaiseJoinError(frame, ConcatUniTexts(b, a, target, false));
}

bool CompiledAppendUniText(CompiledProcessFrame* frame, TextPayload* target, const TextPayload* added) {
  return RaiseJoinError(frame, ConcatUniTexts(added, target, target, true));
}

void CompiledConcatTextShortIntoText(CompiledProcessFrame*, const LegacyTextPayload* text, const uint8_t* shortString,
                                     LegacyTextPayload* target) {
  StoreText(target, ShortBytes(shortString), TextBytes(text));
}

void CompiledConcatShortTextIntoText(CompiledProcessFrame*, const uint8_t* shortString, const LegacyTextPayload* text,
                                     LegacyTextPayload* target) {
  StoreText(target, TextBytes(text), ShortBytes(shortString));
}

void CompiledConcatShortsIntoText(CompiledProcessFrame*, const uint8_t* b, const uint8_t* a, LegacyTextPayload* target) {
  StoreText(target, ShortBytes(a), ShortBytes(b));
}

void CompiledConcatTextsIntoShort(CompiledProcessFrame* frame, const LegacyTextPayload* b, const LegacyTextPayload* a,
                                  FixedStringPayload* target) {
  StoreShort(frame, target, TextBytes(a), TextBytes(b));
}

void CompiledConcatTextShortIntoShort(CompiledProcessFrame* frame, const LegacyTextPayload* text, const uint8_t* shortString,
                                      FixedStringPayload* target) {
  StoreShort(frame, target, ShortBytes(shortString), TextBytes(text));
}

void CompiledConcatShortTextIntoShort(CompiledProcessFrame* frame, const uint8_t* shortString, const LegacyTextPayload* text,
                                      FixedStringPayload* target) {
  StoreShort(frame, target, TextBytes(text), ShortBytes(shortString));
}

void CompiledConcatShortsIntoShort(CompiledProcessFrame* frame, const uint8_t* b, const uint8_t* a,
                                   FixedStringPayload* target) {
  StoreShort(frame, target, ShortBytes(a), ShortBytes(b));
}

void CompiledShortStringCharacter(CompiledProcessFrame* frame, sLONG position, const uint8_t* source, uint8_t* result) {
  CharacterOf(frame, position, ShortBytes(source), result);
}

void CompiledTextCharacter(CompiledProcessFrame* frame, sLONG position, const LegacyTextPayload* source, uint8_t* result) {
  CharacterOf(frame, position, TextBytes(source), result);
}

void CompiledUniTextCharacter(CompiledProcessFrame* frame, sLONG position, const TextPayload* source, TextPayload* result) {
  ReleaseTextPayload(result);
  if (position < 1 || position > source->length || !source->buffer) {
    InitEmptyTextPayload(result);
    RangeError(frame, kErrCharacterPosition);
    return;
  }
  InitTextPayload(result, nexa::VString(source->buffer + position - 1, 1));
}

void CompiledShortStringToPString(CompiledProcessFrame*, const uint8_t* source, uint8_t* buffer) {
  std::memmove(buffer, source, size_t(source[0]) + 1);
}

namespace {

// The bytes of a text or declared-length string cell, writable; null for other kinds.
uint8_t* CellBytes(ValueCell* cell, sLONG* count) {
  switch (cell->type) {
    case VT_TEXT:
      *count = cell->u.text.block ? LegacyTextLength(&cell->u.text) : 0;
      return cell->u.text.block ? reinterpret_cast<uint8_t*>(*cell->u.text.block) : nullptr;
    case VT_FIXED_STRING:
      *count = cell->u.fixedString.string[0];
      return cell->u.fixedString.string + 1;
    case VT_STRING:
      *count = cell->u.string[0];
      return cell->u.string + 1;
    default:
      *count = 0;
      return nullptr;
  }
}

}  // namespace

void CompiledSetCharacter(CompiledProcessFrame* frame, sLONG position, const ValueCell* source, ValueCell* target) {
  sLONG sourceCount = 0, targetCount = 0;
  const uint8_t* from = CellBytes(const_cast<ValueCell*>(source), &sourceCount);
  uint8_t* to = CellBytes(target, &targetCount);
  if (!from || sourceCount == 0) {
    RangeError(frame, kErrEmptyCharacter);
    return;
  }
  if (!to || position < 1 || position > targetCount) {
    RangeError(frame, kErrCharacterPosition);
    return;
  }
  to[position - 1] = from[0];
}

void CompiledSetUniCharacter(CompiledProcessFrame* frame, sLONG position, const TextPayload* source, TextPayload* target) {
  if (!source->buffer || source->length == 0) {
    RangeError(frame, kErrEmptyCharacter);
    return;
  }
  if (!target->buffer || position < 1 || position > target->length) {
    RangeError(frame, kErrCharacterPosition);
    return;
  }
  UniChar c = source->buffer[0];
  if (GetTextPayloadRefCount(target) != 1 && !MakeTextPayloadPrivate(target)) return;
  target->buffer[position - 1] = c;
}

sLONG CompiledTextCharCode(CompiledProcessFrame*, const LegacyTextPayload* text) {
  Bytes bytes = TextBytes(text);
  return bytes.count > 0 ? GetFirstCharCode(bytes.data, bytes.count) : 0;
}

sLONG CompiledUniTextCharCode(CompiledProcessFrame*, const TextPayload* text) {
  return text->buffer && text->length > 0 ? text->buffer[0] : 0;
}

sLONG CompiledShortStringCharCode(CompiledProcessFrame*, const uint8_t* source) {
  return source[0] > 0 ? GetFirstCharCode(source + 1, source[0]) : 0;
}

sLONG CompiledTextLength(CompiledProcessFrame*, const LegacyTextPayload* text) { return TextBytes(text).count; }

sLONG CompiledUniTextLength(CompiledProcessFrame*, const TextPayload* text) { return text->length; }

void CompiledEmptyText(CompiledProcessFrame*, LegacyTextPayload* text) {
  DisposeHandleIfAny(text->block);
  text->length = 0;
}

void CompiledReleaseUniText(CompiledProcessFrame*, TextPayload* text) { ReleaseTextPayload(text); }

void CompiledEmptyUniText(CompiledProcessFrame*, TextPayload* text) {
  ReleaseTextPayload(text);
  InitEmptyTextPayload(text);
}

bool CompiledCharacterOfText(CompiledProcessFrame* frame, const ValueCell* text, double position, ValueCell* out) {
  ClearValueCell(out);
  StringToTextCell(nexa::VString(), out);
  out->marker = 3;
  ValueCell index;
  std::memset(&index, 0, sizeof index);
  index.type = VT_REAL;
  index.u.real = position;
  sLONG n = -1;
  ValueCellToLong(&index, &n, false);
  ValueCell character;
  if (GetTextCharacterAt(text, n, &character) != 0) {
    RaiseCompiledLanguageError(frame, 53);
    return true;
  }
  ClearValueCell(out);
  *out = character;
  out->marker = 3;  // a cell of the code's own
  return false;
}
