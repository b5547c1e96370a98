#include "design/methodeditor/MethodEditorCompletion.h"

#include <algorithm>
#include <cstring>
#include <set>

#include <unicode/uchar.h>

#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/CParser.h"
#include "design/VMethodList.h"
#include "design/methodeditor/AutoCompleteSymbolTable.h"
#include "platform/components/CodeEditorDocument.h"
#include "design/methodeditor/MethodEditorMacros.h"
#include "design/methodeditor/VSQLSyntaxServices.h"
#include "language/interpreter/SyntaxState.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VQzConstantsManager.h"
#include "plugins/host/IPluginCommandTable.h"

using namespace nexa;

namespace {

std::u16string Folded(const VString& text) {
  std::u16string folded = text.ToU16();
  for (char16_t& c : folded) c = char16_t(u_foldCase(UChar32(c), U_FOLD_CASE_DEFAULT));
  return folded;
}

bool StartsWithFolded(const VString& name, const std::u16string& prefix) {
  const std::u16string folded = Folded(name);
  return folded.size() >= prefix.size() && folded.compare(0, prefix.size(), prefix) == 0 && folded != prefix;
}

// The command names once: the catalog does not change during a run.
const std::vector<VString>& CommandNames() {
  static const std::vector<VString> names = [] {
    std::vector<VString> made;
    const sLONG count = VLegacyLanguage::Get().CountCommands();
    VString name;
    for (sLONG command = 1; command <= count; ++command) {
      GetLocalizedCommandName(command, name);
      if (!name.IsEmpty()) made.push_back(name);
    }
    return made;
  }();
  return names;
}

constexpr sLONG kEndSQLCommand = 949;
// The plug-in whose commands under these two prefixes are its own inner workings, never offered.
constexpr sLONG kPluginWithReservedCommands = 12000;
const char* const kReservedPluginPrefixes[2] = {"_int_", "_old_"};

bool IsReservedPluginCommand(sLONG plugin, const VString& name) {
  if (plugin != kPluginWithReservedCommands) return false;
  for (const char* prefix : kReservedPluginPrefixes)
    if (name.BeginsWith(VString(prefix))) return true;
  return false;
}

// The word without the blanks around it (non-breaking spaces too).
VString TrimTipWord(const VString& word) {
  sLONG start = 0, end = word.GetLength();
  auto blank = [](UniChar c) { return c <= 32 || c == 0xA0; };
  while (end > start && blank(word[end - 1])) --end;
  while (start < end && blank(word[start])) ++start;
  return word.GetSubString(start + 1, end - start);
}

// Collects tips source by source, each stopping past two without `all`.
struct TipGathering {
  bool all;
  std::vector<CompletionTip> tips;
  sLONG inSource = 0;
  bool MayContinue() const { return all || tips.size() <= 2; }
  void StartSource() { inSource = 0; }
  // False once the source has given enough.
  bool Add(const VString& text, sLONG style) {
    tips.push_back({text, style, -1, {}});
    return all || ++inSource <= 2;
  }
};

}  // namespace

