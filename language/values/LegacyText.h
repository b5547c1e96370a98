#pragma once
// Legacy text payloads: a 16-bit length (the byte count up to 32000, else -1 and the block's
// size counts) and a block of legacy-charset bytes.
#include "language/values/ValueCell.h"

// The byte count: the length when not negative, else the block's size (0 without block).
nexa::sLONG LegacyTextLength(const LegacyTextPayload* text);
// The length member for a block of that size.
nexa::sWORD LegacyTextLengthForSize(nexa::sLONG8 size);

// Takes ownership of a block as a new text. A block over 32000 bytes is cut to 32000; on a
// non-Roman system it is re-encoded within 32000 bytes instead (no character cut) and the
// length becomes -1.
void MakeLegacyTextPayload(Handle block, LegacyTextPayload* payload);
// A duplicate of the bytes into a target that owns nothing; false (target empty) without memory.
bool CopyLegacyTextPayload(const LegacyTextPayload* source, LegacyTextPayload* target);
// The two ranges one after the other, at most 32000 bytes together: the second is cut to what
// remains; a first range over 32000 bytes is cut and the second dropped. Join makes a new block
// (the payload owns nothing); SetLegacyTextJoined reuses the payload's block.
bool JoinLegacyTextPayload(const void* bytes1, const void* bytes2, nexa::sLONG count1, nexa::sLONG count2,
                           LegacyTextPayload* payload);
bool SetLegacyTextJoined(LegacyTextPayload* payload, const void* bytes1, const void* bytes2, nexa::sLONG count1,
                         nexa::sLONG count2);
// Below 1 the block goes; otherwise it is resized or made. False without memory.
bool SetLegacyTextSize(LegacyTextPayload* payload, nexa::sLONG size);
bool SetLegacyTextBytes(LegacyTextPayload* payload, const void* bytes, nexa::sLONG count);
// The source's bytes into the target's block; a null source empties the target.
bool SetLegacyTextFrom(LegacyTextPayload* target, const LegacyTextPayload* source);
bool PStringToLegacyTextPayload(const uint8_t* pstring, LegacyTextPayload* payload);
