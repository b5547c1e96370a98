#include "design/CParser.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "app/base/VQzLocalizationManager.h"
#include "database/IQzDatabase.h"
#include "design/CBitMask.h"
#include "design/CTokens2Text.h"
#include "design/IVirtualStructure.h"
#include "design/LanguageLiteralText.h"
#include "design/VMethodInfo.h"
#include "language/interpreter/ACommandEnabler.h"
#include "language/interpreter/LanguageNameMatch.h"
#include "language/interpreter/TokenCodeChecks.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VQzConstantsManager.h"
#include "legacy/compat/MacCharset.h"
#include "plugins/host/IPluginCommandTable.h"
#include "runtime/DateTimeText.h"
#include "runtime/NumberText.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

IQzDatabase* gHostDatabase = nullptr;

// Keyword kinds of the items 1 to 12 of the keyword list, and the texts used when the list
// lacks an item.
constexpr uint8_t kKeywordKinds[12] = {kTokenIf,     kTokenElse,   kTokenEndIf,      kTokenWhile,
                                       kTokenEndWhile, kTokenCaseOf, kTokenCaseBranch, kTokenEndCase,
                                       kTokenFor,    kTokenEndFor, kTokenRepeat,     kTokenUntil};
const char* const kDefaultKeywords[12] = {"If",       "Else",    "End if", "While",   "End while", "Case of",
                                          ":",        "End case", "For",   "End for", "Repeat",    "Until"};
constexpr sLONG kBeginSQLCommand = 948;
constexpr sLONG kEndSQLCommand = 949;
// Longest string, comment or SQL text of one token, in bytes.
constexpr sLONG kChunkBytes = 251;
constexpr sLONG kMaxNameUnits = 31;

struct LanguageTexts {
  bool loaded = false;
  std::map<VString, sLONG, LanguageNameLess> keywords;  // text -> item
  VString items[12];
  VString beginSQL, endSQL;
};

LanguageTexts& Texts() {
  static LanguageTexts texts;
  if (texts.loaded) return texts;
  texts.loaded = true;
  for (sLONG item = 1; item <= 12; ++item) {
    VString text;
    if (!LookupIndexedString(text, kKeywordList, item) || text.IsEmpty()) text = kDefaultKeywords[item - 1];
    texts.items[item - 1] = text;
    texts.keywords[text] = item;  // a later item replaces an earlier one of the same text
  }
  VLegacyLanguage::Get().GetCommandName(kBeginSQLCommand, texts.beginSQL);
  VLegacyLanguage::Get().GetCommandName(kEndSQLCommand, texts.endSQL);
  if (texts.beginSQL.IsEmpty()) texts.beginSQL = "Begin SQL";
  if (texts.endSQL.IsEmpty()) texts.endSQL = "End SQL";
  return texts;
}

void Put16(std::vector<uint8_t>& out, sLONG value) {
  out.push_back(uint8_t(value & 0xFF));
  out.push_back(uint8_t((value >> 8) & 0xFF));
}

std::vector<uint8_t> Simple(uint8_t kind) { return {kind, 0}; }

// A record's head followed by its bytes, made at its full size at once: GCC 12 optimising takes
// the insert after a braced head for a copy past the head's end (-Warray-bounds).
std::vector<uint8_t> HeadAndBytes(std::initializer_list<uint8_t> head, const std::string& bytes) {
  std::vector<uint8_t> record(head.size() + bytes.size());
  std::copy(head.begin(), head.end(), record.begin());
  std::copy(bytes.begin(), bytes.end(), record.begin() + std::ptrdiff_t(head.size()));
  return record;
}


std::vector<uint8_t> OperatorToken(uint8_t code) { return {kTokenOperator, 0, code, 0}; }

std::vector<uint8_t> ReferenceToken(uint8_t kind, sLONG first, sLONG second) {
  std::vector<uint8_t> record = {kind, 0, 0, 0, 0, 0, 0, 0};
  MakeNumberedReference(first, second, record.data() + 2);
  return record;
}

bool IsASCIIDigit(UniChar c) { return c >= u'0' && c <= u'9'; }

// The value of a run of decimal digits; -1 when it is empty, holds anything else or passes
// `limit`.
sLONG8 DigitsValue(const VString& text, sLONG from, sLONG to, sLONG8 limit) {
  if (from >= to) return -1;
  sLONG8 value = 0;
  for (sLONG i = from; i < to; ++i) {
    if (!IsASCIIDigit(text[i])) return -1;
    value = value * 10 + (text[i] - u'0');
    if (value > limit) return -1;
  }
  return value;
}

sLONG LastIndexOf(const VString& text, UniChar c, sLONG before) {
  for (sLONG i = std::min(before, text.GetLength()) - 1; i >= 0; --i)
    if (text[i] == c) return i;
  return -1;
}

sLONG IndexOf(const VString& text, UniChar c) {
  for (sLONG i = 0; i < text.GetLength(); ++i)
    if (text[i] == c) return i;
  return -1;
}

VString Part(const VString& text, sLONG from, sLONG to) {
  VString out;
  if (to > from) text.GetSubString(from + 1, to - from, out);
  return out;
}

VString Trimmed(VString text) {
  text.RemoveWhiteSpaces();
  return text;
}