std::vector<CompletionTip> GatherWordTips(const VString& typed, VQzDatabase* database, const VDBQzTableProxy* defaultTable,
                                          bool sqlLine, bool all) {
  TipGathering gathering{all, {}};
  const VString word = TrimTipWord(typed);
  if (word.IsEmpty()) return {};
  VString pattern(word);
  pattern.AppendUniChar(u'@');
  if (sqlLine) {
    VString endSQL;
    GetLocalizedCommandName(kEndSQLCommand, endSQL);
    if (word.GetLength() <= 255 && !endSQL.IsEmpty() && NameMatchesPattern(endSQL, pattern)) gathering.Add(endSQL, 5);
    return gathering.tips;
  }
  const bool bracketed = word[0] == u'[';
  auto bracket = [](const VString& name) {
    VString text("[");
    return text.AppendString(name).AppendUniChar(u']');
  };
  // Tables and fields.
  if (database) {
    gathering.StartSource();
    VString name;
    if (!bracketed) {
      bool more = true;
      for (VTableIterator tables(database); more && tables.GetTableNumber() != 0; tables.Next()) {
        GetTableName(tables.GetTableProxy(), name);
        if (!name.IsEmpty() && NameMatchesPattern(name, pattern)) more = gathering.Add(bracket(name), 2);
      }
      for (sWORD field = defaultTable ? defaultTable->GetFirstFieldNumber() : 0; more && field > 0 && pattern.GetLength() < 255;
           field = defaultTable->GetNextFieldNumber(field)) {
        GetFieldName(defaultTable, field, name);
        if (!name.IsEmpty() && NameMatchesPattern(name, pattern)) more = gathering.Add(name, 1);
      }
    } else {
      const sLONG close = word.FindRawString(VString("]"));  // from 1, 0 for none
      const VString tablePattern = word.GetSubString(2, (close > 0 ? close : word.GetLength() + 1) - 2);
      const VString fieldPattern = close > 0 ? word.GetSubString(close + 1, word.GetLength() - close) : VString();
      VString tableMatch(tablePattern), fieldMatch(fieldPattern);
      tableMatch.AppendUniChar(u'@'), fieldMatch.AppendUniChar(u'@');
      VDBQzTableProxy* last = nullptr;
      VString lastName;
      bool more = true;
      for (VTableIterator tables(database); more && tables.GetTableNumber() != 0; tables.Next()) {
        GetTableName(tables.GetTableProxy(), name);
        if (name.IsEmpty() || !NameMatchesPattern(name, tableMatch)) continue;
        if (fieldPattern.IsEmpty())
          more = gathering.Add(bracket(name), 2);
        else
          last = tables.GetTableProxy(), lastName = name;
      }
      for (sWORD field = last ? last->GetFirstFieldNumber() : 0; more && field > 0 && fieldMatch.GetLength() < 255;
           field = last->GetNextFieldNumber(field)) {
        GetFieldName(last, field, name);
        if (!name.IsEmpty() && NameMatchesPattern(name, fieldMatch)) more = gathering.Add(bracket(lastName).AppendString(name), 1);
      }
    }
  }
  // Commands of the language.
  if (gathering.MayContinue() && word.GetLength() <= 255) {
    gathering.StartSource();
    for (const VString& name : CommandNames())
      if (NameMatchesPattern(name, pattern) && !gathering.Add(name, 5)) break;
  }
  // The project's methods.
  if (gathering.MayContinue())
    if (VMethodList* methods = database ? database->GetMethodList() : nullptr) {
      gathering.StartSource();
      VString name;
      for (sLONG position = 1; position <= methods->CountMethods(); ++position)
        if (methods->GetMethodNameById(methods->GetIdAt(position), name) && NameMatchesPattern(name, pattern) &&
            !gathering.Add(name, 4))
          break;
    }
  // Plug-in commands; a word of an area ("%") or of the language's own ("_") names none.
  if (gathering.MayContinue() && word[0] != u'%' && word[0] != u'_')
    if (const IPluginCommandTable* plugins = InstalledPluginCommandTable()) {
      gathering.StartSource();
      VString name;
      sLONG plugin = 0, command = 0;
      for (sLONG index = 1; index <= plugins->CountCommands(); ++index)
        if (plugins->GetCommand(index, name, plugin, command) && !name.IsEmpty() && !IsReservedPluginCommand(plugin, name) &&
            NameMatchesPattern(name, pattern) && !gathering.Add(name, 7))
          break;
    }
  // The keywords.
  if (gathering.MayContinue()) {
    gathering.StartSource();
    VString keyword;
    for (sLONG item = 1; item <= 12; ++item) {
      GetKeywordItemText(item, keyword);
      if (!keyword.IsEmpty() && NameMatchesPattern(keyword, pattern) && !gathering.Add(keyword, 6)) break;
    }
  }
  // The constants.
  if (gathering.MayContinue()) {
    gathering.StartSource();
    VQzConstantsManager::Get()->ForEachConstant([&](const VQzConstant& constant) {
      return constant.fName.IsEmpty() || !NameMatchesPattern(constant.fName, pattern) || gathering.Add(constant.fName, 13);
    });
  }
  std::vector<CompletionTip>& tips = gathering.tips;
  std::stable_sort(tips.begin(), tips.end(),
                   [](const CompletionTip& a, const CompletionTip& b) { return Folded(a.text) < Folded(b.text); });
  tips.erase(std::unique(tips.begin(), tips.end(),
                         [](const CompletionTip& a, const CompletionTip& b) { return Folded(a.text) == Folded(b.text); }),
             tips.end());
  if (tips.size() == 1 && !bracketed && tips[0].style == 2) tips[0].insert = tips[0].text.GetSubString(2, tips[0].text.GetLength() - 1);
  return tips;
}

