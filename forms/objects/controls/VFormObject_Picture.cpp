#include "forms/objects/controls/VFormObject_Picture.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "database/VQzDatabase.h"
#include "forms/VFormContext.h"
#include "forms/objects/VDuplicateFromObjectParam.h"
#include "forms/objects/controls/ControlFactory.h"
#include "forms/objects/controls/VPictureViewer.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource.h"
#include "platform/fenestra/VContextualMenu.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFolder.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"

using nexa::sLONG;
using nexa::VColor;
using nexa::VPicture;
using nexa::VPoint;
using nexa::VRect;
using nexa::VScrap;
using nexa::VString;

namespace {

// The contextual menu's commands and the display formats they choose.
struct FormatItem {
  const char* command;
  const char* title;
  sLONG format;
};
constexpr FormatItem kFormatItems[] = {
    {"dfTopLeft", "Top Left", 4},        {"dfScaleToFit", "Scaled to Fit", 2},
    {"dfScaleCenter", "Proportional Centered", 6}, {"dfCenter", "Centered", 1},
    {"dfOnBackground", "On Background", 3},        {"dfScaleEven", "Proportional", 5},
    {"dfTile", "Tiled", 7},
};


nexa::VMenu* NewPictureContextMenu() {
  auto* menu = new nexa::VMenu();
  for (auto [title, command] : {std::pair{"Cut", "cut"}, {"Copy", "copy"}, {"Paste", "paste"}, {"Clear", "clear"}})
    menu->AppendItem(VString(title), VString(command));
  menu->AppendSeparator();
  menu->AppendItem(VString("Import..."), VString("import"));
  menu->AppendItem(VString("Export..."), VString("export"));
  menu->AppendSeparator();
  for (const FormatItem& item : kFormatItems) menu->AppendItem(VString(item.title), VString(item.command));
  return menu;
}

// The picture of the public clipboard; false when it holds none.
bool GetClipboardPicture(VPicture& out) {
  VScrap* scrap = VScrap::GetPublicScrap();
  std::vector<uint8_t> bytes;
  return scrap && scrap->GetPicture(bytes) && out.ReadFromBlob(bytes.data(), bytes.size()) == nexa::VE_OK;
}

bool ScrapPicture(VScrap* scrap, VPicture& out) {
  std::vector<uint8_t> bytes;
  return scrap && scrap->GetPicture(bytes) && out.ReadFromBlob(bytes.data(), bytes.size()) == nexa::VE_OK;
}

bool PutScrapPicture(VScrap* scrap, const VPicture& picture) {
  std::vector<uint8_t> bytes;
  return scrap && picture.SaveToBlob(bytes) == nexa::VE_OK && scrap->PutPicture(bytes);
}

nexa::VWindow FormWindow(const VFormObject* object) {
  saisierec* controller = object->GetInputController();
  return controller ? nexa::VWindow::FindByNativeWindow(nexa::WindowID(controller->GetNativeWindow()))
                    : nexa::VWindow();
}

// The open (or save) dialog of the picture kinds the codecs read (or write).
bool RunPictureFileDialog(bool save, const nexa::VFilePath& folder, const nexa::VWindow& parent,
                          nexa::VFilePath& outPath) {
  std::vector<VString> extensions;
  nexa::VPictureCodecFactoryRef factory;
  if (save)
    factory->BuildPutFileFilter(extensions);
  else
    factory->BuildGetFileFilter(extensions);
  std::vector<std::string> types;
  for (const VString& e : extensions) types.push_back(e.ToUTF8());
  std::unique_ptr<nexa::VFileDialog> dialog;
  if (save)
    dialog = std::make_unique<nexa::VPutFileDialog>();
  else
    dialog = std::make_unique<nexa::VGetFileDialog>();
  dialog->SetFileTypes(types);
  dialog->SetParentWindow(parent);
  if (!folder.IsEmpty()) dialog->SetDefaultFolder(folder);
  return dialog->Run(outPath);
}

}  // namespace

