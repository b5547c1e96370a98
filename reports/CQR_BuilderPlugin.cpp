#include "reports/CQR_BuilderPlugin.h"

#include "database/VDBTableContext.h"
#include "reports/CQR_DocumentStore.h"
#include "reports/CQR_Printer_Output.h"
#include "reports/CQR_TessaraOutput.h"
#include "reports/ReportDialogs.h"
#include "reports/ReportFields.h"
#include "reports/VQzPrintManager.h"
#include "reports/quick_report/editor/CQR_BuilderListView.h"
#include "reports/quick_report/editor/CQR_BuilderXView.h"
#include "reports/quick_report/editor/CQR_VFrameTextEdit.h"
#include "reports/quick_report/editor/VQz_Package.h"
#include "reports/quick_report/editor/CQR_BLVColumnArray.h"
#include "reports/quick_report/editor/CQR_ColResizeDragger.h"
#include "legacy/toolbox/intl/VKeyboardManager.h"
#include "legacy/toolbox/views/VClic.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/sdk/QzPluginInterface.h"
#include "app/base/taskuser.h"
#include "runtime/LanguageContextServices.h"
#include "runtime/QzProcessAPI.h"
#include "database/VDBBaseContext.h"
#include "language/interpreter/VDBLanguageContext.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/win32/gdi/Gdi.h"
#include "runtime/QzAlerts.h"

using namespace nexa;

namespace {

struct QrOffscreenArea {
  std::unique_ptr<CQR_BuilderPlugin> area;
  sLONG process = 0;  // the process that made it; 0 when none ends it
};
std::map<sLONG, QrOffscreenArea>& QrOffscreenAreas() {
  static std::map<sLONG, QrOffscreenArea> areas;
  return areas;
}
VString gQrDefaultMethod, gQrDefaultDatabase;

// The offscreen areas of a process go with it. One that another process is running now stays
// until deleted: its run still uses it.
void QrProcessEnded() {
  const sLONG process = CurrentProcessNumber();
  if (process <= 0) return;
  auto& areas = QrOffscreenAreas();
  for (auto at = areas.begin(); at != areas.end();) {
    if (at->second.process != process) {
      ++at;
    } else if (at->second.area->GetDocument().IsRunning()) {
      at->second.process = 0;
      ++at;
    } else {
      at = areas.erase(at);
    }
  }
}

}  // namespace

CQR_BuilderPlugin::CQR_BuilderPlugin(VDBTableContext* table, const Options& options)
    : fOptions(options), fDocument(std::make_unique<CQR_Document>(table, this)) {
  fEnabled.fill(1);
  fReference = VQz_Package::RegisterArea(this);
}

namespace {

// The table of an area's creation event in the current process (1 when the event names none).
VDBTableContext* QrAreaTable(const QzAreaEventBlock& area) {
  sLONG number = area.event ? sLONG(sWORD(area.event->when & 0xFFFF)) : 1;
  if (number <= 0) number = 1;
  // The form's process: the host's call of the area carries its context.
  VDBLanguageContext* language = CQR_BuilderPlugin::GetCallingLanguageContext();
  VDBBaseContext* base = language ? language->GetBaseContext() : nullptr;
  return base ? base->GetTableContextByNumber(number, true) : nullptr;
}

}  // namespace

CQR_BuilderPlugin::CQR_BuilderPlugin(const QzAreaEventBlock& area) : CQR_BuilderPlugin(QrAreaTable(area), Options()) {
  fWindow = true;
  if (VDBTableContext* table = fDocument->GetTableContext()) fDocument->UseBaseContext(table->GetBaseContext());
  // The area keeps its number in its slot: the host hands it to the form's variable.
  if (area.areaSlot) *area.areaSlot = reinterpret_cast<QzHandle>(intptr_t(fReference));
  MakeViews();
}

