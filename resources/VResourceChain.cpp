#include "resources/VResourceChain.h"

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