VFormObject_Picture::VFormObject_Picture(VFormContext* context, VObjectRecord* record, sLONG page,
                                         VDataSource* source)
    : VFormFrame_Base(context, record, page, source) {}

VFormObject_Picture::~VFormObject_Picture() {
  VHostedFrame* frame = GetFrame();
  SetFrame(nullptr);
  delete frame;
}

bool VFormObject_Picture::IsEntryAllowed(sLONG) const {
  VActiveObjectRecord* r = GetActiveRecord();
  return r && r->controlKind != 1 && (!r->entryAttributes || r->entryAttributes->enterable != 0);
}

VPictureViewer* VFormObject_Picture::GetViewer() const { return static_cast<VPictureViewer*>(GetFrame()); }

// --- the display format ------------------------------------------------------------------------

sLONG VFormObject_Picture::GetDisplayFormat() const {
  VActiveObjectRecord* r = GetActiveRecord();
  if (!r || r->format[0] != 1) return 2;
  const sLONG code = r->format[1];
  return code >= 17 && code <= 25 ? code - 16 : 2;
}

void VFormObject_Picture::SetDisplayFormat(sLONG format) {
  VActiveObjectRecord* r = GetActiveRecord();
  if (!r) return;
  r->format[0] = 1;
  r->format[1] = nexa::uBYTE(16 + format);
  fFormatChanged = true;
  if (VPictureViewer* viewer = GetViewer()) {
    viewer->GetArea()->SetDisplayFormat(GetDisplayFormat(), true);
    fFormatChanged = false;
  }
  MarkForRedraw(false);
}

void VFormObject_Picture::SetFormat(const VString& text, sLONG mode) {
  VFormObject_Control::SetFormat(text, mode);
  fFormatChanged = true;
  if (VPictureViewer* viewer = GetViewer()) {
    viewer->GetArea()->SetDisplayFormat(GetDisplayFormat(), true);
    fFormatChanged = false;
  }
}

// --- value and viewer --------------------------------------------------------------------------

void VFormObject_Picture::GetPicture(VPicture& outPicture) const {
  outPicture.Clear();
  VDataSource* source = GetDataSource();
  if (source && source->GetPicture(outPicture) != 0) outPicture.Clear();
}

void VFormObject_Picture::GetBackground(bool& outTransparent, VColor& outColor) const {
  VActiveObjectRecord* r = GetActiveRecord();
  outTransparent = IsTransparent();
  VQzColor back = r ? r->drawing.fillColor : VQzColor(255, 255, 255);
  outColor = GCVI_Handler::ResolveColor(back.GetPaletteIndex() == -2 ? VQzColor(255, 255, 255) : back);
}

bool VFormObject_Picture::IsMirrored() const { return false; }

bool VFormObject_Picture::IsSVGDocumentOf(const VPicture& picture) const {
  nexa::VRefPtr<nexa::VPictureData> data;
  const std::vector<nexa::uBYTE>* bytes = nexa::GetSVGData(picture, data);
  return fSVGDocument && bytes && fSVGDocument->IsReadFrom(bytes->data(), bytes->size());
}

nexa::CSVGDocument* VFormObject_Picture::GetSVGDocument() const {
  VPicture picture;
  GetPicture(picture);
  return IsSVGDocumentOf(picture) ? fSVGDocument.Get() : nullptr;
}

void VFormObject_Picture::KeepSVGDocument(nexa::CSVGDocument* document) {
  fSVGDocument = nexa::VRefPtr<nexa::CSVGDocument>(document);
}

void VFormObject_Picture::SetSVGDocument(nexa::CSVGDocument* document) {
  KeepSVGDocument(document);
  UpdateViewer();
  MarkForRedraw(false);
}

