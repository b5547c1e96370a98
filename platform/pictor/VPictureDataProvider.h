#pragma once
// The encoded bytes of a picture (a file's content, a blob, a resource), shared by the picture
// data made from them. Immutable once made.
#include <vector>

#include "platform/fundus/VFilePath.h"
#include "platform/fundus/VObject.h"

namespace nexa {

class VFile;

class VPictureDataProvider : public VRefCountable {
 public:
  static VPictureDataProvider* Create(const void* data, VSize size);  // copies
  // The toolbox's long form: the bytes from offset on (the kind is not used here).
  static VPictureDataProvider* Create(const void* data, sLONG kind, VSize size, VSize offset);
  static VPictureDataProvider* Create(std::vector<uBYTE>&& data);
  // Reads the whole file; null and the file's error when it cannot.
  static VPictureDataProvider* Create(const VFile& file, VError* outError = nullptr);

  const uBYTE* GetDataPtr() const { return fData.data(); }
  VSize GetDataSize() const { return fData.size(); }
  const std::vector<uBYTE>& GetData() const { return fData; }
  // The file the bytes came from; empty otherwise.
  const VFilePath& GetFilePath() const { return fPath; }

 private:
  VPictureDataProvider() = default;
  ~VPictureDataProvider() override = default;

  std::vector<uBYTE> fData;
  VFilePath fPath;
};

}  // namespace nexa
