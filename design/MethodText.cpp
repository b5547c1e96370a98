#include "design/MethodText.h"

#include "design/CParser.h"
#include "design/CSQLParser.h"
#include "design/CTokens2Text.h"
#include "language/interpreter/TokenLine.h"

using namespace nexa;

namespace {

SQLStatementChecker gSQLChecker = nullptr;

void SplitLines(const VString& text, std::vector<VString>& out) {
  out.clear();
  const UniChar* units = text.GetCPointer();
  sLONG start = 0;
  for (sLONG i = 0; i <= text.GetLength(); ++i) {
    if (i < text.GetLength() && units[i] != u'\r' && units[i] != u'\n') continue;
    out.emplace_back(units + start, i - start);
    if (i + 1 < text.GetLength() && units[i] == u'\r' && units[i + 1] == u'\n') ++i;
    start = i + 1;
  }
}

bool EndsWithBackslash(const VString& line) {
  return !line.IsEmpty() && line[line.GetLength() - 1] == u'\\';
}

// Which SQL statement a line of a block belongs to: the attribute of the first SQL text token
// is 1 on the line that starts a statement.
class SQLBookkeeping {
 public:
  void Track(VQzTokens::Line& line) {
    const uint8_t* token = nullptr;
    sWORD position = 0;
    NextToken(line.data(), line.size(), &token, &position);
    switch (token[0]) {
      case kTokenBeginSQL:
        fStatement.Clear();
        fNewStatement = true;
        break;
      case kTokenEndSQL:
        fStatement.Clear();
        break;
      case kTokenSQLText: {
        line[kTokenLineHeaderSize + 1] = fNewStatement ? 1 : 0;
        for (sWORD at = 0;;) {
          NextToken(line.data(), line.size(), &token, &at);
          if (token[0] != kTokenSQLText) break;
          VString chunk;
          TokenTextEncoding::ForVersion(GetTokenLineVersion(line.data(), line.size())).DecodeCounted(token + 4, chunk);
          fStatement.AppendString(chunk);
        }
        fStatement.AppendUniChar(u'\r');
        fNewStatement = gSQLChecker && gSQLChecker(fStatement);
        if (fNewStatement) fStatement.Clear();
        break;
      }
      default: break;
    }
  }

 private:
  VString fStatement;
  bool fNewStatement = true;
};

}  // namespace

void SetSQLStatementChecker(SQLStatementChecker checker) { gSQLChecker = checker; }

VQzTokens* NewTokensFromLines(sLONG defaultTable, const std::vector<VString>& sourceLines, IQzDatabase* database,
                              sWORD* outResult) {
  sWORD result = kMethodTextOK;
  std::vector<VQzTokens::Line> lines;
  CParser parser(true, database);
  CSQLParser sqlParser(true, database);
  SQLBookkeeping sql;
  bool inSQL = false;

  size_t count = sourceLines.size();
  if (count > size_t(kMaxMethodLines)) {
    count = size_t(kMaxMethodLines);
    result = kMethodTextTooManyLines;
  }
  lines.reserve(count);
  std::vector<VQzTokens::Line> made;
  for (size_t i = 0; i < count;) {
    if (inSQL) {
      // SQL is kept as written: a backslash at its end is SQL text, not a continuation.
      sqlParser.ParseString(defaultTable, sourceLines[i]);
      inSQL = sqlParser.GetFirstTokenKind() != kTokenEndSQL;
      if (!sqlParser.GetTokenLines(made)) {
        if (outResult) *outResult = kMethodTextLineTooLong;
        return nullptr;
      }
      ++i;
    } else {
      // A statement and the lines it goes on to.
      std::vector<VString> statementLines;
      bool continues = true;
      while (i < count && continues) {
        const VString& line = sourceLines[i++];
        continues = EndsWithBackslash(line);
        statementLines.push_back(continues ? line.GetSubString(1, line.GetLength() - 1) : line);
      }
      if (statementLines.size() == 1 && !continues)
        parser.ParseString(defaultTable, statementLines[0]);
      else
        parser.ParseStatementLines(defaultTable, statementLines, continues);
      inSQL = parser.GetFirstTokenKind() == kTokenBeginSQL;
      if (!parser.GetTokenLines(made)) {
        if (outResult) *outResult = kMethodTextLineTooLong;
        return nullptr;
      }
    }
    for (VQzTokens::Line& line : made) {
      sql.Track(line);
      lines.push_back(std::move(line));
    }
  }
  if (outResult) *outResult = result;
  return new VQzTokens(std::move(lines), kTokenFormatVersion);
}

VQzTokens* NewTokensFromText(sLONG defaultTable, const VString& text, IQzDatabase* database, sWORD* outResult) {
  std::vector<VString> lines;
  SplitLines(text, lines);
  return NewTokensFromLines(defaultTable, lines, database, outResult);
}

void RenderTokenLines(const std::vector<VQzTokens::Line>& lines, sLONG defaultTable, sWORD version, VString& out,
                      IQzDatabase* database, const MethodTextOptions& options) {
  out.Clear();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out.AppendUniChar(u'\r');
    CTokens2Text printer(lines[i].data(), lines[i].size(), defaultTable, database, options.numberMode, version > 11);
    printer.SetVirtualStructureNames(options.virtualStructureNames);
    VString text;
    printer.GetText(text);
    out.AppendString(text);
  }
}

void GetTokensText(const VQzTokens& tokens, sLONG defaultTable, VString& out, IQzDatabase* database,
                   const MethodTextOptions& options) {
  std::vector<VQzTokens::Line> lines;
  for (sLONG n = 1; n <= tokens.CountLines(); ++n) lines.push_back(*tokens.GetLine(n));
  RenderTokenLines(lines, defaultTable, tokens.GetVersion(), out, database, options);
}

void GetTokensLines(const VQzTokens& tokens, sLONG defaultTable, std::vector<VString>& out, IQzDatabase* database) {
  out.clear();
  for (sLONG n = 1; n <= tokens.CountLines(); ++n) {
    const VQzTokens::Line* line = tokens.GetLine(n);
    CTokens2Text printer(line->data(), line->size(), defaultTable, database, false, tokens.GetVersion() > 11);
    out.emplace_back();
    printer.GetText(out.back());
  }
}

VQzTokens* ReparseTokens(const VQzTokens& tokens, sLONG defaultTable, IQzDatabase* database, sWORD* outResult) {
  VString text;
  GetTokensText(tokens, defaultTable, text, database);
  return NewTokensFromText(defaultTable, text, database, outResult);
}

bool ParseFormulaText(sLONG defaultTable, const VString& text, IQzDatabase* database, bool actionURLMethodsOnly,
                      bool virtualStructure, VQzTokens::Line& out) {
  CParser parser(true, database, virtualStructure);
  parser.SetActionURLMethodsOnly(actionURLMethodsOnly);
  parser.ParseString(defaultTable, text, 1);
  return parser.NewTokenHandle(out);
}

void TokensToText(sLONG defaultTable, const VQzTokens::Line* line, VString& out, bool virtualStructureNames,
                  IQzDatabase* database) {
  out.Clear();
  if (!line) return;
  CTokens2Text printer(line->data(), line->size(), defaultTable, database, false, false);
  printer.SetVirtualStructureNames(virtualStructureNames);
  printer.GetText(out);
}
