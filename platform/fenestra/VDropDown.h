#pragma once
// A drop-down list: the items of a closed box (a pop-up menu object, a combo box, a list cell)
// in a pop-up window just below the box (above it where the screen ends). The mouse lights the
// item under it and a release on an item chooses it; the owner hands it its keys (HandleKey:
// arrows, page keys, Home, End, Return, Escape, the first letter of an item); a press outside
// closes it. It does not hold the program in a loop: what happens is told to the listener.
#include <vector>

#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VRect.h"

namespace nexa {

class VFont;
class VDropDownView;

class IDropDownListener {
 public:
  virtual ~IDropDownListener() = default;
  // Dismissed without a choice.
  virtual void DropDownClosed() = 0;
  // The item at the index (from 0) was chosen; the list has closed.
  virtual void DropDownItemSelected(sLONG index) = 0;
  // The window the list shows for (null: none).
  virtual void GetDropDownWindow(VWindow& outWindow) = 0;
};

enum EDropDownAlignment : sLONG { kDropDownAlignLeft = 0, kDropDownAlignCenter = 1, kDropDownAlignRight = 2 };

class VDropDown : public IEventDispatcher {
 public:
  // bounds: the box, global. closeOnChoice: a choice closes the list (else it stays for the
  // next); scrollBar: a bar when the items do not all fit.
  VDropDown(IDropDownListener* listener, const std::vector<VString>& items, const VString& current,
            const VRect& globalBounds, bool closeOnChoice, bool scrollBar);
  ~VDropDown() override;

  void SetBounds(const VRect& globalBounds) { fBox = globalBounds; }
  void SetFont(VFont* font);
  void SetTextColor(const VColor& color) { fTextColor = color; }
  void SetAlignment(sLONG alignment) { fAlignment = alignment; }
  void SetValueList(const std::vector<VString>& items);
  // The item of that text becomes the current one (-1 when none has it).
  void SetCurrentValue(const VString& text);
  sLONG GetCurrentIndex() const { return fCurrent; }
  sLONG CountItems() const { return sLONG(fItems.size()); }

  // Shows the list below the box (the point, global, when the box is empty) with the item
  // current; false when there is nothing to show or no window server.
  bool Show(const VPoint& global, sLONG currentIndex, WindowID parent = 0);
  bool IsDropped() const { return !fWindow.IsNull(); }
  // The keys of the owner while dropped; true when the list used the key.
  bool HandleKey(VKeyEvent* event);
  // Closes without a choice (the listener hears it).
  void Cancel();
  // Closes when the window it shows for is no longer in front.
  void ProcessIdle();

  VWindow GetWindow() const { return fWindow; }
  // An item's rectangle in the list window's content; empty when scrolled out of view.
  VRect GetItemBounds(sLONG index) const;
  sLONG GetFirstVisible() const { return fFirst; }

  bool DispatchEvent(VEvent* event) override;

  static constexpr GReal kRowHeight = 18;
  static constexpr sLONG kMaxVisibleRows = 12;

 private:
  friend class VDropDownView;
  void Close();
  void Choose(sLONG index);
  void SetCurrent(sLONG index);
  void ScrollTo(sLONG first);
  sLONG VisibleRows() const;
  sLONG ItemAt(const VPoint& global) const;

  IDropDownListener* fListener;
  std::vector<VString> fItems;
  VRect fBox;
  bool fCloseOnChoice, fScrollBar;
  VRefPtr<VFont> fFont;
  VColor fTextColor;
  sLONG fAlignment = kDropDownAlignLeft;
  sLONG fCurrent = -1;
  sLONG fFirst = 0;
  VWindow fWindow;
  VWindow fOwner;
  VRefPtr<VDropDownView> fView;
  bool fFirstRelease = true;  // the release of the press that opened it may still come
};

}  // namespace nexa