CQR_BuilderPlugin::~CQR_BuilderPlugin() {
  // The views go first: they reach the document through the frame.
  fAreaResize.reset();
  fListView.reset();
  fXView.reset();
  if (fReference != 0) VQz_Package::UnregisterArea(fReference);
}

VDBLanguageContext* CQR_BuilderPlugin::GetCallingLanguageContext() {
  VQzPluginContext* call = VQzPluginContext::GetCurrent();
  VDBLanguageContext* language = call ? call->GetLanguageContext() : nullptr;
  if (!language) language = GetCurrentLanguageContext();
  if (taskuser* user = GetCurrentTaskUser(); !language && user && !user->IsEnded()) language = user->GetLanguageContext();
  return language;
}

CQR_BuilderPlugin* CQR_BuilderPlugin::FindReportArea(sLONG reference) { return VQz_Package::FindArea(reference); }

CQR_BuilderPlugin* CQR_BuilderPlugin::NewOffscreenArea(VDBTableContext* table) {
  AddProcessEndHook(QrProcessEnded);
  auto area = std::make_unique<CQR_BuilderPlugin>(table, Options());
  CQR_BuilderPlugin* made = area.get();
  QrOffscreenAreas()[made->fReference] = QrOffscreenArea{std::move(area), std::max<sLONG>(0, CurrentProcessNumber())};
  return made;
}

void CQR_BuilderPlugin::SetDefaultCommandMethod(const VString& method, const VString& database) {
  gQrDefaultMethod = method;
  gQrDefaultDatabase = database;
}

const VString& CQR_BuilderPlugin::GetEffectiveCommandMethod() const {
  return fCommandMethod.IsEmpty() ? gQrDefaultMethod : fCommandMethod;
}

const VString& CQR_BuilderPlugin::GetEffectiveCommandDatabase() const {
  return fCommandMethod.IsEmpty() ? gQrDefaultDatabase : fCommandDatabase;
}

bool CQR_BuilderPlugin::DeleteOffscreenArea(sLONG reference) {
  const auto found = QrOffscreenAreas().find(reference);
  // A running report is still in use by its run.
  if (found == QrOffscreenAreas().end() || found->second.area->HasWindow() || found->second.area->GetDocument().IsRunning())
    return false;
  QrOffscreenAreas().erase(found);
  return true;
}

bool CQR_BuilderPlugin::Fail(const VString& text) {
  fError = text;
  return false;
}

bool CQR_BuilderPlugin::ApplyDialog(const VString& columns, const VString& destination, const VString& path) {
  sLONG kind = 0;
  if (!ParseDialogNumber(destination, kind) || (kind != kToPrinter && kind != kToTextFile))
    return Fail(VString("The destination must be 1 (printer) or 2 (text file)."));
  return SetUpDocument(columns, Destination(kind), path.ToUTF8());
}

bool CQR_BuilderPlugin::Run() {
  VDBTableContext* table = fDocument->GetTableContext();
  if (!table) return Fail(VString("There is no table to report on."));
  const std::string defaultPath = GetUserDocumentsFolder() + "/" + fDocument->GetTableName().ToUTF8() + ".txt";
  QzDialogTexts texts = {{"vColumns", AllFieldNames(table)},
                         {"vDestination", VString("1")},
                         {"vPath", VString(defaultPath.c_str())}};
  // Preview shows the report with the columns as they are in the dialog, which stays.
  const auto preview = [this](const std::string&, const QzDialogTexts& now) {
    if (ApplyDialog(now[0].second, now[1].second, now[2].second)) DoCommand(kPreviewCommand);
  };
  fWindow = true;
  const bool accepted = RunReportDialog("QuickReport", texts, {"bPreview"}, preview);
  fWindow = false;
  if (!accepted) return Fail(VString());
  return ApplyDialog(texts[0].second, texts[1].second, texts[2].second) && DoCommand(kRunCommand);
}

