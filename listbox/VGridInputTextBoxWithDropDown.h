#pragma once
// The editor of a cell whose column offers choices and may be typed into: a text box with its
// own drop-down button at the right. The arrows step through the choices, a click on the button
// drops the list, and a choice replaces the text (wholly selected) as if typed.
#include <memory>
#include <vector>

#include "listbox/VGridInputTextBox.h"
#include "platform/fenestra/VDropDown.h"

class VGridInputTextBoxWithDropDown : public VGridInputTextBox, public nexa::IDropDownListener {
 public:
  // The frame messages of its pop-up: an item chosen (its index from 0), closed without one.
  enum : nexa::sLONG { kMessageChosen = 700, kMessageClosed = 702 };

  VGridInputTextBoxWithDropDown(nexa::sLONG col, nexa::sLONG row, std::vector<nexa::VString> choices);
  ~VGridInputTextBoxWithDropDown() override;

  const std::vector<nexa::VString>& GetChoices() const { return fChoices; }
  void SetPopupAlignment(nexa::sLONG alignment) { fPopupAlign = alignment; }
  // The window the pop-up belongs to.
  void SetHostWindow(const nexa::VWindow& window) { fHostWindow = window; }

  // Choice n (from 1) becomes the text, wholly selected; outside the choices nothing changes.
  bool ChooseIndex(nexa::sLONG n);
  // The choice the text is (from 1), 0 when none.
  nexa::sLONG GetChosenIndex() const;
  // Drops the list below the editor's global bounds (no item preselected); false when there is
  // nothing to show.
  bool OpenPopup(const nexa::VRect& globalBounds, const nexa::VPoint& globalPoint);
  bool IsPopupOpen() const { return fPopup && fPopup->IsDropped(); }
  nexa::VDropDown* GetPopup() const { return fPopup.get(); }
  // The drop-down button of an editor over that cell rectangle.
  static nexa::VRect GetButtonRect(const nexa::VRect& cell);
  // A press at a point of the cell rectangle (both in the same coordinates): true when it was on
  // the button, which drops the list.
  bool DoMouseDown(const nexa::VRect& cell, const nexa::VPoint& point, const nexa::VRect& globalCell,
                   const nexa::VPoint& globalPoint);
  void DoFrameMessage(nexa::sLONG message, nexa::sLONG index);
  // Lets the pop-up close when its window went to the back, and deletes one asked to close
  // (never from within its own handler).
  void DoFrameIdle();

  // Up (38) and down (40) step through the choices; an open list takes the keys first.
  nexa::sLONG HandleKey(nexa::sLONG keyCode, const nexa::VString& characters, bool shift) override;
  bool HandleDroppedKey(nexa::VKeyEvent* event);
  void Draw(nexa::VGraphicContext* gc, const nexa::VRect& cell, const VGridFont& font) const override;

  // --- IDropDownListener
  void DropDownClosed() override { DoFrameMessage(kMessageClosed, -1); }
  void DropDownItemSelected(nexa::sLONG index) override { DoFrameMessage(kMessageChosen, index); }
  void GetDropDownWindow(nexa::VWindow& outWindow) override { outWindow = fHostWindow; }

 private:
  std::vector<nexa::VString> fChoices;
  std::unique_ptr<nexa::VDropDown> fPopup;
  bool fCloseRequested = false;
  nexa::sLONG fPopupAlign = 0;
  nexa::VWindow fHostWindow;
};
