// Text commands. Positions and lengths count UTF-16 units from 1; a database not in Unicode
// mode holds its texts as bytes of the legacy character set, and the commands that take texts
// apart count those bytes there.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/base/QzApplicationFlags.h"

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "language/values/VDataSource.h"
#include "language/values/ValueCell.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/pictor/VPicture.h"
#include "platform/vuzorere/MacMemory.h"
#include "platform/vuzorere/MacScript.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

namespace {

VString TextParameter(const CommandCall& call, sLONG n) {
  VString text;
  GetTextParameter(call, n, text);
  return text;
}

std::string BytesParameter(const CommandCall& call, sLONG n) {
  std::string bytes;
  GetTextBytesParameter(call, n, bytes);
  return bytes;
}

// A part of a text, from a 0-based offset.
struct Range {
  sLONG from = 0, count = 0;
};

// Substring's part: parameters 2 and 3 (the rest of the text without a count).
Range SubstringRange(const CommandCall& call, sLONG length) {
  sLONG start = GetLongParameter(call, 2);
  sLONG count = call.parameterCount >= 3 ? GetLongParameter(call, 3) : length;
  if (start < 1) start = 1;
  if (start > length) return {};
  return {start - 1, std::max<sLONG>(0, std::min(count, length - start + 1))};
}

// Delete text's part: parameters 2 and 3, cut to the text.
Range DeleteRange(const CommandCall& call, sLONG length) {
  sLONG position = GetLongParameter(call, 2), count = GetLongParameter(call, 3);
  if (position < 1) position = 1;
  if (position > length || count <= 0) return {};
  return {position - 1, std::min(count, length - position + 1)};
}

// Overwrite text's part: from parameter 3 on, as many as the new characters but never past the
// end of the text; nothing from a position below 1.
Range OverwriteRange(const CommandCall& call, sLONG length, sLONG replacing) {
  sLONG position = GetLongParameter(call, 3);
  if (position < 1 || position > length) return {};
  return {position - 1, std::min(replacing, length - position + 1)};
}

// Insert text's place: parameter 3, at least the start and at most the end.
sLONG InsertOffset(const CommandCall& call, sLONG length) {
  return std::clamp<sLONG>(GetLongParameter(call, 3), 1, length + 1) - 1;
}

// A Unicode text is no set of bytes: the commands that change a text's bytes leave it as it is.
bool LeftAsIsInUnicodeMode(CommandCall& call) {
  if (!IsUnicodeCall(call)) return false;
  SetTextResult(call, TextParameter(call, 1));
  return true;
}

// Code-unit search from `start`; 0 when not found.
sLONG FindExact(const VString& text, const VString& pattern, sLONG start) {
  return text.FindRawString(pattern, start);
}

}  // namespace

void DoChangeCase(CommandCall& call, sLONG selector) {
  VString text = TextParameter(call, 1);
  if (selector == 1)
    text.ToUpperCase();
  else
    text.ToLowerCase();
  SetTextResult(call, text);
}

void DoPosition(CommandCall& call, sLONG) {
  VString pattern = TextParameter(call, 1), text = TextParameter(call, 2);
  sLONG start = 1;
  bool exact = false, wantLength = false;
  if (call.parameterCount >= 3) {
    if (IsStarParameter(call, 3))
      exact = true;
    else
      start = GetLongParameter(call, 3);
  }
  if (call.parameterCount >= 4) {
    if (IsStarParameter(call, 4)) {
      exact = true;
    } else {
      wantLength = true;
      exact = exact || IsStarParameter(call, 5);
    }
  }
  if (pattern.GetLength() == 0 || text.GetLength() == 0) {
    SetLongResult(call, 0);
    return;
  }
  if (start < 1) start = 1;
  sLONG found = 0, length = 0;
  if (start <= text.GetLength()) {
    if (exact) {
      found = FindExact(text, pattern, start);
      length = found ? pattern.GetLength() : 0;
    } else {
      found = text.Find(pattern, start, false, &length);
      if (!found) length = 0;
    }
  }
  if (wantLength) SetLongParameter(call, 4, length);
  SetLongResult(call, found);
}

void DoLength(CommandCall& call, sLONG) {
  SetLongResult(call, IsUnicodeCall(call) ? TextParameter(call, 1).GetLength() : sLONG(BytesParameter(call, 1).size()));
}

void DoCharacterCode(CommandCall& call, sLONG) {
  if (IsUnicodeCall(call)) {
    VString text = TextParameter(call, 1);
    SetLongResult(call, text.GetLength() ? sLONG(text[0]) : 0);
    return;
  }
  // The first byte, as a string of at most 15 bytes holds it; a script of two-byte characters
  // gives the character's Unicode code.
  std::string bytes = BytesParameter(call, 1).substr(0, 15);
  sLONG code = bytes.empty() ? 0 : uint8_t(bytes[0]);
  if (code >= 0x80 && IsNonRomanScript()) code = GetFirstCharCode(bytes.data(), sLONG(bytes.size()));
  SetLongResult(call, code);
}

