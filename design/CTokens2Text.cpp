#include "design/CTokens2Text.h"

#include <cstring>

#include "database/IQzDatabase.h"
#include "design/CLex.h"
#include "design/CParser.h"
#include "design/IVirtualStructure.h"
#include "design/LanguageLiteralText.h"
#include "language/interpreter/TokenCodeChecks.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VQzConstantsManager.h"
#include "language/interpreter/calcblock.h"
#include "legacy/compat/MacCharset.h"
#include "plugins/host/IPluginCommandTable.h"
#include "runtime/NumberText.h"

using namespace nexa;

namespace {

sLONG Read16(const uint8_t* p) { return sWORD(uint16_t(p[0] | p[1] << 8)); }

uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Pairs of characters that the reader would take as one symbol.
bool WouldJoin(UniChar last, UniChar first) {
  switch (last) {
    case u'-': return first == u'>';
    case u'<': return first == u'>' || first == u'=' || first == u'<';
    case u'>': return first == u'=' || first == u'>';
    case u'*': return first == u'+' || first == u'/';
    case u':': return first == u'=';
    case u'/': return first == u'/';
    case u'[': return first == u'[';
    case u']': return first == u']';
    case u'^': return first == u'|';
    case u'\\': return first == u'\\';
    default: return false;
  }
}

void Delimit(VString& text, UniChar delimiter) {
  text.Insert(VString(&delimiter, 1), 1);
  text.AppendUniChar(delimiter);
}

void AppendEscapedString(const VString& text, VString& out) {
  out.AppendUniChar(u'"');
  for (sLONG i = 0; i < text.GetLength(); ++i) {
    const UniChar c = text[i];
    switch (c) {
      case u'\t': out.AppendCString("\\t"); break;
      case u'\n': out.AppendCString("\\n"); break;
      case u'\r': out.AppendCString("\\r"); break;
      case u'"': out.AppendCString("\\\""); break;
      case u'\\': out.AppendCString("\\\\"); break;
      default:
        if (c < 32)
          out.AppendPrintf("\\x%c%x", c >= 16 ? '1' : '0', unsigned(c & 15));
        else
          out.AppendUniChar(c);
        break;
    }
  }
  out.AppendUniChar(u'"');
}

}  // namespace

const char* GetOperatorText(uint8_t code) {
  static const char* const kTexts[25] = {"+",  "-",  "/",    "*", "<",    ">",    "=",    "#",    " & ",
                                         " | ", "^", "<=",   ">=", "\xC2\xB1", "*+", "*/",   "\\",   "%",
                                         " ^| ", "~", " >> ", " << ", " ?+ ", " ?- ", " ?? "};
  return code < 25 ? kTexts[code] : "";
}

CTokens2Text::CTokens2Text(Handle line, sLONG context, IQzDatabase* database, bool numberMode, bool continuationMarks)
    : fLine(line),
      fContext(context),
      fDatabase(database ? database : CParser::GetHostDatabase()) {
  if (numberMode) fOptions |= kNumberMode;
  if (continuationMarks) fOptions |= kContinuationMarks;
  if (fLine && *fLine) {
    fEncoding = TokenTextEncoding::ForVersion(
        GetTokenLineVersion(reinterpret_cast<const uint8_t*>(*fLine), size_t(GetHandleSizeOrZero(fLine))));
    const uint8_t* token = nullptr;
    sWORD position = 0;
    NextToken(fLine, &token, &position);
    fFirstKind = token[0];
  }
}

CTokens2Text::~CTokens2Text() = default;

void CTokens2Text::DebugDump(VString& out) const {
  out = VString::Printf("CTokens2Text options %d, first kind %d", int(fOptions), int(fFirstKind));
}

void CTokens2Text::SetVirtualStructureNames(bool on) {
  if (on)
    fOptions |= kVirtualStructureNames;
  else
    fOptions &= ~kVirtualStructureNames;
}

void CTokens2Text::GetText(VString& out) {
  Render();
  out = fText;
}

