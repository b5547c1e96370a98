#include "platform/pictor/CSVGDocument.h"

#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"

namespace nexa {

const std::vector<uBYTE>* GetSVGData(const VPicture& picture, VRefPtr<VPictureData>& outData) {
  outData = VRefPtr<VPictureData>::Adopt(picture.RetainPictDataByIdentifier(VString(".svg")));
  const std::vector<uBYTE>* bytes = outData ? &outData->GetData() : nullptr;
  return bytes && !bytes->empty() ? bytes : nullptr;
}

}  // namespace nexa
