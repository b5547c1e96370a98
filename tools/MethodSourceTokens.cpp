#include "tools/MethodSourceTokens.h"

#include <algorithm>
#include <cctype>

#include "app/base/VQzLocalizationManager.h"
#include "design/CParser.h"
#include "design/MethodChecks.h"
#include "design/MethodText.h"
#include "design/VInMemoryDatabase.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VQzConstantsManager.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/tagwork/VLocalizationManager.h"
#include "runtime/QzStringLists.h"
#include "tools/CommandCallCounts.h"
#include "tools/NearestName.h"
#include "tools/VariableNameCheck.h"
#include "tools/SQLBlockCheck.h"

using namespace nexa;

void UseFixedInternationalSettings() {
  // Names and numbers are read the same on every machine.
  VIntlMgr* us = VIntlMgr::Create(1033);
  VIntlMgr::SetDefaultMgr(us);
  us->Release();
}

namespace {

constexpr const char* kConstantGroupType = "x-QzK#";

VRefPtr<VLocalizationManager> LocalizerOfFiles(const std::vector<std::string>& files) {
  auto localizer = VRefPtr<VLocalizationManager>::Adopt(new VLocalizationManager(1033));
  for (const std::string& file : files)
    if (localizer->LoadFile(file) != VE_OK) return nullptr;
  return localizer;
}

}  // namespace

VRefPtr<VLocalizationManager> LoadLanguageLocalizer(const std::string& resourcesFolder,
                                                    const VQzLocalizationManager* texts) {
  // What the catalog and the constants ask of it: the theme names, the localized command names,
  // the constant groups and the texts those name. Of the files the application's texts were read
  // from, those that hold none of these would only be read for nothing.
  VQzLocalizationManager::TextsWanted wanted{
      {VLegacyLanguage::kThemeNamesList, VLegacyLanguage::kLocalizedNamesList}, {VString(kConstantGroupType).ToU16()}, {}};
  const std::string language = GetLocalizationFolderLanguage(1033);
  std::vector<std::string> files;
  VRefPtr<VLocalizationManager> localizer;
  if (texts && texts->FindFilesHolding(resourcesFolder, language, wanted, files)) localizer = LocalizerOfFiles(files);
  if (localizer) {
    std::vector<VXLIFFGroup> groups;
    localizer->GetGroupsByRestype(kConstantGroupType, groups);
    for (const VXLIFFGroup& group : groups) {
      if (auto name = group.attributes.find("kx:groupName"); name != group.attributes.end())
        wanted.keys.push_back(name->second.ToU16());
      for (const VXLIFFGroup::Unit& unit : group.units)
        if (auto name = unit.attributes.find("kx:valueName"); name != unit.attributes.end())
          wanted.keys.push_back(name->second.ToU16());
    }
    std::vector<std::string> withKeys;
    if (wanted.keys.empty()) {
    } else if (!texts->FindFilesHolding(resourcesFolder, language, wanted, withKeys)) {
      localizer = nullptr;
    } else if (withKeys != files) {
      localizer = LocalizerOfFiles(withKeys);
    }
  }
  if (localizer) return localizer;
  localizer = VRefPtr<VLocalizationManager>::Adopt(new VLocalizationManager(1033));
  if (localizer->LoadDefaultLocalizationFolders(resourcesFolder) != VE_OK) return nullptr;
  return localizer;
}

bool LoadProgramLanguage(const std::string& resourcesFolder) {
  // The application's texts, unless the program read them from these resources already, in the
  // system's language: read again here they would be English, and each start would read them twice.
  VRefPtr<VQzLocalizationManager> texts(VQzLocalizationManager::GetApplicationManager());
  const bool haveTexts = texts && texts->HasReadTextsOf(resourcesFolder);
  if (!haveTexts) {
    texts = VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager);
    texts->LoadLocalizationFolder(resourcesFolder);
  }
  const VRefPtr<VLocalizationManager> localizer = LoadLanguageLocalizer(resourcesFolder, texts.Get());
  if (!localizer) return false;
  if (!VLegacyLanguage::Get().Init(localizer.Get(), false, resourcesFolder)) return false;
  if (!haveTexts) VQzLocalizationManager::SetApplicationManager(texts.Get());
  if (VQzConstantList* constants = CreateConstantList(localizer.Get())) {
    VQzConstantsManager::Get()->AddConstantList(constants);
    constants->Release();
  }
  CParser::FlushLanguageTexts();
  return true;
}

