// SQL blocks for the compiler: the SQL engine reads a block; the language expressions that its
// statements bind and the targets of their INTO clauses go to the compiler as token lists.
#include <algorithm>
#include <cstring>
#include <vector>

#include "design/MethodText.h"
#include "design/compiler/ACompiler.h"
#include "design/compiler/DQzCtoQz.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VQzFormulaBuilder.h"
#include "legacy/compat/MacCharset.h"
#include "platform/components/sqls/VSQLStatement.h"

using namespace nexa;
using namespace qzcompiler;

namespace {

// A WHERE clause alone is read as the condition of a query of a table that need not exist.
constexpr const char* kSQLWherePrefix = "SELECT * FROM [MyFakeTable] WHERE ";

struct SQLBlockExpression {
  TokenList list;
  sLONG position;
  sLONG locals;
};

void SQLAppendSeparator(IQzCompiler* compiler, TokenList list) {
  const uint8_t token[2] = {kTokenSeparator, 0};
  compiler->AppendToken(list, token);
}

void SQLAppendLong(IQzCompiler* compiler, TokenList list, sLONG value) {
  uint8_t token[8] = {kTokenConstant, 0, kTokenLongint, 0};
  std::memcpy(token + 4, &value, 4);
  compiler->AppendToken(list, token);
}

// A finished token list travels in the summary as a 64-bit constant holding the compiler's own
// reference to it.
void SQLAppendList(IQzCompiler* compiler, TokenList list, TokenList value) {
  uint8_t token[12] = {kTokenConstant, 0, kTokenLong8, 0};
  sLONG8 reference = sLONG8(reinterpret_cast<intptr_t>(value));
  std::memcpy(token + 4, &reference, 8);
  compiler->AppendToken(list, token);
}

}  // namespace

struct DQzCtoQz::SQLParse {
  std::vector<VSQLStatement> statements;
};

bool DQzCtoQz::ParseSQLText(const uint8_t* const* lines, int32_t lineCount, SQLParse& outParse, sLONG& outCount,
                            bool whereClause) {
  VString text;
  if (whereClause) text.AppendCString(kSQLWherePrefix);
  for (int32_t i = 0; i < lineCount; ++i) {
    if (!lines || !lines[i]) continue;
    VString line;
    MacStringToVString(lines[i] + 1, lines[i][0], line);
    text.AppendString(line);
  }
  fLastSQLText = text;
  VString message;
  sLONG start = 0, end = 0;
  if (nexa::ParseSQLText(text, outParse.statements, message, start, end) != VE_OK) return false;
  outCount = sLONG(outParse.statements.size());
  return true;
}

void DQzCtoQz::SendExpressionTokens(Handle expression, VQzFormulaBuilder& out, TokenList listA, sLONG& ioLocals) {
  IQzCompiler* compiler = fOwner->GetCompiler();
  if (!expression || !*expression) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(*expression);
  size_t size = size_t(GetHandleSizeOrZero(expression));
  sWORD position = 0;
  while (const uint8_t* t = StepToken(bytes, size, &position)) {
    if (t[0] == kTokenLocalVariable) {
      ++ioLocals;
      SQLAppendSeparator(compiler, listA);
      compiler->AppendToken(listA, t);
      const uint8_t parameter[4] = {kTokenParameter, 0, uint8_t(ioLocals & 0xFF), uint8_t((ioLocals >> 8) & 0xFF)};
      out.AppendToken(parameter);
    } else if (t[0] != kTokenParameter) {
      out.AppendToken(t);
    }
  }
}

bool DQzCtoQz::SendSQLVariableTokens(const VString& text, TokenList listA, bool* outIsLocal, bool emitGlobals) {
  if (outIsLocal) *outIsLocal = false;
  Handle line = ParseFormulaText(0, text);
  if (!line) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(*line);
  size_t size = size_t(GetHandleSizeOrZero(line));
  sWORD position = 0;
  const uint8_t* first = StepToken(bytes, size, &position);
  const uint8_t* second = first ? StepToken(bytes, size, &position) : nullptr;
  bool sent = false;
  if (first && !second) {
    bool global = first[0] == kTokenProcessVariable || first[0] == kTokenInterprocessVariable;
    bool local = first[0] == kTokenLocalVariable;
    if (local || (global && emitGlobals)) {
      IQzCompiler* compiler = fOwner->GetCompiler();
      SQLAppendSeparator(compiler, listA);
      compiler->AppendToken(listA, first);
      if (outIsLocal) *outIsLocal = local;
      sent = true;
    }
  }
  DisposeHandleChecked(line);
  return sent;
}

