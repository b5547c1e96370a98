#include "resources/VResourceChain.h"

#include "legacy/compat/MacCharset.h"

using namespace nexa;

void VResourceChain::AddContainer(CPseudoResContainer* container) {
  if (container) fContainers.emplace_back(container);
}

void VResourceChain::AddResourceFile(VLegacyResourceFile* file) {
  if (file) fFiles.emplace_back(file);
}

bool VResourceChain::GetResource(OsType type, sLONG id, std::vector<uBYTE>& out, VString* outName) const {
  for (const auto& c : fContainers)
    if (c->GetResource(type, id, out, outName) == 0) return true;
  for (const auto& f : fFiles)
    if (f->GetResource(type, id, out, outName)) return true;
  out.clear();
  return false;
}

sWORD OpenResourceFileOfFile(const std::string& path, bool, VRefPtr<VLegacyResourceFile>& out) {
  return VLegacyResourceFile::Open(path, out);
}

bool GetIndexedStringFromList(const std::vector<uBYTE>& list, sLONG index, VString& out) {
  out.Clear();
  if (list.size() < 2 || index < 1) return false;
  // The count is the big-endian word the string list was stored with.
  const sLONG count = sLONG(list[0]) << 8 | list[1];
  if (index > count) return false;
  size_t at = 2;
  for (sLONG i = 1; i < index; ++i) {
    if (at >= list.size()) return false;
    at += 1 + size_t(list[at]);
  }
  if (at >= list.size() || at + 1 + list[at] > list.size()) return false;
  return list[at] > 0 && MacStringToVString(&list[at + 1], list[at], out);
}
