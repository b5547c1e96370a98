#include "reports/quick_report/editor/DAvoziDoraze.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "app/base/taskuser.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VQzDatabase.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/DialQzRec.h"
#include "forms/objects/FormObjectEvents.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "legacy/compat/VDragContext.h"
#include "platform/fenestra/VScrap.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"
#include "reports/CQR_BuilderPlugin.h"
#include "reports/CQR_Document.h"
#include "reports/CQR_DocumentStore.h"
#include "reports/CQR_Output.h"
#include "reports/ReportFields.h"
#include "reports/VQzPrintManager.h"
#include "reports/quick_report/editor/CQR_BuilderListView.h"
#include "reports/quick_report/editor/CQR_ColResizeDragger.h"
#include "legacy/toolbox/views/VClic.h"
#include "platform/fenestra/VApplication.h"
#include "runtime/QzAlerts.h"

using namespace nexa;

namespace {

constexpr sLONG kDazAreaWidth = 460, kDazAreaHeight = 200;

// The report as its file, written so that a crash leaves the old file or the new one.
bool DazWriteFile(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  const bool written = done == bytes.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

class DAvoziDoraze : public IFormDialogObserver {
 public:
  DAvoziDoraze(DialQzRec* record, CQR_BuilderPlugin& editor) : fRecord(record), fEditor(editor) {}

  void FormEventDelivered(sLONG code, VObjectRecord* object) override {
    if (!object || !object->name.EqualToString(VString("vReportArea"))) return;
    CQR_BuilderListView* view = fEditor.GetListView();
    const sLONG x = GetDialogLong(fRecord, VString("Mousex")), y = GetDialogLong(fRecord, VString("Mousey"));
    if (fResize && (code == kFormEventMouseMove || code == kFormEventMouseUp)) {
      // The column follows the mouse while the button is held on its edge.
      fResize->Track(x - fLastX, y - fLastY);
      fLastX = x, fLastY = y;
      if (code == kFormEventMouseUp || !VEventMgr::IsButtonDown(1)) fResize.reset();
    } else if (code == kFormEventClick || code == kFormEventDoubleClick) {
      // A second press where the last one was comes as a double click: it may start a resize too.
      sLONG column = -1, line = -1;
      view->Refresh();
      const sLONG hit = view->GetGrid().HitTest(x, y - view->GetRulerHeight(), column, line);
      const bool edge = hit == CQR_BLVColumnArray::kLeftEdge || hit == CQR_BLVColumnArray::kRightEdge;
      if (edge && VEventMgr::IsButtonDown(1)) {
        view->EndTextEdit();
        fResize = std::make_unique<CQR_ColResizeDragger>(view, &fEditor, oldbox::VClic(x, y));
        fResize->Start();
        fLastX = x, fLastY = y;
        return;
      }
      // A click on an edge whose release came with it resizes nothing.
      if (!edge) view->ClickCell(x, y, true, 1, column, line);
      ShowCellText();
    } else if (code == kFormEventDrop) {
      // The dragged text names the field; the view notes where it goes, the frame puts it there.
      VDragContext* drag = VDragContext::GetCurrent();
      VString name;
      if (!drag || !drag->GetScrap() || !drag->GetScrap()->GetText(name)) return;
      const sLONG field = fEditor.GetDocument().FieldOfData(name);
      sLONG at = drag->GetFirstPosition(), top = drag->GetSecondPosition();
      // Without a point the field goes after the last column.
      if (at < 0 || top < 0) at = kDazAreaWidth * 4, top = view->GetRulerHeight() + 1;
      view->NoteDropTarget(at, top);
      fEditor.DropField(field);
    } else {
      return;
    }
    Show();
  }
  void FormPageShown(sLONG) override {}
  void FormPageHiding(sLONG) override {}
  void FormIdleTurn() override {
    // A release the form did not report ends the resize where the mouse last was.
    if (fResize && !VEventMgr::IsButtonDown(1)) fResize.reset();
  }

  // The view as the picture shows it.
  void Show() {
    VDrawSurface* surface = fEditor.DrawCurrentView(kDazAreaWidth, kDazAreaHeight);
    if (!surface) return;
    auto data = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(surface));
    surface->Release();
    std::unique_ptr<VPicture> picture(data ? new VPicture(data.Get()) : nullptr);
    SetDialogPicture(fRecord, VString("vReportArea"), picture.get());
  }

  // The text of the chosen cell, for "bSetText" to change.
  void ShowCellText() {
    CQR_BuilderListView* view = fEditor.GetListView();
    const CQR_CellSelection& chosen = view->GetCellSelection();
    VString text;
    if (CQR_BLVCell* cell = SelectedCell())
      text = cell->GetText(fEditor.GetDocument(), chosen.left, chosen.top);
    SetDialogText(fRecord, VString("vCellText"), text);
  }

  // The one chosen cell that keeps a text (a title, a format, a break text); null for none.
  CQR_BLVCell* SelectedCell() const {
    CQR_BuilderListView* view = fEditor.GetListView();
    const CQR_CellSelection& chosen = view->GetCellSelection();
    if (chosen.left < 1 || chosen.top < 1 || chosen.left != chosen.right || chosen.top != chosen.bottom) return nullptr;
    CQR_BLVColumn* column = view->GetGrid().GetColumn(chosen.left);
    return column ? column->GetCell(chosen.top) : nullptr;
  }

  // A button of the dialog; false for one that is none of the editor's.
  bool Command(const std::string& hit) {
    CQR_Document& document = fEditor.GetDocument();
    CQR_BuilderListView* view = fEditor.GetListView();
    sLONG left = 0, top = 0, right = 0, bottom = 0;
    view->GetSelection(left, top, right, bottom);
    const sLONG chosen = std::max<sLONG>(left, 1);
    if (hit == "bSort") {
      // A sort level on the chosen column, with its break line.
      std::vector<sLONG> sorts = document.GetLayout().sortLevels, fromOld;
      for (size_t i = 0; i < sorts.size(); ++i) fromOld.push_back(sLONG(i));
      if (chosen <= sLONG(document.GetColumns().size()) &&
          std::find(sorts.begin(), sorts.end(), chosen) == sorts.end()) {
        sorts.push_back(chosen);
        fromOld.push_back(-1);
        document.ReorderSortLevels(sorts, fromOld);
      }
    } else if (hit == "bSum") {
      // The sum in every break line of the chosen column.
      view->Refresh();
      const sLONG lines = view->GetGrid().LineCount();
      if (!view->SelectRange(chosen, 3, chosen, lines - 1)) return true;
      fEditor.SetCommandValue(506, 1);
      fEditor.DoCommand(506);
    } else if (hit == "bSpacing") {
      // What follows the chosen break line: its line header chosen, or any of its cells.
      view->Refresh();
      if (top >= 3 && top < view->GetGrid().LineCount() - 1 && view->SelectRange(0, top, 0, top)) fEditor.DoCommand(2610);
    } else if (hit == "bSetText") {
      // The cell's text as typed: a title, a display format or a break line's text.
      if (CQR_BLVCell* cell = SelectedCell()) cell->SetText(document, left, top, GetDialogText(fRecord, VString("vCellText")));
    } else if (hit == "bBorders") {
      fEditor.DoCommand(2609);
    } else if (hit == "bFormat") {
      fEditor.DoCommand(2611);
    } else if (hit == "bPreview") {
      fEditor.DoCommand(2500);
      Run(CQR_BuilderPlugin::kPreviewCommand);
    } else if (hit == "bPrint" || hit == "bText" || hit == "bHTML") {
      fEditor.DoCommand(hit == "bPrint" ? 2500 : hit == "bText" ? 2501 : 2504);
      // These buttons print at once: the print dialog is left out of this one run only, the
      // report keeps asking for it afterwards as it did before.
      const bool asked = document.GetShowPrintDialog();
      document.SetShowPrintDialog(false);
      Run();
      document.SetShowPrintDialog(asked);
    } else if (hit == "bViewer") {
      // Shown in the report viewer at once; without the viewer's plug-in the editor says so.
      if (fEditor.DoCommand(kQRTessaraOutputCommand))
        Run();
      else
        ShowAlert(fEditor.GetError(), 0);
    } else if (hit == "bRun") {
      Run();
    } else if (hit == "bSave") {
      const std::string path = GetUserDocumentsFolder() + "/" + document.GetTableName().ToUTF8() + ".qqr";
      // No bytes is a document that could not be written: the file there is left as it was.
      const std::string bytes = WriteReportDocument(document);
      if (bytes.empty() || !DazWriteFile(path, bytes))
        ShowAlert(VString(("The report could not be saved as \"" + path + "\".").c_str()), 0);
    } else {
      return false;
    }
    return true;
  }

 private:
  // A run that fails says why.
  void Run(sLONG command = CQR_BuilderPlugin::kRunCommand) {
    if (!fEditor.DoCommand(command) && !fEditor.GetError().IsEmpty()) ShowAlert(fEditor.GetError(), 0);
  }

  DialQzRec* fRecord;
  CQR_BuilderPlugin& fEditor;
  std::unique_ptr<CQR_ColResizeDragger> fResize;
  sLONG fLastX = 0, fLastY = 0;
};

}  // namespace