void CTokens2Text::Append(const VString& text) {
  if (text.IsEmpty()) return;
  if (!fText.IsEmpty() && WouldJoin(fText[fText.GetLength() - 1], text[0])) fText.AppendUniChar(u' ');
  fText.AppendString(text);
}

void CTokens2Text::Render() {
  if (fRendered) return;
  fRendered = true;
  fText.Clear();
  fOptions &= ~kCommentWritten;
  if (!fLine || !*fLine) return;

  // Where the last token starts: a mark after it needs no line end, the next stored line
  // brings its own.
  sWORD lastPosition = -1;
  for (sWORD position = 0;;) {
    const uint8_t* token = nullptr;
    const sWORD at = position;
    NextToken(fLine, &token, &position);
    if (token[0] == kTokenEndOfLine) break;
    lastPosition = at;
  }

  bool lastMarked = false;
  for (sWORD position = 0;;) {
    const uint8_t* token = nullptr;
    const sWORD at = position;
    NextToken(fLine, &token, &position);
    if (token[0] == kTokenEndOfLine) break;
    RenderToken(token);
    if (token[0] == kTokenComment) fOptions |= kCommentWritten;
    lastMarked = (fOptions & kContinuationMarks) && (token[1] & 2);
    if (lastMarked) fText.AppendCString(at == lastPosition ? "\\" : "\\\r");
  }
  // A line that ends with a backslash would read as continued: a space keeps it whole. SQL
  // text is kept as written and never continued.
  if ((fOptions & kContinuationMarks) && !lastMarked && fFirstKind != kTokenSQLText && !fText.IsEmpty() && fText[fText.GetLength() - 1] == u'\\')
    fText.AppendUniChar(u' ');
}

void CTokens2Text::TableName(sLONG table, VString& out) const {
  out.Clear();
  IVirtualStructure* virtualStructure = (fOptions & kVirtualStructureNames) ? GetVirtualStructure() : nullptr;
  if (virtualStructure && virtualStructure->GetVirtualTableName(table, out)) return;
  if (const IQzTableProxy* proxy = fDatabase ? fDatabase->GetTableProxy(table) : nullptr) proxy->GetTableName(out);
}

void CTokens2Text::FieldReferenceText(const uint8_t* token, VString& out) const {
  out.Clear();
  if (!fDatabase) return;
  const sLONG field = Read16(token + 2);
  const sLONG table = Read16(token + 4);
  const sLONG steps = ReadU16(token + 6);
  if (table != 0 && !fDatabase->GetTableProxy(table)) return;
  const sLONG tableNumber = table != 0 ? table : fContext;
  const IQzTableProxy* proxy = fDatabase->GetTableProxy(tableNumber);
  if (!proxy) return;

  VString name;
  TableName(tableNumber, name);
  if (field != 0 && proxy->FieldExists(field)) {
    // The context's own fields go without their table.
    if (table != 0) {
      out.AppendUniChar(u'[').AppendString(name).AppendUniChar(u']');
    }
    IVirtualStructure* virtualStructure = (fOptions & kVirtualStructureNames) ? GetVirtualStructure() : nullptr;
    if (virtualStructure && virtualStructure->GetVirtualFieldName(tableNumber, field, name)) {
      if (name.IsEmpty()) {  // hidden
        out.Clear();
        return;
      }
    } else {
      proxy->GetFieldName(field, name);
    }
    out.AppendString(name);
    // A subtable path is written with an apostrophe before each field below the first.
    const IQzTableProxy* current = proxy;
    sLONG currentField = field;
    for (sLONG i = 0; i < steps; ++i) {
      const sLONG step = Read16(token + 8 + 2 * i);
      current = current->IsSubtableField(currentField) ? current->GetSubtableProxy(currentField) : nullptr;
      if (!current || !current->FieldExists(step)) {
        out.Clear();
        return;
      }
      current->GetFieldName(step, name);
      out.AppendUniChar(u'\'').AppendString(name);
      currentField = step;
    }
  } else {
    out.AppendUniChar(u'[').AppendString(name).AppendUniChar(u']');
  }

  if ((fOptions & kNumberMode) && steps == 0) {
    const sLONG close = [&] {
      for (sLONG i = 0; i < out.GetLength(); ++i)
        if (out[i] == u']') return i;
      return sLONG(-1);
    }();
    if (close >= 0) out.Insert(VString::Printf(":%d", int(tableNumber)), close + 1);
    if (field != 0) out.AppendPrintf(":%d", int(field));
  }
}