void DQzCtoQz::CheckSQLBlock(const uint8_t* const* lines, int32_t lineCount, void* context, TokenList listA,
                             int32_t whereClause) {
  IQzCompiler* compiler = fOwner->GetCompiler();
  if (!compiler || !listA) return;
  SQLParse parse;
  sLONG count = 0;
  if (!ParseSQLText(lines, lineCount, parse, count, whereClause != 0)) return;

  std::vector<std::vector<SQLBlockExpression>> expressions(static_cast<size_t>(count));
  std::vector<std::vector<sLONG>> bound(static_cast<size_t>(count));
  bool made = false;
  for (sLONG i = 0; i < count; ++i) {
    const VSQLStatement& statement = parse.statements[size_t(i)];
    std::vector<VString> targets = statement.outputs;
    // The engine's marker: -1 when the statement has targets to assign.
    sLONG targetMarker = targets.empty() ? 0 : -1;
    bool globalsForFirstTwo = false;
    for (size_t p = 0; p < statement.inputs.size(); ++p) {
      Handle tokens = ParseFormulaText(0, statement.inputs[p]);
      VQzFormulaBuilder block;
      sLONG locals = 0;
      SendExpressionTokens(tokens, block, listA, locals);
      DisposeHandleIfAny(tokens);
      if (locals > 0) {
        Handle line = block.NewTokenHandle();
        if (line) {
          sLONG8 size = GetHandleSizeOrZero(line);
          Block compilerBlock = compiler->NewBlock(int32_t(size), *line);
          DisposeHandleChecked(line);
          if (compilerBlock) {
            TokenList list = compiler->FinishTokenList(compilerBlock, context);
            expressions[size_t(i)].push_back({list, sLONG(p), locals});
            made = true;
          }
        }
      }
      if ((statement.kind == 1 || statement.kind == 2) && (p == 2 || p == 3)) {
        if (p == 2)
          targets.insert(targets.begin(), statement.inputs[p]);
        else
          targets.insert(targets.begin() + std::min<size_t>(1, targets.size()), statement.inputs[p]);
        globalsForFirstTwo = true;
      }
    }
    if (globalsForFirstTwo || targetMarker == -1) {
      for (size_t t = 0; t < targets.size(); ++t) {
        bool emit = globalsForFirstTwo && t < 2;
        bool local = false;
        bool sent = SendSQLVariableTokens(targets[t], listA, &local, emit);
        std::string text = targets[t].ToUTF8();
        // The engine's own special targets are never bound.
        bool special = text == "-1001" || text == "-1002";
        if (local || (sent && emit && !special)) bound[size_t(i)].push_back(sLONG(t));
      }
    }
  }
  if (!made) return;
  SQLAppendSeparator(compiler, listA);
  const uint8_t summary[4] = {kTokenOperator, 0, 3, 0};
  compiler->AppendToken(listA, summary);
  SQLAppendSeparator(compiler, listA);
  SQLAppendLong(compiler, listA, count);
  for (sLONG i = 0; i < count; ++i) {
    SQLAppendSeparator(compiler, listA);
    SQLAppendLong(compiler, listA, i);
    SQLAppendSeparator(compiler, listA);
    SQLAppendLong(compiler, listA, sLONG(expressions[size_t(i)].size()));
    for (const SQLBlockExpression& e : expressions[size_t(i)]) {
      SQLAppendSeparator(compiler, listA);
      SQLAppendList(compiler, listA, e.list);
      SQLAppendSeparator(compiler, listA);
      SQLAppendLong(compiler, listA, e.position);
      SQLAppendSeparator(compiler, listA);
      SQLAppendLong(compiler, listA, e.locals);
    }
    SQLAppendSeparator(compiler, listA);
    SQLAppendLong(compiler, listA, sLONG(bound[size_t(i)].size()));
    for (sLONG position : bound[size_t(i)]) {
      SQLAppendSeparator(compiler, listA);
      SQLAppendLong(compiler, listA, position);
    }
  }
}