void VFormObject_Picture::UpdateViewer() {
  VPicture picture;
  GetPicture(picture);
  VPictureViewer* viewer = GetViewer();
  if (!viewer) return;
  // The cached SVG document drawn in place of the data it was read from, the picture's settings kept.
  if (IsSVGDocumentOf(picture)) {
    if (nexa::VRefPtr<nexa::VPictureData> rendering =
            nexa::VRefPtr<nexa::VPictureData>::Adopt(fSVGDocument->RetainRendering())) {
      VPicture shown(rendering.Get());
      shown.GetSettings() = picture.GetSettings();
      picture = shown;
    }
  }
  if (fFormatChanged) {
    viewer->GetArea()->SetDisplayFormat(GetDisplayFormat(), true);
    fFormatChanged = false;
  }
  bool transparent;
  VColor color;
  GetBackground(transparent, color);
  viewer->GetArea()->SetBackground(transparent, color);
  viewer->GetArea()->SetPicture(&picture, IsMirrored());
}

void VFormObject_Picture::UpdateViewerBounds(bool redraw) {
  VRect bounds;
  GetWindowBounds(bounds);
  VPictureViewer* viewer = GetViewer();
  if (!viewer || bounds == fViewerBounds) return;
  fViewerBounds = bounds;
  viewer->SetBounds(bounds);
  viewer->GetArea()->Relayout();
  if (redraw) MarkForRedraw(false);
}

void VFormObject_Picture::Attach(sLONG) {
  if (fAttachCount++ != 0) return;
  fModificationCount = 0;
  VPictureViewer* viewer = GetViewer();
  if (!viewer) {
    viewer = new VPictureViewer(this);
    SetFrame(viewer);
  }
  viewer->GetArea()->fDisabled = !IsEnabled();
  GetWindowBounds(fViewerBounds);
  viewer->SetBounds(fViewerBounds);
  UpdateViewer();
  viewer->GetArea()->SetDisplayFormat(GetDisplayFormat(), false);
  // The form's scroll bar settings, when it gave some; else the area's own (when needed).
  VActiveObjectRecord* r = GetActiveRecord();
  if (r && r->entryAttributes && (r->entryAttributes->byte36 != 0 || r->entryAttributes->flag7 != 0)) {
    VFormFrame_Base::SetScrollBars(r->entryAttributes->byte36, r->entryAttributes->flag7, 0);
    viewer->GetArea()->SetScrollBarModes(r->entryAttributes->byte36, r->entryAttributes->flag7, true);
  } else {
    viewer->GetArea()->Relayout();
  }
}

void VFormObject_Picture::Detach(sLONG) {
  if (fAttachCount == 0 || --fAttachCount != 0) return;
  UpdateViewerBounds(true);
}

void VFormObject_Picture::Loaded(sLONG) {
  // Only the initial value: the control's format and default steps do not apply to pictures.
  VFormObject_Control::Loaded(0);
}

void VFormObject_Picture::BoundsChanged(const VRect& before, const VRect& after) {
  VFormFrame_Base::BoundsChanged(before, after);
  if (VPictureViewer* viewer = GetViewer()) viewer->GetArea()->Relayout();
  MarkForRedraw(false);
}

void VFormObject_Picture::SetScrollBars(sLONG horizontal, sLONG vertical, sLONG mode) {
  VFormFrame_Base::SetScrollBars(horizontal, vertical, mode);
  if (VPictureViewer* viewer = GetViewer()) viewer->GetArea()->SetScrollBarModes(horizontal, vertical, true);
  MarkForRedraw(false);
}

void VFormObject_Picture::GetScrollBars(bool* outHorizontal, bool* outVertical) const {
  VPictureViewer* viewer = GetViewer();
  if (outHorizontal) *outHorizontal = viewer && viewer->IsHScrollBarVisible();
  if (outVertical) *outVertical = viewer && viewer->IsVScrollBarVisible();
}