bool IsBlank(UniChar c) { return c == u' ' || c == u'\t' || c == 0x00A0; }

// Characters a date literal may hold: blanks, the separators and the language's digits.
const CBitMask& DateCharacters() {
  static std::unique_ptr<CBitMask> mask;
  static UniChar builtFor[2] = {0xFFFF, 0xFFFF};
  const UniChar zero = GetLanguageZeroDigit(), alternate = GetLanguageAlternateZeroDigit();
  if (!mask || builtFor[0] != zero || builtFor[1] != alternate) {
    mask = std::make_unique<CBitMask>(65536);
    mask->Set(u' ');
    mask->Set(u'-');
    mask->Set(u'.');
    mask->Set(u'/');
    mask->SetRange(zero, 10);
    if (alternate != 0) mask->SetRange(alternate, 10);
    builtFor[0] = zero;
    builtFor[1] = alternate;
  }
  return *mask;
}

bool IsTimeCharacter(UniChar c) {
  const UniChar zero = GetLanguageZeroDigit(), alternate = GetLanguageAlternateZeroDigit();
  return c == u' ' || c == u':' || (c >= zero && c < zero + 10) ||
         (alternate != 0 && c >= alternate && c < alternate + 10);
}

}  // namespace

// Keywords and the SQL block keywords.

uint8_t GetKeywordKind(const VString& text) {
  const LanguageTexts& texts = Texts();
  auto it = texts.keywords.find(text);
  return it == texts.keywords.end() ? 0 : kKeywordKinds[it->second - 1];
}

void GetKeywordItemText(sLONG item, VString& out) {
  out.Clear();
  if (item >= 1 && item <= 12) out = Texts().items[item - 1];
}

void GetKeywordText(uint8_t kind, VString& out) {
  out.Clear();
  for (sLONG item = 0; item < 12; ++item) {
    if (kKeywordKinds[item] == kind) {
      out = Texts().items[item];
      return;
    }
  }
}

void GetSQLKeywordText(bool end, VString& out) { out = end ? Texts().endSQL : Texts().beginSQL; }

void GetLocalizedCommandName(sLONG command, VString& out, bool withNumber) {
  out.Clear();
  VString key("cmd");
  key.AppendLong(command);
  VQzLocalizationManager* manager = VQzLocalizationManager::GetApplicationManager();
  if (!manager || !manager->LocalizeKey(key, out) || out.IsEmpty())
    VLegacyLanguage::Get().GetCommandName(command, out);
  if (withNumber) out.Insert(VString::Printf("(%d) ", int(command)), 1);
}

void GetLocalizedCommandDescription(sLONG command, VString& out) {
  out.Clear();
  VString key("desc");
  key.AppendLong(command);
  if (VQzLocalizationManager* manager = VQzLocalizationManager::GetApplicationManager())
    manager->LocalizeKey(key, out);
}

// Tokens.

CToken::CToken(sLONG start, sLONG end, sLONG trimmedEnd, std::vector<uint8_t> record)
    : fStart(start), fEnd(end), fTrimmedEnd(trimmedEnd), fRecord(std::move(record)) {}

CToken::~CToken() = default;

void CToken::DebugDump(VString& out) const {
  out = VString::Printf("CToken kind %d at %d-%d", int(fRecord.empty() ? 8 : fRecord[0]), int(fStart), int(fEnd));
}

CTokenArray::CTokenArray() = default;

CTokenArray::~CTokenArray() = default;

CToken* CTokenArray::Get(sLONG index) const {
  return (index >= 0 && index < Count()) ? fTokens[size_t(index)].get() : nullptr;
}

// Parser.

CParser::CParser(bool allMethods, IQzDatabase* database, bool virtualStructure)
    : fDatabase(database ? database : gHostDatabase),
      fVirtualStructure(virtualStructure),
      fAllMethods(allMethods) {}

CParser::~CParser() = default;

void CParser::SetHostDatabase(IQzDatabase* database) { gHostDatabase = database; }

IQzDatabase* CParser::GetHostDatabase() { return gHostDatabase; }

void CParser::FlushLanguageTexts() { Texts() = LanguageTexts(); }

void CParser::DebugDump(VString& out) const {
  out = VString::Printf("CParser: %d tokens, status %d", int(fTokens.Count()), int(fStatus));
}

void CParser::SetExplicitTableNumbers() { fExplicitTableNumbers = true; }

void CParser::BeginParse(sLONG defaultTable, const UniChar* text, sLONG length, uint8_t mode,
                         const ACommandEnabler* checker) {
  fSource = (text && length > 0) ? VString(text, length) : VString();
  fNormalised.Clear();
  fDefaultTable = defaultTable;
  fBuilder.Clear();
  fStatus = kParseOK;
  fTokens.Clear();
  fTokenSourceStarts.clear();
  fMode = mode;
  fChecker = checker;
  fEncoding = TokenTextEncoding(!TokenTextEncoding::FitsLegacySet(fSource));
  fReader = std::make_unique<CLex>(fSource.GetCPointer(), fSource.GetLength());
  fTokenStart = fStepStart = 0;
  fLineEnds.clear();
  fLastContinues = false;
}

