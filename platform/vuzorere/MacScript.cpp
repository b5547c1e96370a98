#include "platform/vuzorere/MacScript.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fundus/VString.h"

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

namespace {

std::atomic<int16_t> gSystemScript{smRoman};
std::atomic<nexa::CharSet> gOneByteSet{nexa::VTC_MAC_ROMAN};

bool IsTwoByteScript(int16_t script) {
  return script == smJapanese || script == smTradChinese || script == smKorean || script == smSimpChinese;
}

// The byte in the other case: through the set's Unicode character for a byte from 0x80 on; the
// byte itself when the other case is no one byte of the set.
uint8_t ByteInCase(uint8_t byte, bool upper, nexa::CharSet set) {
  if (byte < 0x80) {
    if (upper && byte >= 'a' && byte <= 'z') return uint8_t(byte - 'a' + 'A');
    if (!upper && byte >= 'A' && byte <= 'Z') return uint8_t(byte - 'A' + 'a');
    return byte;
  }
  nexa::VTextConverters* converters = nexa::VTextConverters::Get();
  nexa::VString character;
  if (!converters->ConvertToVString(&byte, 1, set, character) || character.GetLength() != 1) return byte;
  if (upper)
    character.ToUpperCase();
  else
    character.ToLowerCase();
  std::vector<char> back;
  if (!converters->ConvertFromVString(character, set, back) || back.size() != 1) return byte;
  nexa::VString again;
  // A byte the set has no character for comes back as a substitute: keep the original then.
  if (!converters->ConvertToVString(back.data(), 1, set, again) || !again.EqualToString(character, true)) return byte;
  return uint8_t(back[0]);
}

}  // namespace

void SetSystemScript(int16_t script, nexa::CharSet oneByteSet) {
  gSystemScript = script;
  gOneByteSet = oneByteSet;
}

int16_t GetSystemScript() { return gSystemScript; }

OSErr TransliterateText(Handle srcHandle, Handle dstHandle, int16_t target, int32_t srcMask, int16_t script) {
  const int form = target & 0xFF;
  if (!srcHandle || !dstHandle || (form != smTransAscii && form != smTransNative && form != smTransCase))
    return paramErr;
  if (script == smSystemScript) script = gSystemScript;
  const bool twoByte = IsTwoByteScript(script);
  const bool upper = (target & smTransUpper) != 0, lower = (target & smTransLower) != 0;
  const nexa::CharSet set = gOneByteSet;
  const Size size = GetHandleSize(srcHandle);
  std::string text(*srcHandle, *srcHandle + size);
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = uint8_t(text[i]);
    if (twoByte && IsScriptLeadByte(byte, script) && i + 1 < text.size()) {
      ++i;  // a two-byte character keeps its form and has no case here
      continue;
    }
    const bool ascii = byte < 0x80;
    if ((srcMask & (ascii ? smMaskAscii : smMaskNative)) == 0 || (!ascii && twoByte)) continue;
    if (upper != lower) text[i] = char(ByteInCase(byte, upper, set));
  }
  SetHandleSize(dstHandle, Size(text.size()));
  if (MemError() != 0) return memFullErr;
  if (!text.empty()) std::memcpy(*dstHandle, text.data(), text.size());
  return 0;
}

}  // namespace vuzorere
