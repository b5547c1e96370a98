#include "design/MethodText.h"

#include <utility>

#include "design/CParser.h"
#include "design/CSQLParser.h"
#include "design/CTokens2Text.h"
#include "design/MethodChecks.h"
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
  void Track(Handle line) {
    const uint8_t* token = nullptr;
    sWORD position = 0;
    NextToken(line, &token, &position);
    switch (token[0]) {
      case kTokenBeginSQL:
        fStatement.Clear();
        fNewStatement = true;
        break;
      case kTokenEndSQL:
        fStatement.Clear();
        break;
      case kTokenSQLText: {
        (*line)[kTokenLineHeaderSize + 1] = fNewStatement ? 1 : 0;
        const TokenTextEncoding encoding = TokenTextEncoding::ForVersion(GetTokenLineVersion(
            reinterpret_cast<const uint8_t*>(*line), size_t(GetHandleSizeOrZero(line))));
        for (sWORD at = 0;;) {
          NextToken(line, &token, &at);
          if (token[0] != kTokenSQLText) break;
          VString chunk;
          encoding.DecodeCounted(token + 4, chunk);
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

// The lines made for a statement appended to the method; false (every line disposed) when one
// cannot be.
bool AppendMadeLines(VQzTokens& tokens, std::vector<Handle>& made, SQLBookkeeping& sql) {
  for (size_t n = 0; n < made.size(); ++n) {
    sql.Track(made[n]);
    if (!tokens.AppendLine(made[n])) {  // the line is disposed with it
      for (size_t rest = n + 1; rest < made.size(); ++rest) DisposeHandleChecked(made[rest]);
      made.clear();
      return false;
    }
  }
  made.clear();
  return true;
}

}  // namespace

void SetSQLStatementChecker(SQLStatementChecker checker) { gSQLChecker = checker; }

VQzTokens* NewTokensFromLines(sLONG defaultTable, const std::vector<VString>& sourceLines, IQzDatabase* database,
                              sWORD* outResult, bool keepUnparsedLines) {
  auto finish = [outResult](VQzTokens* tokens, sWORD result) {
    if (outResult) *outResult = result;
    return tokens;
  };
  VRefPtr<VQzTokens> tokens = VRefPtr<VQzTokens>::Adopt(NewEmptyTokens());
  if (!tokens) return finish(nullptr, kMethodTextNoMemory);
  CParser parser(true, database);
  CSQLParser sqlParser(true, database);
  SQLBookkeeping sql;
  bool inSQL = false;

  sWORD result = kMethodTextOK;
  size_t count = sourceLines.size();
  if (count > size_t(kMaxMethodLines)) {
    count = size_t(kMaxMethodLines);
    result = kMethodTextTooManyLines;
  }
  std::vector<Handle> made;
  bool previousContinued = false;
  for (size_t i = 0; i < count;) {
    const CParser* done = &parser;
    if (inSQL) {
      // SQL is kept as written: a backslash at its end is SQL text, not a continuation.
      sqlParser.ParseString(defaultTable, sourceLines[i++]);
      inSQL = sqlParser.GetFirstTokenKind() != kTokenEndSQL;
      done = &sqlParser;
    } else {
      // A statement and the lines it goes on to.
      std::vector<VString> statementLines;
      const size_t firstLine = i;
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
      // A statement of one line that does not parse is kept as typed: read as tokens it would run
      // as something else (a text closed where it was not, an expression cut short), or not at
      // all. One over several lines keeps its tokens, and so does the one after it: an empty line
      // a statement goes on over has no token to carry its backslash, and the statement's tail
      // reads back as a statement of its own, which the tokens join again.
      VString reason;
      const bool single = statementLines.size() == 1 && !continues;
      const bool afterContinued = std::exchange(previousContinued, !single);
      if (keepUnparsedLines && single && !afterContinued && StatementDoesNotParse(parser, statementLines[0], reason)) {
        made.clear();
        for (size_t n = firstLine; n < i; ++n) {
          // Without its indentation, which the editor gives every line by its nesting.
          VString kept = sourceLines[n];
          while (kept.GetLength() > 0 && (kept[0] == u' ' || kept[0] == u'\t')) kept.Remove(1, 1);
          Handle line = parser.NewUnparsedLineHandle(kept);
          if (!line) {
            for (Handle& kept : made) DisposeHandleChecked(kept);
            return finish(nullptr, kMethodTextNoMemory);
          }
          made.push_back(line);
        }
        if (!AppendMadeLines(*tokens, made, sql)) return finish(nullptr, kMethodTextNoMemory);
        continue;
      }
    }
    bool tooLong = false;
    if (!done->GetTokenLines(made, &tooLong)) return finish(nullptr, tooLong ? kMethodTextLineTooLong : kMethodTextNoMemory);
    if (!AppendMadeLines(*tokens, made, sql)) return finish(nullptr, kMethodTextNoMemory);
  }
  return finish(tokens.Forget(), result);
}

VQzTokens* NewTokensFromText(sLONG defaultTable, const VString& text, IQzDatabase* database, sWORD* outResult) {
  std::vector<VString> lines;
  SplitLines(text, lines);
  return NewTokensFromLines(defaultTable, lines, database, outResult);
}

VQzTokens* NewMethodTokensFromText(sLONG defaultTable, const VString& text, IQzDatabase* database, sWORD* outResult) {
  std::vector<VString> lines;
  SplitLines(text, lines);
  return NewTokensFromLines(defaultTable, lines, database, outResult, true);
}

void RenderTokenLines(const Handle* lines, sLONG count, sLONG defaultTable, sWORD version, VString& out,
                      IQzDatabase* database, const MethodTextOptions& options) {
  out.Clear();
  VString text;
  for (sLONG i = 0; i < count; ++i) {
    if (i > 0) out.AppendUniChar(u'\r');
    CTokens2Text printer(lines[i], defaultTable, database, options.numberMode, version > 11);
    printer.SetVirtualStructureNames(options.virtualStructureNames);
    printer.GetText(text);
    out.AppendString(text);
  }
}

void GetTokensText(const VQzTokens& tokens, sLONG defaultTable, VString& out, IQzDatabase* database,
                   const MethodTextOptions& options) {
  std::vector<Handle> lines;
  for (sLONG n = 1; n <= tokens.CountLines(); ++n) lines.push_back(tokens.GetLine(n));
  RenderTokenLines(lines.data(), sLONG(lines.size()), defaultTable, tokens.GetVersion(), out, database, options);
}

void GetTokensLines(const VQzTokens& tokens, sLONG defaultTable, std::vector<VString>& out, IQzDatabase* database) {
  out.clear();
  for (sLONG n = 1; n <= tokens.CountLines(); ++n) {
    CTokens2Text printer(tokens.GetLine(n), defaultTable, database, false, tokens.GetVersion() > 11);
    out.emplace_back();
    printer.GetText(out.back());
  }
}

VQzTokens* ReparseTokens(const VQzTokens& tokens, sLONG defaultTable, IQzDatabase* database, sWORD* outResult) {
  VString text;
  GetTokensText(tokens, defaultTable, text, database);
  return NewTokensFromText(defaultTable, text, database, outResult);
}

Handle ParseFormulaText(sLONG defaultTable, const VString& text, IQzDatabase* database, bool actionURLMethodsOnly,
                        bool virtualStructure) {
  CParser parser(true, database, virtualStructure);
  parser.SetActionURLMethodsOnly(actionURLMethodsOnly);
  // A name it may not use (a method not published to the web) makes no formula: read as mere
  // text it would still compute something.
  if (parser.ParseString(defaultTable, text, 1) == kParseNameRefused) return nullptr;
  return parser.NewTokenHandle();
}

void TokensToText(sLONG defaultTable, Handle line, VString& out, bool virtualStructureNames, IQzDatabase* database) {
  out.Clear();
  if (!line) return;
  CTokens2Text printer(line, defaultTable, database, false, false);
  printer.SetVirtualStructureNames(virtualStructureNames);
  printer.GetText(out);
}
