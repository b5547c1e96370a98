#include "maintenance/center/VParsedJournalOp.h"

#include <ctime>
#include <new>

#include "platform/storex/CDBQzBase.h"
#include "platform/storex/DBQzJournalReader.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

// What the program shows when its localization lacks the list (a bare toolbox run, a test).
const char* DefaultActionText(sLONG index) {
  switch (index) {
    case 1: return "Create record";
    case 2: return "Delete record";
    case 3: return "Modify record";
    case 4: return "Start transaction";
    case 5: return "Validate transaction";
    case 6: return "Cancel transaction";
    case 7: return "Open data file";
    case 8: return "Close data file";
    case 16: return "Create BLOB";
    case 17: return "Modify BLOB";
    case 18: return "Delete BLOB";
    case 19: return "Delete all records";
    case 20: return "Truncate table";
    case 21: return "Create table";
    case 22: return "Modify table";
    case 23: return "Set sequence number";
    default: return "Unknown operation";
  }
}

}  // namespace

sLONG JournalActionIndex(sLONG kind) {
  switch (kind) {
    case 1: case 24: return 1;
    case 2: case 25: return 3;
    case 3: case 26: return 2;
    case 4: case 30: return 4;
    case 5: case 31: return 5;
    case 6: return 6;
    case 7: return 7;
    case 8: return 8;
    case 15: case 22: return 16;
    case 16: return 17;
    case 17: case 27: return 18;
    case 18: case 28: return 19;
    case 19: case 29: return 20;
    case 20: return 21;
    case 21: return 22;
    case 23: return 23;
    default: return 0;
  }
}

VString JournalActionText(sLONG kind) {
  const sLONG index = JournalActionIndex(kind);
  VString text;
  if (!LookupIndexedString(text, kJournalActionStringList, index)) text = VString(DefaultActionText(index));
  return text;
}

bool JournalKindOpensTransaction(sLONG kind) { return kind == 4 || kind == 30; }
bool JournalKindClosesTransaction(sLONG kind) { return kind == 5 || kind == 6 || kind == 31; }

VRefPtr<VParsedJournalOp> MakeParsedJournalOp(const DBQzJournalOperation& op, const CDBQzBase* base) {
  VRefPtr<VParsedJournalOp> parsed = VRefPtr<VParsedJournalOp>::Adopt(new (std::nothrow) VParsedJournalOp);
  if (!parsed) return parsed;
  parsed->kind = op.kind;
  parsed->transaction = op.transaction;
  parsed->rowsThrough = op.rowsThrough;
  parsed->operation = VString(std::to_string(op.number));
  parsed->action = JournalActionText(op.kind);
  if (op.table > 0) {
    VRefPtr<CDBQzTable> table = base ? base->RetainTable(op.table) : nullptr;
    DBQzUUID uuid;
    if (table)
      parsed->table = table->GetName();
    else if (base && base->GetTableSlotUUID(op.table, uuid))
      parsed->table = VString(uuid.ToText());
    else
      parsed->table = VString("t" + std::to_string(op.table));  // a table the structure never had
  }
  parsed->process = op.process;
  parsed->size = sLONG(op.size);
  if (op.stamped) {
    const std::time_t seconds = std::time_t(op.time / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    parsed->day = sWORD(local.tm_mday);
    parsed->month = sWORD(local.tm_mon + 1);
    parsed->year = sWORD(local.tm_year + 1900);
    char hour[16];
    std::strftime(hour, sizeof hour, "%H:%M:%S", &local);
    parsed->hour = VString(hour);
  }
  parsed->user = VString(op.user);
  std::string values;
  for (size_t i = 0; i < op.values.size(); ++i) {
    if (op.values[i]) values += *op.values[i];
    if (i + 1 < op.values.size()) values += " ; ";
  }
  parsed->value = VString(values);
  std::string key;
  for (const std::string& part : op.primaryKey) {
    if (part.empty()) continue;
    if (!key.empty()) key += " ; ";
    key += part;
  }
  parsed->primaryKey = VString(key);
  return parsed;
}
