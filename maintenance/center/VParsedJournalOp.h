#pragma once
// One journal operation as the maintenance tools show it: every column already a text.
#include <string>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

namespace nexa {
class CDBQzBase;
struct DBQzJournalOperation;
}  // namespace nexa

// The string list of the operations' action names.
constexpr nexa::sLONG kJournalActionStringList = 3039;

class VParsedJournalOp : public nexa::VRefCountable {
 public:
  nexa::VString operation;
  nexa::VString action;
  nexa::VString table;
  nexa::VString records;
  nexa::sLONG8 process = -1;
  nexa::sLONG size = -1;
  nexa::sWORD day = 0, month = 0, year = 0;  // 0: the time is not known (a record of the first kind)
  nexa::VString hour;
  nexa::VString user;
  nexa::VString value;
  nexa::VString primaryKey;
  nexa::sLONG kind = 0;          // the engine's operation kind (DBQzJournalReader.h)
  nexa::sLONG8 transaction = 0;  // where integrating up to it stops
  nexa::sLONG8 rowsThrough = 0;
};

// The index of string list 3039 that names an engine operation kind.
nexa::sLONG JournalActionIndex(nexa::sLONG kind);
// Its text (an English default when the localization has none).
nexa::VString JournalActionText(nexa::sLONG kind);
// Whether an operation of the kind opens or closes a transaction level.
bool JournalKindOpensTransaction(nexa::sLONG kind);
bool JournalKindClosesTransaction(nexa::sLONG kind);

// A display record filled from the operation; the table's name from the base when it has the
// table (its identity's text when the table was deleted).
nexa::VRefPtr<VParsedJournalOp> MakeParsedJournalOp(const nexa::DBQzJournalOperation& op, const nexa::CDBQzBase* base);
