#include "ui/dialogs/IE_PaneView.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "data/IE.h"
#include "data/IE_Field.h"
#include "data/IE_PlugIn.h"
#include "data/ODBC_IE.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "legacy/compat/VQzPictureContainer.h"
#include "legacy/toolbox/dragdrop/VCursor.h"
#include "legacy/toolbox/events/VKeySwitch.h"
#include "legacy/toolbox/graphics/VControlParts.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VMouseTracker.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VToolTipsManager.h"
#include "platform/fenestra/VWindow.h"
#include "resources/VQzPictureManager.h"
#include "resources/VQzPictureProxy.h"
#include "ui/dialogs/ImportExportDelegate.h"
#include "ui/dialogs/VQzDialog.h"

using oldbox::sLONG;
using oldbox::sWORD;
using nexa::VString;

namespace {

constexpr sLONG kEdge = 4;            // the edges a press drags
constexpr sLONG kNameLeft = 20;       // right of the icon's place
constexpr sLONG kPopupInset = 20;     // the pop-up triangle's place from the right edge
constexpr sLONG kMaxCellText = 2048;  // characters of a preview cell drawn at most
constexpr sLONG kWheelRows = 3;
constexpr sLONG kMaxPreviewRows = 50;
constexpr oldbox::uLONG kThemeSystemFont = 5;
constexpr oldbox::uLONG kLookLight = 19, kLookButtonShadow = 21;  // the look's colours
constexpr oldbox::sLONG kResizeCursor = 13;  // the platform's column resize
constexpr oldbox::uLONG kHoldTicks = 20;       // a press held that long on an item is no click
constexpr sLONG kHoldSlop = 3;                 // nor one that moved further meanwhile

void ToLegacy(const VString& text, oldbox::VStr<255>& out) {
  out.FromUniBlock(text.GetCPointer(), 0, std::min<sLONG>(text.GetLength(), 255));
}

float WidthOf(oldbox::VPainter& painter, const VString& text) {
  oldbox::VStr<255> legacy;
  ToLegacy(text, legacy);
  return painter.GetStringWidth(legacy);
}

void DrawTextAt(oldbox::VPainter& painter, const VString& text, sLONG x, sLONG baseline) {
  oldbox::VStr<255> legacy;
  ToLegacy(text, legacy);
  painter.SetTextPosition(x, baseline, true);
  painter.DrawVString(legacy);
}

void UseNameFont(oldbox::VPainter& painter) {
  painter.SetThemeFont(kThemeSystemFont);
  painter.SetFontSize(9, false);
}

void UsePreviewFont(oldbox::VPainter& painter) {
  oldbox::VStr<16> courier;
  courier.SetCString("courier", oldbox::kCharSetAnsi);
  painter.SetFontName(courier);
  painter.SetFontSize(12, false);
}

// Shortened until it fits with "..." after it, keeping two characters at least.
VString Elided(oldbox::VPainter& painter, VString text, float width) {
  const float room = width - WidthOf(painter, VString("..."));
  if (text.GetLength() > 0) text.Truncate(text.GetLength() - 1);
  while (text.GetLength() > 2 && WidthOf(painter, text) > room) text.Truncate(text.GetLength() - 1);
  text.AppendCString("...");
  return text;
}

// The pop-up triangle, 7 wide and 4 high, its top left corner at (x + 2, y + 4).
void DrawPopupTriangle(oldbox::VPainter& painter, sLONG x, sLONG y) {
  painter.SetFillRGB3(0, 0, 0);
  for (sLONG row = 0; row < 4; ++row) painter.FillRect(x + 2 + row, y + 4 + row, 7 - 2 * row, 1);
}

// The field kinds' icons, as the structure editor shows them: the picture file of each kind.
constexpr std::pair<uint8_t, int> kKindIconFiles[] = {{0, 1},  {1, 9},  {2, 2},   {3, 12},  {4, 3},  {6, 5},
                                                      {8, 6},  {9, 7},  {10, 12}, {11, 4},  {24, 1}, {25, 8},
                                                      {30, 11}, {33, 2}, {35, 10}};

// The icon of a column's kind from the dialogs' pictures, loaded once; null when it has none.
VQzPictureContainer* KindIcon(uint8_t kind) {
  static std::map<uint8_t, std::unique_ptr<VQzPictureContainer>> icons;
  if (const auto found = icons.find(kind); found != icons.end()) return found->second.get();
  std::unique_ptr<VQzPictureContainer>& icon = icons[kind];
  const auto file = std::find_if(std::begin(kKindIconFiles), std::end(kKindIconFiles),
                                 [kind](const auto& entry) { return entry.first == kind; });
  VQzDatabase* dialogs = GetDialogDatabase();
  VQzPictureManager* pictures = dialogs ? dialogs->GetPictureLibrary() : nullptr;
  if (file == std::end(kKindIconFiles) || !pictures) return nullptr;
  const std::string reference = "file:Images/StructureEditor/Field_" + std::to_string(file->second) + ".png";
  std::unique_ptr<VQzPictureProxy> proxy(NewPictureProxyFromReference(pictures, VString(reference.c_str())));
  if (!proxy) return nullptr;
  proxy->Update();
  if (!proxy->GetPicture().IsEmpty()) icon = std::make_unique<VQzPictureContainer>(proxy->GetPicture());
  return icon.get();
}

}  // namespace