void VFormObject_Picture::SetScrollPosition(sLONG vertical, sLONG horizontal, bool force) {
  VPictureViewer* viewer = GetViewer();
  if (!viewer || GetDisplayFormat() != 4) return;
  VPictureViewArea* area = viewer->GetArea();
  const nexa::GReal x = horizontal < 0 ? area->GetVirtualX() : horizontal;
  const nexa::GReal y = vertical < 0 ? area->GetVirtualY() : vertical;
  const VRect visible(area->GetVirtualX(), area->GetVirtualY(), area->GetBounds().GetWidth(),
                      area->GetBounds().GetHeight());
  if (!force && visible.HitTest(VPoint(x, y))) return;
  if (area->SetVirtualPosTo(x, y)) MarkForRedraw(false);
}

void VFormObject_Picture::GetScrollPosition(sLONG* outVertical, sLONG* outHorizontal) const {
  VPictureViewer* viewer = GetViewer();
  const bool scrolls = viewer && GetDisplayFormat() == 4;
  if (outVertical) *outVertical = scrolls ? sLONG(viewer->GetArea()->GetVirtualY()) : 0;
  if (outHorizontal) *outHorizontal = scrolls ? sLONG(viewer->GetArea()->GetVirtualX()) : 0;
}

bool VFormObject_Picture::Update(bool force) {
  const bool changed = DataSourceChanged(true);
  if (changed) {
    // A value of another picture drops the document read from the one before.
    VPicture picture;
    GetPicture(picture);
    if (!IsSVGDocumentOf(picture)) fSVGDocument = nullptr;
    UpdateViewer();
  }
  if (!force && !changed) return false;
  Invalidate(false, false);
  return true;
}

void VFormObject_Picture::PictureMoved() {
  VPictureViewer* viewer = GetViewer();
  if (!viewer) return;
  // The picture's position on the background goes with the value.
  VPicture picture;
  GetPicture(picture);
  const VPicture& shown = viewer->GetArea()->GetPicture();
  picture.SetPicEndPos(shown.GetPicEnd_PosX(), shown.GetPicEnd_PosY());
  if (VDataSource* source = GetDataSource()) source->SetPicture(picture);
  ReloadBoundToken(true);
}

void VFormObject_Picture::ViewerChanged(bool scrolled) {
  Invalidate(false, false);
  if (scrolled) RaiseEvent(kFormEventPictureScrolled, 0, true, true);
}

// --- drawing -----------------------------------------------------------------------------------

void VFormObject_Picture::Draw(nexa::VGraphicContext* context, sLONG mode) {
  VFormContext* form = GetFormContext();
  if (DataSourceChanged(true) || (form && form->IsList())) UpdateViewer();
  UpdateViewerBounds(false);
  VPictureViewer* viewer = GetViewer();
  if (viewer && fFormatChanged) {
    viewer->GetArea()->SetDisplayFormat(GetDisplayFormat(), true);
    fFormatChanged = false;
  }
  if (!context || IsHidden()) return;
  bool transparent;
  VColor color;
  GetBackground(transparent, color);
  if (viewer) {
    viewer->GetArea()->fDrawContent = true;
    viewer->GetArea()->fDisabled = !IsEnabled();
    viewer->SwitchFocus(IsControllerCurrentObject() && IsFocusedAndActive());
    viewer->GetArea()->SetBackground(transparent, color);
    VFormFrame_Base::Draw(context, mode);
    return;
  }
  // Never attached (a form printed without being shown): the picture straight into the bounds.
  VRect bounds;
  GetWindowBounds(bounds);
  context->SaveClip();
  context->ClipRect(bounds);
  if (!transparent) {
    context->SetFillColor(color);
    context->FillRect(bounds);
  }
  VPicture picture;
  GetPicture(picture);
  nexa::VPictureDrawSettings settings(&picture);
  settings.SetScaleMode(PictureFormatToMosaic(GetDisplayFormat()));
  settings.SetDevicePrinter(context->IsPrintingContext());
  if (!picture.IsEmpty()) context->DrawPicture(picture, bounds, &settings);
  context->RestoreClip();
  if (GetDrawBorder()) DrawFocus(context);
}

