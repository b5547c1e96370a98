#pragma once
// Text of the two-byte scripts (Japanese, the Chinese scripts, Korean) as the compatibility
// layer's script manager sees it.
#include <cstdint>

#include "platform/fundus/VTextConverters.h"
#include "platform/vuzorere/MacMemory.h"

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

// The script of the system (smSystemScript names it) and the set of its one-byte characters;
// Roman in the Mac Roman set until start-up says otherwise.
constexpr int16_t smRoman = 0;
constexpr int16_t smSystemScript = -1;
void SetSystemScript(int16_t script, nexa::CharSet oneByteSet);
int16_t GetSystemScript();

// Transliteration targets: the form in the low byte, the case in the modifiers.
constexpr int16_t smTransAscii = 0;
constexpr int16_t smTransNative = 1;
constexpr int16_t smTransCase = 0xFE;
constexpr int16_t smTransLower = 0x4000;
constexpr int16_t smTransUpper = int16_t(0x8000);
// The classes of characters a transliteration changes.
constexpr int32_t smMaskAscii = 1;
constexpr int32_t smMaskNative = 2;
constexpr int32_t smMaskAll = -1;

// The text of srcHandle into dstHandle (resized to it), its characters of the source mask's
// classes made of the target's form and case. ASCII characters are of both forms, and so are
// the other one-byte characters of a Roman script; the two-byte characters of a script keep
// their form. A case modifier changes the letters of the classes that have the other case in
// one byte. 0, paramErr for a target of no known form or a missing handle, memFullErr.
OSErr TransliterateText(Handle srcHandle, Handle dstHandle, int16_t target, int32_t srcMask, int16_t script);

}  // namespace vuzorere
