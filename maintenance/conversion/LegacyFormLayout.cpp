#include "maintenance/conversion/LegacyFormLayout.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

using namespace nexa;

namespace {

constexpr sLONG kMaxNesting = 32;

// The sizes of the records' fixed parts, by kind.
constexpr size_t kFieldHeader = 28, kDrawingRecord = 34, kMatrixRecord = 38, kTextHeader = 30, kVariableHeader = 42,
                 kPictureHeader = 12, kSubformRecord = 48, kGroupRecord = 8;

class LayoutSwapper {
 public:
  explicit LayoutSwapper(std::vector<uBYTE>& data) : fData(data), fSize(data.size()) {}

  bool Run() {
    sLONG pages = 1;
    if (fSize > 0 && fData[0] == 13) {
      pages = fSize >= 4 ? Word(2) : 0;
      if (pages < 0 || size_t(pages) > (fSize - std::min<size_t>(fSize, 4)) / 2 + 1) pages = 0;
      fAt = 4;
    }
    for (sLONG page = 1; page <= pages && fAt < fSize; ++page)
      if (!Chain(0)) return false;
    return true;
  }

 private:
  // Turns the 16-bit field at the offset (when it lies in the data) and answers its value.
  sLONG Word(size_t at) {
    if (at + 2 > fSize) return 0;
    std::swap(fData[at], fData[at + 1]);
    sWORD v = 0;
    std::memcpy(&v, &fData[at], 2);
    return v;
  }
  sLONG Long(size_t at) {
    if (at + 4 > fSize) return 0;
    std::reverse(fData.begin() + long(at), fData.begin() + long(at + 4));
    sLONG v = 0;
    std::memcpy(&v, &fData[at], 4);
    return v;
  }
  void Words(size_t record, std::initializer_list<size_t> offsets) {
    for (size_t offset : offsets) Word(record + offset);
  }
  void Bounds(size_t record) { Words(record, {0, 2, 4, 6}); }
  uBYTE Byte(size_t at) const { return at < fSize ? fData[at] : 0; }

  // One chain: records until a kind that ends it; false when a record cannot be read.
  bool Chain(sLONG depth) {
    while (fAt + 2 <= fSize) {
      const uBYTE kind = fData[fAt];
      fAt += 2;
      sLONG used = 0;
      if (!Record(kind, fAt, fSize - fAt, used)) return false;
      if (used == 0) return true;
      fAt += size_t(used);
      if (fAt > fSize) return true;
      if (kind == 18) {
        if (depth >= kMaxNesting) return false;
        if (!Chain(depth + 1)) return false;
      }
    }
    return true;
  }

  // The record's fields turned; `used` the bytes it takes, 0 for a kind that ends the chain.
  bool Record(uBYTE kind, size_t r, size_t left, sLONG& used) {
    switch (kind) {
      case 1: {  // a field
        if (left < kFieldHeader) return used = sLONG(left), true;
        Bounds(r);
        Words(r, {10, 12, 14, 22, 24, 26});
        const size_t format = Byte(r + kFieldHeader);
        if (kFieldHeader + 1 + format > left) return false;
        return TipAndEntry(r, kFieldHeader + ((format + 2) & ~size_t(1)), left, used);
      }
      case 2: case 3: case 4: case 6:  // rectangle, rounded rectangle, oval, line
        if (left >= kDrawingRecord) Bounds(r), Words(r, {8, 10, 30, 32});
        return used = sLONG(kDrawingRecord), true;
      case 19:  // a matrix: a drawing and its rows and columns
        if (left >= kMatrixRecord) Bounds(r), Words(r, {8, 10, 30, 32, 34, 36});
        return used = sLONG(kMatrixRecord), true;
      case 5: case 20: {  // a text, a group box
        if (left < kTextHeader) return used = sLONG(kTextHeader), true;
        Bounds(r);
        Words(r, {18, 20, 22, 24, 26});
        const sLONG length = Word(r + 28);
        used = sLONG(kTextHeader);
        if (length >= 1 && kTextHeader + size_t(length) <= left) used += (length + 1) & ~1;
        return true;
      }
      case 9:
        return Variable(r, left, used);
      case 10: {  // a picture: its size, then the picture as it is
        if (left < kPictureHeader) return used = sLONG(kPictureHeader), true;
        Bounds(r);
        sLONG size = Long(r + 8);
        if (size < 0) return false;
        size = (size + 1) & ~1;
        if (size_t(size) > left - kPictureHeader) return false;
        return used = size + sLONG(kPictureHeader), true;
      }
      case 11:  // a subform
        if (left >= kSubformRecord) Bounds(r), Words(r, {8, 12});
        return used = sLONG(kSubformRecord), true;
      case 18:  // a group, its members next
        if (left > kGroupRecord) Bounds(r);
        return used = sLONG(kGroupRecord), true;
      default:
        return used = 0, true;
    }
  }

  // A variable: its header and its format, then what fields have after theirs.
  bool Variable(size_t r, size_t left, sLONG& used) {
    if (left < kVariableHeader) return used = sLONG(left), true;
    Bounds(r);
    Words(r, {20, 24, 28, 30, 34, 40});
    const size_t format = Byte(r + kVariableHeader);
    if (kVariableHeader + 1 + format > left) return false;
    return TipAndEntry(r, kVariableHeader + ((format + 2) & ~size_t(1)), left, used);
  }

  // What follows the format of a field or a variable at `at`: its help tip reference, then its
  // entry attributes and entry filter unless the reference's last word is 0.
  bool TipAndEntry(size_t r, size_t at, size_t left, sLONG& used) {
    // Fields past the end read as 0, as the layout's reader reads them.
    sLONG last = Word(r + at);
    if (last == -2) {
      Word(r + at + 2);
      last = Word(r + at + 4);
      at += 6;
    } else {
      at += 2;
    }
    if (last != 0) {
      if (at + 69 > left) return false;
      Words(r + at, {0, 4, 8});
      Long(r + at + 38);  // the default value's kind
      const size_t filter = Byte(r + at + 68);
      if (at + 69 + filter > left) return false;
      at += 68 + ((filter + 2) & ~size_t(1));
    }
    used = sLONG(std::min(at, left));
    return true;
  }

  std::vector<uBYTE>& fData;
  size_t fSize;
  size_t fAt = 0;
};

}  // namespace

bool SwapLegacyFormLayout(std::vector<uBYTE>& data) { return LayoutSwapper(data).Run(); }
