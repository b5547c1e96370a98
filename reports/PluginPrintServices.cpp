// What the plug-in host's print selectors ask of printing: plug-ins share the application's print
// record and print session with form printing.
#include "reports/PluginPrintServices.h"

#include "plugins/host/PluginHostPrinting.h"
#include "reports/VQzPrintManager.h"

#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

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
#include "reports/CQR_Output.h"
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
  VDBLanguageContext* language = CQR_BuilderPlugin::GetCallingLanguageContext();
  return language ? language->GetBaseContext() : nullptr;
}

// The builder references handed out and not disposed: a plug-in's reference is looked for here
// before the host reads it, as anything else is memory the host does not own.
std::set<QzHandle>& PpsHandedOut() {
  static std::set<QzHandle> handles;
  return handles;
}
std::mutex gPpsHandedOutMutex;

bool PpsIsHandedOut(QzHandle builder) {
  std::lock_guard lock(gPpsHandedOutMutex);
  return PpsHandedOut().count(builder) != 0;
}

QzHandle PpsBuilderHandle(CQR_BuilderPlugin* area) {
  vuzorere::Handle handle = vuzorere::NewHandleClear(vuzorere::Size(kPpsBuilderSize));
  if (!handle) {
    CQR_BuilderPlugin::DeleteOffscreenArea(area->GetAreaReference());
    return nullptr;
  }
  const uint32_t words[3] = {0, kPpsBuilderTag, uint32_t(area->GetAreaReference())};
  std::memcpy(*handle, words, sizeof words);
  std::lock_guard lock(gPpsHandedOutMutex);
  PpsHandedOut().insert(handle);
  return handle;
}

CQR_BuilderPlugin* PpsBuilderOf(QzHandle builder) {
  if (!PpsIsHandedOut(builder)) return nullptr;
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
  {
    std::lock_guard lock(gPpsHandedOutMutex);
    PpsHandedOut().erase(builder);
  }
  vuzorere::DisposeHandle(static_cast<vuzorere::Handle>(builder));
  return true;
}

// The report as a plug-in reads it: a tab between cells, a carriage return after each line.
class PpsTextOutput final : public CQR_Output {
 public:
  using CQR_Output::CQR_Output;
  bool BeginOutput() override {
    fText.Clear();
    return true;
  }
  void BeginTitleLine() override { fFirst = true; }
  void PutTitleCell(const VString* title, const CQR_Column&, sLONG, bool, bool) override { Put(title ? *title : VString()); }
  void EndTitleLine() override { fText.AppendUniChar(u'\r'); }
  void BeginLine(sLONG) override { fFirst = true; }
  void PutCell(std::vector<VString> values, const CQR_Column&, sLONG, bool) override {
    Put(values.empty() ? VString() : values.front());
  }
  void EndLine() override { fText.AppendUniChar(u'\r'); }
  sLONG GetCommandNumber() const override { return kQRFileOutputCommand; }
  const VString& GetText() const { return fText; }

 private:
  // A tab or a line break inside a cell would split its line or its column: each becomes a blank.
  void Put(const VString& value) {
    if (!fFirst) fText.AppendUniChar(u'\t');
    fFirst = false;
    for (sLONG i = 0; i < value.GetLength(); ++i) {
      const UniChar c = value[i];
      fText.AppendUniChar(c == u'\t' || c == u'\r' || c == u'\n' ? u' ' : c);
    }
  }
  VString fText;
  bool fFirst = true;
};

constexpr int16_t kPpsBadTable = 4001;

int16_t PpsBuilderText(QzHandle builder, int32_t table, VString& out) {
  out.Clear();
  CQR_BuilderPlugin* area = PpsBuilderOf(builder);
  VDBLanguageContext* language = CQR_BuilderPlugin::GetCallingLanguageContext();
  if (table == 0 && language) table = language->GetDefaultTable();
  if (!area || table <= 0) return kPpsBadTable;
  CQR_Document& document = area->GetDocument();
  document.UseBaseContext(PpsBaseContext());
  if (!document.SetTableNumber(table)) return kPpsBadTable;
  std::unique_ptr<CQR_Output> kept = document.TakeOutput();
  auto text = std::make_unique<PpsTextOutput>(&document);
  PpsTextOutput* output = text.get();
  document.SetOutput(std::move(text));
  document.Run();
  out = output->GetText();
  document.SetOutput(std::move(kept));
  return 0;
}

bool PpsBuilderSetting(QzHandle builder, int32_t code, int32_t first, int32_t second, int32_t third,
                       const VString& title) {
  CQR_BuilderPlugin* area = PpsBuilderOf(builder);
  if (!area) return false;
  CQR_Document& document = area->GetDocument();
  std::vector<CQR_Column>& columns = document.GetColumns();
  CQR_ReportLayout& layout = document.GetLayout();
  const auto column = [&](int32_t n) { return n >= 1 && size_t(n) <= columns.size(); };
  // The rows a cell lies on: the titles, the detail, the grand total and the sort levels' totals.
  const auto row = [&](int32_t n) { return (n >= -3 && n <= -1) || (n >= 1 && size_t(n) <= layout.sortLevels.size()); };
  switch (uint32_t(code)) {
    case 0x48494445:  // 'HIDE'
    case 0x53484F57: {  // 'SHOW'
      const bool shown = uint32_t(code) == 0x53484F57;
      if (column(first)) columns[size_t(first - 1)].hidden = !shown;
      else if (first >= -3 && first <= -1) layout.rowFlags[first] = shown;
      else return false;
      return true;
    }
    case 0x52455054:  // 'REPT'
      if (!column(first)) return false;
      columns[size_t(first - 1)].repeated = second != 0;
      return true;
    case 0x53544154:  // 'STAT'
      if (!row(first) || !column(second) || third < 0 || third > 31) return false;
      layout.cells[{second, first}].totals = third;
      return true;
    case 0x5449544C:  // 'TITL'
      if (second == -1) {
        const int32_t shown = int16_t(first);
        if (!column(shown)) return false;
        columns[size_t(shown - 1)].title = title;
        return true;
      }
      if (!row(first) || !column(second)) return false;
      layout.cells[{second, first}].text = title;
      return true;
    default: return false;
  }
}

const HostQuickReportServices kPpsReports = {PpsNewBuilder,     PpsNewBuilderFromReport, PpsAddFieldColumn,
                                             PpsDisposeBuilder, PpsBuilderText,          PpsBuilderSetting};

}  // namespace

void InstallPluginPrintServices() {
  SetHostPrintServices(&kPpsServices);
  SetHostQuickReportServices(&kPpsReports);
}
