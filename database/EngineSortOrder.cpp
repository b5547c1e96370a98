#include "database/EngineSortOrder.h"

nexa::VRefPtr<nexa::CDBQzSortOrder> MakeEngineSortOrder(const VSortLines& lines, const VDBQzTableProxy* table) {
  nexa::VRefPtr<nexa::CDBQzTable> engine = table ? table->RetainEngineTable() : nullptr;
  if (!engine) return nullptr;
  auto order = nexa::CDBQzSortOrder::New(engine->GetNumber());
  for (nexa::sLONG n = 1; n <= lines.CountLines(); ++n) {
    VDBQzTableProxy* proxy = nullptr;
    nexa::sWORD field = 0;
    const VTokenBlock* formula = nullptr;
    nexa::uBYTE direction = 0;
    lines.GetLine(n, &proxy, &field, &formula, &direction, nullptr);
    nexa::VRefPtr<nexa::CDBQzTable> lineTable = proxy ? proxy->RetainEngineTable() : nullptr;
    nexa::VRefPtr<nexa::CDBQzField> engineField = lineTable == engine ? engine->RetainField(field) : nullptr;
    if (formula || !engineField) return nullptr;
    order->AddField(engineField.Get(), direction != 0);
  }
  return order;
}