namespace {

// Parameter types of a command's first parameter that a call may leave out: "*" and a table.
constexpr uint8_t kOptionalStarType = 21, kOptionalTableType = 15;
enum : uint8_t { kPlus = 0, kStar = 3, kLess = 4, kGreater = 5, kEqual = 6, kDifferent = 7 };

struct OpenCall {
  sLONG parameter = 1;
  sLONG command = 0;
  bool star = false, table = false;
};

// A tip for each choice ("A|B|"), a table's of style 2, any other's 13; a word of a name keeps
// the choices it begins, a table's without its bracket (a lone one then inserts without it).
std::vector<CompletionTip> ChoiceTips(const VString& choices, const VString& word) {
  const bool narrows = !word.IsEmpty() && (u_isalnum(UChar32(word[0])) || word[0] == u'$');
  const bool bracketAdded = narrows && !choices.IsEmpty() && choices[0] == u'[';
  VString prefix = bracketAdded ? VString("[") : VString();
  prefix.AppendString(word);
  const std::u16string folded = Folded(prefix);
  std::vector<CompletionTip> tips;
  sLONG from = 0;
  while (from < choices.GetLength()) {
    sLONG end = from;
    while (end < choices.GetLength() && choices[end] != u'|') ++end;
    const VString choice = choices.GetSubString(from + 1, end - from);
    from = end + 1;
    if (choice.IsEmpty()) continue;
    if (narrows && Folded(choice).compare(0, folded.size(), folded) != 0) continue;
    tips.push_back({choice, choice[0] == u'[' ? 2 : 13, -1, {}});
  }
  if (tips.size() == 1 && bracketAdded) tips[0].insert = tips[0].text.GetSubString(2, tips[0].text.GetLength() - 1);
  return tips;
}

}  // namespace