bool VFormObject_Picture::DrawForPrint(nexa::VGraphicContext* context) {
  if (VPictureViewer* viewer = GetViewer()) {
    UpdateViewer();
    UpdateViewerBounds(false);
    viewer->SwitchFocus(false);
    return VFormFrame_Base::DrawForPrint(context);
  }
  Draw(context, 1);
  return true;
}

void VFormObject_Picture::DrawFocus(nexa::VGraphicContext* context) {
  // The viewer draws its own focus rectangle; the painter draws the border alone.
  if (GetBorderStyle() == 0) return;
  VIObj obj;
  FillDrawingState(obj);
  obj.SetKind(kDrawFrame, true);
  obj.state &= ~nexa::uLONG(kVIFocusRing);
  obj.Draw(context);
}

// --- editing -----------------------------------------------------------------------------------

void VFormObject_Picture::StoreEditedPicture(const VPicture& picture) {
  VDataSource* source = GetDataSource();
  if (!source) return;
  if (picture.IsEmpty())
    source->ClearPicture();
  else
    source->SetPicture(picture);
  ReloadBoundToken(true);
  UpdateViewer();
  MarkForRedraw(false);
  ++fModificationCount;
  RaiseEvent(kFormEventAfterEdit, 0, true, true);
}

bool VFormObject_Picture::Copy() {
  VPicture picture;
  GetPicture(picture);
  VScrap* scrap = VScrap::GetPublicScrap();
  if (!scrap) return true;
  scrap->Clear();
  PutScrapPicture(scrap, picture);
  return true;
}

bool VFormObject_Picture::Cut() {
  if (IsEntryAllowed() && !IsReadOnly()) {
    Copy();
    Clear();
  }
  return true;
}

bool VFormObject_Picture::Paste() {
  VPicture picture;
  if (!GetClipboardPicture(picture) || !IsEntryAllowed() || IsReadOnly()) return true;
  StoreEditedPicture(picture);
  return true;
}

bool VFormObject_Picture::Clear() {
  if (IsEntryAllowed() && !IsReadOnly()) StoreEditedPicture(VPicture());
  return true;
}

bool VFormObject_Picture::ImportPictureFile(const nexa::VFile& file) {
  nexa::VPictureCodecFactoryRef factory;
  if (!file.Exists() || !factory->CheckData(file)) return false;
  VPicture picture;
  if (picture.FromVFile(file) != nexa::VE_OK || picture.IsEmpty()) return false;
  StoreEditedPicture(picture);
  return true;
}

nexa::VError VFormObject_Picture::ExportPictureFile(const nexa::VFile& file, const VString& kind) const {
  VPicture picture;
  GetPicture(picture);
  // The codec writes a temporary file and renames it over the old one once complete: a picture
  // that cannot be encoded leaves the file as it was.
  nexa::VPictureCodecFactoryRef factory;
  return factory->Encode(picture, kind, file);
}

void VFormObject_Picture::GetEditCommandStates(uint8_t* states, bool* outUseDefaults) {
  const bool editable = IsEntryAllowed() && !IsReadOnly();
  VScrap* scrap = VScrap::GetPublicScrap();
  // Positions: 1 undo, 2 redo, 3 cut, 4 copy, 5 paste, 6 clear, 7 select all.
  states[1] = 0;
  states[2] = 0;
  states[3] = editable;
  states[4] = 1;
  states[5] = editable && scrap && scrap->HasPicture();
  states[6] = editable;
  states[7] = 0;
  if (outUseDefaults) *outUseDefaults = false;
}

