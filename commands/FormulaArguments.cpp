#include "commands/FormulaArguments.h"

#include <cstring>
#include <type_traits>

#include "language/interpreter/CommandParameters.h"
#include "commands/ExpressionParameter.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/interpreter/VQzFormulaBuilder.h"
#include "language/interpreter/VQzTokens.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/calculLink.h"
#include "language/values/VDataSource.h"

using nexa::sLONG;
using nexa::sWORD;

static_assert(std::is_trivially_copyable_v<ValueCell>, "the block moves its cells as bytes");

namespace {

constexpr sWORD kArgErrNoSuchParameter = -1;
constexpr sWORD kArgErrMemory = -3;

void UndefinedCell(ValueCell* cell) {
  cell->type = VT_UNDEFINED;
  cell->marker = 0;
}

// The current value of a variable token, copied into the block.
sWORD AppendVariableValue(VDBLanguageContext* context, const uint8_t* token, FormulaArgumentBlock* block) {
  if (!context) return kArgErrNoSuchParameter;
  uint8_t name[32];
  TokenName(token, name);
  auto* source = new VDataSource_variable(context, ScopeOfVariableKind(token[0]), name, kDataSourceConvert);
  ValueCell value;
  UndefinedCell(&value);
  sWORD code = source->GetValue(&value);
  if (code == 0 && !block->AppendCopy(&value)) code = kArgErrMemory;
  source->Release();
  return code;
}

sWORD AppendMethodParameter(calcblock* block, const uint8_t* token, FormulaArgumentBlock* arguments) {
  const sWORD number = TokenWord(token);
  if (!block || number < 1 || number > block->GetParameterCount() || !block->GetParameters())
    return kArgErrNoSuchParameter;
  return arguments->AppendCopy(&block->GetParameters()[number]) ? sWORD(0) : kArgErrMemory;
}

bool AppendParameterToken(VQzFormulaBuilder& builder, sLONG number) {
  uint8_t token[4] = {kTokenParameter, 0, 0, 0};
  const sWORD word = sWORD(number);
  std::memcpy(token + 2, &word, sizeof word);
  return builder.AppendToken(token);
}

}  // namespace

FormulaArgumentBlock::FormulaArgumentBlock() : fCells(1) { UndefinedCell(&fCells[0]); }

FormulaArgumentBlock::~FormulaArgumentBlock() {
  for (ValueCell& cell : fCells) ClearValueCell(&cell);
}

bool FormulaArgumentBlock::AppendCopy(const ValueCell* value) {
  ValueCell copy;
  UndefinedCell(&copy);
  if (!CopyValueCell(value, &copy)) return false;
  try {
    fCells.push_back(copy);
  } catch (const std::bad_alloc&) {
    ClearValueCell(&copy);
    return false;
  }
  return true;
}

sWORD ExtractFormulaArguments(const CommandCall& call, VQzTokens* formula, VQzTokens** outFormula,
                              FormulaArgumentBlock* block) {
  *outFormula = nullptr;
  Handle line = formula ? formula->GetLine(1) : nullptr;
  VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr;
  VQzFormulaBuilder builder;
  sWORD position = 0;
  for (;;) {
    const uint8_t* token = nullptr;
    if (line) NextToken(line, &token, &position);
    if (!token || token[0] == kTokenEndOfLine) break;
    sWORD code = 0;
    bool appended;
    if (IsVariableKind(token[0]) || token[0] == kTokenParameter) {
      code = token[0] == kTokenParameter ? AppendMethodParameter(call.block, token, block)
                                         : AppendVariableValue(context, token, block);
      if (code != 0) return code;
      appended = AppendParameterToken(builder, block->GetCount());
    } else {
      appended = builder.AppendToken(token);
    }
    if (!appended) return kArgErrMemory;
  }
  *outFormula = NewTokensWithLine(builder.NewTokenHandle());
  return *outFormula ? sWORD(0) : kArgErrMemory;
}

bool CollectArgumentValues(const CommandCall& call, sLONG first, FormulaArgumentBlock* block) {
  for (sLONG n = first; n <= call.parameterCount; ++n) {
    ValueCell value;
    UndefinedCell(&value);
    if (!CopyParameterValue(call, n, &value)) return false;
    bool appended = block->AppendCopy(&value);
    ClearValueCell(&value);
    if (!appended) return false;
  }
  return true;
}
