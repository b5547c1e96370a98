// Texts in the legacy and other character sets, as documents, fields and the network bring them:
// whole-block conversion to Unicode, the streaming conversion a file reader makes in small
// pieces (a character cut at a piece's end waits for the next), and back. The first byte picks
// the character set.
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VTextConverters.h"

QZ_FUZZ_TARGET(text_convert) {
  using namespace nexa;
  if (size < 1 || size > 1 << 18) return 0;
  static const CharSet kSets[] = {
      VTC_DEFAULT_TEXT, VTC_UTF_16_BIGENDIAN, VTC_UTF_16_SMALLENDIAN, VTC_UTF_32_BIGENDIAN, VTC_UTF_32_SMALLENDIAN,
      VTC_UCS_4_BIGENDIAN, VTC_UCS_4_SMALLENDIAN, VTC_UTF_8, VTC_UTF_7, VTC_MAC_ROMAN, VTC_MAC_CENTRAL_EUROPE,
      VTC_WINDOWS_1252, VTC_SHIFT_JIS, VTC_US_ASCII, VTC_ISO_8859_1, VTC_MAC_CYRILLIC, VTC_MAC_GREEK, VTC_MAC_TURKISH,
      VTC_WINDOWS_1250, VTC_WINDOWS_1251, VTC_WINDOWS_1256, VTC_WINDOWS_874, VTC_ISO_8859_2, VTC_ISO_8859_8,
      VTC_ISO_8859_11, VTC_EUC_JP, VTC_ISO_2022_JP, VTC_GB2312, VTC_GBK, VTC_GB18030, VTC_BIG5, VTC_BIG5_HKSCS,
      VTC_EUC_KR, VTC_WINDOWS_949, VTC_KOI8_R, VTC_IBM_437, VTC_IBM_866};
  const CharSet set = kSets[data[0] % (sizeof kSets / sizeof kSets[0])];
  const uint8_t piece = uint8_t(1 + (data[0] >> 3) % 16);
  data += 1;
  size -= 1;
  VTextConverters* converters = VTextConverters::Get();
  VString whole;
  converters->ConvertToVString(data, size, set, whole);
  std::vector<char> back;
  converters->ConvertFromVString(whole, set, back);
  // In small pieces, as a file is read.
  if (VRefPtr<VToUnicodeConverter> reader = VRefPtr<VToUnicodeConverter>::Adopt(converters->RetainToUnicodeConverter(set))) {
    UniChar out[64];
    size_t at = 0;
    for (int steps = 0; at < size && steps < 1 << 16; ++steps) {
      const VSize offered = std::min<size_t>(piece, size - at);
      VSize consumed = 0;
      VIndex produced = 0;
      if (!reader->Convert(data + at, offered, &consumed, out, 64, &produced)) break;
      if (consumed > offered || produced > 64) __builtin_trap();
      if (consumed == 0) {
        if (offered == size - at) break;  // a character cut at the very end
        // Not even one character in this piece: offer more next time.
        const VSize more = std::min<size_t>(size - at, 8);
        if (!reader->Convert(data + at, more, &consumed, out, 64, &produced) || consumed == 0) break;
      }
      at += consumed;
    }
  }
  return 0;
}
