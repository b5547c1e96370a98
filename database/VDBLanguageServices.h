#pragma once
// What the base and table contexts need of the language (its contexts, blocks and code runs)
// and of the application database's trigger services, which are built above this library. They
// install these functions at start-up. Until then: no current block, no named-set lists, code
// never runs (an error), triggers are inactive and nothing else happens.
#include "database/VTokenBlock.h"

class calcblock;
class VDBLanguageContext;
class VNamedSetList;
class VQzDatabase;
struct ValueCell;

struct VDBLanguageServices {
  // The calculation block running in the current process; null when none.
  calcblock* (*currentCalcBlock)() = nullptr;
  // The named-set list of the process of a language context (kept in its outermost context), or
  // of the interprocess scope; made when missing and asked to. Null when there is none.
  VNamedSetList* (*namedSetList)(VDBLanguageContext* context, bool interprocess, bool create) = nullptr;
  // Runs tokenized code for a table in a new calculation block: mode 3 a statement, mode 0 a
  // formula whose value is left in the result cell. 0 when it ran without error.
  nexa::sWORD (*executeCode)(VDBLanguageContext* context, const VTokenBlock& code, VDBQzTableProxy* table,
                             nexa::sLONG mode, ValueCell* result, nexa::sLONG argumentCount,
                             ValueCell* arguments) = nullptr;
  // The record-loop nesting counter of the process's main language context, up or down by one.
  void (*adjustRecordLoopNesting)(VDBLanguageContext* context, bool up) = nullptr;
  void (*hideDebugWindow)(VDBLanguageContext* context) = nullptr;
  // The application database's triggers: whether the table's trigger runs for an event (1 saving
  // a new record, 2 saving an existing one, 3 deleting, 4 loading), and running it with the
  // language context, the event and no arguments; the result cell receives what it returned.
  bool (*isTriggerActive)(VQzDatabase* application, VDBQzTableProxy* table, nexa::sLONG event) = nullptr;
  nexa::sWORD (*runTrigger)(VQzDatabase* application, VDBLanguageContext* context, VDBQzTableProxy* table,
                            nexa::sLONG event, nexa::sLONG argumentCount, ValueCell* result) = nullptr;
};

VDBLanguageServices& GetDBLanguageServices();