int IE_ItemHitZone(sLONG x, sLONG y, sLONG width, sLONG nameHeight) {
  if (x < kEdge) return 0;
  if (x > width - kEdge) return 1;
  if (x >= kNameLeft && x < width - kPopupInset && y >= 4 && y < 4 + nameHeight) return 2;
  if (x >= width - kPopupInset && x < width - kPopupInset + 16 && y >= 4 && y < 20) return 3;
  return 4;
}

IE_PaneView::IE_PaneView(ImportExportDelegate* delegate, const oldbox::VString& name, oldbox::VAreaRecord* area)
    : VPlugIn(nullptr, name, area), fDelegate(delegate) {
  // Enabled, the area takes the form's focus on a click: the keys then come here.
  SetEnabled(true);
}

IE_PaneView::~IE_PaneView() {
  HideNameTip();
  if (fDelegate) fDelegate->PaneViewGone(this);
}

IE_PlugIn* IE_PaneView::Pane() const { return fDelegate ? fDelegate->GetItemPane() : nullptr; }

void IE_PaneView::Refresh() {
  KeepCurrentItemShown();
  InvalidateLaterRect(oldbox::VRect(fWindowX, fWindowY, fWidth, fHeight));
}

void IE_PaneView::KeepCurrentItemShown() {
  IE_PlugIn* pane = Pane();
  if (!pane || fWidth <= 0) return;
  const IE_ItemView* current = pane->GetCurrentItem();
  if (current && current->GetRight() > fScrollX + fWidth) fScrollX = current->GetRight() - fWidth;
  if (current && current->GetX() < fScrollX) fScrollX = current->GetX();
  const IE_ItemView* last = pane->CountItems() ? pane->GetItem(pane->CountItems() - 1) : nullptr;
  fScrollX = std::clamp<sLONG>(fScrollX, 0, std::max<sLONG>(last ? last->GetRight() - fWidth : 0, 0));
}

sLONG IE_PaneView::GetBandHeight() const {
  const IE_PlugIn* pane = Pane();
  return pane && pane->HasFixedLengthLayout() ? 2 * fLineHeight + 24 : fLineHeight + 12;
}

IE_ItemView* IE_PaneView::ItemAt(sLONG x) const {
  IE_PlugIn* pane = Pane();
  for (size_t i = 0; pane && i < pane->CountItems(); ++i) {
    IE_ItemView* item = pane->GetItem(i);
    if (x + fScrollX >= item->GetX() && x + fScrollX < item->GetRight()) return item;
  }
  return nullptr;
}

void IE_PaneView::Draw(oldbox::VPainter& painter) {
  painter.SetFillRGB3(255, 255, 255);
  painter.FillRect(0, 0, fWidth, fHeight);
  IE_PlugIn* pane = Pane();
  if (!pane) return;
  UseNameFont(painter);
  fLineHeight = std::max<sLONG>(painter.GetLineHeight(), 8);
  const sLONG band = GetBandHeight();
  painter.SetFillRGB3(236, 236, 236);
  painter.FillRect(0, 0, fWidth, band);
  for (size_t i = 0; i < pane->CountItems(); ++i) DrawItem(painter, *pane->GetItem(i), i + 1 == pane->CountItems());
  // The band's etched line.
  painter.DrawThemeFrame(oldbox::kPartSeparator, 0, 0, band - 1, fWidth, 0, nullptr, nullptr);
  DrawPreview(painter);
  painter.SetThemeFont(kThemeSystemFont);
}

