#pragma once
#include <array>

#include "platform/fundus/VValue.h"

namespace nexa {

using VUUIDBuffer = std::array<uBYTE, 16>;

// A 16-byte identifier. The null UUID (all bytes zero) is the null value; generated ones are
// random (version 4, RFC 4122 variant) from the system's cryptographic source. The text form
// is 32 upper-case hexadecimal digits; readers also take the 8-4-4-4-12 form with hyphens,
// either case, optionally within braces.
class VUUID final : public VValueSingle {
 public:
  VUUID() { fIsNull = true; }
  explicit VUUID(bool generate);
  explicit VUUID(const VUUIDBuffer& bytes) { FromBuffer(bytes); }

  ValueKind GetValueKind() const override { return VK_UUID; }
  VValue* Clone() const override { return new VUUID(*this); }

  void Regenerate();
  const VUUIDBuffer& GetBuffer() const { return fBytes; }
  void FromBuffer(const VUUIDBuffer& bytes);
  uLONG GetHashValue() const;

  bool operator==(const VUUID& other) const { return fBytes == other.fBytes; }
  bool operator<(const VUUID& other) const { return fBytes < other.fBytes; }

  // VValueSingle
  void GetString(VString& out) const override;
  // False, and the null UUID, for a text that is not a UUID.
  void FromString(const VString& v) override { FromXMLString(v); }
  bool FromXMLString(const VString& text) override;
  void GetVUUID(VUUID& out) const override { out = *this; }
  void FromVUUID(const VUUID& v) override { *this = v; }
  bool FromValueSameKind(const VValue* other) override;
  CompareResult CompareToSameKind(const VValue* other, bool diacritical = false) const override;
  void Clear() override;

  VSize GetSpace() const override { return 16; }
  void* WriteToPtr(void* ptr) const override;
  const void* LoadFromPtr(const void* ptr) override;

 private:
  VUUIDBuffer fBytes{};
};

}  // namespace nexa