void CParser::EndParse() { fReader.reset(); }

sLONG CParser::Parse(sLONG defaultTable, const UniChar* text, sLONG length, uint8_t mode,
                     const ACommandEnabler* checker) {
  BeginParse(defaultTable, text, length, mode, checker);
  ParseLoop();
  EndParse();
  return fStatus;
}

sLONG CParser::ParseString(sLONG defaultTable, const VString& text, uint8_t mode, const ACommandEnabler* checker) {
  return Parse(defaultTable, text.GetCPointer(), text.GetLength(), mode, checker);
}

sLONG CParser::ParseStatementLines(sLONG defaultTable, const std::vector<VString>& lines, bool lastContinues,
                                   uint8_t mode, const ACommandEnabler* checker) {
  VString joined;
  std::vector<sLONG> lineEnds;
  for (size_t i = 0; i < lines.size(); ++i) {
    joined.AppendString(lines[i]);
    if (i + 1 < lines.size()) lineEnds.push_back(joined.GetLength());
  }
  BeginParse(defaultTable, joined.GetCPointer(), joined.GetLength(), mode, checker);
  fLineEnds = std::move(lineEnds);
  fLastContinues = lastContinues;
  ParseLoop();
  EndParse();
  return fStatus;
}

sLONG CParser::SourceLineEnd(sLONG position) const {
  for (sLONG end : fLineEnds)
    if (end > position) return end;
  return fSource.GetLength();
}

void CParser::Emit(const std::vector<uint8_t>& given) {
  // Texts and names are padded to the token's even size.
  std::vector<uint8_t> record = given;
  const sLONG size = TokenSize(record.data());
  if (size_t(size) > record.size()) record.resize(size_t(size), 0);
  const sLONG position = fReader ? fReader->GetPosition() : fTokenStart;
  const sLONG before = fNormalised.GetLength();
  if (position > fTokenStart) fNormalised.AppendUniChars(fSource.GetCPointer() + fTokenStart, position - fTokenStart);
  const sLONG after = fNormalised.GetLength();
  const sLONG trimmedEnd = (after > before && fNormalised[after - 1] == u' ') ? after - 1 : after;
  fBuilder.AppendToken(record.data());
  fTokens.Add(std::make_unique<CToken>(before, after, trimmedEnd, record));
  fTokenSourceStarts.push_back(fStepStart);
  fTokenStart = position;
}

void CParser::EmitTextChunks(uint8_t kind, const VString& text) {
  sLONG from = 0;
  do {
    std::string bytes;
    const sLONG consumed = fEncoding.Encode(text, from, kChunkBytes, bytes);
    Emit(HeadAndBytes({kind, 0, 0, 0, uint8_t(bytes.size())}, bytes));
    if (consumed == 0) break;
    from += consumed;
  } while (from < text.GetLength());
}

CParser::Operator CParser::ClassifyOperator(UniChar c) {
  const UniChar next = fReader->PeekChar(0);
  sLONG found = 0;
  switch (c) {
    case u':': found = next == u'=' ? 1 : 0; break;
    case u'*': found = next == u'+' ? 2 : next == u'/' ? 3 : 0; break;
    case u'-': found = next == u'>' ? 4 : 0; break;
    case u'<':
      found = next == u'=' ? 5 : (next == u'<' && fReader->PeekChar(1) != u'>') ? 11 : 0;
      break;
    case u'>': found = next == u'=' ? 6 : next == u'>' ? 8 : 0; break;
    case u'^': found = next == u'|' ? 7 : 0; break;
    case u'\\':
      if (next != u'\\') return {true, 16};  // one backslash: nothing more consumed
      found = 11;
      break;
    case u'?':
    case kTimeDelimiterSymbol:
      found = next == u'+' ? 12 : next == u'-' ? 14 : (next == c) ? 15 : 0;
      break;
    case u'/': found = next == u'/' ? 17 : 0; break;
    default: break;
  }
  if (found == 0) return {false, c};
  fReader->ReadChar();
  return {true, found};
}