bool CQR_BuilderPlugin::SetUpDocument(const VString& columns, Destination destination, const std::string& textPath) {
  fError.Clear();
  VDBTableContext* table = fDocument->GetTableContext();
  VString unknown;
  const std::vector<sLONG> fields = ParseFieldList(table, columns, &unknown);
  if (fields.empty())
    return Fail(unknown.IsEmpty() ? VString("A report needs at least one column.")
                                  : VString(("The table has no field \"" + unknown.ToUTF8() + "\".").c_str()));
  std::vector<CQR_Column>& shown = fDocument->GetColumns();
  fDocument->SetKind(0);  // the editor makes list reports
  shown.clear();
  for (sLONG field : fields) {
    CQR_Column column;
    column.title = FieldName(table, field);
    column.field = field;
    column.data = column.title;
    shown.push_back(column);
  }
  fDocument->SetOutput(
      NewReportOutput(fDocument.get(), destination == kToPrinter ? kQRPrinterOutputCommand : kQRFileOutputCommand, textPath));
  return true;
}

bool CQR_BuilderPlugin::RunStoredReport(VDBTableContext* table, const std::string& bytes, bool noDialog,
                                        const VString& method, const VString& database, VString* outError) {
  CQR_BuilderPlugin report(table, Options());
  VString reason;
  // The report runs on the table it is asked for, whatever table it was stored with.
  const sLONG number = report.fDocument->GetTableNumber();
  if (!ReadStoredReport(*report.fDocument, bytes, &reason)) {
    if (outError) *outError = reason;
    return false;
  }
  if (number > 0) report.fDocument->SetTableNumber(number);
  if (noDialog) report.fDocument->SetShowPrintDialog(false);
  if (!method.IsEmpty()) report.SetCommandMethod(method, database);
  const bool done = report.DoCommand(kRunCommand);
  if (!done && outError) *outError = report.GetError();
  return done;
}

bool CQR_BuilderPlugin::RunReport(const VString& columns, Destination destination, const std::string& textPath) {
  return SetUpDocument(columns, destination, textPath) && DoCommand(kRunCommand);
}

bool CQR_BuilderPlugin::DoCommand(sLONG command) {
  fError.Clear();
  if (command >= 0 && command < kCommandFlagCount && !fEnabled[size_t(command)])
    return Fail(VString("The command is disabled."));
  if (command >= kFirstPartCommand && command <= kLastPartCommand) {
    sLONG& shown = fDocument->GetLayout().editorOptions[command - kFirstPartCommand];
    shown = shown ? 0 : 1;
    return true;
  }
  // A running report keeps the output it writes to.
  const bool outputCommand = command == kQRPrinterOutputCommand || command == kQRFileOutputCommand ||
                             command == kQRHTMLOutputCommand || command == kQRTessaraOutputCommand;
  if (outputCommand && fDocument->IsRunning()) return Fail(VString("The report is running."));
  if (command == kQRTessaraOutputCommand && !IsReportViewerAvailable())
    return Fail(VString("The report viewer is not installed."));
  if (outputCommand) {
    const bool toFile = command == kQRFileOutputCommand || command == kQRHTMLOutputCommand;
    const char* extension = command == kQRFileOutputCommand ? ".txt" : ".html";
    const std::string path =
        toFile ? GetUserDocumentsFolder() + "/" + fDocument->GetTableName().ToUTF8() + extension : std::string();
    fDocument->SetOutput(NewReportOutput(fDocument.get(), command, path));
    return true;
  }
  if (command == kPreviewCommand) {
    fDocument->RunPreview();
  } else if (command == kRunCommand) {
    fDocument->Run();
    if (fDocument->GetError().IsEmpty()) {
      CQR_Output* output = fDocument->GetOutput();
      if (auto* printer = dynamic_cast<CQR_Printer_Output*>(output)) {
        fOutputPath = printer->GetDocumentPath();
      } else if (output) {
        VString name;
        output->GetDestinationName(name);
        fOutputPath = name.ToUTF8();
      }
    }
  } else if (CQR_BuilderView* view = GetCurrentView()) {
    return view->DoCommand(command);
  } else {
    return false;
  }
  if (!fDocument->GetError().IsEmpty() || fDocument->WasCancelled()) return Fail(fDocument->GetError());
  return true;
}