void VFormObject_Picture::DoContextMenuCommand(const VString& command) {
  for (const FormatItem& item : kFormatItems) {
    if (command.EqualToStringRaw(VString(item.command))) {
      SetDisplayFormat(item.format);
      Update(true);
      return;
    }
  }
  // The dialogs open on the application's Resources folder when it has one.
  VFormContext* form = GetFormContext();
  const std::string resources =
      form && form->GetDatabase() ? form->GetDatabase()->GetResourcesFolder() : std::string();
  nexa::VFilePath folder;
  if (!resources.empty() && nexa::VFolder(VString(resources)).Exists()) folder = nexa::VFilePath(VString(resources + "/"));
  if (command.EqualToStringRaw(VString("cut")))
    Cut();
  else if (command.EqualToStringRaw(VString("copy")))
    Copy();
  else if (command.EqualToStringRaw(VString("paste")))
    Paste();
  else if (command.EqualToStringRaw(VString("clear")))
    Clear();
  else if (command.EqualToStringRaw(VString("import"))) {
    nexa::VFilePath path;
    if (!RunPictureFileDialog(false, folder, FormWindow(this), path) || !ImportPictureFile(nexa::VFile(path))) return;
  } else if (command.EqualToStringRaw(VString("export"))) {
    nexa::VFilePath path;
    if (!RunPictureFileDialog(true, folder, FormWindow(this), path)) return;
    VString extension;
    path.GetExtension(extension);
    ExportPictureFile(nexa::VFile(path), extension.IsEmpty() ? VString(".png") : extension);
    return;
  } else {
    return;
  }
  Update(true);
}

void VFormObject_Picture::ShowContextMenu(const VFormMouseEvent& event) {
  nexa::VRefPtr<nexa::VMenu> menu = nexa::VRefPtr<nexa::VMenu>::Adopt(NewPictureContextMenu());
  auto contextual = nexa::VRefPtr<nexa::VContextualMenu>::Adopt(new nexa::VContextualMenu(menu.Get()));
  const bool editable = IsEntryAllowed() && !IsReadOnly() && (!GetActiveRecord()->IsField() || CanEnterValue());
  VPicture picture;
  GetPicture(picture);
  VScrap* scrap = VScrap::GetPublicScrap();
  const sLONG format = GetDisplayFormat();
  for (const FormatItem& item : kFormatItems) contextual->CheckCommand(VString(item.command), item.format == format);
  contextual->EnableCommand(VString("cut"), editable && !picture.IsEmpty());
  contextual->EnableCommand(VString("copy"), !picture.IsEmpty());
  contextual->EnableCommand(VString("paste"), editable && scrap && scrap->HasPicture());
  contextual->EnableCommand(VString("clear"), editable && !picture.IsEmpty());
  contextual->EnableCommand(VString("import"), editable);
  contextual->EnableCommand(VString("export"), !picture.IsEmpty());
  nexa::VWindow window = FormWindow(this);
  if (window.IsNull() || !contextual->Show(window, VPoint(event.where.h, event.where.v))) return;
  DoContextMenuCommand(contextual->GetChosenCommandID());
}

// --- mouse and keys ----------------------------------------------------------------------------

VPoint VFormObject_Picture::PointToPicture(const VFormPoint& point, bool offset) const {
  VPictureViewer* viewer = GetViewer();
  if (!viewer || !viewer->IsOnArea(point)) return VPoint(-1, -1);
  VPoint mapped(point.h, point.v);
  VRect bounds = viewer->GetArea()->GetBounds();
  if (!viewer->GetArea()->MapPoint(mapped, bounds, offset)) return VPoint(-1, -1);
  return VPoint(std::floor(mapped.GetX()), std::floor(mapped.GetY()));
}

void VFormObject_Picture::UpdateMousePosition(const VFormPoint& point) {
  VFormContext* form = GetFormContext();
  if (!GetViewer() || !form || !form->GetLanguageContext()) return;
  const VPoint mapped = PointToPicture(point, false);
  const sLONG values[2] = {sLONG(mapped.GetX()), sLONG(mapped.GetY())};
  const char* names[2] = {"Mousex", "Mousey"};
  for (int i = 0; i < 2; ++i) {
    auto* variable = new VDataSource_variable(form->GetLanguageContext(), 1, names[i], kDataSourceConvert);
    ValueCell cell{};
    InitValueCell(VT_LONGINT, 0, &cell)->u.longint = values[i];
    variable->SetValue(&cell, kDataSourceConvert);
    variable->Release();
  }
}