void IE_PaneView::DrawItem(oldbox::VPainter& painter, const IE_ItemView& item, bool last) {
  (void)last;
  const sLONG x = item.GetX() - fScrollX, w = item.GetWidth(), h = GetBandHeight() - 2;
  if (w <= 0 || x >= fWidth || x + w <= 0) return;
  // A selected item in the look's button shadow, the others in its 3-D light, in its raised frame.
  painter.SetFillColor(item.IsSelected() ? kLookButtonShadow : kLookLight);
  painter.FillRect(x, 1, w, h);
  painter.DrawThemeFrame(oldbox::kPartRaisedFrame, 0, x, 1, w, h, nullptr, nullptr);
  // The kind of the field the item stands for, else its column's.
  if (VQzPictureContainer* icon = KindIcon(item.GetItem().NamesField() ? item.GetItem().GetValueKind() : item.GetColumnKind()))
    icon->DrawWithPainter(painter, x + 4, 1 + 4);
  IE_Settings* settings = fDelegate->GetSettings();
  const bool fromForm = settings && settings->SupportsForm() && !settings->fFormName.IsEmpty();
  if (!fromForm && w > kPopupInset + 8) DrawPopupTriangle(painter, x + w - kPopupInset, 1);
  VString name;
  const bool otherTable = settings && item.GetItem().GetTableNumber() != 0 &&
                          item.GetItem().GetTableNumber() != settings->GetTableNumber();
  item.GetItem().GetDisplayName(name, otherTable, false);
  const sLONG room = w - 2 * kNameLeft;
  const sLONG ascent = painter.GetFontAscent();
  painter.SetTextRGB3(0, 0, 0);
  if (room > 0 && !name.IsEmpty()) {
    painter.SaveClip(false);
    painter.SetClipRect(oldbox::VRect(x + kNameLeft, 1, room, h), true);
    const float width = WidthOf(painter, name);
    const sLONG baseline = 1 + 4 + ascent;
    if (width <= float(room)) {
      DrawTextAt(painter, name, x + kNameLeft + sLONG((float(room) - width) / 2), baseline);
    } else {
      DrawTextAt(painter, Elided(painter, name, float(room)), x + kNameLeft, baseline);
    }
    painter.RestoreClip();
  }
  if (!item.HasLengthBox()) return;
  // The length box: 15 pixels wide below 10 characters, 30 from 10 on.
  const sLONG bx = x + 2, by = 1 + fLineHeight + 10, bw = item.GetLength() < 10 ? 15 : 30, bh = fLineHeight + 4;
  painter.SetFillRGB3(255, 255, 255);
  painter.FillRect(bx, by, bw, bh);
  painter.SetLineRGB3(fEdited == &item ? 0 : 128, fEdited == &item ? 90 : 128, fEdited == &item ? 200 : 128);
  painter.FrameRect(bx, by, bw, bh);
  const VString shown = fEdited == &item ? fEditText : item.GetLengthBoxText();
  painter.SaveClip(false);
  painter.SetClipRect(oldbox::VRect(bx + 1, by + 1, bw - 2, bh - 2), true);
  DrawTextAt(painter, shown, bx + 3, by + 2 + ascent);
  painter.RestoreClip();
}