bool CQR_BuilderPlugin::IsCommandEnabled(sLONG command) const {
  if (command < 0 || command >= kCommandFlagCount || !fEnabled[size_t(command)]) return false;
  switch (command) {
    case kPreviewCommand:
    case kRunCommand: return fDocument->IsReadyToRun() && !fDocument->IsRunning();
    case kQRPrinterOutputCommand:
    case kQRFileOutputCommand:
    case kQRHTMLOutputCommand: return !fDocument->IsRunning();
    case kQRTessaraOutputCommand: return IsReportViewerAvailable() && !fDocument->IsRunning();
    default: return true;
  }
}

VString CQR_BuilderPlugin::GetCommandTitle(sLONG command) {
  static const char* const kParts[] = {"Column Titles", "Detail", "Totals", "Header", "Footer"};
  if (command >= kFirstPartCommand && command <= kLastPartCommand) return VString(kParts[command - kFirstPartCommand]);
  switch (command) {
    case kPreviewCommand: return VString("Preview");
    case kRunCommand: return VString("Run");
    case kQRPrinterOutputCommand: return VString("Printer");
    case kQRFileOutputCommand: return VString("Disk File");
    case kQRTessaraOutputCommand: return VString("Report Viewer");
    case kQRHTMLOutputCommand: return VString("HTML File");
    default: return VString();
  }
}

// ---- The editor's commands and the area's settings

void CQR_BuilderPlugin::SetCommandEnabled(sLONG command, bool enabled) {
  if (command >= 0 && command < kCommandFlagCount) fEnabled[size_t(command)] = enabled ? 1 : 0;
}

sLONG CQR_BuilderPlugin::GetCommandValue(sLONG command) const {
  const auto found = fCommandValues.find(command);
  return found == fCommandValues.end() ? 0 : found->second;
}

VString CQR_BuilderPlugin::GetCommandText(sLONG command) const {
  const auto found = fCommandTexts.find(command);
  return found == fCommandTexts.end() ? VString() : found->second;
}

sLONG CQR_BuilderPlugin::GetReportKind() const { return fDocument->GetLayout().kind; }

void CQR_BuilderPlugin::SetReportKind(sLONG kind) {
  if (kind != GetReportKind()) fDocument->SetKind(kind);
  ShowViewForKind(GetReportKind());
}

sLONG CQR_BuilderPlugin::GetColumnWidth(sLONG column) const {
  const auto& columns = fDocument->GetColumns();
  if (column < 0 || (column & 0x8000) || size_t(column) >= columns.size()) return 0;
  const sLONG width = columns[size_t(column)].width;
  return width >= 1 ? width : -QRAutomaticWidth(*fDocument, column);
}

void CQR_BuilderPlugin::SetColumnWidth(sLONG column, sLONG width) {
  auto& columns = fDocument->GetColumns();
  if (column < 0 || (column & 0x8000) || size_t(column) >= columns.size()) return;
  columns[size_t(column)].width = width < 1 ? 0 : width;
}

sLONG CQR_BuilderPlugin::GetOption(sLONG option) const {
  if (option == 1) return fDocument->GetShowPrintDialog() ? 1 : 0;
  if (option == 2) return fDocument->GetLayout().settings[1];
  return -1;
}

void CQR_BuilderPlugin::SetOption(sLONG option, sLONG value) {
  if (option == 1) fDocument->SetShowPrintDialog(value != 0);
  // Units: 0 points, 1 centimetres, 2 inches; another keeps the one set.
  if (option == 2 && value >= 0 && value <= 2) fDocument->GetLayout().settings[1] = value;
}

