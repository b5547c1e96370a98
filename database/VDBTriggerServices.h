#pragma once
// The application database's trigger services as the base contexts call them: whether a
// table's trigger runs for an event (1 saving a new record, 2 saving an existing one, 3 deleting,
// 4 loading), and running it with the language context, the event and no arguments, the result
// cell receiving what it returned (0: accepted). The database object installs them when its
// triggers are built; until then triggers are inactive.
#include "platform/fundus/Kernel.h"

class VDBLanguageContext;
class VDBQzTableProxy;
class VQzDatabase;
struct ValueCell;

struct VDBTriggerServices {
  bool (*isTriggerActive)(VQzDatabase* application, VDBQzTableProxy* table, nexa::sLONG event) = nullptr;
  nexa::sWORD (*runTrigger)(VQzDatabase* application, VDBLanguageContext* context, VDBQzTableProxy* table,
                            nexa::sLONG event, nexa::sLONG argumentCount, ValueCell* result) = nullptr;
};

VDBTriggerServices& GetDBTriggerServices();