void CParser::ParseLoop() {
  while (true) {
    fTokenStart = fStepStart = fReader->GetPosition();
    UniChar c = fReader->ReadChar();
    if (c == 0) break;
    c = fReader->MapDigraph(c);
    const Operator op = ClassifyOperator(c);
    if (op.isClass) {
      switch (op.value) {
        case 1: Emit(Simple(kTokenAssignment)); break;
        case 2: Emit(OperatorToken(14)); break;
        case 3: Emit(OperatorToken(15)); break;
        case 4: Emit(Simple(kTokenPointer)); break;
        case 5: Emit(OperatorToken(11)); break;
        case 6: Emit(OperatorToken(12)); break;
        case 7: Emit(OperatorToken(18)); break;
        case 8: Emit(OperatorToken(20)); break;
        case 11: Emit(OperatorToken(21)); break;
        case 12: Emit(OperatorToken(22)); break;
        case 14: Emit(OperatorToken(23)); break;
        case 15: Emit(OperatorToken(24)); break;
        case 16: Emit(OperatorToken(16)); break;
        case 17: ReadComment(); break;
        default: break;
      }
      continue;
    }
    switch (c) {
      case kPointerSymbol: Emit(Simple(kTokenPointer)); break;
      case u'`': ReadComment(); break;
      case u'\t': fNormalised.AppendUniChar(u' '); break;
      case u' ':
      case 0x00A0: fNormalised.AppendUniChar(c); break;
      case u'!': ReadDateLiteral(); break;
      case u'"': ReadStringLiteral(); break;
      case u'#': Emit(OperatorToken(7)); break;
      case u'%': Emit(OperatorToken(17)); break;
      case u'&': Emit(OperatorToken(8)); break;
      case u'*': Emit(OperatorToken(3)); break;
      case u'+': Emit(OperatorToken(0)); break;
      case u'-': Emit(OperatorToken(1)); break;
      case u'/': Emit(OperatorToken(2)); break;
      case u'<': Emit(OperatorToken(4)); break;
      case u'=': Emit(OperatorToken(6)); break;
      case u'>': Emit(OperatorToken(5)); break;
      case u'^': Emit(OperatorToken(10)); break;
      case u'|': Emit(OperatorToken(9)); break;
      case u'~': Emit(OperatorToken(19)); break;
      case kPlusMinusSign: Emit(OperatorToken(13)); break;
      case u'(': Emit(Simple(kTokenOpenParenthesis)); break;
      case u')': Emit(Simple(kTokenCloseParenthesis)); break;
      case u';': Emit(Simple(kTokenSeparator)); break;
      case u'{': Emit(Simple(kTokenOpenBrace)); break;
      case u'}': Emit(Simple(kTokenCloseBrace)); break;
      case kSectionSign: Emit(Simple(kTokenReserved12)); break;
      case kOpenIndexSymbol: Emit(Simple(kTokenOpenIndex)); break;
      case kCloseIndexSymbol: Emit(Simple(kTokenCloseIndex)); break;
      case kReferenceQuote: ReadReferenceLiteral(); break;
      case kTimeDelimiterSymbol: ReadTimeLiteral(); break;
      default: ReadWordToken(c); break;
    }
  }
}

// Literals.

void CParser::ReadStringLiteral() {
  VString text;
  while (true) {
    const UniChar c = fReader->ReadChar();
    if (c == 0 || c == u'"') break;
    if (c != u'\\') {
      text.AppendUniChar(c);
      continue;
    }
    const UniChar next = fReader->PeekChar(0);
    if (next == 0) {
      text.AppendUniChar(0);
      break;
    }
    const UniChar upper = (next >= u'a' && next <= u'z') ? UniChar(next - 32) : next;
    UniChar escaped = 0;
    bool known = true;
    switch (upper) {
      case u'N': escaped = u'\n'; break;
      case u'R': escaped = u'\r'; break;
      case u'T': escaped = u'\t'; break;
      case u'\\':
      case u'"':
      case u'\'':
      case u'?': escaped = next; break;
      case u'X': {
        // The printer's form of a control character: \x, then 0 or 1 and a hexadecimal digit.
        const UniChar high = fReader->PeekChar(1), low = fReader->PeekChar(2);
        const int lowValue = (low >= u'0' && low <= u'9')   ? low - u'0'
                             : (low >= u'a' && low <= u'f') ? low - u'a' + 10
                             : (low >= u'A' && low <= u'F') ? low - u'A' + 10
                                                            : -1;
        if ((high == u'0' || high == u'1') && lowValue >= 0) {
          text.AppendUniChar(UniChar((high - u'0') * 16 + lowValue));
          fReader->Skip(3);
          continue;
        }
        known = false;
        break;
      }
      default: known = false; break;
    }
    if (!known) {
      text.AppendUniChar(u'\\');  // kept; the character is read normally next
      continue;
    }
    text.AppendUniChar(escaped);
    fReader->ReadChar();
  }
  // A long literal becomes a sum of string constants.
  sLONG from = 0;
  bool first = true;
  do {
    std::string bytes;
    const sLONG consumed = fEncoding.Encode(text, from, kChunkBytes, bytes);
    if (!first) Emit(OperatorToken(0));
    Emit(HeadAndBytes({kTokenConstant, 0, kTokenString, 0, uint8_t(bytes.size())}, bytes));
    first = false;
    if (consumed == 0) break;
    from += consumed;
  } while (from < text.GetLength());
}

void CParser::ReadComment() {
  // A comment runs to the end of its source line, even inside a continued statement.
  const sLONG end = SourceLineEnd(fStepStart);
  VString text;
  while (fReader->GetPosition() < end) {
    sLONG distance = 0;
    const UniChar c = fReader->PeekChar(0, &distance);
    if (c == 0 || fReader->GetPosition() + distance > end) break;
    fReader->ReadChar();
    text.AppendUniChar(c);
  }
  EmitTextChunks(kTokenComment, text);
}

bool CParser::ReadLiteralText(bool time, VString& text) {
  const CBitMask& dateCharacters = DateCharacters();
  while (true) {
    UniChar c = fReader->ReadChar();
    if (c == 0) break;
    if (time) c = fReader->MapDigraph(c);
    if (time ? (c == u'?' || c == kTimeDelimiterSymbol) : c == u'!') break;
    text.AppendUniChar(c);
    const bool allowed = time ? IsTimeCharacter(c) : dateCharacters.Test(c);
    if (!allowed || text.GetLength() > 11) {
      VString kept(time ? "?" : "!");
      kept.AppendString(text);
      Emit(TextToken(kTokenUnrecognisedText, kept, 255));
      return false;
    }
  }
  return true;
}

