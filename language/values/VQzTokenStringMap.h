#pragma once
// Strings of tokenised code (length-prefixed, legacy character set) converted once: each
// distinct string is kept in one growing block, and asking for the same bytes again gives the
// same toolbox string without converting them again.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VQzTokenStringMap : public nexa::VObject {
 public:
  static constexpr nexa::sLONG kGrowth = 8192;

  VQzTokenStringMap();
  ~VQzTokenStringMap() override;
  VQzTokenStringMap(const VQzTokenStringMap&) = delete;
  VQzTokenStringMap& operator=(const VQzTokenStringMap&) = delete;

  // The string for those exact bytes, added when new; valid until the next call that adds one.
  // An empty string when the block cannot grow (the map is then unchanged).
  const nexa::VString& GetString(const uint8_t* pstring);

  size_t CountStrings() const { return fStrings.size(); }
  nexa::sLONG GetUsedSize() const { return fUsed; }

 private:
  uint8_t* fBuffer = nullptr;
  nexa::sLONG fUsed = 0;
  nexa::sLONG fCapacity = 0;
  std::vector<nexa::VString> fStrings;
  std::vector<nexa::sLONG> fOffsets;  // where each string's bytes start in the block
  std::unordered_multimap<uint32_t, nexa::sLONG> fIndex;  // hash of the bytes -> position
  nexa::VString fEmpty;
};