VString GetParameterChoices(const VString& line, VQzDatabase* database, bool& outValueExpected) {
  outValueExpected = false;
  if (line.GetLength() < 3) return VString();
  CParser parser(true, CParser::GetHostDatabase());
  parser.ParseString(0, line);
  std::vector<OpenCall> calls;
  sLONG pending = 0, constantGroup = 0, constantIndex = 0;
  bool expected = false;
  const IPluginCommandTable* plugins = InstalledPluginCommandTable();
  for (sLONG t = 0; t < parser.GetTokenCount(); ++t) {
    const CToken* token = parser.GetToken(t);
    if (!token || token->fRecord.empty()) continue;
    const std::vector<uint8_t>& record = token->fRecord;
    const uint8_t kind = record[0];
    bool keepConstant = false;
    switch (kind) {
      case kTokenCommand:
        pending = record.size() >= 4 ? sLONG(record[2]) | sLONG(record[3]) << 8 : 0;
        expected = false;
        break;
      case kTokenPluginCommand: {
        sLONG plugin = 0, command = 0;
        if (record.size() >= 8 && ReadNumberedReference(record.data() + 2, &plugin, &command)) {
          pending = plugin * 65536 + command;
        } else if (plugins) {
          VString name;
          sLONG index = plugins->FindPluginCommandByName(
              line.GetSubString(token->fStart + 1, token->fTrimmedEnd - token->fStart));
          if (index > 0 && plugins->GetCommand(index, name, plugin, command)) pending = plugin * 65536 + command;
        }
        expected = false;
        break;
      }
      case kTokenOpenParenthesis:
        calls.push_back({1, pending, false, false});
        expected = true;
        break;
      case kTokenCloseParenthesis:
        if (!calls.empty()) pending = calls.back().command, calls.pop_back();
        expected = false;
        break;
      case kTokenSeparator:
        if (!calls.empty()) ++calls.back().parameter;
        expected = true;
        break;
      case kTokenAssignment:
        pending = 0;
        expected = true;
        break;
      case kTokenOperator: {
        const uint8_t code = record.size() > 2 ? record[2] : 0xFF;
        if (pending != 0 && (code == kLess || code == kGreater || code == kEqual || code == kDifferent)) {
          // Compared with the command's result: its choices are those of parameter 0.
          calls.push_back({0, pending, false, false});
          expected = true;
        } else {
          if (code == kStar && !calls.empty() && calls.back().parameter == 1) calls.back().star = true;
          expected = code == kPlus;
        }
        break;
      }
      case kTokenField:
        if (!calls.empty() && calls.back().parameter == 1) calls.back().table = true;
        pending = 0;
        expected = false;
        break;
      case kTokenNamedConstant:
        pending = 0;
        expected = false;
        keepConstant = true;
        if (record.size() < 8 || !ReadNumberedReference(record.data() + 2, &constantGroup, &constantIndex))
          constantGroup = constantIndex = 0;
        break;
      default:
        pending = 0;
        expected = false;
        break;
    }
    if (!keepConstant) constantGroup = constantIndex = 0;
  }
  outValueExpected = expected;
  if (calls.empty()) return VString();
  const OpenCall& call = calls.back();
  sLONG parameter = call.parameter;
  if (call.command > 0 && call.command < 65536 && parameter >= 1)
    if (const uint8_t* syntax = VLegacyLanguage::Get().GetCommandSyntax(call.command)) {
      sWORD states = 0;
      std::memcpy(&states, syntax, 2);
      if (states >= 2) {
        // A first parameter the call left out counts as given.
        const SyntaxState first = ReadSyntaxState(syntax, 1);
        if (first.optional && ((first.kind == kOptionalStarType && !call.star) || (first.kind == kOptionalTableType && !call.table)))
          ++parameter;
      }
    }
  VString choices;
  VLegacyLanguage::Get().GetSmartConstantList(call.command, parameter, constantGroup, constantIndex, choices,
                                              [database](std::vector<VString>& names) {
                                                VString name;
                                                for (VTableIterator tables(database); database && tables.GetTableNumber() != 0;
                                                     tables.Next()) {
                                                  GetTableName(tables.GetTableProxy(), name);
                                                  if (!name.IsEmpty()) names.push_back(VString("[").AppendString(name).AppendUniChar(u']'));
                                                }
                                              });
  return choices;
}

std::vector<CompletionTip> GetWordTips(const VString& word, const VString& line, VQzDatabase* database,
                                       bool& outValueExpected, bool sqlLine, bool all) {
  outValueExpected = false;
  if (line.GetLength() >= 3 && (word.IsEmpty() || word[0] != u'[')) {
    const VString choices = GetParameterChoices(line, database, outValueExpected);
    if (outValueExpected && !choices.IsEmpty()) return ChoiceTips(choices, word);
  }
  // Comments and strings name nothing.
  if (word.GetLength() <= 1 || word[0] == u'`' || word[0] == u'"' || (word.GetLength() >= 2 && word[0] == u'/' && word[1] == u'/'))
    return {};
  return GatherWordTips(word, database, nullptr, sqlLine, all);
}

TypeAheadSize GetTypeAheadSize(sLONG tipCount, sLONG rowHeight, sLONG columnsWidth) {
  TypeAheadSize size;
  size.rows = std::min<sLONG>(std::max<sLONG>(tipCount, 0), 8);
  size.listHeight = rowHeight * size.rows;
  size.listWidth = columnsWidth + (tipCount > 8 ? 20 : 5);
  size.width = size.listWidth + 5;
  size.height = size.listHeight + 7;
  return size;
}

void GetTypeAheadOrigin(sLONG x, sLONG y, const sLONG workArea[4], sLONG fontSize, sLONG& outX, sLONG& outY) {
  outX = x;
  outY = y;
  const bool inside = x > workArea[0] && x < workArea[2] && y > workArea[1] && y < workArea[3];
  if (!inside) return;
  const bool fits = x + 300 <= workArea[2] && y + 152 <= workArea[3];
  outY = fits ? y + 3 : y - (fontSize * 96 / 72 + 157);
}

VString GetTipLabel(const CompletionTip& tip) {
  if (tip.style != 5) return tip.text;
  VString label("<");
  label.AppendString(tip.text).AppendUniChar(u'>');
  return label;
}

bool IsMethodNameChar(UniChar c) { return c == u'_' || u_isalnum(UChar32(c)); }