void CParser::ReadDateLiteral() {
  VString text;
  if (!ReadLiteralText(false, text)) return;
  DateRecord date;
  ParseDateString(text, date);
  std::vector<uint8_t> record = {kTokenConstant, 0, kTokenDate, 0};
  Put16(record, date.day);
  Put16(record, date.month);
  Put16(record, date.year);
  Emit(record);
}

void CParser::ReadTimeLiteral() {
  VString text;
  if (!ReadLiteralText(true, text)) return;
  sLONG seconds = 0;
  ParseTimeString(text, seconds);
  std::vector<uint8_t> record = {kTokenConstant, 0, kTokenTime, 0};
  record.resize(8);
  std::memcpy(record.data() + 4, &seconds, 4);
  Emit(record);
}

void CParser::ReadReferenceLiteral() {
  VString text;
  while (true) {
    const UniChar c = fReader->ReadChar();
    if (c == 0 || c == kReferenceQuote) break;
    if (text.GetLength() == 80) break;  // the character after the 80th is dropped
    text.AppendUniChar(c);
  }
  // "k" group ";" index names a constant, plug-in ";" command a plug-in command.
  std::vector<uint8_t> record(8, 0);
  record[0] = ParsePluginReferenceText(record.data() + 2, text) ? kTokenNamedConstant : kTokenPluginCommand;
  Emit(record);
}

// Words.

VString CParser::ReadWord(UniChar first) {
  VString word;
  if (first != u'$' && first != kInterprocessSymbol) word.AppendUniChar(first);
  const UniChar separator = GetSystemDecimalSeparator();
  bool exponentAllowed = IsASCIIDigit(first) || first == separator;
  bool exponentJustOpened = false;
  while (true) {
    const UniChar c = fReader->PeekChar(0);
    if (c == 0) break;
    if (exponentJustOpened && (c == u'+' || c == u'-')) {
      exponentJustOpened = false;
      fReader->ReadChar();
      word.AppendUniChar(c);
      continue;
    }
    exponentJustOpened = false;
    // The delimiter test looks past the character, as it stands once read.
    const sLONG before = fReader->GetPosition();
    fReader->ReadChar();
    if (fReader->IsDelimiter(c)) {
      fReader->SetPosition(before);
      break;
    }
    word.AppendUniChar(c);
    // A hexadecimal number has no exponent: its E is a digit.
    if (word.GetLength() == 2 && word[0] == u'0' && (c == u'x' || c == u'X')) exponentAllowed = false;
    if (exponentAllowed && (c == u'e' || c == u'E')) {
      exponentAllowed = false;
      exponentJustOpened = true;
    }
  }
  word.RemoveWhiteSpaces();
  return word;
}

void CParser::ReadWordToken(UniChar first) {
  const VString word = ReadWord(first);
  if (first == u'$') {
    if (word.IsEmpty()) {
      std::vector<uint8_t> record = {kTokenParameter, 0};
      Put16(record, fReader->PeekChar(0) == u'{' ? -1 : 0);
      Emit(record);
      return;
    }
    const sLONG8 number = DigitsValue(word, 0, word.GetLength(), 0x7FFFFFFF);
    if (number >= 0) {
      if (number > 32767) {
        // No parameter number goes beyond 16 bits: keep the text rather than wrap it.
        VString kept("$");
        kept.AppendString(word);
        Emit(TextToken(kTokenUnrecognisedText, kept, 255));
        return;
      }
      std::vector<uint8_t> record = {kTokenParameter, 0};
      Put16(record, sLONG(number));
      Emit(record);
      return;
    }
    Emit(NameToken(kTokenLocalVariable, word, kMaxNameUnits));
    return;
  }
  if (first == kInterprocessSymbol) {
    Emit(NameToken(kTokenInterprocessVariable, word, kMaxNameUnits));
    return;
  }
  if (word.IsEmpty()) return;
  Emit(ResolveWord(word));
}

std::vector<uint8_t> CParser::NameToken(uint8_t kind, const VString& name, sLONG maxUnits) const {
  const std::string counted = fEncoding.Counted(name, maxUnits, fEncoding.IsUTF8() ? 255 : maxUnits);
  return HeadAndBytes({kind, 0}, counted);
}

std::vector<uint8_t> CParser::TextToken(uint8_t kind, const VString& text, sLONG maxBytes) const {
  // UTF-8 texts are cut by characters, so that a cut word reads back the same.
  const std::string counted = fEncoding.IsUTF8() ? fEncoding.Counted(text, maxBytes, 255)
                                                 : fEncoding.Counted(text, -1, maxBytes);
  return HeadAndBytes({kind, 0, 0, 0}, counted);
}

std::vector<uint8_t> CParser::FieldToken(sLONG table, sLONG field, const std::vector<sLONG>& path) const {
  std::vector<uint8_t> record = {kTokenField, 0};
  Put16(record, field);
  Put16(record, table);
  Put16(record, sLONG(path.size()));
  for (sLONG step : path) Put16(record, step);
  return record;
}

