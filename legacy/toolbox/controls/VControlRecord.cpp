#include "legacy/toolbox/controls/VControlRecord.h"

#include <algorithm>
#include <cstring>

#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/strings/VString.h"

namespace oldbox {

bool VControlRecord::Read(VResourceFile* file, uLONG type, sWORD number, sLONG minimum) {
  fBytes.clear();
  fFile = file;
  if (!file || number == 0) return false;
  bool copy = false;
  VHandle handle = file->GetResource(type, number, &copy);
  if (!handle) return false;
  const char* data = file->LockResource(handle);
  const sLONG size = data ? file->GetResourceSize(handle) : 0;
  if (size > 0) fBytes.assign(data, data + size);
  file->UnlockResource(handle);
  file->ReleaseResource(handle);
  if (Size() < minimum) {
    fBytes.clear();
    return false;
  }
  return true;
}

sLONG VControlRecord::Long(sLONG at) const {
  if (!Has(at, 4)) return 0;
  sLONG value;
  std::memcpy(&value, fBytes.data() + at, 4);
  return value;
}

sWORD VControlRecord::Word(sLONG at) const {
  if (!Has(at, 2)) return 0;
  sWORD value;
  std::memcpy(&value, fBytes.data() + at, 2);
  return value;
}

std::vector<uBYTE> VControlRecord::PascalText(sLONG at, sLONG field) const {
  if (!Has(at, 1)) return std::vector<uBYTE>(1, 0);
  const sLONG room = std::min(field - 1, Size() - at - 1);
  const sLONG length = std::clamp<sLONG>(fBytes[size_t(at)], 0, std::max<sLONG>(room, 0));
  // Sized at once: growing a one-byte vector made the optimiser warn of a copy out of bounds.
  std::vector<uBYTE> text(size_t(length) + 1, 0);
  text[0] = uBYTE(length);
  std::copy_n(fBytes.begin() + at + 1, length, text.begin() + 1);
  return text;
}

void VControlRecord::Title(VString& out, sLONG at, sLONG field) const {
  out.Clear();
  std::vector<uBYTE> text = PascalText(at, field);
  if (text[0] == 0) return;
  if (fFile)
    fFile->ResolveStringRef(out, text.data());
  else
    out.SetMacPString(text.data());
}

}  // namespace oldbox
