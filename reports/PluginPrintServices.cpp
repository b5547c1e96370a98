// What the plug-in host's print selectors ask of printing: plug-ins share the application's print
// record and print session with form printing.
#include "reports/PluginPrintServices.h"

#include "plugins/host/PluginHostPrinting.h"
#include "reports/VQzPrintManager.h"

#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "platform/pictor/VCairoGraphicContext.h"
#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "platform/vuzorere/quickdraw/QDPicture.h"
#include "reports/ReportFields.h"
#include "reports/CQR_BuilderPlugin.h"
#include "reports/CQR_DocumentStore.h"
#include "runtime/LanguageContextServices.h"
#include "runtime/QzProcessAPI.h"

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
  if (closing) {
    // The pages a plug-in printed make their document now: left open, they would be lost with
    // the session.
    manager->ClosePrintDocument();
    manager->EndPrintProgress();
    manager->ClosePrinting();
  } else {
    manager->SetOwner(0);
  }
}

int32_t PpsOpenSession(int32_t* outHolder) {
  VQzPrintManager* manager = VQzPrintManager::Get();
  *outHolder = std::abs(int32_t(manager->GetOwner()));
  // Only the caller's own job takes its pages. Another process's job is waited for like any
  // other print of it: joined, the pages would open a document nobody closes.
  if (manager->IsProcessJobOpen()) return 2;
  if (manager->IsOwnedByCurrentProcess()) return 0;
  if (manager->GetOwner() != 0) manager->WaitForPrintSession();
  if (manager->GetOwner() != 0) return -1;  // the wait was given up
  manager->OpenPrinting();
  if (!manager->IsOwnedByCurrentProcess()) return -1;
  if (manager->GetPrintError() != 0) {
    // No plug-in gives back a session it was refused: kept, it would stop every other print.
    manager->ClosePrinting();
    return -1;
  }
  return 1;
}

// Pages are pictures of at most this many bytes (a chart page holds a few thousand operations).
int32_t PpsClaimIfFree() {
  VQzPrintManager* manager = VQzPrintManager::Get();
  if (manager->GetOwner() != 0 && !manager->IsOwnedByCurrentProcess()) return std::abs(int32_t(manager->GetOwner()));
  // Reserved with no page begun, as a session is between its opening and its first page; outside
  // any process under the number the manager keeps for that.
  const nexa::sLONG process = CurrentProcessNumber();
  if (!manager->IsOwnedByCurrentProcess()) manager->SetOwner(nexa::sWORD(-(process > 0 ? process : 32767)));
  return 0;
}

constexpr size_t kPpsMaxPageBytes = size_t(64) << 20;

int16_t PpsPrintPage(const void* data, size_t size) {
  vuzorere::QDPicture page;
  if (size > kPpsMaxPageBytes || !page.Parse(static_cast<const uint8_t*>(data), size)) return -50;
  VQzPrintManager* manager = VQzPrintManager::Get();
  // Without the session (claimed, or the process's job) printing would open on the caller's
  // behalf, with no one to close it.
  if (!manager->IsOwnedByCurrentProcess()) return -1;
  if (!manager->BeginPage()) {
    // The page may be open all the same (an error left by an earlier page): left open, it would
    // keep the session from going back.
    const sWORD error = manager->GetPrintError();
    manager->EndPage();
    return error != 0 ? error : kPrintWriteError;
  }
  if (auto context = VRefPtr<VGraphicContext>::Adopt(manager->RetainGraphicContext())) {
    if (auto* painter = dynamic_cast<VCairoGraphicContext*>(context.Get())) {
      const sWORD* area = GetGlobalPrintablePageRect(VQzPrintManager::GetPrintRecord());
      cairo_t* cr = painter->GetCairo();
      cairo_save(cr);
      cairo_translate(cr, area[1], area[0]);
      cairo_rectangle(cr, 0, 0, page.frame.Width(), page.frame.Height());
      cairo_clip(cr);
      cairo_translate(cr, -page.frame.left, -page.frame.top);
      for (const vuzorere::QDOp& op : page.ops) vuzorere::QDCairoDrawOp(cr, op);
      cairo_restore(cr);
    } else {
      manager->SetPrintError(kPrintWriteError);
    }
  }
  const sWORD error = manager->GetPrintError();
  manager->EndPage();
  return error;
}

const HostPrintServices kPpsServices = {PpsCurrentRecord,   PpsPageSize,       PpsNewSettingsBlock,
                                        PpsInstallSettingsBlock, PpsSwapSettingsBlock, PpsCurrentPrinter,
                                        PpsSelectPrinter,   PpsReleaseSession, PpsOpenSession,
                                        PpsPrintPage,       PpsClaimIfFree,
                                        [] { return int32_t(VQzPrintManager::Get()->GetPrintingResFile()); }};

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

bool PpsDisposeBuilder(QzHandle builder) {
  CQR_BuilderPlugin* area = PpsBuilderOf(builder);
  if (!area) return false;
  CQR_BuilderPlugin::DeleteOffscreenArea(area->GetAreaReference());
  vuzorere::DisposeHandle(static_cast<vuzorere::Handle>(builder));
  return true;
}

const HostQuickReportServices kPpsReports = {PpsNewBuilder, PpsNewBuilderFromReport, PpsAddFieldColumn,
                                             PpsDisposeBuilder};

}  // namespace

void InstallPluginPrintServices() {
  SetHostPrintServices(&kPpsServices);
  SetHostQuickReportServices(&kPpsReports);
}