void IE_PaneView::DrawPreview(oldbox::VPainter& painter) {
  IE_PlugIn* pane = Pane();
  IE* engine = pane ? pane->GetEngine() : nullptr;
  const sLONG top = GetBandHeight() + 1;
  if (!engine || top >= fHeight) return;
  UsePreviewFont(painter);
  fRowHeight = std::max<sLONG>(painter.GetLineHeight(), 8);
  // An ODBC run shows its rows once the data source's table is chosen.
  if (auto* odbc = dynamic_cast<CODBC_IE*>(engine); odbc && !odbc->HasTableName()) {
    UseNameFont(painter);
    painter.SetTextRGB3(0, 0, 0);
    const VString hint = IEListText(1095, 59, "Choose a table");
    DrawTextAt(painter, hint, std::max<sLONG>((fWidth - sLONG(WidthOf(painter, hint))) / 2, 0),
               top + (fHeight - top) / 2);
    return;
  }
  const sLONG count = engine->GetRecordCountMagnitude();
  const sLONG shown = (fHeight - top) / fRowHeight + 2;
  // The preview scrolls over its first 50 rows at most.
  const sLONG rows = std::min<sLONG>(count, kMaxPreviewRows);
  fTopRow = std::clamp<sLONG>(fTopRow, 0, std::max<sLONG>(rows - (fHeight - top) / fRowHeight, 0));
  if (count == 0) return;
  const bool import = fDelegate->GetSettings()->IsImport();
  if (import) {
    engine->FillImportBuffer(fTopRow, shown);
  } else {
    engine->FillExportBuffer(fTopRow, shown);
  }
  UseNameFont(painter);
  const sLONG descent = painter.GetFontDescent();
  painter.SaveClip(false);
  painter.SetClipRect(oldbox::VRect(0, top, fWidth, fHeight - top), true);
  for (sLONG row = fTopRow, y = top; row < rows && y < fHeight; ++row, y += fRowHeight) {
    const sLONG bufferRow = row - engine->GetBufferStart();
    for (size_t i = 0; i < pane->CountItems(); ++i) {
      const IE_ItemView* item = pane->GetItem(i);
      const sLONG x = item->GetX() - fScrollX, w = item->GetWidth();
      if (x > fWidth) break;
      if (w <= 0 || x + w <= 0) continue;
      VString text;
      if (IE_Field* column = item->GetColumn()) {
        if (item->HasLengthBox()) {
          column->GetFixedText(text, bufferRow, import);
        } else {
          column->GetExportText(text, bufferRow, import, true);
        }
      }
      if (text.GetLength() > kMaxCellText) text.Truncate(kMaxCellText);
      painter.SaveClip(false);
      painter.SetClipRect(oldbox::VRect(x + 4, y, std::max<sLONG>(w - 8, 0), fRowHeight), true);
      painter.SetTextRGB3(0, 0, 0);
      DrawTextAt(painter, text, x + 4, y + fRowHeight - descent);
      painter.RestoreClip();
      // A grey line under the cell and at its right, black at the right of the last one.
      painter.SetLineRGB3(160, 160, 160);
      painter.DrawLine(x, y + fRowHeight - 1, x + w - 1, y + fRowHeight - 1);
      if (i + 1 == pane->CountItems()) painter.SetLineRGB3(0, 0, 0);
      painter.DrawLine(x + w - 1, y + fRowHeight - 1, x + w - 1, y);
    }
  }
  painter.RestoreClip();
}

bool IE_PaneView::DispatchClick(oldbox::VClic& click) {
  if (click.fButtonUp) {
    Release(click.GetX(), click.GetY());
  } else if (click.fRightButton) {
    fScreenX = click.fScreenX;
    fScreenY = click.fScreenY;
    RightPress(click.GetX(), click.GetY());
  } else {
    // Control comes as the legacy context modifier.
    fScreenX = click.fScreenX;
    fScreenY = click.fScreenY;
    Press(click.GetX(), click.GetY(), click.fShift, click.fContext || click.fCommand);
  }
  return true;
}

void IE_PaneView::DispatchWheel(oldbox::VClic& click) {
  fTopRow = std::max<sLONG>(fTopRow - click.fWheel * kWheelRows, 0);
  Refresh();
}