sLONG CQR_BuilderPlugin::GetAreaOption(sLONG option) const {
  if (option >= 1 && option <= 6) return fBarShown[size_t(option - 1)];
  if (option == 7) return fContextMenu;
  return -1;
}

void CQR_BuilderPlugin::SetAreaOption(sLONG option, sLONG value) {
  if (IsStandalone()) return;
  if (option >= 1 && option <= 6) fBarShown[size_t(option - 1)] = value != 0 ? 1 : 0;
  if (option == 7) fContextMenu = uBYTE(value);
}

void CQR_BuilderPlugin::SetMainTable(sLONG table) {
  if (table > 0) fDocument->SetTableNumber(table);
}

void CQR_BuilderPlugin::InsertColumn(sLONG position, const VString& data) {
  if (GetReportKind() != 0 || data.IsEmpty()) return;
  const size_t at = fDocument->InsertColumn(position, data);
  if (!fListView) return;
  const sLONG column = sLONG(at) + 1;
  fListView->SelectRange(column, 0, column, fDocument->CountBreakLevels() + 2);
  Redraw();
}

void CQR_BuilderPlugin::Redraw() {
  if (CQR_BuilderView* view = GetCurrentView()) view->Invalidate(1);
}

// ---- Views

void CQR_BuilderPlugin::MakeViews() {
  fListView = std::make_unique<CQR_BuilderListView>(this);
  fXView = std::make_unique<CQR_BuilderXView>(this);
  ShowViewForKind(GetReportKind());
}

CQR_BuilderView* CQR_BuilderPlugin::GetCurrentView() const {
  if (GetReportKind() == 1) return fXView.get();
  return fListView.get();
}

void CQR_BuilderPlugin::ShowViewForKind(sLONG kind) {
  if (IsStandalone()) return;
  CQR_BuilderView* shown = kind == 1 ? static_cast<CQR_BuilderView*>(fXView.get()) : fListView.get();
  CQR_BuilderView* hidden = kind == 1 ? static_cast<CQR_BuilderView*>(fListView.get()) : fXView.get();
  hidden->SetVisible(false);
  shown->SetVisible(true);
  shown->EndTextEdit();
}

void CQR_BuilderPlugin::EndTextEdit() {
  if (CQR_BuilderView* view = GetCurrentView()) view->EndTextEdit();
}

bool CQR_BuilderPlugin::IsEditingText() const {
  CQR_BuilderView* view = GetCurrentView();
  return view && view->IsEditingText();
}

sLONG CQR_BuilderPlugin::TakeDropTarget() {
  CQR_BuilderView* view = GetCurrentView();
  return view ? view->TakeDropTarget() : 0;
}

bool CQR_BuilderPlugin::DropField(sLONG field) {
  VDBTableContext* table = fDocument->GetTableContext();
  const sLONG target = TakeDropTarget();
  if (target == 0 || field <= 0 || !table) return false;
  const VString name = FieldName(table, field);
  if (name.IsEmpty()) return false;
  auto& columns = fDocument->GetColumns();
  if (GetReportKind() == 1) {
    // -1 the values across the top, -2 those down the side, -3 the computed value.
    const size_t column = size_t(-target - 1);
    if (column >= columns.size()) return false;
    columns[column].data = columns[column].title = name;
    columns[column].field = field;
  } else if (target > 0) {
    const size_t at = fDocument->InsertColumn(target - 1, name);
    if (fListView) fListView->SelectRange(sLONG(at) + 1, 0, sLONG(at) + 1, fDocument->CountBreakLevels() + 2);
  } else {
    if (size_t(-target) > columns.size()) return false;
    CQR_Column& column = columns[size_t(-target - 1)];
    column.data = column.title = name;
    column.field = field;
  }
  if (fListView) fListView->Invalidate(1);
  return true;
}

