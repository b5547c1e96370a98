#include "resources/VLegacyResourceFile.h"

#include <fstream>
#include <iterator>

#include "legacy/compat/MacCharset.h"

using namespace nexa;

namespace {

struct Reader {
  const std::vector<uBYTE>& b;
  bool ok = true;
  uLONG Get(size_t at, int bytes) {
    if (at + size_t(bytes) > b.size()) {
      ok = false;
      return 0;
    }
    uLONG v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | b[at + size_t(i)];
    return v;
  }
};

}  // namespace

sWORD VLegacyResourceFile::Open(const std::string& path, VRefPtr<VLegacyResourceFile>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return -43;
  std::vector<uBYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto file = VRefPtr<VLegacyResourceFile>::Adopt(new VLegacyResourceFile);
  if (!file->Parse(bytes)) return -39;
  file->fPath = path;
  out = file;
  return 0;
}

bool VLegacyResourceFile::Parse(const std::vector<uBYTE>& bytes) {
  fResources.clear();
  Reader r{bytes};
  const size_t dataOffset = r.Get(0, 4), mapOffset = r.Get(4, 4);
  if (!r.ok) return false;
  const size_t typeList = mapOffset + r.Get(mapOffset + 24, 2);
  const size_t nameList = mapOffset + r.Get(mapOffset + 26, 2);
  const size_t typeCount = (r.Get(typeList, 2) + 1) & 0xFFFF;
  if (!r.ok) return false;
  for (size_t t = 0; t < typeCount && r.ok; ++t) {
    const size_t entry = typeList + 2 + 8 * t;
    OsType type = r.Get(entry, 4);
    const size_t count = (r.Get(entry + 4, 2) + 1) & 0xFFFF;
    const size_t refs = typeList + r.Get(entry + 6, 2);
    for (size_t i = 0; i < count && r.ok; ++i) {
      const size_t ref = refs + 12 * i;
      sLONG id = sWORD(r.Get(ref, 2));
      uLONG nameOffset = r.Get(ref + 2, 2);
      size_t data = dataOffset + r.Get(ref + 5, 3);
      size_t length = r.Get(data, 4);
      if (!r.ok || data + 4 + length > bytes.size()) return false;
      Entry e;
      e.data.assign(bytes.begin() + long(data + 4), bytes.begin() + long(data + 4 + length));
      if (nameOffset != 0xFFFF) {
        size_t at = nameList + nameOffset;
        size_t n = r.Get(at, 1);
        if (!r.ok || at + 1 + n > bytes.size()) return false;
        MacStringToVString(&bytes[at + 1], sLONG(n), e.name);
      }
      fResources[{type, id}] = std::move(e);
    }
  }
  return r.ok;
}

bool VLegacyResourceFile::GetResource(OsType type, sLONG id, std::vector<uBYTE>& out, VString* outName) const {
  auto it = fResources.find({type, id});
  if (it == fResources.end()) return false;
  out = it->second.data;
  if (outName) *outName = it->second.name;
  return true;
}

std::vector<sLONG> VLegacyResourceFile::GetResourceIDs(OsType type) const {
  std::vector<sLONG> ids;
  for (const auto& [key, entry] : fResources)
    if (key.first == type) ids.push_back(key.second);
  return ids;
}
