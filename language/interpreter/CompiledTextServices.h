#pragma once
// Services of compiled code on strings and texts (entry-table slots in brackets). A short
// string source is a length-prefixed string; a short string target is the payload of a
// declared-length string (type 24), never written beyond its declared length (a longer result
// is cut, and with range checking error 4 is raised). A text is a legacy text payload (type 2),
// a Unicode text the payload of type 33.
#include <cstdint>

#include "language/values/ValueCell.h"

struct CompiledProcessFrame;

// [3] into a legacy text.
void CompiledShortStringToText(CompiledProcessFrame* frame, const uint8_t* source, LegacyTextPayload* target);
// [4] a copy of the text; the Unicode form shares the source's buffer.
void CompiledTextToText(CompiledProcessFrame* frame, const LegacyTextPayload* source, LegacyTextPayload* target);
void CompiledUniTextToUniText(CompiledProcessFrame* frame, const TextPayload* source, TextPayload* target);
// [5], [20] and [6].
void CompiledShortStringToShortString(CompiledProcessFrame* frame, const uint8_t* source, FixedStringPayload* target);
void CompiledTextToShortString(CompiledProcessFrame* frame, const LegacyTextPayload* source, FixedStringPayload* target);
// [7] target = a followed by b (b comes first).
void CompiledConcatTexts(CompiledProcessFrame* frame, const LegacyTextPayload* b, const LegacyTextPayload* a,
                         LegacyTextPayload* target);
// These raise the interpreter's error for a text longer than the longest text, which leaves the
// target as it was. The join answers false after it (the generated code stops its statement).
void CompiledConcatUniTexts(CompiledProcessFrame* frame, const TextPayload* b, const TextPayload* a, TextPayload* target);
bool CompiledJoinUniTexts(CompiledProcessFrame* frame, const TextPayload* b, const TextPayload* a, TextPayload* target);
// target followed by added, in place when the target's buffer is its own and has the room (else
// a new one with room to grow, or of the exact size; without any, the memory error and the text
// kept); added may be the target. False after an error.
bool CompiledAppendUniText(CompiledProcessFrame* frame, TextPayload* target, const TextPayload* added);
// [8] short string then text, [9] text then short string, [10] a then b.
void CompiledConcatTextShortIntoText(CompiledProcessFrame* frame, const LegacyTextPayload* text, const uint8_t* shortString,
                                     LegacyTextPayload* target);
void CompiledConcatShortTextIntoText(CompiledProcessFrame* frame, const uint8_t* shortString, const LegacyTextPayload* text,
                                     LegacyTextPayload* target);
void CompiledConcatShortsIntoText(CompiledProcessFrame* frame, const uint8_t* b, const uint8_t* a, LegacyTextPayload* target);
// [11] to [14]: the same into short strings.
void CompiledConcatTextsIntoShort(CompiledProcessFrame* frame, const LegacyTextPayload* b, const LegacyTextPayload* a,
                                  FixedStringPayload* target);
void CompiledConcatTextShortIntoShort(CompiledProcessFrame* frame, const LegacyTextPayload* text, const uint8_t* shortString,
                                      FixedStringPayload* target);
void CompiledConcatShortTextIntoShort(CompiledProcessFrame* frame, const uint8_t* shortString, const LegacyTextPayload* text,
                                      FixedStringPayload* target);
void CompiledConcatShortsIntoShort(CompiledProcessFrame* frame, const uint8_t* b, const uint8_t* a, FixedStringPayload* target);
// [15], [16] character p (from 1); outside the string an empty result, and error 5 with range
// checking. The one-character result is a length-prefixed string (2 bytes).
void CompiledShortStringCharacter(CompiledProcessFrame* frame, nexa::sLONG position, const uint8_t* source, uint8_t* result);
void CompiledTextCharacter(CompiledProcessFrame* frame, nexa::sLONG position, const LegacyTextPayload* source,
                           uint8_t* result);
void CompiledUniTextCharacter(CompiledProcessFrame* frame, nexa::sLONG position, const TextPayload* source,
                              TextPayload* result);
// [21] length byte and bytes.
void CompiledShortStringToPString(CompiledProcessFrame* frame, const uint8_t* source, uint8_t* buffer);
// [33] the first character of the source at position p of the target (text or declared-length
// string cells; Unicode payloads). Error 6 for an empty source, 5 outside the target.
void CompiledSetCharacter(CompiledProcessFrame* frame, nexa::sLONG position, const ValueCell* source, ValueCell* target);
void CompiledSetUniCharacter(CompiledProcessFrame* frame, nexa::sLONG position, const TextPayload* source,
                             TextPayload* target);
// [44], [45] code of the first character, 0 when empty.
nexa::sLONG CompiledTextCharCode(CompiledProcessFrame* frame, const LegacyTextPayload* text);
nexa::sLONG CompiledUniTextCharCode(CompiledProcessFrame* frame, const TextPayload* text);
nexa::sLONG CompiledShortStringCharCode(CompiledProcessFrame* frame, const uint8_t* source);
// [46] length.
nexa::sLONG CompiledTextLength(CompiledProcessFrame* frame, const LegacyTextPayload* text);
nexa::sLONG CompiledUniTextLength(CompiledProcessFrame* frame, const TextPayload* text);
// [47], [48] a legacy text loses its block; a Unicode text drops its reference ([47] leaves the
// fields, [48] empties the payload with a new tag).
void CompiledEmptyText(CompiledProcessFrame* frame, LegacyTextPayload* text);
void CompiledReleaseUniText(CompiledProcessFrame* frame, TextPayload* text);
void CompiledEmptyUniText(CompiledProcessFrame* frame, TextPayload* text);

// The character of a text cell at a position as the interpreter's character index reads it (the
// position rounded as an index): a one-character text into `out` (emptied first), else error 53
// raised at the line, `out` left empty, and true answered.
bool CompiledCharacterOfText(CompiledProcessFrame* frame, const ValueCell* text, double position, ValueCell* out);
