#include "database/VDBBaseContext.h"

#include "database/EngineErrorReporting.h"
#include "database/VArrayTransferSettings.h"
#include "database/VQuerySettings.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "database/VDBTableContext_dbqz.h"
#include "database/IQzRemoteEngine.h"
#include "database/VDBTriggerServices.h"
#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "database/VSettingKey.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "network/protocol/QzEngineRequests.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VStream.h"
#include "platform/fundus/VSystem.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/DBQzErrors.h"
#include "runtime/QzErrorReporting.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uBYTE;
using nexa::VError;
using nexa::VRefPtr;

namespace {

// The database setting of the "server/misc" group; no settings store answers the default.
constexpr VBooleanSettingKey kQueryByFormulaUsesJoins{"query_by_formula_uses_joins", true};

// Wire lengths beyond this are refused: one bit per table of a 16-bit table number.
constexpr sLONG kMaxReadOnlyBitsLength = 32768 / 8 + 1;

}  // namespace

VDBBaseContext::VDBBaseContext(VQzDatabase* database)
    : fDatabase(database), fDefaultQuerySettings(std::make_unique<VQuerySettings>()) {}

VDBBaseContext::~VDBBaseContext() { DropTableContexts(); }

void VDBBaseContext::DropTableContexts() {
  std::vector<VRefPtr<VDBTableContext>> contexts;
  for (auto& [proxy, context] : fTableContexts) contexts.push_back(std::move(context));
  fTableContexts.clear();
  fHoldCounts.clear();
  for (auto& context : contexts) context->ReleaseDependencies();
}

void VDBBaseContext::Describe(nexa::VString& out) const {
  out = nexa::VString("base context, table contexts: ");
  out.AppendLong(sLONG(fTableContexts.size()));
}

void VDBBaseContext::ClearPushedRecordsOfAll() {
  for (auto& [proxy, context] : fTableContexts) context->ClearPushedRecords();
}

// --- table contexts ---------------------------------------------------------------------------

VDBTableContext* VDBBaseContext::GetTableContext(VDBQzTableProxy* proxy, bool create) {
  if (!proxy) return nullptr;
  if (auto it = fTableContexts.find(proxy); it != fTableContexts.end()) return it->second.Get();
  if (!create) return nullptr;
  VRefPtr<VDBTableContext> made;
  if (VDBQzTableProxy* parent = proxy->GetParent()) {
    // The parent's context keeps its subtable contexts; the cache holds one more reference.
    if (VDBTableContext* parentContext = GetTableContext(parent, true))
      made = VRefPtr<VDBTableContext>(
          parentContext->CreateSubTableContext(proxy, sWORD(parent->FindSlotOfSubtable(proxy))));
  } else {
    made = VRefPtr<VDBTableContext>::Adopt(CreateTableContext(proxy));
  }
  if (!made) made = VRefPtr<VDBTableContext>::Adopt(new VDBTableContext_void(this, proxy));
  fTableContexts[proxy] = made;
  if (proxy->GetTableNumber() > fHighestTable) fHighestTable = proxy->GetTableNumber();
  return made.Get();
}

VDBTableContext* VDBBaseContext::GetTableContextByNumber(sLONG tableNumber, bool create) {
  return fDatabase ? GetTableContext(fDatabase->GetTableProxy(tableNumber), create) : nullptr;
}

VRefPtr<VDBTableContext> VDBBaseContext::RetainTableContext(VDBQzTableProxy* proxy) {
  return VRefPtr<VDBTableContext>(GetTableContext(proxy, true));
}

VDBTableContext* VDBBaseContext::GetRelationEndContext(const nexa::CDBQzRelation* relation, bool destination,
                                                       sWORD* outField) {
  if (outField) *outField = 0;
  if (!relation) return nullptr;
  sLONG table = destination ? relation->GetDestinationTableNumber() : relation->GetSourceTableNumber();
  if (outField) *outField = sWORD(destination ? relation->GetDestinationFieldNumber() : relation->GetSourceFieldNumber());
  return GetTableContextByNumber(table, true);
}

// --- relations and holds ----------------------------------------------------------------------

VError VDBBaseContext::GetRelationStates(std::vector<uBYTE>& out) {
  out.clear();
  if (fAllTablesReadOnly) return nexa::VE_OK;
  out.assign(size_t(fDatabase ? fDatabase->CountTableProxies() : 0), 1);
  for (auto& [proxy, context] : fTableContexts) {
    sLONG t = context->GetTableNumber();
    if (context->IsSubTable() || t < 1 || size_t(t) > out.size()) continue;
    if (context->IsRecordHeld()) out[size_t(t - 1)] = 255;
    else if (context->IsReadOnly()) out[size_t(t - 1)] = 0;
  }
  return nexa::VE_OK;
}

