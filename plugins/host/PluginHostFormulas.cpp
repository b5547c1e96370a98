#include "plugins/host/PluginHostFormulas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "database/VDBBaseContext.h"
#include "database/VQzDatabase.h"
#include "design/MethodText.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VQzTokens.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ValueCell.h"
#include "legacy/compat/MacCharset.h"
#include "legacy/compat/MacStringCompare.h"
#include "legacy/compat/VSwapMgr.h"
#include "platform/fundus/VString.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/host/PluginHostDataServices.h"
#include "plugins/host/PluginHostRecords.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr int16_t kTokenRefused = -1, kBadParameter = -50, kTokenNoMemory = -108, kNullHandle = -109;
constexpr sLONG kFmLongestText = 32000;

uint32_t FmSwapped(uint32_t v) { return __builtin_bswap32(v); }

uint32_t FmWord(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void FmPutWord(std::vector<uint8_t>& out, size_t at, uint32_t v, bool swap) {
  if (swap) v = FmSwapped(v);
  std::memcpy(out.data() + at, &v, 4);
}

// The formula text of a call: the Unicode text on the Unicode path when it has one, else the
// Mac text of the block at the handle field. False when neither holds a text of at most 32,000
// characters.
bool FmFormulaText(const QzHostCallBlock& b, const QzHostCallBlockUni* unicode, VString& out) {
  out.Clear();
  if (unicode && unicode->text.units && unicode->text.length > 0) {
    if (unicode->text.length > kFmLongestText) return false;
    for (int32_t i = 0; i < unicode->text.length; ++i) out.AppendUniChar(unicode->text.units[i]);
    return true;
  }
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!ReadPluginBlock(b.handle, data, size) || size == 0 || size > size_t(kFmLongestText)) return false;
  MacStringToVString(data, sLONG(size), out);
  return true;
}

// Runs code in the caller's method (which may call plug-in commands in turn); the language's
// error is answered and the caller's pending one put back.
int16_t FmRunTokens(calcblock* calc, VQzTokens* tokens, ValueCell* result) {
  VDBLanguageContext* context = calc ? calc->GetLanguageContext() : nullptr;
  if (!context) return kTokenRefused;
  const nexa::sWORD saved = GetPendingLanguageErrorCode();
  SetPendingLanguageErrorCode(0);
  const nexa::sWORD code = context->ExecuteFormula(calc, tokens, result);
  const nexa::sWORD pending = GetPendingLanguageErrorCode();
  SetPendingLanguageErrorCode(saved);
  return pending != 0 ? pending : code;
}

nexa::VRefPtr<VQzTokens> FmParse(calcblock* calc, const VString& text) {
  nexa::sWORD parsed = 0;
  return nexa::VRefPtr<VQzTokens>::Adopt(NewTokensFromText(calc ? calc->GetTableNumber() : 0, text, nullptr, &parsed));
}

// 30, 31: a formula text; 31 answers its value as the data services answer a field's.
void FmExecuteText(int16_t s, QzHostCallBlock& b, QzHostCallBlockUni* unicode, calcblock* calc) {
  VString text;
  // Without a text the legacy block may still name the expression in its counted name.
  if (!FmFormulaText(b, unicode, text)) {
    if (s != 31 || b.name[0] == 0) {
      b.error = kTokenRefused;
      return;
    }
    MacStringToVString(b.name + 1, b.name[0], text);
  }
  auto tokens = FmParse(calc, text);
  if (!tokens) {
    b.error = kTokenRefused;
    return;
  }
  ValueCell cell{};
  cell.type = VT_UNDEFINED;
  b.error = FmRunTokens(calc, tokens.Get(), s == 31 ? &cell : nullptr);
  if (s == 31 && b.error == 0) AnswerValue(&b, cell, unicode);
  ClearValueCell(&cell);
}

// 83, 84: a token block the plug-in kept.
void FmExecuteBlock(int16_t s, QzHostCallBlock& b, calcblock* calc) {
  VQzTokens* read = nullptr;
  b.error = ReadTokenBlock(b.handle, &read);
  auto tokens = nexa::VRefPtr<VQzTokens>::Adopt(read);
  if (b.error != 0) return;
  ValueCell cell{};
  cell.type = VT_UNDEFINED;
  b.error = FmRunTokens(calc, tokens.Get(), s == 84 ? &cell : nullptr);
  if (s == 84 && b.error == 0) AnswerValue(&b, cell);
  ClearValueCell(&cell);
}