namespace {

// The design each table's editor was last closed with by Done, by structure file and table:
// opening the editor again on that table starts from it.
std::map<std::pair<std::string, sLONG>, std::string>& DazKeptDesigns() {
  static std::map<std::pair<std::string, sLONG>, std::string> kept;
  return kept;
}

std::pair<std::string, sLONG> DazDesignKey(VDBTableContext* table) {
  VDBBaseContext* base = table->GetBaseContext();
  VQzDatabase* database = base ? base->GetDatabase() : nullptr;
  return {database ? database->GetStructureFile().ToUTF8() : std::string(), table->GetTableNumber()};
}

// The editor's dialog is one for the whole program at a time.
bool gDazOpen = false;
struct StDazOpen {
  StDazOpen() { gDazOpen = true; }
  ~StDazOpen() { gDazOpen = false; }
  StDazOpen(const StDazOpen&) = delete;
  StDazOpen& operator=(const StDazOpen&) = delete;
};

}  // namespace

bool NewQuickReportDialog(VDBTableContext* table, std::string* outDocument, VString* outError) {
  taskuser* user = GetCurrentTaskUser();
  VQzDatabase* dialogs = GetDialogDatabase();
  if (!table || !user || !user->GetLanguageContext() || !dialogs) {
    if (outError) *outError = VString("The quick report editor cannot be shown.");
    return false;
  }
  if (gDazOpen) {
    if (outError) *outError = VString("The quick report editor is open already.");
    return false;
  }
  const StDazOpen open;
  CQR_BuilderPlugin editor(table, CQR_BuilderPlugin::Options());
  const auto key = DazDesignKey(table);
  if (const auto kept = DazKeptDesigns().find(key); kept != DazKeptDesigns().end()) {
    // The design kept for the table is read into the document; one it cannot read any more
    // (the table changed) is dropped and the editor starts empty.
    if (!ReadStoredReport(editor.GetDocument(), kept->second, nullptr)) DazKeptDesigns().erase(kept);
  }
  editor.OpenViews();
  DialQzRec* record = NewDialogRecord(dialogs, user->GetLanguageContext());
  SetDialogText(record, VString("vTitle"), VString((" " + editor.GetDocument().GetTableName().ToUTF8()).c_str()));
  SetDialogLong(record, VString("Lon_reportArea"), editor.GetAreaReference());
  DAvoziDoraze delegate(record, editor);
  record->observer = &delegate;
  OpenDialogByName(VString("DAZ_Dialog"), 1, record);
  bool finished = record->ended, cancelled = true;
  if (!finished) delegate.Show();
  VString hit;
  while (!finished) {
    finished = ModalDialog(record, hit, &cancelled);
    if (finished) continue;
    if (delegate.Command(hit.ToUTF8())) delegate.Show();
  }
  CloseDialog(record, false);
  // What is typed in a cell counts as entered; Done keeps the design for the next opening.
  editor.EndTextEdit();
  if (!cancelled) {
    std::string design = WriteReportDocument(editor.GetDocument());
    if (!design.empty()) DazKeptDesigns()[key] = design;
    if (outDocument) *outDocument = std::move(design);
  }
  if (cancelled && outError) *outError = VString();
  return !cancelled;
}