void VDBBaseContext::AdjustHoldCount(VDBTableContext* context, bool up) {
  if (up) {
    ++fHoldCounts[context];
    return;
  }
  auto it = fHoldCounts.find(context);
  if (it != fHoldCounts.end() && --it->second <= 0) fHoldCounts.erase(it);
}

sLONG VDBBaseContext::GetHoldCount(const VDBTableContext* context) const {
  auto it = fHoldCounts.find(context);
  return it == fHoldCounts.end() ? 0 : it->second;
}

// --- read-only state --------------------------------------------------------------------------

void VDBBaseContext::SetAllTablesReadOnly(bool readOnly) {
  if (!readOnly) {
    for (auto& [proxy, context] : fTableContexts) context->SetReadOnly(false);
    return;
  }
  if (!fDatabase) return;
  for (sLONG t = 1; t <= fDatabase->CountTableProxies(); ++t)
    if (VDBTableContext* context = GetTableContextByNumber(t, true)) context->SetReadOnly(true);
}

std::vector<uBYTE> VDBBaseContext::BuildReadOnlyBits() const {
  std::vector<uBYTE> bits(size_t((fHighestTable + 7) / 8), 0);
  for (const auto& [proxy, context] : fTableContexts) {
    sLONG t = context->GetTableNumber();
    if (context->IsSubTable() || t < 1 || size_t((t + 7) / 8) > bits.size() || !context->IsReadOnly()) continue;
    bits[size_t((t - 1) / 8)] |= uBYTE(1u << ((t - 1) % 8));
  }
  return bits;
}

VError VDBBaseContext::WriteReadOnlyTables(nexa::VStream& stream) {
  fReadOnlyBits = BuildReadOnlyBits();
  VError err = stream.PutLong(sLONG(fReadOnlyBits.size()));
  if (err == nexa::VE_OK && !fReadOnlyBits.empty()) err = stream.PutData(fReadOnlyBits.data(), fReadOnlyBits.size());
  return err;
}

VError VDBBaseContext::WriteReadOnlyTablesIfChanged(nexa::VStream& stream, bool* outWritten) {
  if (outWritten) *outWritten = false;
  if (fReadOnlyChangeCount == fReadOnlyCountSent) return stream.PutLong(0);
  VError err = WriteReadOnlyTables(stream);
  if (err != nexa::VE_OK) return err;
  fReadOnlyCountSent = fReadOnlyChangeCount;
  if (outWritten) *outWritten = true;
  return err;
}

// The length comes from a peer: a negative one, or one beyond what table numbers can need or
// the stream holds, is refused before anything is allocated or read.
VError VDBBaseContext::ReadReadOnlyTables(nexa::VStream& stream) {
  sLONG length = stream.GetLong();
  if (VError err = stream.GetLastError(); err != nexa::VE_OK) return err;
  if (length == 0) return nexa::VE_OK;
  if (length < 0 || length > kMaxReadOnlyBitsLength || length > stream.GetRemaining()) return nexa::VE_INVALID_PARAMETER;
  if (fReadOnlyBits.size() < size_t(length)) fReadOnlyBits.resize(size_t(length), 0);
  return stream.GetData(fReadOnlyBits.data(), nexa::VSize(length));
}

bool VDBBaseContext::IsTableMarkedReadOnly(sLONG t) const {
  return t >= 1 && fReadOnlyBits.size() >= size_t((t + 7) / 8) &&
         (fReadOnlyBits[size_t((t - 1) / 8)] & (1u << ((t - 1) % 8))) != 0;
}

// --- triggers ---------------------------------------------------------------------------------