// 82, 697: the token block of a formula text, answered in the text handle field (the handle
// field keeps the plug-in's text). None when the text does not parse.
void FmTokenise(QzHostCallBlock& b, const QzHostCallBlockUni* unicode, calcblock* calc) {
  b.textHandle = nullptr;
  VString text;
  if (!FmFormulaText(b, unicode, text)) return;
  auto tokens = FmParse(calc, text);
  std::vector<uint8_t> bytes;
  if (!tokens || !WriteTokenBlock(tokens.Get(), bytes)) return;
  b.textHandle = NewPluginBlock(bytes.data(), bytes.size());
}

// 506: a command's number by its name; a name with the wildcard takes the first command that
// matches it. 0 for none.
sLONG FmCommandNumber(const VString& name) {
  VLegacyLanguage& language = VLegacyLanguage::Get();
  if (name.FindRawString(VString("@")) <= 0) return std::max<sLONG>(language.FindCommand(name), 0);
  for (sLONG command = 1; command <= language.CountCommands(); ++command) {
    VString candidate;
    language.GetCommandName(command, candidate);
    if (candidate.IsEmpty()) continue;
    if (CompareUniStrings(candidate.GetCPointer(), candidate.GetLength(), name.GetCPointer(), name.GetLength(), true) ==
        0)
      return command;
  }
  return 0;
}

// 60 (the counted name against the counted string, Mac texts) and 611 (the Unicode name against
// the Unicode string): the texts travel in the block, their lengths in the third and fourth
// longs, cut to what the fields hold. 60's negative first length asks for a plain comparison.
void FmCompare(int16_t s, QzHostCallBlock& b, const QzHostCallBlockUni* unicode) {
  if (s == 611 && unicode) {
    auto length = [](const uint16_t* units, int32_t given) {
      int32_t n = 0;
      while (n < 255 && units[n]) ++n;
      return std::clamp(given, 0, n);
    };
    const auto* first = reinterpret_cast<const nexa::UniChar*>(unicode->name);
    const auto* second = reinterpret_cast<const nexa::UniChar*>(unicode->string);
    b.long1 = CompareUniStrings(first, length(unicode->name, b.long3), second, length(unicode->string, b.long4),
                                b.flag != 0);
    return;
  }
  const bool like = s == 611 ? b.flag != 0 : b.long3 > 0;
  const sLONG first = std::min<sLONG>(b.long3 < 0 ? -b.long3 : b.long3, b.name[0]);
  const sLONG second = std::clamp<sLONG>(b.long4, 0, std::min<sLONG>(b.string[0], QZ_HOST_STRING_SIZE - 1));
  b.long1 = CompareMacStrings(b.name + 1, b.string + 1, first, second, like);
}

// 116, 185, 698: the source text of a token block: in the Unicode text (185 and 698 on the
// Unicode path; malloc'ed units the plug-in frees), else as Mac text in a new block at the handle
// field (at most 32,000 bytes).
void FmTokensToText(int16_t s, QzHostCallBlock& b, QzHostCallBlockUni* unicode) {
  QzBlock* given = static_cast<QzBlock*>(b.handle);
  VQzTokens* read = nullptr;
  b.error = ReadTokenBlock(b.handle, &read);
  auto tokens = nexa::VRefPtr<VQzTokens>::Adopt(read);
  if (s == 116 || !unicode) b.handle = nullptr;
  if (b.error != 0) {
    if (s != 116 && unicode) b.handle = given;
    return;
  }
  VString text;
  GetTokensText(*tokens, 0, text);
  if (s != 116 && unicode) {
    QzUniText& out = unicode->text;
    const size_t n = size_t(std::min<sLONG>(text.GetLength(), kFmLongestText));
    out = QzUniText{};
    if (n == 0) return;
    out.units = static_cast<uint16_t*>(std::malloc(n * 2));
    if (!out.units) {
      b.error = kTokenNoMemory;
      return;
    }
    for (size_t i = 0; i < n; ++i) out.units[i] = text[sLONG(i)];
    out.length = out.capacity = int32_t(n);
    return;
  }
  std::string mac;
  VStringToMacBytes(text, mac, kFmLongestText);
  b.handle = NewPluginBlock(mac.data(), mac.size());
  if (!b.handle) b.error = kTokenNoMemory;
}

