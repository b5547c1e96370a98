#include "platform/pictor/VPictureDataProvider.h"

#include "platform/fundus/VFile.h"

namespace nexa {

VPictureDataProvider* VPictureDataProvider::Create(const void* data, VSize size) {
  auto* p = new VPictureDataProvider;
  if (data && size) p->fData.assign(static_cast<const uBYTE*>(data), static_cast<const uBYTE*>(data) + size);
  return p;
}

VPictureDataProvider* VPictureDataProvider::Create(const void* data, sLONG, VSize size, VSize offset) {
  if (!data || offset > size) return Create(nullptr, 0);
  return Create(static_cast<const uBYTE*>(data) + offset, size - offset);
}

VPictureDataProvider* VPictureDataProvider::Create(std::vector<uBYTE>&& data) {
  auto* p = new VPictureDataProvider;
  p->fData = std::move(data);
  return p;
}

VPictureDataProvider* VPictureDataProvider::Create(const VFile& file, VError* outError) {
  std::vector<uBYTE> bytes;
  VError err = file.GetContent(bytes);
  if (outError) *outError = err;
  if (err != VE_OK) return nullptr;
  VPictureDataProvider* p = Create(std::move(bytes));
  p->fPath = file.GetPath();
  return p;
}

}  // namespace nexa
