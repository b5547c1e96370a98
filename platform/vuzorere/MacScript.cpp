#include "platform/vuzorere/MacScript.h"

namespace vuzorere {

bool IsScriptLeadByte(uint8_t byte, int16_t script) {
  switch (script) {
    case smJapanese:  // Shift-JIS
      return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case smTradChinese:  // Big5
    case smKorean:       // EUC-KR / UHC
    case smSimpChinese:  // GB 2312 / GBK
      return byte >= 0x81 && byte <= 0xFE;
    default:
      return false;
  }
}

int16_t CharacterByteType(const void* text, int16_t offset, int16_t script) {
  if (!text || offset < 0) return smSingleByte;
  const auto* bytes = static_cast<const uint8_t*>(text);
  int16_t type = smSingleByte;
  for (int i = 0; i <= offset; ++i) {
    if (type == smFirstByte) {
      type = smLastByte;
    } else {
      type = IsScriptLeadByte(bytes[i], script) ? smFirstByte : smSingleByte;
    }
  }
  return type;
}

}  // namespace vuzorere
