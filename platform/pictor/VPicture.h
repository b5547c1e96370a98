#pragma once
// A picture value: its stored bytes and what they are (the toolbox's own picture data, or a
// Macintosh PICT). Pictures are not reference counted: each holder owns its own object.
#include <vector>

#include "platform/fundus/VValue.h"

namespace nexa {

class VPicture : public VValue {
 public:
  enum class DataKind : uint8_t { None, Native, MacPict };

  VPicture();
  VPicture(const VPicture& other);
  VPicture& operator=(const VPicture& other);
  ~VPicture() override;

  ValueKind GetValueKind() const override { return VK_IMAGE; }
  VValue* Clone() const override { return new VPicture(*this); }

  // Takes over another picture's data (shared bytes are copied here).
  void FromVPicture_Retain(const VPicture& source, bool keepSettings = false, bool keepCache = false);
  // A Macintosh PICT from its bytes.
  void FromPtr(const void* data, VSize size);
  // The toolbox's own picture data (image file bytes), kept as they are.
  void FromData(const void* data, VSize size, DataKind kind = DataKind::Native);
  void Clear();

  bool IsEmpty() const { return fData.empty(); }
  DataKind GetDataKind() const { return fKind; }
  VSize GetDataSize() const { return fData.size(); }
  const std::vector<uint8_t>& GetData() const { return fData; }
  bool IsSamePictData(const VPicture* other) const;

  // The picture's BLOB form: "VPic", a kind byte, three zero bytes, a big-endian 32-bit size
  // and the data. IsVPictureData tells it apart from a Macintosh PICT.
  VError SaveToBlob(std::vector<uint8_t>& out) const;
  static bool IsVPictureData(const void* data, VSize size);
  VError ReadFromBlob(const void* data, VSize size);

 private:
  std::vector<uint8_t> fData;
  DataKind fKind = DataKind::None;
};

}  // namespace nexa
