#pragma once
// Token lines written token by token for the interpreter's tests: L().Local("i").Assign().Num(1)
// stands for $i:=1. A method is a list of such lines.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "language/interpreter/OperatorTable.h"
#include "language/interpreter/VStandaloneLanguageContext.h"
#include "language/values/ValueConversions.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VQzFormulaBuilder.h"
#include "language/interpreter/VQzTokens.h"

class L {
 public:
  L& Raw(std::vector<uint8_t> bytes) {
    if (bytes.size() % 2) bytes.push_back(0);
    fTokens.push_back(std::move(bytes));
    return *this;
  }
  L& Simple(uint8_t kind) { return Raw({kind, 0}); }
  // The other line's tokens after these.
  L& Append(const L& other) {
    fTokens.insert(fTokens.end(), other.fTokens.begin(), other.fTokens.end());
    return *this;
  }
  L& Named(uint8_t kind, const std::string& name, size_t offset = 2) {
    // Sized at once: GCC 12 optimising takes growing a sized vector for a copy past its end
    // (-Warray-bounds), which cannot happen.
    std::vector<uint8_t> bytes(offset + 1 + name.size(), 0);
    bytes[0] = kind;
    bytes[offset] = uint8_t(name.size());
    std::copy(name.begin(), name.end(), bytes.begin() + std::ptrdiff_t(offset) + 1);
    return Raw(bytes);
  }
  L& Local(const std::string& name) { return Named(kTokenLocalVariable, name); }
  L& Var(const std::string& name) { return Named(kTokenProcessVariable, name); }
  L& Inter(const std::string& name) { return Named(kTokenInterprocessVariable, name); }
  L& Method(const std::string& name) { return Named(kTokenMethod, name); }
  L& Param(int16_t n) {
    uint8_t bytes[4] = {kTokenParameter, 0, 0, 0};
    std::memcpy(bytes + 2, &n, 2);
    return Raw({bytes, bytes + 4});
  }
  L& Num(double value) {
    uint8_t bytes[12] = {kTokenConstant, 0, kTokenReal, 0};
    std::memcpy(bytes + 4, &value, 8);
    return Raw({bytes, bytes + 12});
  }
  L& Long(int32_t value) {
    uint8_t bytes[8] = {kTokenConstant, 0, kTokenLongint, 0};
    std::memcpy(bytes + 4, &value, 4);
    return Raw({bytes, bytes + 8});
  }
  L& Long8(int64_t value) {
    uint8_t bytes[12] = {kTokenConstant, 0, kTokenLong8, 0};
    uint32_t low = uint32_t(value), high = uint32_t(uint64_t(value) >> 32);
    std::memcpy(bytes + 4, &low, 4);
    std::memcpy(bytes + 8, &high, 4);
    return Raw({bytes, bytes + 12});
  }
  L& Str(const std::string& text) {
    std::vector<uint8_t> bytes = {kTokenConstant, 0, kTokenString, 0, uint8_t(text.size())};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return Raw(bytes);
  }
  L& SQL(const std::string& text) { return Named(kTokenSQLText, text, 4); }
  L& Comment(const std::string& text) { return Named(kTokenComment, text, 4); }
  L& Op(uint8_t code) { return Raw({kTokenOperator, 0, code, 0}); }
  L& Cmd(int16_t number) {
    uint8_t bytes[4] = {kTokenCommand, 0, 0, 0};
    std::memcpy(bytes + 2, &number, 2);
    return Raw({bytes, bytes + 4});
  }
  L& Open() { return Simple(kTokenOpenParenthesis); }
  L& Close() { return Simple(kTokenCloseParenthesis); }
  L& Sep() { return Simple(kTokenSeparator); }
  L& Assign() { return Simple(kTokenAssignment); }
  L& Brace() { return Simple(kTokenOpenBrace); }
  L& EndBrace() { return Simple(kTokenCloseBrace); }
  L& Index() { return Simple(kTokenOpenIndex); }
  L& EndIndex() { return Simple(kTokenCloseIndex); }
  L& Ptr() { return Simple(kTokenPointer); }
  // Statements.
  L& If() { return Simple(kTokenIf); }
  L& Else() { return Simple(kTokenElse); }
  L& EndIf() { return Simple(kTokenEndIf); }
  L& While() { return Simple(kTokenWhile); }
  L& EndWhile() { return Simple(kTokenEndWhile); }
  L& Repeat() { return Simple(kTokenRepeat); }
  L& Until() { return Simple(kTokenUntil); }
  L& For() { return Simple(kTokenFor); }
  L& EndFor() { return Simple(kTokenEndFor); }
  L& CaseOf() { return Simple(kTokenCaseOf); }
  L& Branch() { return Simple(kTokenCaseBranch); }
  L& EndCase() { return Simple(kTokenEndCase); }
  L& BeginSQL() { return Simple(kTokenBeginSQL); }
  L& EndSQL() { return Simple(kTokenEndSQL); }

  // A new token line, the caller's.
  Handle Make() const {
    VQzFormulaBuilder builder;
    for (const auto& token : fTokens) builder.AppendToken(token.data());
    return builder.NewTokenHandle();
  }

 private:
  std::vector<std::vector<uint8_t>> fTokens;
};

inline VQzTokens* MakeMethod(std::initializer_list<L> lines) {
  VQzTokens* code = NewEmptyTokens();
  for (const L& l : lines) code->AppendLine(l.Make());
  return code;
}
// The same from lines kept in a table of cases.
inline VQzTokens* MakeMethod(const std::vector<L>& lines) {
  VQzTokens* code = NewEmptyTokens();
  for (const L& l : lines) code->AppendLine(l.Make());
  return code;
}

// A variable of the context (2 interprocess, 1 process) as a real: `missing` when it does not
// exist, NaN when it is no number.
inline double VariableNumber(VStandaloneLanguageContext& context, const char* name, uint8_t scope = 2,
                             double missing = -1) {
  ValueCell cell;
  if (!context.CopyVariable(scope, nexa::VString(name), &cell)) return missing;
  double value = 0;
  if (!ValueCellToReal(&cell, &value, true)) value = __builtin_nan("");
  ClearValueCell(&cell);
  return value;
}

// A variable as text; "<missing>" when it does not exist.
inline std::string VariableText(VStandaloneLanguageContext& context, const char* name, uint8_t scope = 2) {
  ValueCell cell;
  if (!context.CopyVariable(scope, nexa::VString(name), &cell)) return "<missing>";
  nexa::VString text;
  TextCellToString(&cell, text);
  ClearValueCell(&cell);
  return text.ToUTF8();
}

// Defines a method of the context from its lines.
inline void DefineMethod(VStandaloneLanguageContext& context, const char* name, std::initializer_list<L> lines) {
  VQzTokens* code = MakeMethod(lines);
  context.DefineMethod(nexa::VString(name), code);
  code->Release();
}
