#include "design/methodeditor/MethodEditorMacroProcess.h"

#include <atomic>
#include <cstring>
#include <string>
#include <string_view>

#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "database/VQzDatabase.h"
#include "design/MethodText.h"
#include "design/VCodeDescriptor.h"
#include "language/interpreter/IQzLanguageDatabase.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VQzTokens.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VTask.h"
#include "runtime/LegacyHandles.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzScheduler.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr size_t kMacroProcessStack = 8 * 1024 * 1024;

// One run, kept for the process and read back once it ended.
struct MacroCall {
  VQzDatabase* database = nullptr;
  VString code, methodText, selection;
  sLONG version = 1, event = 0;
  MacroMethodResult result;
  std::atomic<bool> running{true};  // false once the process is done
};

std::string PascalName(const char* name) {
  const size_t length = std::min<size_t>(std::strlen(name), 31);
  return std::string(1, char(length)) + std::string(name, length);
}

void Store(VDBLanguageContext* context, const char* name, ValueCell* value) {
  const std::string pascal = PascalName(name);
  VDBLanguageContext::RouteSetVariableInfo(context, kScopeProcess, reinterpret_cast<const uint8_t*>(pascal.data()), 0,
                                           value, kAssignTake, nullptr, nullptr);
  ClearValueCell(value);
}

void StoreText(VDBLanguageContext* context, const char* name, const VString& text) {
  ValueCell cell;
  cell.type = VT_UNDEFINED;
  StringToTextCell(text, &cell);
  Store(context, name, &cell);
}

void StoreLong(VDBLanguageContext* context, const char* name, sLONG value) {
  ValueCell cell;
  cell.type = VT_LONGINT;
  cell.u.longint = value;
  Store(context, name, &cell);
}

// The text's UTF-8 bytes.
void StoreBlob(VDBLanguageContext* context, const char* name, const VString& text) {
  const std::string bytes = text.ToUTF8();
  ValueCell cell;
  cell.type = VT_BLOB;
  cell.u.blob = BlobPayload{0, nullptr};
  if (!bytes.empty()) {
    if (Handle block = NewHandleChecked(nexa::sLONG8(bytes.size()))) {
      std::memcpy(*block, bytes.data(), bytes.size());
      cell.u.blob = BlobPayload{nexa::uLONG(bytes.size()), block};
    }
  }
  Store(context, name, &cell);
}

// The variable's own cell, not a copy: it stays the variable's.
bool Read(VDBLanguageContext* context, const char* name, ValueCell* out) {
  out->type = VT_UNDEFINED;
  const std::string pascal = PascalName(name);
  return VDBLanguageContext::RouteGetVariableInfo(context, kScopeProcess,
                                                  reinterpret_cast<const uint8_t*>(pascal.data()), 0, out, nullptr,
                                                  nullptr, nullptr);
}

VString ReadText(VDBLanguageContext* context, const char* name) {
  ValueCell cell;
  VString text;
  if (Read(context, name, &cell)) TextCellToString(&cell, text);
  // A copy of its own: the variable's text goes with the process's variables.
  return VString(std::u16string(text.View()).c_str());
}

VString ReadBlobText(VDBLanguageContext* context, const char* name) {
  ValueCell cell;
  VString text;
  if (Read(context, name, &cell) && cell.type == VT_BLOB && cell.u.blob.block)
    text.FromUTF8(std::string_view(*cell.u.blob.block, size_t(GetHandleSizeOrZero(cell.u.blob.block))));
  return text;
}

// The database as the language sees it, with the block's code as its method 0: the run takes
// the code of its outermost method from its database, and no method the project stores is it.
// One for the program (one macro method runs at a time), so that a descriptor kept after the
// run (an error's, the debugger's) never names a database that is gone.
class MacroCodeDatabase final : public IQzLanguageDatabase {
 public:
  static MacroCodeDatabase& ForRun(IQzLanguageDatabase& host, VQzTokens* code) {
    static MacroCodeDatabase database;
    database.fHostDatabase = &host;
    database.fCode.Set(code);
    return database;
  }
  ~MacroCodeDatabase() override = default;
  // The run's code and database are let go: a descriptor kept after it finds neither.
  void EndRun() {
    fCode.Set(nullptr);
    fHostDatabase = nullptr;
  }