const IQzTableProxy* CParser::GetDefaultTableProxy() const {
  return fDatabase && fDefaultTable > 0 ? fDatabase->GetTableProxy(fDefaultTable) : nullptr;
}

sLONG CParser::FindTableByName(const VString& name) const {
  if (!fDatabase) return 0;
  IVirtualStructure* virtualStructure = fVirtualStructure ? GetVirtualStructure() : nullptr;
  return virtualStructure ? virtualStructure->GetTableNumberByVirtualName(name) : fDatabase->GetTableNumber(name);
}

sLONG CParser::FindFieldByName(sLONG table, const IQzTableProxy* proxy, const VString& name) const {
  IVirtualStructure* virtualStructure = fVirtualStructure ? GetVirtualStructure() : nullptr;
  if (virtualStructure && table > 0) return virtualStructure->GetFieldNumberByVirtualName(table, name);
  return proxy ? proxy->FindFieldNumber(name) : 0;
}

bool CParser::ResolveBareField(const VString& word, sLONG& outField) const {
  const IQzTableProxy* proxy = GetDefaultTableProxy();
  outField = proxy ? FindFieldByName(fDefaultTable, proxy, word) : 0;
  return outField != 0;
}

bool CParser::ResolveTableAndField(const VString& word, sLONG& outTable, sLONG& outField,
                                   bool& outBadBrackets) const {
  outTable = outField = 0;
  const sLONG close = IndexOf(word, u']');
  outBadBrackets = word.IsEmpty() || word[0] != u'[' || close < 0;
  if (outBadBrackets || !fDatabase) return false;
  const VString inner = Trimmed(Part(word, 1, close));
  const VString after = Trimmed(Part(word, close + 1, word.GetLength()));

  // A name ending in a colon and a number is taken by the number while it is in range.
  sLONG colon = LastIndexOf(inner, u':', inner.GetLength());
  if (colon >= 0) {
    const sLONG8 number = DigitsValue(inner, colon + 1, inner.GetLength(), 0x7FFF);
    if (number > 0 && number <= fDatabase->CountTables()) outTable = sLONG(number);
  }
  if (outTable == 0) outTable = FindTableByName(inner);
  const IQzTableProxy* proxy = outTable > 0 ? fDatabase->GetTableProxy(outTable) : nullptr;
  if (!proxy) return false;
  if (after.IsEmpty()) return true;

  colon = LastIndexOf(after, u':', after.GetLength());
  if (colon >= 0) {
    const sLONG8 number = DigitsValue(after, colon + 1, after.GetLength(), 0x7FFF);
    if (number > 0 && number <= proxy->CountFields()) outField = sLONG(number);
  }
  if (outField == 0) outField = FindFieldByName(outTable, proxy, after);
  return outField != 0 && proxy->FieldExists(outField);
}

bool CParser::ResolveSubtablePath(const VString& word, std::vector<uint8_t>& out) {
  const sLONG apostrophe = IndexOf(word, u'\'');
  const VString head = Trimmed(Part(word, 0, apostrophe));
  const VString rest = Part(word, apostrophe + 1, word.GetLength());
  if (Trimmed(rest).IsEmpty() || !fDatabase) return false;

  sLONG table = 0, field = 0;
  const IQzTableProxy* proxy = nullptr;
  if (IndexOf(head, u'[') >= 0) {
    bool bad = false;
    if (!ResolveTableAndField(head, table, field, bad)) return false;
    proxy = fDatabase->GetTableProxy(table);
  } else {
    if (!ResolveBareField(head, field)) return false;
    proxy = GetDefaultTableProxy();
    table = fExplicitTableNumbers ? fDefaultTable : 0;
  }
  if (!proxy || !proxy->IsSubtableField(field)) return false;

  const IQzTableProxy* current = proxy->GetSubtableProxy(field);
  std::vector<VString> parts;
  sLONG from = 0;
  for (sLONG i = 0; i <= rest.GetLength(); ++i) {
    if (i == rest.GetLength() || rest[i] == u'\'') {
      parts.push_back(Trimmed(Part(rest, from, i)));
      from = i + 1;
    }
  }
  std::vector<sLONG> path;
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const sLONG step = current ? current->FindFieldNumber(parts[i]) : 0;
    if (step == 0) {
      if (last) return false;
      continue;  // a part naming no field is passed over while more follow
    }
    path.push_back(step);
    const bool subtable = current->IsSubtableField(step);
    if (last) {
      if (subtable) return false;
    } else {
      if (!subtable) return false;
      current = current->GetSubtableProxy(step);
    }
  }
  out = FieldToken(table, field, path);
  return true;
}

