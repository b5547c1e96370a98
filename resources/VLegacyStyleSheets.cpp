#include "resources/VLegacyStyleSheets.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "legacy/compat/MacCharset.h"

using namespace nexa;

namespace {

constexpr size_t kHeader = 4, kCurrentRecord = 376, kOlderRecord = 238, kPart = 68, kCurrentParts = 5;

uWORD Big(const uBYTE* p) { return uWORD(p[0] << 8 | p[1]); }
void PutBig(uBYTE* p, uWORD v) {
  p[0] = uBYTE(v >> 8);
  p[1] = uBYTE(v & 0xFF);
}

enum class Form { kNone, kCurrent, kOlder };

// The form of the data, with its 16-bit values read through `word`: by the size as the form
// was defined, then the stored count must fit the bytes present.
template <typename Word>
Form FormOf(const uBYTE* data, size_t size, Word word) {
  if (size < kHeader) return Form::kNone;
  const size_t body = size - kHeader, count = word(data);
  const bool byCurrent = body % kCurrentRecord == 0, byOlder = body % kOlderRecord == 0;
  Form form = byCurrent && !byOlder ? Form::kCurrent : byOlder && !byCurrent ? Form::kOlder : Form::kNone;
  if (byCurrent && byOlder) {
    form = Form::kCurrent;
    for (size_t r = 0; r < std::min(count, body / kCurrentRecord); ++r)
      if (word(data + kHeader + r * kCurrentRecord + 34) != kCurrentParts) form = Form::kOlder;
  }
  const size_t recordSize = form == Form::kCurrent ? kCurrentRecord : kOlderRecord;
  return form != Form::kNone && count * recordSize <= body ? form : Form::kNone;
}

Form StoredForm(const std::vector<uBYTE>& stored) { return FormOf(stored.data(), stored.size(), Big); }

LegacyStyleSheetPart ReadPart(const uBYTE* part) {
  LegacyStyleSheetPart out;
  if (part[0] & 0x80) {
    out.fontNumber = sWORD(int8_t(part[0]));
  } else {
    size_t length = std::min<size_t>(part[0], 65);
    if (const void* zero = std::memchr(part + 1, 0, length)) length = size_t(static_cast<const uBYTE*>(zero) - (part + 1));
    MacStringToVString(part + 1, sLONG(length), out.fontName);
  }
  out.size = part[66];
  out.face = part[67];
  return out;
}

}  // namespace

bool IsCurrentLegacyStyleFormat(const std::vector<uBYTE>& stored) { return StoredForm(stored) == Form::kCurrent; }

bool IsOlderLegacyStyleFormat(const std::vector<uBYTE>& stored) { return StoredForm(stored) == Form::kOlder; }

std::vector<uBYTE> ConvertLegacyStylesToCurrent(const std::vector<uBYTE>& stored) {
  const Form form = StoredForm(stored);
  if (form == Form::kNone) return {};
  if (form == Form::kCurrent) return stored;
  const size_t count = Big(stored.data());
  std::vector<uBYTE> out(kHeader + count * kCurrentRecord, 0);
  std::copy(stored.begin(), stored.begin() + kHeader, out.begin());
  PutBig(&out[2], kCurrentRecord);
  for (size_t r = 0; r < count; ++r) {
    const uBYTE* from = &stored[kHeader + r * kOlderRecord];
    uBYTE* to = &out[kHeader + r * kCurrentRecord];
    std::memcpy(to, from, 34);  // name and id
    PutBig(to + 34, kCurrentParts);
    const size_t parts[kCurrentParts] = {0, 1, 2, 0, 2};
    for (size_t p = 0; p < kCurrentParts; ++p) std::memcpy(to + 36 + p * kPart, from + 34 + parts[p] * kPart, kPart);
  }
  return out;
}

bool ReadLegacyStyleSheets(const std::vector<uBYTE>& stored, std::vector<LegacyStyleSheetRecord>& out) {
  out.clear();
  const std::vector<uBYTE> current = ConvertLegacyStylesToCurrent(stored);
  if (current.empty()) return false;
  const size_t count = Big(current.data());
  for (size_t r = 0; r < count; ++r) {
    const uBYTE* record = &current[kHeader + r * kCurrentRecord];
    LegacyStyleSheetRecord sheet;
    MacStringToVString(record + 1, std::min<uBYTE>(record[0], 31), sheet.name);
    sheet.id = sWORD(Big(record + 32));
    // A record holds five parts at most, whatever its count says.
    const size_t parts = std::min<size_t>(Big(record + 34), kCurrentParts);
    for (size_t p = 0; p < parts; ++p) sheet.parts.push_back(ReadPart(record + 36 + p * kPart));
    out.push_back(std::move(sheet));
  }
  return true;
}

void SwapLegacyStyleSheets(bool toNative, size_t size, void* data) {
  if (size < kHeader || !data || std::endian::native == std::endian::big) return;
  auto* bytes = static_cast<uBYTE*>(data);
  auto swap = [](uBYTE* p) { std::swap(p[0], p[1]); };
  auto native = [](const uBYTE* p) { return uWORD(p[1] << 8 | p[0]); };
  // The form is read before the swap when the data are stored now, after it otherwise.
  const Form form = toNative ? FormOf(bytes, size, Big) : FormOf(bytes, size, native);
  swap(bytes);
  swap(bytes + 2);
  if (form == Form::kNone) return;
  const size_t count = toNative ? native(bytes) : Big(bytes);
  const size_t recordSize = form == Form::kCurrent ? kCurrentRecord : kOlderRecord;
  for (size_t r = 0; r < count; ++r) {
    uBYTE* record = bytes + kHeader + r * recordSize;
    swap(record + 32);
    if (form == Form::kCurrent) swap(record + 34);
  }
}