void VFormObject_Picture::MouseDown(const VFormMouseEvent& event) {
  const sLONG code = event.clickCount == 2 ? kFormEventDoubleClick : kFormEventClick;
  if (event.rightButton && CanShowContextMenu()) {
    ShowContextMenu(event);
  } else {
    VFormFrame_Base::MouseDown(event);
    UpdateMousePosition(event.where);
  }
  if (saisierec* controller = GetInputController()) controller->lastClickDouble = event.clickCount == 2;
  RaiseClick(code);
}

void VFormObject_Picture::MouseEnter(const VFormPoint& point) {
  UpdateMousePosition(point);
  VFormFrame_Base::MouseEnter(point);
}

void VFormObject_Picture::MouseMove(const VFormPoint& point) {
  UpdateMousePosition(point);
  VFormFrame_Base::MouseMove(point);
  saisierec* controller = GetInputController();
  if (controller && controller->GetTrackingObject() == this) RaiseEvent(kFormEventMouseMove, 0, true, true);
}

// A press held on the picture is followed for the program's own dialog that watches its events
// (the label editor draws with it); the form's methods hear of neither the moves nor the release.
void VFormObject_Picture::TrackMouse(const VFormPoint& point) {
  UpdateMousePosition(point);
  VFormFrame_Base::TrackMouse(point);
  NotifyDialogObserver(kFormEventMouseMove);
}

void VFormObject_Picture::MouseUp(const VFormMouseEvent& event) {
  saisierec* controller = GetInputController();
  const bool tracked = controller && controller->GetTrackingObject() == this;
  VFormFrame_Base::MouseUp(event);
  if (!tracked) return;
  UpdateMousePosition(event.where);
  NotifyDialogObserver(kFormEventMouseUp);
}

void VFormObject_Picture::NotifyDialogObserver(sLONG code) {
  saisierec* controller = GetInputController();
  if (controller && controller->dialogObserver) controller->dialogObserver->FormEventDelivered(code, GetRecord());
}

void VFormObject_Picture::MouseLeave(const VFormPoint& point) {
  VFormFrame_Base::MouseLeave(point);
  saisierec* controller = GetInputController();
  if (controller && controller->GetTrackingObject() == this) RaiseEvent(kFormEventMouseLeave, 0, true, true);
}

bool VFormObject_Picture::MouseWheel(const VFormWheelEvent& event) {
  return GetViewer() && GetDisplayFormat() == 4 && VFormFrame_Base::MouseWheel(event);
}

bool VFormObject_Picture::KeyDown(const VFormKeyEvent& event) {
  if (event.keyCode == 8 || event.keyCode == 46) {
    Clear();
    return true;
  }
  if (GetDisplayFormat() == 4) return VFormFrame_Base::KeyDown(event);
  return false;
}

// --- focus -------------------------------------------------------------------------------------

sLONG VFormObject_Picture::GotFocus(sLONG cause) {
  fModificationCount = 0;
  return VFormFrame_Base::GotFocus(cause);
}

bool VFormObject_Picture::LostFocus(bool raiseEvent) {
  if (raiseEvent && fModificationCount != 0) {
    RaiseEvent(kFormEventDataChange, 0, true, true);
    fModificationCount = 0;
  }
  return VFormFrame_Base::LostFocus(raiseEvent);
}

bool VFormObject_Picture::CanTakeFocus(sLONG cause) const {
  saisierec* controller = GetInputController();
  if (controller && !controller->IsEntryEnabled()) return false;
  VActiveObjectRecord* r = GetActiveRecord();
  if (!r) return false;
  if (IsEntryAllowed() && !IsReadOnly() && (!r->IsField() || CanEnterValue())) return true;
  (void)cause;
  return r->entryAttributes != nullptr;
}

// --- drag and drop -----------------------------------------------------------------------------