VString GetWordBefore(const VString& line, sLONG position, sLONG& outStart) {
  position = std::clamp<sLONG>(position, 0, line.GetLength());
  // Nothing is completed inside a string or a comment.
  bool inString = false;
  for (sLONG i = 0; i < position; ++i) {
    if (line[i] == u'"') inString = !inString;
    if (!inString && line[i] == u'/' && i + 1 < position && line[i + 1] == u'/') inString = true;
  }
  if (inString) {
    outStart = position;
    return VString();
  }
  sLONG start = position;
  while (start > 0 && IsMethodNameChar(line[start - 1])) --start;
  if (start > 0 && line[start - 1] == u'$') --start;
  outStart = start;
  return line.GetSubString(start + 1, position - start);
}

std::vector<CompletionTip> GetSQLCompletionTips(const CodeEditorDocument& document, const VString& before,
                                                VQzDatabase* database, sLONG& outStart) {
  std::vector<CompletionTip> tips;
  outStart = before.GetLength();
  if (VSQLSyntaxServices* services = FindSQLSyntaxServices()) {
    // The services know SQL, not the database: they are told its names before each completion.
    if (IAutoCompleteSymbolTable* symbols = NewAutoCompleteSymbolTable(document, database)) {
      services->SetCompletionSymbols(symbols);
      symbols->Release();
    }
    services->GetCompletions(before, tips, outStart);
  }
  const VString word = before.GetSubString(outStart + 1, before.GetLength() - outStart);
  if (word.GetLength() > 1)
    for (CompletionTip& tip : GatherWordTips(word, database, nullptr, true, true))
      if (Folded(tip.text) != Folded(word)) tips.push_back(std::move(tip));
  return tips;
}

std::vector<CompletionTip> GetCompletionTips(const CodeEditorDocument& document, const VString& word,
                                             VQzDatabase* database, const ME_MacroArray* macros, const VString& line) {
  std::vector<CompletionTip> tips;
  std::set<std::u16string> seen;
  auto add = [&](const VString& text, sLONG style) {
    if (seen.insert(Folded(text)).second) tips.push_back({text, style, -1, {}});
  };
  const bool local = !word.IsEmpty() && word[0] == u'$';
  if (!local && line.GetLength() >= 3 && (word.IsEmpty() || word[0] != u'[')) {
    // In a command's parameter that lists its choices, those choices alone, but the word itself.
    bool valueExpected = false;
    const VString listed = GetParameterChoices(line, database, valueExpected);
    if (valueExpected && !listed.IsEmpty()) {
      for (CompletionTip& tip : ChoiceTips(listed, word))
        if (Folded(tip.text) != Folded(word)) tips.push_back(std::move(tip));
      return tips;
    }
  }
  if (!local && word.GetLength() < 2) return tips;
  const std::u16string prefix = Folded(word);
  if (local) {
    // Every local variable the method names, but the word being typed itself.
    for (sLONG i = 0; i < document.GetLineCount(); ++i) {
      const VString& text = document.GetLine(i).text;
      for (sLONG at = 0; at < text.GetLength(); ++at) {
        if (text[at] != u'$') continue;
        sLONG end = at + 1;
        while (end < text.GetLength() && IsMethodNameChar(text[end])) ++end;
        const VString name = text.GetSubString(at + 1, end - at);
        if (name.GetLength() > 1 && StartsWithFolded(name, prefix)) add(name, 10);
        at = end - 1;
      }
    }
  } else {
    // The word itself is no tip.
    for (CompletionTip& tip : GatherWordTips(word, database, nullptr, false, true))
      if (Folded(tip.text) != prefix && seen.insert(Folded(tip.text)).second) tips.push_back(std::move(tip));
    if (macros) {
      const std::vector<ME_Macro>& all = macros->GetMacros();
      for (size_t i = 0; i < all.size(); ++i)
        if (!all[i].hiddenFromTypeAhead && StartsWithFolded(all[i].typeAheadText, prefix))
          tips.push_back({all[i].typeAheadText, 0, sLONG(i), {}});
    }
  }
  std::sort(tips.begin(), tips.end(),
            [](const CompletionTip& a, const CompletionTip& b) { return Folded(a.text) < Folded(b.text); });
  return tips;
}