  VMethodInfo* FindMethodInfo(const VString& name) override {
    return fHostDatabase ? fHostDatabase->FindMethodInfo(name) : nullptr;
  }
  VMethodInfo* RetainMethodInfo(sLONG identifier) override {
    return identifier == 0 || !fHostDatabase ? nullptr : fHostDatabase->RetainMethodInfo(identifier);
  }
  bool GetMethodName(sLONG identifier, VString& out) override {
    if (identifier != 0) return fHostDatabase && fHostDatabase->GetMethodName(identifier, out);
    out = VString("Macro_Call");
    return true;
  }
  bool HasCodeResource(sLONG identifier) override {
    return identifier == 0 || (fHostDatabase && fHostDatabase->HasCodeResource(identifier));
  }
  VQzTokens* LoadCodeTokens(sLONG identifier, sWORD* outError) override {
    if (identifier != 0 && fHostDatabase) return fHostDatabase->LoadCodeTokens(identifier, outError);
    if (identifier != 0 || !fCode) {
      if (outError) *outError = -5;
      return nullptr;
    }
    fCode->Retain();
    return fCode.Get();
  }
  void CheckForCodeChanges() override {
    if (fHostDatabase) fHostDatabase->CheckForCodeChanges();
  }
  bool IsMethodTraceable(sLONG identifier) override {
    return identifier != 0 && fHostDatabase && fHostDatabase->IsMethodTraceable(identifier);
  }
  bool IsUnicodeMode() override { return !fHostDatabase || fHostDatabase->IsUnicodeMode(); }
  bool IsRemoteDatabase() const override { return fHostDatabase && fHostDatabase->IsRemoteDatabase(); }
  sLONG CountSubDatabases() override { return fHostDatabase ? fHostDatabase->CountSubDatabases() : 0; }
  IQzLanguageDatabase* GetSubDatabase(sLONG n) override {
    return fHostDatabase ? fHostDatabase->GetSubDatabase(n) : nullptr;
  }
  nexa::VIntlMgr* GetIntlMgr() override { return fHostDatabase ? fHostDatabase->GetIntlMgr() : nullptr; }
  VDBLanguageContext* GetCurrentLanguageContext() override {
    return fHostDatabase ? fHostDatabase->GetCurrentLanguageContext() : nullptr;
  }
  VDBLanguageContext* NewProcessContext(VDBBaseContext* baseContext, VDBLanguageContext* parentContext) override {
    return fHostDatabase ? fHostDatabase->NewProcessContext(baseContext, parentContext) : nullptr;
  }
  sWORD CallErrorHandler(VDBLanguageContext* context, sWORD code) override {
    return fHostDatabase ? fHostDatabase->CallErrorHandler(context, code) : code;
  }

 private:
  MacroCodeDatabase() = default;
  // The current run's; none between runs, so that nothing kept calls into a database closed since.
  IQzLanguageDatabase* fHostDatabase = nullptr;
  nexa::VRefPtr<VQzTokens> fCode;
};

void RunMacroCall(MacroCall& call, taskuser* record) {
  if (!record->GetLanguageContext() && !call.database->InitProcessLanguage(record)) return;
  VDBLanguageContext* context = record->GetLanguageContext();
  if (!context) return;
  sWORD parsed = kMethodTextOK;
  auto tokens = nexa::VRefPtr<VQzTokens>::Adopt(NewTokensFromText(0, call.code, nullptr, &parsed));
  if (!tokens || parsed != kMethodTextOK) return;
  const bool withVariables = call.version <= 1;
  if (withVariables) {
    StoreLong(context, "_action", 0);
    StoreBlob(context, "_blobReplace", VString());
    StoreText(context, "_textReplace", VString());
    StoreLong(context, "_methodEvent", call.event);
    StoreText(context, "_textMethod", call.methodText);
    StoreBlob(context, "_blobMethod", call.methodText);
    StoreLong(context, "_methodLen", call.methodText.GetLength());
    StoreText(context, "_textSel", call.selection);
    StoreBlob(context, "_blobSel", call.selection);
    StoreLong(context, "_selLen", call.selection.GetLength());
  }
  MacroCodeDatabase& database = MacroCodeDatabase::ForRun(*call.database, tokens.Get());
  auto code = nexa::VRefPtr<VCodeDescriptor>::Adopt(new VCodeDescriptor(kCodeProjectMethod, 0, &database));
  const sWORD stopped = RunMethod(context, nullptr, nullptr, 0, 0, 0, nullptr, code.Get(), tokens.Get());
  database.EndRun();
  // A method stopped by an error did not finish its work: its replacement (empty) would delete
  // the user's selection.
  call.result.ran = stopped == 0;
  if (withVariables && call.result.ran) {
    ValueCell action;
    sLONG value = 0;
    if (Read(context, "_action", &action)) ValueCellToLong(&action, &value, true);
    call.result.action = value;
    if (value == 1 || value == 3) call.result.replacement = ReadText(context, "_textReplace");
    if (value == 2 || value == 4) call.result.replacement = ReadBlobText(context, "_blobReplace");
  }
  // What the method opened goes with it.
  context->CloseWindowsFromLevel(1);
}

void MacroCallEntry(taskuser* record) {
  auto* call = static_cast<MacroCall*>(record->GetEntryData());
  if (!call) return;
  RunMacroCall(*call, record);
  call->running = false;
}

}  // namespace

MacroMethodResult RunMacroMethod(VQzDatabase* database, const VString& code, sLONG version, const VString& methodText,
                                 const VString& selection, sLONG event) {
  MacroCall call;
  call.database = database;
  call.code = code;
  call.methodText = methodText;
  call.selection = selection;
  call.version = version;
  call.event = event;
  VQzScheduler* scheduler = VQzScheduler::Get();
  if (!database || !scheduler) return call.result;
  // One run at a time: the code and database of the run are the program's one
  // MacroCodeDatabase, and a run started while another waits would take them from it.
  static std::atomic<bool> busy{false};
  if (busy.exchange(true)) return call.result;
  struct Release {
    ~Release() { busy = false; }
  } release;
  const sLONG number = CreateLanguageProcess(&MacroCallEntry, VString("Macro_Call"), kMacroProcessKind,
                                             kMacroProcessOptions, kMacroProcessStack, &call);
  if (number <= 0) return call.result;
  // The editor waits: the scheduler runs the macro's process (and the others) meanwhile.
  while (call.running && ProcessExists(number)) {
    if (scheduler->IsOnMainTask())
      SchedulerRound(true, true);
    else
      nexa::VTask::Sleep(10);
  }
  return call.result;
}