bool CParser::ResolveNumberedForm(const VString& word, std::vector<uint8_t>& out) const {
  const sLONG length = word.GetLength();
  const sLONG colon = LastIndexOf(word, u':', length);
  if (colon < 0) return false;

  // Name:C<number>, a command.
  if (colon + 1 < length && word[colon + 1] == u'C') {
    const sLONG8 number = colon + 2 == length ? 0 : DigitsValue(word, colon + 2, length, 0xFFFF);
    if (number >= 0 && number <= VLegacyLanguage::Get().CountCommands()) {
      out = {kTokenCommand, 0};
      Put16(out, sLONG(number));
      return true;
    }
  }
  // Name:K<group>:<index>, a constant; Name:P<plug-in>:<command>, a plug-in command.
  const sLONG previous = LastIndexOf(word, u':', colon);
  if (previous >= 0 && previous + 1 < colon && (word[previous + 1] == u'K' || word[previous + 1] == u'P')) {
    const sLONG8 first = DigitsValue(word, previous + 2, colon, 0xFFFF);
    const sLONG8 second = DigitsValue(word, colon + 1, length, 0xFFFF);
    if (first > 0 && second > 0) {
      out = ReferenceToken(word[previous + 1] == u'K' ? kTokenNamedConstant : kTokenPluginCommand, sLONG(first),
                           sLONG(second));
      return true;
    }
  }
  // Name:<number>, a field of the default table, as number mode writes a bare field.
  if (const IQzTableProxy* proxy = GetDefaultTableProxy()) {
    const sLONG8 number = DigitsValue(word, colon + 1, length, 0x7FFF);
    if (number > 0 && number <= proxy->CountFields() && proxy->FieldExists(sLONG(number))) {
      out = FieldToken(fExplicitTableNumbers ? fDefaultTable : 0, sLONG(number), {});
      return true;
    }
  }
  return false;
}

bool CParser::StartsWithSQLKeyword(const VString& text, bool end, sLONG* outLength) {
  VString keyword;
  GetSQLKeywordText(end, keyword);
  sLONG start = 0;
  while (start < text.GetLength() && IsBlank(text[start])) ++start;
  if (keyword.IsEmpty() || text.GetLength() - start < keyword.GetLength()) return false;
  if (Part(text, start, start + keyword.GetLength()).CompareToString(keyword, true) != CR_EQUAL) return false;
  if (outLength) *outLength = start + keyword.GetLength();
  return true;
}

std::vector<uint8_t> CParser::ResolveWord(const VString& word) {
  std::vector<uint8_t> record;
  if (IndexOf(word, u'\'') >= 0) {
    if (ResolveSubtablePath(word, record)) return record;
    return TextToken(kTokenUnrecognisedText, word, 255);
  }
  if (IndexOf(word, u'[') >= 0) {
    sLONG table = 0, field = 0;
    bool bad = false;
    if (ResolveTableAndField(word, table, field, bad)) return FieldToken(table, field, {});
    if (bad) fStatus = kParseBadBrackets;
    return TextToken(kTokenUnrecognisedText, word, 255);
  }
  sLONG field = 0;
  if (ResolveBareField(word, field)) return FieldToken(fExplicitTableNumbers ? fDefaultTable : 0, field, {});
  if (StartsWithSQLKeyword(word, false)) return Simple(kTokenBeginSQL);
  if (StartsWithSQLKeyword(word, true)) return Simple(kTokenEndSQL);
  if (ResolveNumberedForm(word, record)) return record;

  if (word.GetLength() <= 255) {
    // Commands: the catalog's lookup takes its wildcard, a name must equal the word.
    VLegacyLanguage& catalog = VLegacyLanguage::Get();
    const sLONG command = catalog.FindCommand(word);
    VString name;
    catalog.GetCommandName(command, name);
    if (command > 0 && name.CompareToString(word, true) == CR_EQUAL) {
      if (fChecker && !fChecker->IsCommandAllowed(command)) return TextToken(kTokenUnrecognisedText, word, 80);
      record = {kTokenCommand, 0};
      Put16(record, command);
      return record;
    }

    if (fDatabase) {
      VRefPtr<VMethodInfo> method = VRefPtr<VMethodInfo>::Adopt(fDatabase->RetainMethodInfoByName(word));
      if (method && (fAllMethods || method->IsUsable(true))) {
        method->GetName(name);
        if ((fActionURLOnly && !method->IsAvailableThroughActionURL()) || name.GetLength() > kMaxNameUnits ||
            (fChecker && !fChecker->IsMethodAllowed(name))) {
          fStatus = kParseNameRefused;
          return TextToken(kTokenUnrecognisedText, word, 255);
        }
        return NameToken(kTokenMethod, name, kMaxNameUnits);
      }

      // A routine the program offers the database's methods is called as a method is.
      if (word.GetLength() <= kMaxNameUnits && fDatabase->IsNativeMethod(word) && !fChecker)
        return NameToken(kTokenMethod, word, kMaxNameUnits);

      if (const IPluginCommandTable* plugins = fDatabase->GetPluginCommandTable()) {
        if (const sLONG index = plugins->FindPluginCommandByName(word)) {
          if (fChecker) return TextToken(kTokenUnrecognisedText, word, 80);
          sLONG plugin = 0, number = 0;
          plugins->GetCommand(index, name, plugin, number);
          if (UsesCodedPluginReference(plugin)) return ReferenceToken(kTokenPluginCommand, plugin, number);
          return NameToken(kTokenPluginCommand, name, kMaxNameUnits);
        }
      }
    }

    if (const uint8_t kind = GetKeywordKind(word)) return Simple(kind);

    if (VQzConstantsManager* constants = VQzConstantsManager::Get()) {
      uint8_t designation[kConstantDesignationSize + 1] = {0};
      if (constants->DesignationForName(word, designation)) {
        sLONG group = 0, index = 0;
        if (ReadNumberedReference(designation, &group, &index))
          return ReferenceToken(kTokenNamedConstant, group, index);
        if (!fEncoding.IsUTF8()) {
          record = {kTokenNamedConstant, 0};
          record.insert(record.end(), designation, designation + 1 + designation[0]);
          return record;
        }
        MacStringToVString(designation + 1, designation[0], name);
        return NameToken(kTokenNamedConstant, name, kMaxNameUnits);
      }
    }
  }

  const UniChar separator = GetSystemDecimalSeparator();
  if ((IsASCIIDigit(word[0]) || word[0] == separator) && IsNumberText(word, separator, true)) {
    if (word.GetLength() > 2 && (word[1] == u'x' || word[1] == u'X')) {
      uint32_t value = 0;
      for (sLONG i = 2; i < word.GetLength(); ++i) {
        const UniChar c = word[i];
        value = value << 4 | uint32_t(IsASCIIDigit(c) ? c - u'0' : (c | 0x20) - u'a' + 10);
      }
      record = {kTokenConstant, 0, kTokenLongint, 1, 0, 0, 0, 0};
      std::memcpy(record.data() + 4, &value, 4);
      return record;
    }
    const double value = ParseRealString(word, separator);
    record = {kTokenConstant, 0, kTokenReal, 0};
    record.resize(12);
    std::memcpy(record.data() + 4, &value, sizeof value);
    return record;
  }
  if (word.GetLength() <= kMaxNameUnits) return NameToken(kTokenProcessVariable, word, kMaxNameUnits);
  fStatus = kParseNameRefused;
  return TextToken(kTokenUnrecognisedText, word, 80);
}

