#include "legacy/toolbox/controls/VDropDownList.h"

#include <algorithm>

#include "legacy/toolbox/collections/VArrayValue.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/controls/VDropDown.h"
#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"
#include "legacy/toolbox/intl/VIntlMgr.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VKeySwitch.h"
#include "legacy/toolbox/views/VMouseTracker.h"
#include "legacy/toolbox/views/VViewScroller.h"

namespace oldbox {

namespace {

// Keys typed within this many ticks of the last one extend the search text.
constexpr uLONG kTypeAheadTicks = 15;

UniChar WildcardCharacter() {
  VIntlMgr* intl = GetCurrentIntlManager();
  return intl ? intl->GetWildChar() : UniChar('@');
}

}  // namespace

sLONG VTextDropDownList::RowHeightForScreen() {
  const sLONG dpi = GetScreenResolution() > 0 ? GetScreenResolution() : 96;
  return dpi * 10 / 72 + 4;
}

VTextDropDownList::VTextDropDownList(VViewScroller* scroller, VArrayValue* items, bool fontList)
    : VScrolledView(scroller), fItems(items), fRowHeight(RowHeightForScreen()), fFontList(fontList) {
  SetWidthFollowsFrame(true, 1);
  if (scroller) scroller->ShowHorizontalBar(false, true);
  ItemsChanged(false);
}

VViewScroller* VTextDropDownList::Scroller() const { return dynamic_cast<VViewScroller*>(fParent); }

sLONG VTextDropDownList::Selected() const { return fItems ? fItems->GetSelectedIndex() : 0; }

void VTextDropDownList::ItemsChanged(bool scrollToSelection) {
  VViewScroller* scroller = Scroller();
  if (!scroller) return;
  const sLONG n = fItems ? fItems->GetCount() : 0;
  scroller->ShowVerticalBar(n * fRowHeight > fHeight, true);
  SetContentSize(-1, n * fRowHeight, true, 1);
  if (scrollToSelection) SelectRow(Selected());
}

void VTextDropDownList::DrawRow(VPainter& painter, bool fontList, const VString& text, sLONG left, sLONG top,
                                sLONG width, sLONG height, sLONG state) {
  painter.SaveClip(false);
  painter.SetClipRect(VRect(left, top, width, height), false);
  painter.SetThemeFont(5);
  if (fontList) painter.SetFontName(text);
  painter.DrawThemeFrame(3, state, left, top, width, height, &text, nullptr);
  painter.RestoreClip();
}

void VTextDropDownList::Draw(VPainter& painter) {
  painter.SetFillColor(27);
  painter.FillRect(fOriginX, fOriginY, fWidth, fHeight);
  if (!fItems) return;
  for (sLONG i = 1; i <= fItems->GetCount(); ++i) {
    const sLONG top = (i - 1) * fRowHeight;
    if (top < fOriginY - fRowHeight || top > fOriginY + fHeight + fRowHeight) continue;
    VStr<255> text;
    fItems->GetString(text, nullptr, i);
    DrawRow(painter, fFontList, text, 0, top, fWidth, fRowHeight, i == Selected() ? -100 : 0);
  }
}

void VTextDropDownList::SelectRow(sLONG row) {
  VViewScroller* scroller = Scroller();
  if (!scroller || !fItems) return;
  const bool changed = row != Selected();
  if (changed) fItems->SetSelectedIndex(row);
  const sLONG top = (row - 1) * fRowHeight;
  if (top < fOriginY) {
    scroller->Notify(this, kMsgScrollVertically, MessageData(top - fOriginY));
  } else if (fOriginY + fHeight >= row * fRowHeight) {
    if (changed) Invalidate(2);
  } else {
    scroller->Notify(this, kMsgScrollVertically, MessageData(row * fRowHeight - (fOriginY + fHeight)));
  }
}

bool VTextDropDownList::MouseDown(VClic& click) {
  VMouseTracker& tracker = VMouseTracker::Get();
  uLONG lastScroll = 0;
  // The row pressed is chosen at once: a quick click's release may come before the first pass.
  if (click.GetX() >= fOriginX && click.GetX() <= fOriginX + fWidth && click.GetY() >= fOriginY &&
      click.GetY() < fOriginY + fHeight)
    MouseMove(click);
  while (tracker.IsButtonDown() && !tracker.QuitOrdered()) {
    const uLONG now = tracker.GetTicks();
    sLONG x = 0, y = 0;
    VFrame::GetMousePosition(x, y);
    if (y < 0) {
      if (now - lastScroll > 2) {
        ScrollTo(fOriginX, fOriginY - fRowHeight, true, 2);
        lastScroll = now;
      }
    } else if (y > fHeight) {
      if (now - lastScroll > 2) {
        ScrollTo(fOriginX, fOriginY + fRowHeight, true, 2);
        lastScroll = now;
      }
    } else if (x >= 0 && x <= fWidth) {
      click.SetCoords(x + fOriginX, y + fOriginY);
      MouseMove(click);
    }
    tracker.Pass();
  }
  Notify(this, kMsgCloseRequest, nullptr);
  return true;
}

void VTextDropDownList::MouseMove(VClic& click) {
  if (!fItems || fItems->GetCount() == 0) return;
  const sLONG row = click.GetY() / fRowHeight + 1;
  if (row == Selected()) return;
  fItems->SetSelectedIndex(row);
  Invalidate(2);
}

bool VTextDropDownList::MouseUp(VClic&) {
  Notify(this, kMsgCloseRequest, nullptr);
  return true;
}

sLONG VTextDropDownList::GetVerticalLineStep(bool) { return fRowHeight; }

sLONG VTextDropDownList::AdjustVerticalDelta(sLONG dy) {
  if (dy > 0 && dy <= fRowHeight) return fRowHeight;
  if (dy < 0 && dy >= -fRowHeight) return -fRowHeight;
  return dy / fRowHeight * fRowHeight;
}

sLONG VTextDropDownList::KeyDown(VKeySwitch& key) {
  VViewScroller* scroller = Scroller();
  if (!scroller) return 1;
  const uLONG now = VMouseTracker::Get().GetTicks();
  sLONG s = Selected();
  const sLONG count = fItems ? fItems->GetCount() : 0;
  sLONG answer = 0;
  switch (key.GetKeyCode()) {
    case kKeyHome: Notify(this, kMsgScrollVertically, MessageData(-fContentHeight)); break;
    case kKeyEnd: Notify(this, kMsgScrollVertically, MessageData(fContentHeight)); break;
    case kKeyPageUp: Notify(this, kMsgScrollVertically, MessageData(-GetVerticalPageStep(true))); break;
    case kKeyPageDown: Notify(this, kMsgScrollVertically, MessageData(GetVerticalPageStep(false))); break;
    case kKeyUp:
      if (s != 1 && count > 0) {
        s = s > 1 ? s - 1 : count;
        SelectRow(s);
        scroller->Notify(this, kMsgListChoiceApplied, nullptr);
      }
      break;
    case kKeyDown:
      if (s != count) {
        SelectRow(s + 1);
        scroller->Notify(this, kMsgListChoiceApplied, nullptr);
      }
      break;
    default: {
      const UniChar c = key.GetCharacter();
      if (key.IsCommand() || c == 0 || c == 13) {
        fTypedPrefix.Clear();
        answer = 1;
        break;
      }
      if (now - fLastKeyTicks < kTypeAheadTicks)
        fTypedPrefix.InsertChar(c, fTypedPrefix.GetLength() + 1);
      else
        fTypedPrefix.SetUniChar(c);
      VStr<255> search;
      search.AssignValue(fTypedPrefix);
      search.InsertChar(WildcardCharacter(), search.GetLength() + 1);
      auto* texts = dynamic_cast<VArrayString*>(fItems);
      sLONG row = -1;
      if (texts) {
        row = texts->FindString(search, s + 1, true, 0);
        if (row < 0) row = texts->FindString(search, 1, true, 0);
        if (row < 0) row = texts->FindString(search, s + 1, true, 2);
        if (row < 0) row = texts->FindString(search, 1, true, 2);
      }
      if (row > 0 && row != s) {
        SelectRow(row);
        scroller->Notify(this, kMsgListChoiceApplied, nullptr);
      }
      break;
    }
  }
  fLastKeyTicks = now;
  return answer;
}

// ---- The pop-up window

VDropWindow::VDropWindow(VFrame* dropDown) : VWindow(dropDown, 7, false, false, false), fDropDown(dropDown) {
  fEnabled = false;
}

void VDropWindow::LoseFocus(VFrame*) { ActivateAll(false); }
void VDropWindow::TakeFocus() { ActivateAll(true); }
sLONG VDropWindow::KeyDown(VKeySwitch& key) { return fDropDown ? fDropDown->KeyDown(key) : 1; }

bool VDropWindow::CloseRequested() {
  if (auto* dropDown = dynamic_cast<VDropDown*>(fDropDown)) dropDown->CancelList();
  return true;
}

void VDropWindow::Close() {
  VView::Close();
  if (fDropDown && !fDropDown->IsFocused()) fDropDown->TakeFocus();
}

}  // namespace oldbox