// 162: a token block of the other byte order rewritten in place in this machine's.
void FmNativeOrder(QzHostCallBlock& b) {
  VQzTokens* read = nullptr;
  b.error = ReadTokenBlock(b.handle, &read);
  auto tokens = nexa::VRefPtr<VQzTokens>::Adopt(read);
  if (b.error != 0) return;
  auto* block = static_cast<QzBlock*>(b.handle);
  std::vector<uint8_t> native;
  if (!WriteTokenBlock(tokens.Get(), native)) {
    b.error = kBadParameter;
    return;
  }
  // Swapping keeps every record's size: the block keeps its own.
  if (int64_t(native.size()) != block->size) {
    b.error = kBadParameter;
    return;
  }
  std::memcpy(block->data, native.data(), native.size());
}

}  // namespace

bool WriteTokenBlock(VQzTokens* tokens, std::vector<uint8_t>& out, bool otherByteOrder) {
  std::vector<uint8_t> code;
  if (!tokens || !tokens->Serialize(code, otherByteOrder)) return false;
  out.assign(kPluginTokenHeaderSize, 0);
  FmPutWord(out, 0, kPluginTokenTag, otherByteOrder);
  FmPutWord(out, 4, uint32_t(kPluginHostVersion), otherByteOrder);
  FmPutWord(out, 8, kPluginTokenCode, otherByteOrder);
  out.insert(out.end(), code.begin(), code.end());
  return true;
}

int16_t ReadTokenBlock(const void* handle, VQzTokens** outTokens) {
  *outTokens = nullptr;
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!handle) return kNullHandle;
  if (!ReadPluginBlock(handle, data, size)) return kBadParameter;
  // Blocks of this edition always carry their header: raw code from a plug-in is not taken.
  if (size < kPluginTokenHeaderSize) return kBadParameter;
  const uint32_t tag = FmWord(data);
  const bool swapped = tag == FmSwapped(kPluginTokenTag);
  if (tag != kPluginTokenTag && !swapped) return kBadParameter;
  const uint32_t version = (swapped ? FmSwapped(FmWord(data + 4)) : FmWord(data + 4)) & 0xFFFF;
  if (version < kOldestPluginTokenVersion) return kBadParameter;
  std::vector<uint8_t> code(data + kPluginTokenHeaderSize, data + size);
  if (swapped && !VSwapMgr::SwapTokenBlob(code.data(), sLONG(code.size()), true)) return kTokenRefused;
  nexa::sWORD result = 0;
  *outTokens = NewTokensFromBlob(code.data(), code.size(), &result);
  if (result != 0 || !*outTokens) {
    if (*outTokens) (*outTokens)->Release();
    *outTokens = nullptr;
    return result == kTokenNoMemory ? kTokenNoMemory : kTokenRefused;
  }
  return 0;
}

bool DispatchFormulaSelector(int16_t s, QzHostCallBlock* block, QzHostCallBlockUni* unicode, calcblock* calc) {
  QzHostCallBlock& b = *block;
  switch (s) {
    case 30:
    case 31: FmExecuteText(s, b, unicode, calc); return true;
    case 82:
    case 697: FmTokenise(b, unicode, calc); return true;
    case 83:
    case 84: FmExecuteBlock(s, b, calc); return true;
    case 116:
    case 185:
    case 698: FmTokensToText(s, b, unicode); return true;
    case 162: FmNativeOrder(b); return true;
    case 506: b.long1 = FmCommandNumber(PluginNameOf(b, unicode)); return true;
    case 507: {
      VString name;
      GetCommandName(b.shortValue, name);
      PluginAnswerString(b, unicode, name);
      return true;
    }
    case 509: {
      VDBLanguageContext* context = calc ? calc->GetLanguageContext() : nullptr;
      VQzDatabase* db = context && context->GetBaseContext() ? context->GetBaseContext()->GetDatabase() : nullptr;
      VString name;
      if (db) db->GetMethodName(b.shortValue, name);
      PluginAnswerString(b, unicode, name);
      return true;
    }
    case 60:
    case 611: FmCompare(s, b, unicode); return true;
    default: return false;
  }
}