void CTokens2Text::RenderConstant(const uint8_t* token) {
  VString text;
  switch (token[2]) {
    case kTokenString: {
      VString value;
      fEncoding.DecodeCounted(token + 4, value);
      AppendEscapedString(value, text);
      break;
    }
    case kTokenReal: {
      double value;
      std::memcpy(&value, token + 4, sizeof value);
      FormatRealLiteralText(value, GetSystemDecimalSeparator(), text);
      break;
    }
    case kTokenDate: {
      const DateRecord date{sWORD(Read16(token + 4)), sWORD(Read16(token + 6)), sWORD(Read16(token + 8))};
      FormatDateLiteralText(date, text);
      Delimit(text, u'!');
      break;
    }
    case kTokenLongint: {
      sLONG value;
      std::memcpy(&value, token + 4, sizeof value);
      if (token[3] == 1)
        text.FromHexLong(uLONG(value), true);
      else
        text.AppendLong(value);
      break;
    }
    case kTokenTime: {
      sLONG value;
      std::memcpy(&value, token + 4, sizeof value);
      FormatTimeLiteralText(value, text);
      Delimit(text, u'?');
      break;
    }
    case kTokenLong8: {
      sLONG8 value;
      std::memcpy(&value, token + 4, sizeof value);
      text.AppendLong8(value);
      break;
    }
    default: break;
  }
  Append(text);
}

void CTokens2Text::RenderComment(const VString& comment) {
  if (!(fOptions & kCommentWritten)) fText.AppendCString("  //");
  if (fOptions & kContinuationMarks) {
    fText.AppendString(comment);
    return;
  }
  VString text = comment;
  if (!text.IsEmpty() && text[0] == u'/') text.Insert(VString(" "), 1);
  if (!text.IsEmpty() && text[text.GetLength() - 1] == u'\\') {
    if (text.GetLength() >= 255)
      text.Replace(VString(" "), text.GetLength(), 1);
    else
      text.AppendUniChar(u' ');
  }
  if (text.GetLength() > 255) text.Truncate(255);
  fText.AppendString(text);
}