void DoCharacter(CommandCall& call, sLONG) {
  sLONG code = GetLongParameter(call, 1);
  if (IsUnicodeCall(call)) {
    VString text;
    if (code >= 0 && code <= 0xFFFD) text.AppendUniChar(nexa::UniChar(code));
    SetTextResult(call, text);
    return;
  }
  // A byte; with a script of two-byte characters, the code's bytes but its leading zeros.
  std::string bytes;
  if (IsNonRomanScript()) {
    for (int shift = 24; shift >= 0; shift -= 8)
      if (const char byte = char(nexa::uLONG(code) >> shift); byte != 0 || !bytes.empty()) bytes += byte;
  } else if (code >= 0 && code < 256) {
    bytes = char(code);
  }
  SetLegacyTextResult(call, bytes);
}

void DoSubstring(CommandCall& call, sLONG) {
  if (IsUnicodeCall(call)) {
    VString text = TextParameter(call, 1);
    const Range part = SubstringRange(call, text.GetLength());
    SetTextResult(call, part.count > 0 ? text.GetSubString(part.from + 1, part.count) : VString());
  } else {
    std::string text = BytesParameter(call, 1);
    const Range part = SubstringRange(call, sLONG(text.size()));
    SetLegacyTextResult(call, text.substr(size_t(part.from), size_t(part.count)));
  }
}

void DoInsertText(CommandCall& call, sLONG) {
  if (IsUnicodeCall(call)) {
    VString text = TextParameter(call, 1), inserted = TextParameter(call, 2);
    const sLONG at = InsertOffset(call, text.GetLength());
    if (inserted.GetLength()) text.Insert(inserted, at + 1);
    SetTextResult(call, text);
  } else {
    std::string text = BytesParameter(call, 1), inserted = BytesParameter(call, 2);
    const sLONG at = InsertOffset(call, sLONG(text.size()));
    // What would not fit a legacy text leaves the text as it is.
    if (text.size() + inserted.size() < size_t(kMaxMacTextSize)) text.insert(size_t(at), inserted);
    SetLegacyTextResult(call, text);
  }
}

void DoDeleteText(CommandCall& call, sLONG) {
  if (IsUnicodeCall(call)) {
    VString text = TextParameter(call, 1);
    const Range part = DeleteRange(call, text.GetLength());
    if (part.count > 0) text.Remove(part.from + 1, part.count);
    SetTextResult(call, text);
  } else {
    std::string text = BytesParameter(call, 1);
    const Range part = DeleteRange(call, sLONG(text.size()));
    text.erase(size_t(part.from), size_t(part.count));
    SetLegacyTextResult(call, text);
  }
}

void DoOverwriteText(CommandCall& call, sLONG) {
  if (IsUnicodeCall(call)) {
    VString text = TextParameter(call, 1), replacement = TextParameter(call, 2);
    const Range part = OverwriteRange(call, text.GetLength(), replacement.GetLength());
    if (part.count > 0) text.Replace(replacement.GetSubString(1, part.count), part.from + 1, part.count);
    SetTextResult(call, text);
  } else {
    std::string text = BytesParameter(call, 1), replacement = BytesParameter(call, 2);
    const Range part = OverwriteRange(call, sLONG(text.size()), sLONG(replacement.size()));
    text.replace(size_t(part.from), size_t(part.count), replacement, 0, size_t(part.count));
    SetLegacyTextResult(call, text);
  }
}

void DoReplaceText(CommandCall& call, sLONG) {
  VString text = TextParameter(call, 1), old = TextParameter(call, 2), replacement = TextParameter(call, 3);
  sLONG count = INT_MAX;
  bool exact = false;
  if (call.parameterCount >= 4) {
    if (IsStarParameter(call, 4)) {
      exact = true;
    } else {
      count = GetLongParameter(call, 4);
      exact = IsStarParameter(call, 5);
    }
  }
  if (old.GetLength() && old.GetLength() <= text.GetLength() && count > 0) {
    // The result is built as the text is read, so each match costs its own length, not the
    // text's: a long text with many matches stays linear.
    std::vector<std::pair<sLONG, sLONG>> matches;
    if (exact) {
      for (sLONG at = 1; sLONG(matches.size()) < count && (at = FindExact(text, old, at)) != 0; at += old.GetLength())
        matches.emplace_back(at, old.GetLength());
    } else if (const nexa::VIntlMgr* intl = nexa::VIntlMgr::GetCurrentMgr()) {
      intl->FindAllStrings(text, old, 1, false, count, matches);
    }
    VString result;
    sLONG position = 1;
    for (const auto& [found, length] : matches) {
      result.AppendUniChars(text.GetCPointer() + position - 1, found - position);
      result.AppendString(replacement);
      position = found + length;
    }
    if (position > 1) {
      result.AppendUniChars(text.GetCPointer() + position - 1, text.GetLength() - position + 1);
      text = result;
    }
  }
  SetTextResult(call, text);
}