// Token lines.

sWORD CParser::GetTokenLineVersion() const {
  return fEncoding.IsUTF8() ? kUTF8TokenFormatVersion : kTokenFormatVersion;
}

namespace {

Handle FinishLine(const VQzFormulaBuilder& builder, sWORD version) {
  Handle line = builder.NewTokenHandle();
  if (!line) return nullptr;
  (*line)[14] = char(version & 0xFF);
  (*line)[15] = char((version >> 8) & 0xFF);
  return line;
}

}  // namespace

Handle CParser::NewTokenHandle() const { return FinishLine(fBuilder, GetTokenLineVersion()); }

Handle CParser::NewUnparsedLineHandle(const VString& text) const {
  VQzFormulaBuilder builder;
  // As many tokens as the text needs (a token holds 255 bytes of it), cut on whole characters.
  sLONG from = 0;
  do {
    std::string bytes;
    const sLONG taken = fEncoding.Encode(text, from, 255, bytes);
    std::vector<uint8_t> record = {kTokenUnrecognisedText, kTokenUnparsedLine, 0, 0, uint8_t(bytes.size())};
    record.insert(record.end(), bytes.begin(), bytes.end());
    // The text's bytes padded to an even length, as the token's size reads them.
    record.resize(size_t(TokenSize(record.data())), 0);
    if (!builder.AppendToken(record.data())) return nullptr;
    if (taken <= 0) break;
    from += taken;
  } while (from < text.GetLength());
  return FinishLine(builder, GetTokenLineVersion());
}

bool CParser::GetTokenLines(std::vector<Handle>& out, bool* outTooLong) const {
  const size_t sourceLines = fLineEnds.size() + 1;
  out.clear();
  if (outTooLong) *outTooLong = false;
  auto fail = [&out] {
    for (Handle& line : out) DisposeHandleChecked(line);
    out.clear();
    return false;
  };
  size_t token = 0;
  for (size_t line = 0; line < sourceLines; ++line) {
    VQzFormulaBuilder builder;
    // A token belongs to the source line its text starts on.
    size_t end = token;
    while (end < size_t(fTokens.Count()) &&
           size_t(std::upper_bound(fLineEnds.begin(), fLineEnds.end(), fTokenSourceStarts[end]) - fLineEnds.begin()) ==
               line)
      ++end;
    for (size_t i = token; i < end; ++i) {
      std::vector<uint8_t> record = fTokens.Get(sLONG(i))->fRecord;
      if (i + 1 == end && (line + 1 < sourceLines || fLastContinues)) record[1] |= 2;
      if (!builder.AppendToken(record.data())) return fail();
    }
    token = end;
    if (builder.GetUsedLength() > kMaxTokenDataLength && outTooLong) *outTooLong = true;
    Handle made = FinishLine(builder, GetTokenLineVersion());
    if (!made) return fail();
    out.push_back(made);
  }
  return true;
}

void CParser::GetText(VString& out, bool rendered, bool numberMode) const {
  if (!rendered) {
    out = fNormalised;
    return;
  }
  Handle line = NewTokenHandle();
  if (!line) return;
  CTokens2Text printer(line, fDefaultTable, fDatabase, numberMode, true);
  printer.SetVirtualStructureNames(fVirtualStructure);
  printer.GetText(out);
  DisposeHandleChecked(line);
}