sWORD VDBBaseContext::RunTrigger(VDBLanguageContext* context, VDBRecord* record, sLONG event) {
  VDBTableContext* table = record ? record->GetTableContext() : nullptr;
  if (!table) return 0;
  VDBQzTableProxy* proxy = table->GetTableProxy();
  const VDBTriggerServices& triggers = GetDBTriggerServices();
  VQzDatabase* application = fDatabase ? fDatabase->GetApplicationDatabase() : nullptr;
  if (fTriggersSuspended || !triggers.isTriggerActive || !triggers.isTriggerActive(application, proxy, event))
    return 0;

  // The trigger runs on its record in place of the current one: without the current one set
  // aside it would be lost, so the write is refused rather than done unchecked.
  if (!table->SaveRecordState()) return kErrRecordNotSetAside;
  fTriggerStack.push_back(TriggerEntry{record->GetRecordNumber(), uBYTE(event), table->GetTableNumber()});
  table->SetCurrentRecordObject(record);
  nexa::uWORD noted = table->GetRecordChangeCount();

  ValueCell result{};
  result.type = VT_UNDEFINED;
  sWORD answer = 0;
  {
    // Errors already pending are the writer's (a refusal met earlier in the same deletion of a
    // selection): seen by the trigger's first line, they would stop it as its own. They are set
    // aside for the run and come back after it, followed by the trigger's.
    nexa::StErrorContextInstaller own;
    if (triggers.runTrigger) answer = triggers.runTrigger(application, context, proxy, event, 0, &result);
  }
  if (answer == 0) answer = sWORD(ValueCellToLongOrZero(&result));
  ClearValueCell(&result);
  if (table->GetRecordChangeCount() != noted && answer == 0) {
    // The trigger changed the current record of its own table.
    ReportTableFieldError(context ? context->GetCurrentCalcblock() : nullptr, 118, -9938, table->GetTableNumber(),
                          record->GetRecordNumber());
  }

  table->RestoreRecordState();
  if (context) context->HideDebugWindow();
  fTriggerStack.pop_back();
  return answer;
}

sLONG VDBBaseContext::GetCurrentTriggerEvent() const {
  return fTriggerStack.empty() ? 0 : fTriggerStack.back().event;
}

bool VDBBaseContext::GetTriggerEntry(sLONG level, TriggerEntry& out) const {
  if (level < 1 || size_t(level) > fTriggerStack.size()) return false;
  out = fTriggerStack[size_t(level - 1)];
  return true;
}

// --- process state ----------------------------------------------------------------------------

bool VDBBaseContext::UsesJoinsForQueryByFormula() const {
  if (fJoinsMode == 0) return kQueryByFormulaUsesJoins.defaultValue;
  return fJoinsMode == 2;
}

void VDBBaseContext::ResetProcessState() {
  SetAutomaticRelations(false, false);
  fJoinsMode = 0;
  fAllTablesReadOnly = 0;
  for (auto& [proxy, context] : fTableContexts) context->ResetTableContext();
  ClearArrayToSelection();
  ClearSelectionToArray();
}

sWORD VDBBaseContext::AddArrayToSelectionPair(VDataSource* source, VDBQzTableProxy* table, sWORD field) {
  if (!fArrayToSelection) fArrayToSelection = std::make_unique<VArrayToSelectionSettings>();
  return fArrayToSelection->AddPair(source, table, field);
}

bool VDBBaseContext::RunArrayToSelection(VDBLanguageContext* context, sLONG a, sLONG b, sWORD* outError) {
  if (outError) *outError = 0;
  return fArrayToSelection && fArrayToSelection->Run(context, this, a, b, outError);
}

void VDBBaseContext::ClearArrayToSelection() {
  if (fArrayToSelection) fArrayToSelection->Clear();
}

sWORD VDBBaseContext::AddSelectionToArrayPair(VDataSource* source, VDBQzTableProxy* table, sWORD field) {
  if (!fSelectionToArray) fSelectionToArray = std::make_unique<VSelectionToArraySettings>();
  return fSelectionToArray->AddPair(source, table, field);
}

bool VDBBaseContext::RunSelectionToArray(sLONG first, sLONG last, sWORD* outError) {
  if (outError) *outError = 0;
  return fSelectionToArray && fSelectionToArray->Run(this, first, last, outError);
}

void VDBBaseContext::ClearSelectionToArray() {
  if (fSelectionToArray) fSelectionToArray->Clear();
}

// --- VDBBaseContext_dbqz ----------------------------------------------------------------------

VDBBaseContext_dbqz::VDBBaseContext_dbqz(VQzDatabase* database, nexa::CDBQzContext* engineContext)
    : VDBBaseContext(database), fProcessContext(engineContext) {
  nexa::CDBQzBase* engine = database ? database->GetEngineDatabase() : nullptr;
  if (engineContext && engine) fEngineContext = engineContext->RetainBaseContext(engine);
}

VDBBaseContext_dbqz::~VDBBaseContext_dbqz() {
  ReleaseDependencies();
  fEngineContext = nullptr;
  fProcessContext = nullptr;
}

bool VDBBaseContext_dbqz::IsRemote() const {
  nexa::CDBQzBase* engine = GetDatabase() ? GetDatabase()->GetEngineDatabase() : nullptr;
  return engine && engine->IsRemote();
}

