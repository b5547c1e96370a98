#include "platform/fundus/VMacCodePages.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace nexa {

namespace {

#include "MacCodePageMaps.inc"

constexpr UniChar kMacNoUnit = 0xFFFF;

}  // namespace

VMacCodePageTable::VMacCodePageTable(const VMacCodePage& page)
    : fCodePage(page.codePage),
      fBytesPerChar(page.bytesPerChar),
      fSequences(page.sequences),
      fSequenceCount(page.sequenceCount) {
  const size_t codes = fBytesPerChar == 2 ? 65536 : 256;
  fUnits = std::make_unique<UniChar[]>(codes);
  fCodes = std::make_unique<sLONG[]>(65536);
  for (size_t i = 0; i < codes; ++i) fUnits[i] = kMacNoUnit;
  for (size_t i = 0; i < 65536; ++i) fCodes[i] = -1;
  for (sLONG i = 0; i < page.count; ++i) {
    const VMacCodePageEntry& entry = page.entries[i];
    fUnits[entry.code] = entry.unit;
    if (entry.code > 0xFF) fLead[entry.code >> 8] = 1;
    // Where several codes read as one unit, the lowest writes it (the bidirectional sets' copies
    // of ASCII read as sequences, and come back through them).
    if (!entry.partial && fCodes[entry.unit] < 0) fCodes[entry.unit] = entry.code;
  }
  std::vector<const VMacCodePageSequence*> byLength;
  for (sLONG i = 0; i < fSequenceCount; ++i) {
    fSequenceOfCode.emplace(fSequences[i].code, &fSequences[i]);
    byLength.push_back(&fSequences[i]);
  }
  std::stable_sort(byLength.begin(), byLength.end(),
                   [](const VMacCodePageSequence* a, const VMacCodePageSequence* b) { return a->count > b->count; });
  for (const VMacCodePageSequence* sequence : byLength) fSequencesOfUnit.emplace(sequence->units[0], sequence);
}

const VMacCodePageTable* VMacCodePageTable::Get(sLONG codePage) {
  constexpr size_t kCount = sizeof kMacCodePages / sizeof kMacCodePages[0];
  static std::once_flag once[kCount];
  static std::unique_ptr<VMacCodePageTable> tables[kCount];
  for (size_t i = 0; i < kCount; ++i) {
    if (kMacCodePages[i].codePage != codePage) continue;
    std::call_once(once[i], [i] { tables[i].reset(new VMacCodePageTable(kMacCodePages[i])); });
    return tables[i].get();
  }
  return nullptr;
}

bool VMacCodePageTable::Decode(uWORD code, UniChar& outUnit) const {
  if (fBytesPerChar == 1 && code > 0xFF) return false;
  outUnit = fUnits[code];
  return outUnit != kMacNoUnit;
}

bool VMacCodePageTable::Encode(UniChar unit, uWORD& outCode) const {
  sLONG code = fCodes[unit];
  if (code < 0) return false;
  outCode = uWORD(code);
  return true;
}

sLONG VMacCodePageTable::DecodeAll(uWORD code, UniChar* outUnits) const {
  if (auto found = fSequenceOfCode.find(code); found != fSequenceOfCode.end()) {
    std::copy_n(found->second->units, found->second->count, outUnits);
    return found->second->count;
  }
  return Decode(code, outUnits[0]) ? 1 : 0;
}

sLONG VMacCodePageTable::EncodeLongest(const UniChar* units, sLONG count, uWORD& outCode) const {
  if (count <= 0) return 0;
  auto [first, last] = fSequencesOfUnit.equal_range(units[0]);
  for (auto it = first; it != last; ++it) {
    const VMacCodePageSequence& sequence = *it->second;
    if (sequence.count <= count && std::equal(sequence.units, sequence.units + sequence.count, units)) {
      outCode = sequence.code;
      return sequence.count;
    }
  }
  return Encode(units[0], outCode) ? 1 : 0;
}

}  // namespace nexa