void IE_PaneView::Press(sLONG x, sLONG y, bool shift, bool control) {
  IE_PlugIn* pane = Pane();
  if (!pane) return;
  HideNameTip();
  if (fEdited) CommitLength();
  fDragger.reset();
  fSplitOnDrag = nullptr;
  fPressX = x;
  IE_ItemView* item = y < GetBandHeight() ? ItemAt(x) : nullptr;
  fPressedItem = item;
  if (!item) {
    // The preview, or the band right of the items.
    pane->SelectAll(false);
    Edited();
    return;
  }
  const sLONG lx = x + fScrollX - item->GetX(), ly = y - 1;
  const bool fixedImport = pane->HasFixedLengthLayout() && fDelegate->GetSettings()->IsImport();
  auto dragger = [&](IE_ItemView* on) -> std::unique_ptr<IE_SplitFrameDragger> {
    if (!pane->HasFixedLengthLayout()) return std::make_unique<IE_SplitFrameDragger>(pane, on);
    if (fixedImport) return std::make_unique<IE_ImportFxFrameDragger>(pane, on);
    return std::make_unique<IE_ExportFxFrameDragger>(pane, on);
  };
  const int zone = IE_ItemHitZone(lx, ly, item->GetWidth(), fLineHeight);
  if (zone == 0) {
    if (IE_ItemView* previous = pane->Previous(item)) fDragger = dragger(previous);
  } else if (zone == 1) {
    // Past the last boundary of a fixed-length import a new empty column makes the edge one.
    if (fixedImport && !pane->Next(item)) pane->AppendEmptyItem(nullptr, 0, nullptr);
    fDragger = dragger(item);
  } else {
    const sLONG boxTop = fLineHeight + 10, boxWidth = item->GetLength() < 10 ? 15 : 30;
    if (item->HasLengthBox() && lx >= 2 && lx < 2 + boxWidth && ly >= boxTop && ly < boxTop + fLineHeight + 4) {
      fEdited = item;
      fEditText.Clear();
    }
    if (control) {
      pane->SetAnchor(item);
      pane->SelectItem(item, !item->IsSelected());
    } else if (shift) {
      pane->ExtendSelection(item);
    } else {
      pane->ClickItem(item);
      if (fixedImport && !fEdited && (zone == 2 || zone == 4)) fSplitOnDrag = item;
    }
    // The pop-up triangle, or a plain press held on the name or the body: what the item stands for.
    if (!control && !shift && (zone == 3 || ((zone == 2 || zone == 4) && !fEdited && IsHeldStill(item))) && fDelegate) {
      fSplitOnDrag = nullptr;
      fDelegate->ChooseItemSource(item, fScreenX, fScreenY);
    }
  }
  Edited();
}

bool IE_PaneView::IsHeldStill(IE_ItemView* item) {
  Edited();  // the click's selection shows while the button is held
  oldbox::VMouseTracker& tracker = oldbox::VMouseTracker::Get();
  sLONG startX = 0, startY = 0;
  tracker.GetMouse(startX, startY);
  if (!tracker.StaysDownFor(kHoldTicks) || fPressedItem != item) return false;
  // Moved meanwhile, the press was the start of a drag (a split of a fixed-length import item).
  sLONG x = 0, y = 0;
  tracker.GetMouse(x, y);
  return std::abs(x - startX) <= kHoldSlop && std::abs(y - startY) <= kHoldSlop;
}

void IE_PaneView::RightPress(sLONG x, sLONG y) {
  IE_PlugIn* pane = Pane();
  if (!pane) return;
  if (fEdited) CommitLength();
  HideNameTip();
  fDragger.reset();
  fSplitOnDrag = nullptr;
  IE_ItemView* item = y < GetBandHeight() ? ItemAt(x) : nullptr;
  fPressedItem = item;
  if (item) fDelegate->ChooseItemFormat(item, fScreenX, fScreenY);
}

void IE_PaneView::Release(sLONG x, sLONG) {
  IE_PlugIn* pane = Pane();
  const sLONG dx = x - fPressX;
  if (pane && fSplitOnDrag && dx != 0) {
    // A drag from a column's body places a new boundary there.
    if (pane->SplitItem(nullptr, 0, nullptr)) fDragger = std::make_unique<IE_ImportFxFrameDragger>(pane, fSplitOnDrag);
  }
  fSplitOnDrag = nullptr;
  if (!fDragger) return;
  std::unique_ptr<IE_SplitFrameDragger> dragger = std::move(fDragger);
  if (dx != 0) dragger->Move(dx);
  dragger->End();
  dragger.reset();
  if (pane && pane->GetEngine()) pane->GetEngine()->PrepareRun();
  Edited();
}

void IE_PaneView::MouseMove(oldbox::VClic& click) { Hover(click.GetX(), click.GetY()); }
void IE_PaneView::UpdateCursor(oldbox::VClic& click) { Hover(click.GetX(), click.GetY()); }

void IE_PaneView::MouseLeave() {
  // Told by the toolbox, which asks the window standing for the dialog's where the mouse is: the
  // dialog's own window says whether it really left.
  VQzDialog* dialog = fDelegate ? fDelegate->GetDialog() : nullptr;
  if (dialog && !dialog->GetWindow().IsNull()) {
    nexa::VPoint mouse;
    nexa::VEventMgr::GetMousePosition(mouse);
    dialog->GetWindow().GlobalToLocal(mouse);
    const sLONG x = sLONG(mouse.GetX()) - fWindowX, y = sLONG(mouse.GetY()) - fWindowY;
    if (x >= 0 && x < fWidth && y >= 0 && y < fHeight) return;
  }
  HideNameTip();
}

