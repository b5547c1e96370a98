// What the plug-in host's print selectors ask of printing: plug-ins share the application's print
// record and print session with form printing.
#include "reports/PluginPrintServices.h"

#include "plugins/host/PluginHostPrinting.h"
#include "reports/VQzPrintManager.h"

#include <cstring>
#include <string>

#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "reports/ReportFields.h"
#include "reports/CQR_BuilderPlugin.h"
#include "reports/CQR_DocumentStore.h"
#include "runtime/LanguageContextServices.h"

using namespace nexa;

namespace {

QzHandle PpsCurrentRecord() { return VQzPrintManager::GetPrintRecord(); }

void PpsPageSize(int32_t* outWidth, int32_t* outHeight) {
  sWORD frame[4];
  GetPrintableFrame(VQzPrintManager::GetPrintRecord(), frame);
  *outWidth = frame[3];
  *outHeight = frame[2];
}

QzHandle PpsNewSettingsBlock() { return NewPrintSettingsBlock(VQzPrintManager::GetPrintRecord()); }

bool PpsInstallSettingsBlock(QzHandle block, bool validate) {
  vuzorere::Handle record = vuzorere::NewHandleClear(kPrintRecordSize);
  if (!record) return false;
  const bool read = SetPrintRecordFromBlock(record, static_cast<vuzorere::Handle>(block));
  if (read) {
    ReplacePrintRecord(*record, false);
    if (validate) vuzorere::PrValidate(VQzPrintManager::GetPrintRecord());
  }
  vuzorere::DisposeHandle(record);
  return read;
}

bool PpsSwapSettingsBlock(QzHandle block) {
  auto* handle = static_cast<vuzorere::Handle>(block);
  if (!handle || !*handle) return false;
  SwapPrintSettingsBlock(handle);
  return true;
}

bool PpsCurrentPrinter(VString& outName) { return GetCurrentPrinterName(outName); }
bool PpsSelectPrinter(const VString& name) { return SetCurrentPrinterName(name); }

void PpsReleaseSession(bool closing) {
  VQzPrintManager* manager = VQzPrintManager::Get();
  // A job, or a page being printed, keeps the session.
  if (manager->IsJobOpen() || !manager->IsOwnedByCurrentProcess() || manager->IsPageOpen()) return;
  if (closing)
    manager->ClosePrinting();
  else
    manager->SetOwner(0);
}

const HostPrintServices kPpsServices = {PpsCurrentRecord,   PpsPageSize,       PpsNewSettingsBlock,
                                        PpsInstallSettingsBlock, PpsSwapSettingsBlock, PpsCurrentPrinter,
                                        PpsSelectPrinter,   PpsReleaseSession};

// --- the quick report builder ----------------------------------------------------------------

// A builder reference: 0, the tag 'DAZ ', and the reference of the offscreen report area (not
// the area itself: a reference the plug-in keeps past its area names none).
constexpr uint32_t kPpsBuilderTag = 0x44415A20;  // 'DAZ '
constexpr size_t kPpsBuilderSize = 12;

VDBBaseContext* PpsBaseContext() {
  VDBLanguageContext* language = GetCurrentLanguageContext();
  return language ? language->GetBaseContext() : nullptr;
}

QzHandle PpsBuilderHandle(CQR_BuilderPlugin* area) {
  vuzorere::Handle handle = vuzorere::NewHandleClear(vuzorere::Size(kPpsBuilderSize));
  if (!handle) {
    CQR_BuilderPlugin::DeleteOffscreenArea(area->GetAreaReference());
    return nullptr;
  }
  const uint32_t words[3] = {0, kPpsBuilderTag, uint32_t(area->GetAreaReference())};
  std::memcpy(*handle, words, sizeof words);
  return handle;
}

CQR_BuilderPlugin* PpsBuilderOf(QzHandle builder) {
  auto* handle = static_cast<vuzorere::Handle>(builder);
  if (!handle || !*handle || vuzorere::GetHandleSize(handle) < vuzorere::Size(kPpsBuilderSize)) return nullptr;
  uint32_t words[3];
  std::memcpy(words, *handle, sizeof words);
  if (words[0] != 0 || words[1] != kPpsBuilderTag) return nullptr;
  return CQR_BuilderPlugin::FindReportArea(sLONG(words[2]));
}

CQR_BuilderPlugin* PpsNewArea() {
  VDBBaseContext* base = PpsBaseContext();
  CQR_BuilderPlugin* area = CQR_BuilderPlugin::NewOffscreenArea(nullptr);
  area->GetDocument().UseBaseContext(base);
  return area;
}

QzHandle PpsNewBuilder(int32_t table) {
  CQR_BuilderPlugin* area = PpsNewArea();
  area->GetDocument().SetTableNumber(table);
  return PpsBuilderHandle(area);
}

QzHandle PpsNewBuilderFromReport(const void* data, int32_t size) {
  CQR_BuilderPlugin* area = PpsNewArea();
  const std::string bytes(static_cast<const char*>(data), size_t(size));
  ReadStoredReport(area->GetDocument(), bytes, nullptr);
  return PpsBuilderHandle(area);
}

void PpsAddFieldColumn(QzHandle builder, int32_t table, int32_t field, bool listed) {
  CQR_BuilderPlugin* area = PpsBuilderOf(builder);
  VDBBaseContext* base = PpsBaseContext();
  VDBTableContext* context = base && table > 0 ? base->GetTableContextByNumber(table, true) : nullptr;
  VDBQzTableProxy* proxy = context ? context->GetTableProxy() : nullptr;
  if (!area || !proxy || !FieldExists(proxy, field)) return;
  CQR_Document& document = area->GetDocument();
  document.UseBaseContext(base);
  VString fieldName;
  CQR_Column column;
  column.data = FieldReferenceText(proxy, field, &fieldName);
  column.title = fieldName;
  column.field = document.FieldOfData(column.data);
  document.GetColumns().push_back(column);
  if (listed) document.GetLayout().columnNumbers.push_back(sLONG(document.GetColumns().size()));
}

const HostQuickReportServices kPpsReports = {PpsNewBuilder, PpsNewBuilderFromReport, PpsAddFieldColumn};

}  // namespace

void InstallPluginPrintServices() {
  SetHostPrintServices(&kPpsServices);
  SetHostQuickReportServices(&kPpsReports);
}