namespace {

std::vector<std::string> TableNames(const IQzDatabase& database) {
  std::vector<std::string> names;
  for (sLONG t = 1; t <= database.CountTables(); ++t)
    if (const IQzTableProxy* table = database.GetTableProxy(t)) {
      VString name;
      table->GetTableName(name);
      names.push_back(name.ToUTF8());
    }
  return names;
}

std::vector<std::string> FieldNames(const IQzTableProxy& table) {
  std::vector<std::string> names;
  for (sLONG f = 1; f <= table.CountFields(); ++f)
    if (table.FieldExists(f)) {
      VString name;
      table.GetFieldName(f, name);
      names.push_back(name.ToUTF8());
    }
  return names;
}

std::vector<std::string> CallableNames(IQzDatabase* database) {
  std::vector<std::string> names;
  const VLegacyLanguage& language = VLegacyLanguage::Get();
  for (sLONG c = 1; c <= language.CountCommands(); ++c) {
    VString name;
    language.GetCommandName(c, name);
    if (!name.IsEmpty() && name.GetUniChar(1) != u'_') names.push_back(name.ToUTF8());
  }
  if (auto* memory = dynamic_cast<VInMemoryDatabase*>(database))
    for (const VString& method : memory->GetMethodNames()) names.push_back(method.ToUTF8());
  // The keywords too: "End whle" stands for one.
  VString keyword;
  for (sLONG k = 1; LookupIndexedString(keyword, kKeywordList, k); ++k)
    if (!keyword.IsEmpty()) names.push_back(keyword.ToUTF8());
  return names;
}

// " (the commands with "WORD" in their name: ...)" for a name no command is near, when a word of
// it (four letters or more) is a word of commands: "C_LONGINT" has Declare longint among them.
std::string CommandsWithAWordOf(const std::string& typed, const std::vector<std::string>& callables) {
  auto words = [](const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text + " ") {
      if (std::isalnum(static_cast<unsigned char>(c))) {
        word += char(std::tolower(static_cast<unsigned char>(c)));
      } else {
        if (word.size() >= 4) out.push_back(word);
        word.clear();
      }
    }
    return out;
  };
  for (const std::string& word : words(typed)) {
    std::vector<std::string> holding;
    for (const std::string& name : callables) {
      const std::vector<std::string> its = words(name);
      if (std::find(its.begin(), its.end(), word) != its.end()) holding.push_back(name);
    }
    if (holding.empty()) continue;
    std::stable_sort(holding.begin(), holding.end(), [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    std::string text = " (the commands with \"" + word + "\" in their name: ";
    for (size_t k = 0; k < holding.size() && k < 5; ++k) text += (k ? ", " : "") + holding[k];
    return text + (holding.size() > 5 ? ", ...)" : ")");
  }
  return std::string();
}

std::string Trimmed(std::string s) {
  const size_t first = s.find_first_not_of(" \t"), last = s.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// The message of a statement with a word the parser does not know: the word, and the table,
// field, command or method it most likely stands for.
std::string UnknownNameMessage(const CParser& parser, IQzDatabase* database) {
  VString normalised;
  parser.GetText(normalised, false);
  const std::u16string units = normalised.ToU16();
  for (sLONG i = 0; i < parser.GetTokenCount(); ++i) {
    const CToken* token = parser.GetToken(i);
    if (token->fRecord[0] != kTokenUnrecognisedText) continue;
    const size_t start = size_t(std::max<sLONG>(0, token->fStart));
    const size_t end = std::min(units.size(), size_t(std::max<sLONG>(token->fStart, token->fEnd)));
    const std::string word = Trimmed(VString(std::u16string_view(units).substr(start, end - start)).ToUTF8());
    if (word.empty()) break;
    // [Table]field, or [Table] alone.
    if (word[0] == '[' && database) {
      const size_t close = word.find(']');
      const std::string tableName = word.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      const std::string fieldName = close == std::string::npos ? std::string() : Trimmed(word.substr(close + 1));
      const sLONG table = database->GetTableNumber(VString(tableName.c_str()));
      const IQzTableProxy* proxy = table > 0 ? database->GetTableProxy(table) : nullptr;
      if (!proxy)
        return "\"" + word + "\": the structure has no table \"" + tableName + "\"" +
               NearestNameHint(tableName, TableNames(*database)) + ".";
      if (!fieldName.empty())
        return "\"" + word + "\": the table \"" + tableName + "\" has no field \"" + fieldName + "\"" +
               NearestNameHint(fieldName, FieldNames(*proxy)) + ".";
    }
    return "\"" + word + "\" is not a known name" + NearestNameHint(word, CallableNames(database)) + ".";
  }
  return std::string();
}

// A statement "name=value" that meant to assign.
bool LooksLikeComparisonMeantAsAssignment(const CParser& parser) {
  if (parser.GetTokenCount() < 3) return false;
  const uint8_t first = parser.GetToken(0)->fRecord[0];
  const bool target = first == kTokenProcessVariable || first == kTokenLocalVariable || first == kTokenInterprocessVariable ||
                      first == kTokenField || first == kTokenUnrecognisedText;
  VString normalised;
  parser.GetText(normalised, false);
  const std::string text = normalised.ToUTF8();
  const size_t equal = text.find('=');
  return target && equal != std::string::npos && equal > 0 && text[equal - 1] != ':' && text[equal - 1] != '<' &&
         text[equal - 1] != '>' && text.find('(') > equal;
}

}  // namespace

bool TokeniseMethodSource(const VString& text, IQzDatabase* database, VRefPtr<VQzTokens>& out,
                          std::vector<MethodSourceError>& errors, bool formula) {
  // A source file's last line ends with a line break, which opens no further line.
  VString source = text;
  if (source.GetLength() > 0 && source.GetUniChar(source.GetLength()) == u'\n') source.Truncate(source.GetLength() - 1);
  if (source.GetLength() > 0 && source.GetUniChar(source.GetLength()) == u'\r') source.Truncate(source.GetLength() - 1);
  sWORD result = kMethodTextOK;
  auto tokens = VRefPtr<VQzTokens>::Adopt(NewTokensFromText(0, source, database, &result));
  switch (result) {
    case kMethodTextOK: break;
    case kMethodTextTooManyLines:
      errors.push_back({kMaxMethodLines + 1, "the method has more than " + std::to_string(kMaxMethodLines) + " lines"});
      return false;
    case kMethodTextLineTooLong:
      errors.push_back({0, "a line holds more than a line of code can (32767 bytes of tokens)"});
      return false;
    default:
      errors.push_back({0, "the text cannot be read (error " + std::to_string(result) + ")"});
      return false;
  }
  if (!tokens) {
    errors.push_back({0, "the text cannot be read"});
    return false;
  }
  // The editor's check of each statement: unknown words, misplaced keywords, unbalanced
  // parentheses, braces and brackets. A line ending in a backslash goes on with the next.
  std::vector<VString> lines;
  std::u16string units = source.ToU16();
  for (size_t start = 0, i = 0; i <= units.size(); ++i) {
    if (i < units.size() && units[i] != u'\n' && units[i] != u'\r') continue;
    lines.emplace_back(std::u16string_view(units).substr(start, i - start));
    if (i + 1 < units.size() && units[i] == u'\r' && units[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  bool ok = true;
  CParser parser(false, database);
  std::vector<uint8_t> statementKinds;
  std::vector<size_t> statementLines;  // the source line each statement starts on
  auto fail = [&](size_t line, const VString& message) {
    VString shown = lines[line];
    while (shown.GetLength() > 0 && (shown[0] == u' ' || shown[0] == u'\t')) shown.Remove(1, 1);
    errors.push_back({sLONG(line + 1), message.ToUTF8() + "\n  " + shown.ToUTF8()});
    ok = false;
  };
  SQLBlockCheck sql(database);
  VariableNameCheck names;
  const size_t problemsBefore = errors.size();
  for (size_t n = 0; n < lines.size(); ++n) {
    // The lines of an SQL block are SQL, checked as the SQL engine reads them.
    if (sql.TakeLine(lines[n], sLONG(n + 1), errors)) {
      statementKinds.push_back(sql.IsInBlock() ? kTokenSQLText : kTokenEndSQL);
      statementLines.push_back(n);
      continue;
    }
    const size_t first = n;
    VString statement = lines[n];
    while (statement.GetLength() > 0 && statement.GetUniChar(statement.GetLength()) == u'\\' && n + 1 < lines.size()) {
      statement.Truncate(statement.GetLength() - 1);
      statement.AppendString(lines[++n]);
    }
    parser.ParseString(0, statement);
    const uint8_t kind = parser.GetFirstTokenKind();
    if (kind == kTokenBeginSQL) sql.Begin(sLONG(first + 1));
    statementKinds.push_back(kind);
    statementLines.push_back(first);
    VString message;
    const VString firstCharacter = Trimmed(statement.ToUTF8()).substr(0, 1).c_str();
    if (firstCharacter == VString("#")) {
      fail(first, VString("\"#\" does not start a comment: a comment starts with \"//\"."));
    } else if (HasOpenTextLiteral(statement)) {
      LookupIndexedString(message, kLineCheckMessageList, 7);
      fail(first, message);
    } else if (LooksLikeComparisonMeantAsAssignment(parser) &&
               (parser.CheckLine(message, 0, nullptr, false) || !CheckStatementShape(parser, message, formula))) {
      const std::string written = statement.ToUTF8();
      const std::string assigned = Trimmed(written.substr(0, written.find('=')));
      fail(first, VString(("A statement cannot compare: \"=\" compares, \":=\" assigns (" + assigned + ":=" +
                           Trimmed(written.substr(written.find('=') + 1)) + ").").c_str()));
    } else if (parser.CheckLine(message, 0, nullptr, false) || !CheckStatementShape(parser, message, formula) ||
               !CommandCallCounts::Check(parser, message)) {
      // The parser's text for an unknown word does not say which.
      VString unknownText;
      LookupIndexedString(unknownText, kLineCheckMessageList, 8);
      if (message == unknownText)
        if (const std::string named = UnknownNameMessage(parser, database); !named.empty()) message = VString(named.c_str());
      // A call of an unknown name: the command or method it most likely stands for.
      std::string said = message.ToUTF8();
      const size_t neither = said.find("\" is neither a command nor a project method.");
      if (said.size() > 1 && said[0] == '"' && neither != std::string::npos) {
        const std::vector<std::string> callables = CallableNames(database);
        std::string hint = NearestNameHint(said.substr(1, neither - 1), callables);
        if (hint.empty()) hint = CommandsWithAWordOf(said.substr(1, neither - 1), callables);
        if (!hint.empty()) message = VString((said.substr(0, said.size() - 1) + hint + ".").c_str());
      }
      fail(first, message);
    } else {
      names.TakeStatement(parser, first);
    }
  }
  for (const VariableNameCheck::Problem& p : names.Problems()) fail(p.line, p.message);
  if (sql.IsInBlock()) {
    // The open block is reported once, by the SQL check.
    statementKinds.push_back(kTokenEndSQL);
    statementLines.push_back(lines.size() - 1);
  }
  sql.Finish(errors);
  std::vector<MethodCheckError> blockErrors;
  // A statement that could not be read (a misspelt "End whle") leaves its block open: the
  // statement is the mistake, not the block.
  if (ok) CheckBlockStructure(statementKinds, blockErrors);
  for (const MethodCheckError& e : blockErrors) fail(statementLines[size_t(e.line)], e.message);
  std::stable_sort(errors.begin(), errors.end(),
                   [](const MethodSourceError& a, const MethodSourceError& b) { return a.line < b.line; });
  ok = ok && errors.size() == problemsBefore;
  if (ok) out = tokens;
  return ok;
}
