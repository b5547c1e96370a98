#include <vector>

#include "database/VDBTableContext_dbqz_SubTable.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/ValueCell.h"
#include "platform/storex/CDBQzSubtableValue.h"

using nexa::sLONG;

bool VDBTableContext_dbqz_SubTable::QueryByFormulaPerRecord(VDBLanguageContext* context, VQzTokens* formula,
                                                            sLONG argumentCount, ValueCell* arguments,
                                                            VQuerySettings*) {
  nexa::CDBQzSubtableValue* value = GetSubtableValue();
  if (!value || !context || !formula) return false;
  value->SelectAll();
  std::vector<sLONG> found;
  bool ran = true;
  for (sLONG index = 1; ran && index <= value->CountSelected(); ++index) {
    GotoSelectedRecord(index - 1, 0);
    ValueCell result{};
    result.type = VT_UNDEFINED;
    nexa::sWORD code = VDBLanguageContext::ExecuteCode(context, formula, GetTableProxy(), nullptr, 0, &result,
                                                       argumentCount, arguments);
    if (code != 0) ran = false;
    else if (result.type == VT_BOOLEAN && result.u.boolean != 0) found.push_back(value->GetSelectedNumber(index));
    ClearValueCell(&result);
  }
  // A formula that stopped on an error leaves every subrecord selected, as before the search.
  if (ran) value->SetSelection(found);
  ++fChangeCount;
  GotoFirstSelectedRecord(0);
  return ran;
}
