#pragma once
#include <array>
#include <string>
#include <string_view>

#include "platform/fundus/Kernel.h"

namespace nexa {

// The 16 bytes that name a structure object for life: tables, fields, relations, indexes and the
// base itself keep their UUID through renames and renumbering.
class DBQzUUID {
 public:
  DBQzUUID() = default;
  static DBQzUUID Generate();  // random (version 4)
  // 32 hexadecimal digits, with or without dashes; false (and a null UUID) for anything else.
  static bool FromText(std::string_view text, DBQzUUID& out);

  bool IsNull() const;
  std::string ToText() const;  // 32 upper-case hexadecimal digits
  const uBYTE* GetBytes() const { return fBytes.data(); }
  void FromBytes(const void* bytes);  // 16 bytes

  bool operator==(const DBQzUUID& o) const { return fBytes == o.fBytes; }
  bool operator!=(const DBQzUUID& o) const { return fBytes != o.fBytes; }
  bool operator<(const DBQzUUID& o) const { return fBytes < o.fBytes; }

 private:
  std::array<uBYTE, 16> fBytes{};
};

}  // namespace nexa