void IE_PaneView::Hover(sLONG x, sLONG y) {
  IE_PlugIn* pane = Pane();
  IE_ItemView* item = pane && y >= 0 && y < GetBandHeight() ? ItemAt(x) : nullptr;
  const int zone = item ? IE_ItemHitZone(x + fScrollX - item->GetX(), y - 1, item->GetWidth(), fLineHeight) : -1;
  // The edges between items resize; the left edge of the first item is no edge.
  const bool edge = zone == 1 || (zone == 0 && pane->Previous(item));
  if (oldbox::VCursor* cursor = oldbox::VCursor::GetProcessCursor()) cursor->Set(edge ? kResizeCursor : 0, false);
  // A pressed item shows its tip again only once the mouse has left it.
  if (item != fPressedItem) fPressedItem = nullptr;
  if ((zone == 2 || zone == 4) && !fPressedItem) {
    if (fTipItem != item) ShowNameTip(*item);
  } else {
    HideNameTip();
  }
}

void IE_PaneView::ShowNameTip(const IE_ItemView& item) {
  VQzDialog* dialog = fDelegate ? fDelegate->GetDialog() : nullptr;
  if (!dialog) return;
  VString text;
  item.GetItem().GetDisplayName(text, true, true);
  const sLONG x = fWindowX + item.GetX() - fScrollX;
  nexa::VToolTipsManager::CreateTip(dialog->GetWindow(), text,
                                    nexa::VRect(nexa::GReal(x), nexa::GReal(fWindowY + 1), nexa::GReal(item.GetWidth()),
                                                nexa::GReal(GetBandHeight() - 2)),
                                    true, 0, 0);
  fTipItem = &item;
}

void IE_PaneView::HideNameTip() {
  if (!fTipItem) return;
  fTipItem = nullptr;
  nexa::VToolTipsManager::CloseTip();
}

void IE_PaneView::ItemGoing(const IE_ItemView* item) {
  if (fTipItem == item) HideNameTip();
  if (fPressedItem == item) fPressedItem = nullptr;
  if (fEdited == item) {
    fEdited = nullptr;
    fEditText.Clear();
  }
  if (fSplitOnDrag == item) fSplitOnDrag = nullptr;
  if (fDragger && fDragger->GetItem() == item) fDragger.reset();
}

void IE_PaneView::CommitLength() {
  IE_ItemView* item = fEdited;
  fEdited = nullptr;
  IE_PlugIn* pane = Pane();
  if (!pane || !item || fEditText.IsEmpty()) return;
  const sLONG value = sLONG(std::strtol(fEditText.ToUTF8().c_str(), nullptr, 10));
  fEditText.Clear();
  if (!pane->LengthTyped(item, value)) item->UpdateLengthBox();
  Edited();
}

bool IE_PaneView::Key(sWORD code, oldbox::UniChar character) {
  IE_PlugIn* pane = Pane();
  if (!pane) return false;
  if (fEdited) {
    if (character >= '0' && character <= '9') {
      if (fEditText.GetLength() < 4) fEditText.AppendUniChar(character);
      Refresh();
      return true;
    }
    if (code == oldbox::kKeyBackspace) {
      if (fEditText.GetLength() > 0) fEditText.Truncate(fEditText.GetLength() - 1);
      Refresh();
      return true;
    }
    if (code == oldbox::kKeyReturn || code == oldbox::kKeyEnter || code == oldbox::kKeyTab) {
      CommitLength();
      return true;
    }
  }
  // Forward delete only: Backspace leaves the items alone.
  if (code != oldbox::kKeyForwardDelete) return false;
  fEdited = nullptr;
  pane->RemoveSelectedItems();
  Edited();
  return true;
}

sLONG IE_PaneView::KeyDown(oldbox::VKeySwitch& key) {
  return Key(key.GetKeyCode(), key.GetCharacter()) ? 0 : VPlugIn::KeyDown(key);
}

void IE_PaneView::Edited() {
  if (fDelegate) fDelegate->PaneEdited();
  Refresh();
}
