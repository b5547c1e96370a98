#include "language/values/LegacyText.h"

#include <cstring>
#include <string>

#include "app/base/QzApplicationFlags.h"
#include "legacy/compat/MacCharset.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;

sLONG LegacyTextLength(const LegacyTextPayload* text) {
  if (text->length >= 0) return text->length;
  return sLONG(GetHandleSizeOrZero(text->block));
}

sWORD LegacyTextLengthForSize(sLONG8 size) { return size <= kMaxLegacyTextLength ? sWORD(size) : sWORD(-1); }

void MakeLegacyTextPayload(Handle block, LegacyTextPayload* payload) {
  payload->block = block;
  sLONG8 size = GetHandleSizeOrZero(block);
  if (size <= kMaxLegacyTextLength) {
    payload->length = sWORD(size);
    return;
  }
  if (IsNonRomanScript()) {
    nexa::VString text;
    std::string bytes;
    if (MacStringToVString(*block, sLONG(size), text) && VStringToMacBytes(text, bytes, kMaxLegacyTextLength) &&
        SetHandleSizeChecked(block, sLONG8(bytes.size())) == 0) {
      std::memcpy(*block, bytes.data(), bytes.size());
      payload->length = -1;
      return;
    }
  }
  SetHandleSizeChecked(block, kMaxLegacyTextLength);
  payload->length = sWORD(kMaxLegacyTextLength);
}

bool CopyLegacyTextPayload(const LegacyTextPayload* source, LegacyTextPayload* target) {
  target->length = 0;
  target->block = nullptr;
  if (!source->block) return true;
  if (DuplicateHandleChecked(source->block, target->block) != 0 || !target->block) {
    target->block = nullptr;
    return false;
  }
  target->length = source->length >= 0 ? source->length : LegacyTextLengthForSize(GetHandleSizeOrZero(target->block));
  return true;
}

namespace {

// The bytes of both ranges that fit in 32000.
void JoinedCounts(sLONG& count1, sLONG& count2) {
  if (count1 < 0) count1 = 0;
  if (count2 < 0) count2 = 0;
  if (count1 >= kMaxLegacyTextLength) {
    count1 = kMaxLegacyTextLength;
    count2 = 0;
  } else if (count2 > kMaxLegacyTextLength - count1) {
    count2 = kMaxLegacyTextLength - count1;
  }
}

}  // namespace

bool SetLegacyTextJoined(LegacyTextPayload* payload, const void* bytes1, const void* bytes2, sLONG count1,
                         sLONG count2) {
  JoinedCounts(count1, count2);
  // The ranges may lie in the payload's own block: copy them out before it changes.
  std::string joined;
  joined.reserve(size_t(count1 + count2));
  if (count1) joined.append(static_cast<const char*>(bytes1), size_t(count1));
  if (count2) joined.append(static_cast<const char*>(bytes2), size_t(count2));
  return SetLegacyTextBytes(payload, joined.data(), sLONG(joined.size()));
}

bool JoinLegacyTextPayload(const void* bytes1, const void* bytes2, sLONG count1, sLONG count2,
                           LegacyTextPayload* payload) {
  payload->length = 0;
  payload->block = nullptr;
  return SetLegacyTextJoined(payload, bytes1, bytes2, count1, count2);
}

bool SetLegacyTextSize(LegacyTextPayload* payload, sLONG size) {
  if (size < 1) {
    DisposeHandleAndClear(payload->block);
    payload->length = 0;
    return true;
  }
  if (payload->block) {
    if (ResizeHandleIfNeeded(payload->block, size) != 0) return false;
  } else {
    payload->block = NewHandleChecked(size);
    if (!payload->block) return false;
  }
  payload->length = LegacyTextLengthForSize(size);
  return true;
}

bool SetLegacyTextBytes(LegacyTextPayload* payload, const void* bytes, sLONG count) {
  if (!SetLegacyTextSize(payload, count)) return false;
  if (count > 0) std::memmove(*payload->block, bytes, size_t(count));
  return true;
}

bool SetLegacyTextFrom(LegacyTextPayload* target, const LegacyTextPayload* source) {
  if (target->block == source->block) {
    target->length = source->length;
    return true;
  }
  if (!source->block) return SetLegacyTextSize(target, 0);
  sLONG size = sLONG(GetHandleSizeOrZero(source->block));
  if (!SetLegacyTextSize(target, size)) return false;
  if (size > 0) std::memcpy(*target->block, *source->block, size_t(size));
  target->length = source->length >= 0 ? source->length : LegacyTextLengthForSize(size);
  return true;
}

bool PStringToLegacyTextPayload(const uint8_t* pstring, LegacyTextPayload* payload) {
  return JoinLegacyTextPayload(pstring + 1, nullptr, pstring[0], 0, payload);
}