VDrawSurface* CQR_BuilderPlugin::DrawCurrentView(sLONG width, sLONG height) {
  CQR_BuilderView* view = GetCurrentView();
  if (!view) return nullptr;
  view->SetSize(width, height, 0);
  VDrawSurface* surface = VDrawSurface::Create(width, height);
  if (!surface) return nullptr;
  if (win32::HDC dc = win32::CreateSurfaceDC(surface)) {
    {
      oldbox::VScreenPainter painter(dc);
      view->Draw(painter);
    }
    win32::DeleteDC(dc);
  }
  return surface;
}

void CQR_BuilderPlugin::DrawInto(const QzAreaEventBlock& block) {
  const auto* offscreen = static_cast<const QzAreaOffscreen*>(block.event->picture);
  if (!offscreen || !offscreen->pixels || offscreen->width <= 0 || offscreen->height <= 0 ||
      offscreen->rowPixels < offscreen->width || !VDrawSurface::IsAcceptableSize(offscreen->width, offscreen->height))
    return;
  VDrawSurface* surface = DrawCurrentView(offscreen->width, offscreen->height);
  if (!surface) return;
  // The surface's pixels are premultiplied ARGB; the area's are opaque RGB, laid over white.
  const uBYTE* rows = surface->GetPixels();
  const sLONG stride = surface->GetStride();
  for (sLONG y = 0; rows && y < offscreen->height; ++y) {
    const auto* from = reinterpret_cast<const uint32_t*>(rows + size_t(y) * size_t(stride));
    uint32_t* to = offscreen->pixels + size_t(y) * size_t(offscreen->rowPixels);
    for (sLONG x = 0; x < offscreen->width; ++x) {
      const uint32_t p = from[x], under = 255 - (p >> 24);
      const uint32_t r = std::min<uint32_t>(255, ((p >> 16) & 0xFF) + under);
      const uint32_t g = std::min<uint32_t>(255, ((p >> 8) & 0xFF) + under);
      const uint32_t b = std::min<uint32_t>(255, (p & 0xFF) + under);
      to[x] = (r << 16) | (g << 8) | b;
    }
  }
  surface->Release();
}

std::string CQR_BuilderPlugin::DraggedReportFile(const QzAreaEventBlock& block) {
  const auto* drop = block.event ? static_cast<const QzAreaDrop*>(block.event->picture) : nullptr;
  if (!drop || !drop->path || drop->pathLength <= 4 || drop->pathLength > 4096) return std::string();
  std::string path(drop->path, size_t(drop->pathLength));
  std::string extension = path.substr(path.size() - 4);
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // Only a whole path names the file: a relative one would depend on the current folder.
  std::error_code error;
  if (path[0] != '/' || extension != ".qqr" || path.find('\0') != std::string::npos ||
      !std::filesystem::is_regular_file(path, error))
    return std::string();
  return path;
}

bool CQR_BuilderPlugin::AcceptsDrag(const QzAreaEventBlock& block) const {
  return !IsStandalone() && !fDocument->IsRunning() && !DraggedReportFile(block).empty();
}

void CQR_BuilderPlugin::TakeDroppedReport(const QzAreaEventBlock& block) {
  if (!AcceptsDrag(block)) return;
  const std::string path = DraggedReportFile(block);
  // A report file is small: one beyond the bound is none, and is not read into memory.
  constexpr std::uintmax_t kMostBytes = 64u << 20;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  std::string bytes;
  bool read = !error && size <= kMostBytes;
  if (read) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    read = !in.bad() && bytes.size() == size;
  }
  VString reason;
  // A file refused leaves the report as it was.
  if (!read) reason = VString(("The report file \"" + path + "\" cannot be read.").c_str());
  else if (ReadStoredReport(*fDocument, bytes, &reason)) ShowViewForKind(GetReportKind());
  if (!reason.IsEmpty()) {
    fError = reason;
    ShowAlert(reason, 0);
  }
  Redraw();
}