void VFormObject_Picture::FillDragScrap(const VFormMouseEvent&, VScrap* scrap, sLONG*) {
  VPicture picture;
  GetPicture(picture);
  if (!picture.IsEmpty()) PutScrapPicture(scrap, picture);
}

void VFormObject_Picture::GetDropPosition(sLONG* outFirst, sLONG* outSecond) const {
  if (outFirst) *outFirst = sLONG(fDropPosition.GetX());
  if (outSecond) *outSecond = sLONG(fDropPosition.GetY());
}

bool VFormObject_Picture::TakesDroppedPictures(VScrap* drag) const {
  return IsAutomaticDrop() && drag && drag->HasPicture();
}

bool VFormObject_Picture::DoCanAcceptDrag(VScrap* drag, bool fromSameProcess) {
  VActiveObjectRecord* r = GetActiveRecord();
  if (r && IsEntryAllowed() && !IsReadOnly() && (!r->IsField() || CanEnterValue()) && TakesDroppedPictures(drag))
    return true;
  return VFormFrame_Base::DoCanAcceptDrag(drag, fromSameProcess);
}

void VFormObject_Picture::DoDragEnter(VScrap* drag, sLONG* ioAnswer) {
  if (TakesDroppedPictures(drag)) {
    if (ioAnswer) *ioAnswer = (*ioAnswer & 2) ? 2 : (*ioAnswer & 1);
    return;
  }
  VFormFrame_Base::DoDragEnter(drag, ioAnswer);
}

void VFormObject_Picture::DoDragOver(VScrap* drag, sLONG* ioAnswer) {
  if (TakesDroppedPictures(drag)) {
    if (ioAnswer) *ioAnswer = (*ioAnswer & 2) ? 2 : (*ioAnswer & 1);
    return;
  }
  VFormFrame_Base::DoDragOver(drag, ioAnswer);
}

void VFormObject_Picture::DoDragLeave(VScrap* drag) {
  fDropPosition = VPoint(-1, -1);
  if (TakesDroppedPictures(drag)) return;
  VFormFrame_Base::DoDragLeave(drag);
}

void VFormObject_Picture::DoReceiveDrag(VScrap* drag, sLONG* ioAnswer) {
  if (TakesDroppedPictures(drag)) {
    const sLONG answer = ioAnswer ? *ioAnswer : 0;
    const sLONG effect = (answer & 2) ? 2 : (answer & 1) ? 1 : 0;
    if (ioAnswer) *ioAnswer = effect;
    VPicture picture;
    if (effect == 0 || !ScrapPicture(drag, picture)) return;
    // An automatic drop takes the picture without the drop event.
    StoreEditedPicture(picture);
    Invalidate(false, false);
    return;
  }
  VFormFrame_Base::DoReceiveDrag(drag, ioAnswer);
}

void VFormObject_Picture::ReceiveDroppedValue(VScrap* drag) {
  VPicture picture;
  if (IsReadOnly() || !ScrapPicture(drag, picture)) return;
  StoreEditedPicture(picture);
}

// --- duplication -------------------------------------------------------------------------------

VFormObject* VFormObject_Picture::Duplicate(VDuplicateFromObjectParam& parameters) {
  VObjectRecord* record = DuplicateRecord(parameters);
  if (!record) return nullptr;
  VDataSource* source = parameters.GetDataSource();
  const uint8_t type = source ? source->GetValueType(nullptr) : uint8_t(VT_PICTURE);
  if (!source || type == VT_PICTURE || type == VT_PICTURE_OLD) {
    auto* copy = new VFormObject_Picture(GetFormContext(), record, GetPage(), source);
    record->object = copy;
    copy->CopyFrameHostState(*this);
    return copy;
  }
  VFormObject_Control* made = CreateControlObject(GetFormContext(), record, GetPage(), source);
  if (!made) {
    delete record;
    return nullptr;
  }
  record->object = made;
  made->ApplyJSONProperties(0);
  return made;
}
