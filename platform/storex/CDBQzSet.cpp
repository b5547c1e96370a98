#include "platform/storex/CDBQzSet.h"

#include <bit>

#include "platform/storex/CDBQzSelection.h"

namespace nexa {

VRefPtr<CDBQzSet> CDBQzSet::New(sLONG tableNumber) { return VRefPtr<CDBQzSet>::Adopt(new CDBQzSet(tableNumber)); }

bool CDBQzSet::Contains(sLONG rn) const {
  if (rn < 0) return false;
  size_t w = size_t(rn) >> 6;
  return w < fWords.size() && (fWords[w] >> (rn & 63)) & 1;
}

void CDBQzSet::Add(sLONG rn) {
  if (rn < 0) return;
  size_t w = size_t(rn) >> 6;
  if (w >= fWords.size()) fWords.resize(w + 1 + (w >> 3), 0);
  uLONG8 bit = uLONG8(1) << (rn & 63);
  if (!(fWords[w] & bit)) {
    fWords[w] |= bit;
    ++fCount;
  }
}

void CDBQzSet::Remove(sLONG rn) {
  if (rn < 0) return;
  size_t w = size_t(rn) >> 6;
  if (w >= fWords.size()) return;
  uLONG8 bit = uLONG8(1) << (rn & 63);
  if (fWords[w] & bit) {
    fWords[w] &= ~bit;
    --fCount;
  }
}

void CDBQzSet::Clear() {
  fWords.clear();
  fCount = 0;
}

VRefPtr<CDBQzSet> CDBQzSet::Clone() const {
  VRefPtr<CDBQzSet> copy = New(fTable);
  copy->fWords = fWords;
  copy->fCount = fCount;
  return copy;
}

void CDBQzSet::CopyFrom(const CDBQzSet& other) {
  fWords = other.fWords;
  fCount = other.fCount;
}

void CDBQzSet::Recount() {
  fCount = 0;
  for (uLONG8 w : fWords) fCount += std::popcount(w);
}

void CDBQzSet::Union(const CDBQzSet& other) {
  if (other.fWords.size() > fWords.size()) fWords.resize(other.fWords.size(), 0);
  for (size_t i = 0; i < other.fWords.size(); ++i) fWords[i] |= other.fWords[i];
  Recount();
}

void CDBQzSet::Intersect(const CDBQzSet& other) {
  if (fWords.size() > other.fWords.size()) fWords.resize(other.fWords.size());
  for (size_t i = 0; i < fWords.size(); ++i) fWords[i] &= other.fWords[i];
  Recount();
}

void CDBQzSet::Difference(const CDBQzSet& other) {
  size_t n = std::min(fWords.size(), other.fWords.size());
  for (size_t i = 0; i < n; ++i) fWords[i] &= ~other.fWords[i];
  Recount();
}

void CDBQzSet::SetCapacity(sLONG8 capacity) {
  fWords.resize(capacity <= 0 ? 0 : size_t((capacity + 63) / 64));
  Recount();
}

void CDBQzSet::Invert() {
  for (auto& word : fWords) word = ~word;
  Recount();
}

sLONG CDBQzSet::FindFrom(sLONG rn) const {
  if (rn < 0) rn = 0;
  size_t w = size_t(rn) >> 6;
  if (w >= fWords.size()) return -1;
  uLONG8 word = fWords[w] & (~uLONG8(0) << (rn & 63));
  while (true) {
    if (word) return sLONG((w << 6) + size_t(std::countr_zero(word)));
    if (++w >= fWords.size()) return -1;
    word = fWords[w];
  }
}

std::vector<sLONG> CDBQzSet::ToVector() const {
  std::vector<sLONG> out;
  out.reserve(size_t(fCount));
  for (size_t w = 0; w < fWords.size(); ++w) {
    uLONG8 word = fWords[w];
    while (word) {
      out.push_back(sLONG((w << 6) + size_t(std::countr_zero(word))));
      word &= word - 1;
    }
  }
  return out;
}

VRefPtr<CDBQzSelection> CDBQzSet::ToSelection() const {
  VRefPtr<CDBQzSelection> sel = CDBQzSelection::New(fTable);
  sel->Assign(ToVector());
  return sel;
}

}  // namespace nexa
