// A statement run on every selected record, each record saved after it.
#include "database/VDBTableContext_dbqz.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "platform/storex/CDBQzSet.h"
#include "platform/storex/CDBQzTable.h"

using nexa::sLONG;
using nexa::VRefPtr;

namespace {

constexpr sLONG kLoadForLoop = 2;
constexpr sLONG kSaveForLoop = 2;
constexpr sLONG kRunForTable = 3;

}  // namespace

bool VDBTableContext_dbqz_Table::ApplyToSelection(VDBLanguageContext* context, VQzTokens* statement) {
  nexa::CDBQzTable* table = GetEngineTable();
  if (!context || !statement || !table) return false;
  VRefPtr<nexa::CDBQzSet> locked = table->NewSet();
  const sLONG changes = GetSelectionChangeCount();
  const sLONG count = GetSelectionCount();
  bool result = true;
  for (sLONG i = 0; result && i < count; ++i) {
    if (!GotoSelectedRecord(i, kLoadForLoop)) {
      result = false;
      break;
    }
    const sLONG loaded = GetLoadedRecordNumber();
    const bool readOnly = IsCurrentRecordReadOnly();
    if (readOnly && locked) locked->Add(loaded);
    if (VDBLanguageContext::ExecuteCode(context, statement, GetTableProxy(), nullptr, kRunForTable, nullptr, 0,
                                        nullptr) != 0 ||
        GetSelectionChangeCount() != changes) {
      result = false;
      break;
    }
    // A locked record is visited but never saved; one the statement unloaded is not saved either.
    if (!readOnly && GetLoadedRecordNumber() == loaded) result = SaveCurrentRecord(kSaveForLoop);
  }
  UnloadRecord(true);
  StoreLockedSet(context, locked.Get());
  return result;
}
