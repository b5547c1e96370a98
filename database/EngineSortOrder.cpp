#include "database/EngineSortOrder.h"

#include <cstring>

#include "database/VDBLanguageExpression.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VQzFormulaBuilder.h"

namespace {

// A token line over the tokens of a sort line's block (its header counts tokens, a line's
// header their bytes).
Handle TokenLineOfBlock(const VTokenBlock& block) {
  if (block.size() <= kTokenBlockHeaderSize) return nullptr;
  size_t length = block.size() - kTokenBlockHeaderSize;
  if (length > size_t(kMaxTokenDataLength)) return nullptr;
  size_t size = std::max<size_t>(kTokenBlockHeaderSize + length, size_t(kMinTokenLineSize));
  Handle line = NewHandleFilled(nexa::sLONG8(size), 0);
  if (!line) return nullptr;
  auto* bytes = reinterpret_cast<uint8_t*>(*line);
  WriteTokenLineHeader(bytes, nexa::sWORD(length));
  std::memcpy(bytes + kTokenBlockHeaderSize, block.data() + kTokenBlockHeaderSize, length);
  return line;
}

}  // namespace

nexa::VRefPtr<nexa::CDBQzSortOrder> MakeEngineSortOrder(const VSortLines& lines, const VDBQzTableProxy* table,
                                                        VDBLanguageContext* context) {
  nexa::VRefPtr<nexa::CDBQzTable> engine = table ? table->RetainEngineTable() : nullptr;
  if (!engine) return nullptr;
  auto order = nexa::CDBQzSortOrder::New(engine->GetNumber());
  for (nexa::sLONG n = 1; n <= lines.CountLines(); ++n) {
    VDBQzTableProxy* proxy = nullptr;
    nexa::sWORD field = 0;
    const VTokenBlock* formula = nullptr;
    nexa::uBYTE direction = 0;
    lines.GetLine(n, &proxy, &field, &formula, &direction, nullptr);
    if (lines.IsSpentLine(n)) return nullptr;  // its formula went with the code that gave it
    if (const std::vector<uint8_t>* compiled = lines.GetCompiledFormula(n)) {
      // Compiled code's formula: its block, which the language context runs as compiled code.
      Handle line = context ? NewHandleFilled(nexa::sLONG8(compiled->size()), 0) : nullptr;
      if (!line) return nullptr;
      std::memcpy(*line, compiled->data(), compiled->size());
      auto expression = nexa::VRefPtr<VDBLanguageExpression>::Adopt(new VDBLanguageExpression(context, line, 0, nullptr));
      order->AddExpression(expression.Get(), direction != 0);
      continue;
    }
    nexa::VRefPtr<nexa::CDBQzTable> lineTable = proxy ? proxy->RetainEngineTable() : nullptr;
    nexa::VRefPtr<nexa::CDBQzField> engineField = lineTable == engine ? engine->RetainField(field) : nullptr;
    if (!formula && engineField) {
      order->AddField(engineField.Get(), direction != 0);
      continue;
    }
    if (!context) return nullptr;
    Handle line = nullptr;
    if (formula) {
      line = TokenLineOfBlock(*formula);
    } else {
      VQzFormulaBuilder builder;
      if (builder.AppendFieldReference(proxy ? GetRootTableNumber(proxy) : 0, field)) line = builder.NewTokenHandle();
    }
    if (!line) return nullptr;
    auto expression = nexa::VRefPtr<VDBLanguageExpression>::Adopt(new VDBLanguageExpression(context, line, 0, nullptr));
    order->AddExpression(expression.Get(), direction != 0);
  }
  return order;
}