void CTokens2Text::RenderToken(const uint8_t* token) {
  const uint8_t kind = token[0];
  VString text;
  switch (kind) {
    case kTokenOperator: Append(VString(GetOperatorText(token[2]))); return;
    case kTokenCommand: {
      const sLONG command = Read16(token + 2);
      if (command > 0) VLegacyLanguage::Get().GetCommandName(command, text);
      // A command without a name keeps its number, which the parser reads back.
      if ((fOptions & kNumberMode) || text.IsEmpty()) text.AppendPrintf(":C%d", int(command));
      Append(text);
      return;
    }
    case kTokenConstant: RenderConstant(token); return;
    case kTokenField: FieldReferenceText(token, text); Append(text); return;
    case kTokenOpenParenthesis: Append("("); return;
    case kTokenCloseParenthesis: Append(")"); return;
    case kTokenSeparator: Append(";"); return;
    case kTokenAssignment: Append(":="); return;
    case kTokenProcessVariable: fEncoding.DecodeCounted(token + 2, text); Append(text); return;
    case kTokenMethod:
      fEncoding.DecodeCounted(token + 2, text);
      text.AppendUniChar(u' ');
      Append(text);
      return;
    case kTokenReserved12: fText.AppendUniChar(kSectionSign); return;
    case kTokenParameter: {
      const sLONG number = Read16(token + 2);
      text = "$";
      if (number != -1) text.AppendLong(number);
      Append(text);
      return;
    }
    case kTokenWhile: case kTokenEndWhile: case kTokenIf: case kTokenElse: case kTokenEndIf:
    case kTokenCaseOf: case kTokenCaseBranch: case kTokenEndCase: case kTokenFor: case kTokenEndFor:
    case kTokenRepeat: case kTokenUntil:
      GetKeywordText(kind, text);
      text.AppendUniChar(u' ');
      Append(text);
      return;
    case kTokenPluginCommand: {
      const uint8_t* payload = token + 2;
      sLONG plugin = 0, command = 0;
      if (ReadCodedPluginReference(payload, &plugin, &command)) {
        const IPluginCommandTable* plugins = fDatabase ? fDatabase->GetPluginCommandTable() : nullptr;
        const sLONG index = plugins ? plugins->FindPluginCommand(plugin, command) : 0;
        sLONG p = 0, c = 0;
        if (index > 0 && plugins->GetCommand(index, text, p, c)) {
          if (fOptions & kNumberMode) text.AppendPrintf(":P%d:%d", int(plugin), int(command));
        } else {
          // Not loaded: the numbered reference, which reads back as the same record.
          text.Clear();
          text.AppendUniChar(kReferenceQuote).AppendPrintf("%d;%d", int(plugin), int(command));
          text.AppendUniChar(kReferenceQuote);
        }
      } else {
        fEncoding.DecodeCounted(payload, text);
      }
      text.AppendUniChar(u' ');
      Append(text);
      return;
    }
    case kTokenComment: {
      fEncoding.DecodeCounted(token + 4, text);
      RenderComment(text);
      return;
    }
    case kTokenOpenBrace: Append("{"); return;
    case kTokenCloseBrace: Append("}"); return;
    case kTokenLocalVariable:
      fEncoding.DecodeCounted(token + 2, text);
      text.Insert(VString("$"), 1);
      Append(text);
      return;
    case kTokenUnrecognisedText:
    case kTokenSQLText:
      fEncoding.DecodeCounted(token + 4, text);
      // SQL, and a line that did not parse, are kept exactly as written.
      if (kind == kTokenSQLText || (token[1] & kTokenUnparsedLine))
        fText.AppendString(text);
      else
        Append(text);
      return;
    case kTokenPointer: Append("->"); return;
    case kTokenOpenIndex: Append("[["); return;
    case kTokenCloseIndex: Append("]]"); return;
    case kTokenInterprocessVariable:
      fEncoding.DecodeCounted(token + 2, text);
      text.Insert(VString("<>"), 1);
      Append(text);
      return;
    case kTokenNamedConstant: {
      const uint8_t* payload = token + 2;
      VQzConstantsManager* constants = VQzConstantsManager::Get();
      sLONG group = 0, index = 0;
      if (ReadNumberedReference(payload, &group, &index)) {
        group = uint16_t(group);
        index = uint16_t(index);
        const bool found = constants && constants->GetConstantName(payload, text);
        if (!constants) {
          text.AppendUniChar(kReferenceQuote).AppendPrintf("k%d;%d", int(group), int(index));
          text.AppendUniChar(kReferenceQuote);
        }
        if (found && (fOptions & kNumberMode)) text.AppendPrintf(":K%d:%d", int(group), int(index));
      } else {
        // The constants manager knows names in the legacy set.
        VString name;
        fEncoding.DecodeCounted(payload, name);
        uint8_t designation[256];
        VStringToMacString(name, designation, 32);
        if (!constants || !constants->GetConstantName(designation, text)) text = name;
      }
      Append(text);
      return;
    }
    case kTokenBeginSQL:
    case kTokenEndSQL:
      GetSQLKeywordText(kind == kTokenEndSQL, text);
      Append(text);
      return;
    case kTokenMemberName:
      fEncoding.DecodeCounted(token + 2, text);
      text.Insert(VString("."), 1);
      Append(text);
      return;
    default: return;
  }
}

void InstallTokenLinePrinter() {
  // Error messages show the failing line as it reads in the method.
  SetTokenLineRenderer([](Handle line, VString& out) {
    CTokens2Text printer(line, 0, nullptr, false, false);
    printer.GetText(out);
  });
}