IQzRemoteEngine* VDBBaseContext_dbqz::GetRemoteEngine() {
  if (fRemoteEngine || !IsRemote()) return fRemoteEngine.Get();
  const VDatabaseServices& services = GetDatabaseServices();
  if (services.openRemoteEngine && GetDatabase())
    fRemoteEngine = VRefPtr<IQzRemoteEngine>::Adopt(services.openRemoteEngine(*GetDatabase()));
  return fRemoteEngine.Get();
}

namespace {

// A transaction of a remote engine runs in the session's engine context on the server.
bool RemoteTransaction(IQzRemoteEngine* remote, nexa::sWORD id, sLONG& ioLevel) {
  if (!remote) return false;
  sLONG level = ioLevel;
  nexa::VError err = remote->Request(id, nullptr, [&](nexa::VStream* in) { level = in->GetLong(); }, nullptr);
  if (err != nexa::VE_OK) return false;
  ioLevel = level;
  return true;
}

}  // namespace

bool VDBBaseContext_dbqz::StartTransaction() {
  if (IsRemote()) return RemoteTransaction(GetRemoteEngine(), kQzEngine_StartTransaction, fRemoteTransactionLevel);
  return fEngineContext && fEngineContext->StartTransaction() == nexa::VE_OK;
}
bool VDBBaseContext_dbqz::ValidateTransaction() {
  if (IsRemote()) return RemoteTransaction(GetRemoteEngine(), kQzEngine_ValidateTransaction, fRemoteTransactionLevel);
  // A commit that fails (a full disk) undoes the whole transaction: the method hears why, not
  // only an OK of 0.
  return fEngineContext &&
         PushEngineError(fEngineContext->ValidateTransaction(), {nexa::kDBErr_NoTransaction}) == nexa::VE_OK;
}
bool VDBBaseContext_dbqz::CancelTransaction() {
  if (IsRemote()) return RemoteTransaction(GetRemoteEngine(), kQzEngine_CancelTransaction, fRemoteTransactionLevel);
  return fEngineContext && fEngineContext->CancelTransaction() == nexa::VE_OK;
}
sLONG VDBBaseContext_dbqz::GetTransactionLevel() const {
  if (IsRemote()) return fRemoteTransactionLevel;
  return fEngineContext ? fEngineContext->GetTransactionLevel() : 0;
}

void VDBBaseContext_dbqz::SetEngineContext(nexa::CDBQzBaseContext* context) { fEngineContext.Set(context); }

void VDBBaseContext_dbqz::SetAutomaticRelations(bool manyToOne, bool oneToMany) {
  VDBBaseContext::SetAutomaticRelations(manyToOne, oneToMany);
  if (fEngineContext) fEngineContext->SetAutomaticRelations(manyToOne, oneToMany);
}

void VDBBaseContext_dbqz::IdleTask() {
  if (!fDataAccessPending || !fEngineContext) return;
  if (nexa::VSystem::GetCoarseCurrentTicks() - fLastDataAccess <= 60) return;
  fEngineContext->IdleTask();
  fDataAccessPending = false;
}

void VDBBaseContext_dbqz::NoteDataAccess() {
  // Noted for every record made or loaded: the cheap clock, the idle task coming a second after.
  fLastDataAccess = nexa::VSystem::GetCoarseCurrentTicks();
  fDataAccessPending = true;
}

VDBTableContext* VDBBaseContext_dbqz::CreateTableContext(VDBQzTableProxy* proxy) {
  VRefPtr<nexa::CDBQzTable> table = proxy ? proxy->RetainEngineTable() : nullptr;
  if (!table) return nullptr;
  nexa::CDBQzBase* base = table->GetBase();
  if (base->IsRemote()) return new VDBTableContext_dbqz_Table_remote(this, proxy);
  return new VDBTableContext_dbqz_Table_local(this, proxy);
}

VRefPtr<VDBBaseContext_dbqz> NewBaseContextForProcess(VQzDatabase* database, taskuser* record,
                                                      nexa::CDBQzContext* engineContext) {
  VRefPtr<nexa::CDBQzContext> context(engineContext);
  if (!context && database && database->GetEngineDatabase()) context = nexa::CDBQzManager::RetainManager()->NewContext();
  auto base = VRefPtr<VDBBaseContext_dbqz>::Adopt(new VDBBaseContext_dbqz(database, context.Get()));
  DescribeContextLockOwner(context.Get(), record, true);
  return base;
}