void CQR_BuilderPlugin::HandleAreaEvent(QzAreaEventBlock& block) {
  if (!block.event) return;
  QzAreaEvent& event = *block.event;
  CQR_BuilderView* view = GetCurrentView();
  if (!view) return;
  if (event.what == QZ_AREA_UPDATE) {
    DrawInto(block);
  } else if (event.what == QZ_AREA_DROP) {
    TakeDroppedReport(block);
  } else if (event.what == QZ_AREA_MOUSE_DOWN && block.rect) {
    // The click in the view's own coordinates; on a column's edge of the list it starts a resize
    // that the moves and the release of the button carry on.
    const sLONG x = event.whereH - block.rect[1], y = event.whereV - block.rect[0];
    fAreaResize.reset();
    if ((event.modifiers & (QZ_AREA_MOD_RIGHT_BUTTON | QZ_AREA_MOD_CONTROL)) && view->EditorContextClick(x, y)) return;
    if (StartAreaResize(x, y)) return;
    oldbox::VClic click(x, y, false, (event.modifiers & QZ_AREA_MOD_DOUBLE_CLICK) ? 2 : 1);
    view->MouseDown(click);
  } else if ((event.what == QZ_AREA_MOUSE_OVER || event.what == QZ_AREA_MOUSE_UP) && fAreaResize && block.rect) {
    const sLONG x = event.whereH - block.rect[1], y = event.whereV - block.rect[0];
    fAreaResize->Track(x - fResizeX, y - fResizeY);
    fResizeX = x, fResizeY = y;
    if (event.what == QZ_AREA_MOUSE_UP) fAreaResize.reset();
  } else if (event.what == QZ_AREA_KEY || event.what == 5) {
    // Typing goes to the cell being edited, as the characters typed; other keys stay the form's
    // (tab, enter and return were taken before: they end the edit). A function key types nothing.
    const sWORD modifiers = sWORD(event.modifiers & (QZ_AREA_MOD_COMMAND | QZ_AREA_MOD_SHIFT | QZ_AREA_MOD_OPTION));
    if ((event.message & QZ_AREA_KEY_FUNCTION) || event.message < 0 || event.message > 0xFFFF ||
        !view->EditKey(UniChar(event.message), modifiers))
      event.message = QZ_AREA_NOT_HANDLED;
  } else if (event.what >= QZ_AREA_UNDO && event.what <= QZ_AREA_SELECT_ALL) {
    // The form's edit commands (its menu's, its shortcuts') are the cell's while one is edited.
    if (!view->EditCommand(CQR_VFrameTextEdit::kUndo + (event.what - QZ_AREA_UNDO))) event.message = QZ_AREA_NOT_HANDLED;
  } else if (event.what == QZ_AREA_DESELECTED) {
    // The focus leaves the area (to another object, or the entry is accepted): the cell's edit is
    // kept, as a field's is.
    view->EndTextEdit();
  } else if (event.what == QZ_AREA_IDLE) {
    view->Idle(false);
  }
}

bool CQR_BuilderPlugin::StartAreaResize(sLONG x, sLONG y) {
  CQR_BuilderListView* list = GetReportKind() == 0 ? fListView.get() : nullptr;
  if (!list) return false;
  sLONG scrollX = 0, scrollY = 0, column = -1, line = -1;
  list->GetScrollPosition(scrollX, scrollY);
  list->Refresh();
  const sLONG hit = list->GetGrid().HitTest(x + scrollX, y + scrollY - list->GetRulerHeight(), column, line);
  if (hit != CQR_BLVColumnArray::kLeftEdge && hit != CQR_BLVColumnArray::kRightEdge) return false;
  list->EndTextEdit();
  fAreaResize = std::make_unique<CQR_ColResizeDragger>(list, this, oldbox::VClic(x + scrollX, y + scrollY));
  fAreaResize->Start();
  fResizeX = x, fResizeY = y;
  return true;
}
