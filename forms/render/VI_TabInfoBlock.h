#pragma once
// The tabs of a tab control: one a element of the array it shows, the current one, the first
// and last visible ones, scrolled a tab at a time when they do not all fit.
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VRect.h"

class IVIControl;

struct VI_TabItemBLock {
  nexa::VString label;
  nexa::VRect rect;
  bool enabled = false;
  bool current = false;
  nexa::VRect pictureRect;  // where the picture was last drawn
  nexa::VPicture picture;   // empty: none
};

class VI_TabInfoBlock {
 public:
  // The length a tab shown alone with its menu gains for the menu arrow.
  static constexpr nexa::sLONG kMenuArrowLength = 12;

  // count empty tabs (the form editor's).
  explicit VI_TabInfoBlock(nexa::sLONG count = 0);
  // From the array of a control: the selected element, kept within 1 to the count, is current.
  VI_TabInfoBlock(const IVIControl& control, bool enabled, nexa::sLONG firstVisible);

  void SetTab(nexa::sLONG index, const nexa::VString& label, bool current, bool enabled);
  // 0 to count - 1 that tab; -1 the current one when there is one; else null.
  const VI_TabItemBLock* GetTab(nexa::sLONG index) const;
  bool ScrollBack();
  bool ScrollForward();
  // The largest picture of the tabs (0 by 0 without pictures) and how many tabs have one.
  void GetLargestPictureSize(nexa::sLONG& outWidth, nexa::sLONG& outHeight) const;
  nexa::sLONG CountPictures() const;
  bool IsCurrentVisible() const { return currentTab >= firstVisibleTab && currentTab <= lastVisibleTab; }
  // Shown as one tab with a menu: the part of that tab where its menu arrow stands (the last
  // pixels along the strip); empty otherwise.
  nexa::VRect GetMenuArrowRect() const;

  nexa::sWORD currentTab = 0, tabCount = 0, firstVisibleTab = 0, lastVisibleTab = -1;
  nexa::sWORD pressedTab = -1;  // held down by the mouse (the flat look shows it pressed)
  std::vector<VI_TabItemBLock> tabs;
  // What the painters' layout leaves: the side of the strip (0 top, 1 bottom, 2 right, 3 left),
  // the strip and the page under it, the scroll arrows when the tabs do not all fit. When not
  // even the arrows and the current tab fit, the control is shown as the current tab alone
  // with a menu of all tabs (tabMenu).
  nexa::sWORD stripSide = 0;
  bool tabMenu = false, textSuppressed = false, scrollArrows = false, keepCurrentVisible = false;
  nexa::sLONG reservedArrowArea = 37, textHeight = 0, stripHeight = 0;
  nexa::VRect pageRect, stripRect, firstArrowRect, secondArrowRect;
};
