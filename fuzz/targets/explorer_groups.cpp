// An explorer group's stored members ('#GRP'), as a structure brings it: the first byte chooses
// today's layout or the one of earlier versions, the rest is the data. What a reader accepts is
// written in today's layout and must read back as the same members.
#include <cstdlib>
#include <vector>

#include "design/explorer/ObjectQzGroup.h"
#include "fuzz/FuzzTarget.h"

QZ_FUZZ_TARGET(explorer_groups) {
  using namespace nexa;
  if (size < 1 || size > 1 << 16) return 0;
  const std::vector<uBYTE> stored(data + 1, data + size);
  std::vector<GroupEntry> entries;
  const bool read = data[0] & 1 ? ReadLegacyGroupEntries(stored, entries) : ReadGroupEntries(stored, entries);
  if (!read) return 0;
  std::vector<GroupEntry> again;
  if (!ReadGroupEntries(WriteGroupEntries(entries), again) || again != entries) std::abort();
  return 0;
}