// A Unicode text is left as it is; legacy bytes go through the system script's transliteration,
// whose failure gives an empty text.
void DoLegacyTextTransform(CommandCall& call, sLONG) {
  if (LeftAsIsInUnicodeMode(call)) return;
  const std::string text = BytesParameter(call, 1);
  const auto target = int16_t(GetLongParameter(call, 2));
  const sLONG mask = GetLongParameter(call, 3);
  if (GetPendingLanguageErrorCode() != 0) return;
  vuzorere::Handle source = vuzorere::NewHandle(vuzorere::Size(text.size()));
  vuzorere::Handle transliterated = vuzorere::NewHandle(0);
  std::string result;
  if (source && transliterated) {
    if (!text.empty()) std::memcpy(*source, text.data(), text.size());
    if (vuzorere::TransliterateText(source, transliterated, target, mask, vuzorere::smSystemScript) == 0)
      result.assign(*transliterated, size_t(vuzorere::GetHandleSize(transliterated)));
  }
  if (source) vuzorere::DisposeHandle(source);
  if (transliterated) vuzorere::DisposeHandle(transliterated);
  SetLegacyTextResult(call, result);
}

namespace {

// The words of a text into the array parameter, in order; with the `*` each word once.
void FillKeywordArray(CommandCall& call, const VString& text) {
  bool distinct = IsStarParameter(call, 3);
  std::vector<nexa::VTextRange> ranges;
  if (const nexa::VIntlMgr* intl = nexa::VIntlMgr::GetCurrentMgr()) intl->GetWordBoundaries(text, ranges);
  std::vector<VString> words;
  for (const nexa::VTextRange& range : ranges) {
    VString word = text.GetSubString(range.fStart, range.fLength);
    bool known = false;
    for (size_t i = 0; distinct && !known && i < words.size(); ++i) known = words[i].EqualToString(word, false);
    if (!known) words.push_back(std::move(word));
  }
  SetTextArrayParameter(call, 2, words);
}

}  // namespace

void DoTextKeywords(CommandCall& call, sLONG) {
  VString text = TextParameter(call, 1);
  if (GetPendingLanguageErrorCode() == 0) FillKeywordArray(call, text);
}

void DoPictureKeywords(CommandCall& call, sLONG) {
  nexa::VPicture picture;
  DataSourceRef source(GetParameterDataSource(call, 1, true));
  if (!source || source->GetPicture(picture) != 0) {
    RaiseCallError(kCmdErrNotAPicture, call);
    return;
  }
  VString keywords;
  picture.GetKeywords(keywords);
  FillKeywordArray(call, keywords);
}

namespace {

// The Windows byte of each Mac byte from 128 on; the two sets are permutations of each other.
constexpr uint8_t kMacToWindows[128] = {
    196, 197, 199, 201, 209, 214, 220, 225, 224, 226, 228, 227, 229, 231, 233, 232,  //
    234, 235, 237, 236, 238, 239, 241, 243, 242, 244, 246, 245, 250, 249, 251, 252,  //
    134, 176, 162, 163, 167, 149, 182, 223, 174, 169, 153, 180, 168, 164, 198, 216,  //
    129, 177, 141, 142, 165, 181, 143, 144, 222, 254, 157, 170, 186, 166, 230, 248,  //
    191, 161, 172, 178, 131, 179, 253, 171, 187, 133, 160, 192, 195, 213, 140, 156,  //
    150, 151, 147, 148, 145, 146, 247, 190, 255, 159, 189, 128, 139, 155, 138, 154,  //
    135, 183, 130, 132, 137, 194, 202, 193, 203, 200, 205, 206, 207, 204, 211, 212,  //
    173, 210, 218, 219, 217, 208, 136, 152, 175, 188, 221, 215, 184, 158, 240, 185,
};

constexpr uint8_t kMacEllipsis = 201;

uint8_t MacByteOfWindowsByte(uint8_t windows) {
  static const auto inverse = [] {
    std::array<uint8_t, 128> table {};
    for (int mac = 0; mac < 128; ++mac) table[size_t(kMacToWindows[mac] - 128)] = uint8_t(mac + 128);
    return table;
  }();
  return inverse[size_t(windows - 128)];
}

}  // namespace

// Mac to Windows text: a Unicode text is no set of bytes and stays as it is. Legacy bytes take
// the Windows line ends, the ellipsis as three full stops, and the Windows bytes of the others.
void Command_463(CommandCall& call, sLONG) {
  if (LeftAsIsInUnicodeMode(call)) return;
  std::string windows;
  for (const char c : BytesParameter(call, 1)) {
    const uint8_t byte = uint8_t(c);
    if (byte == '\r')
      windows += "\r\n";
    else if (byte == kMacEllipsis)
      windows += "...";
    else
      windows += char(byte < 128 ? byte : kMacToWindows[byte - 128]);
  }
  SetLegacyTextResult(call, windows);
}

// Windows to Mac text: in legacy bytes the line feeds go and the others take their Mac bytes.
void Command_464(CommandCall& call, sLONG) {
  if (LeftAsIsInUnicodeMode(call)) return;
  std::string mac;
  for (const char c : BytesParameter(call, 1)) {
    const uint8_t byte = uint8_t(c);
    if (byte != '\n') mac += char(byte < 128 ? byte : MacByteOfWindowsByte(byte));
  }
  SetLegacyTextResult(call, mac);
}
