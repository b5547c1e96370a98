#pragma once
// Text of the two-byte scripts (Japanese, the Chinese scripts, Korean) as the compatibility
// layer's script manager sees it.
#include <cstdint>

namespace vuzorere {

// Mac script codes of the two-byte scripts.
constexpr int16_t smJapanese = 1;
constexpr int16_t smTradChinese = 2;
constexpr int16_t smKorean = 3;
constexpr int16_t smSimpChinese = 25;

constexpr int16_t smFirstByte = -1;
constexpr int16_t smSingleByte = 0;
constexpr int16_t smLastByte = 1;

// Whether a byte can start a two-byte character of the script (never for a one-byte script).
bool IsScriptLeadByte(uint8_t byte, int16_t script);

// The type of the byte at offset in the text: the text is walked from its start, so a byte that
// could be either is told by what precedes it. A lead byte whose trail would lie at or past
// the offset's end still counts as first byte. Single byte for every one-byte script and for a
// negative offset.
int16_t CharacterByteType(const void* text, int16_t offset, int16_t script);

}  // namespace vuzorere
