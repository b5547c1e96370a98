#pragma once
// An entry area that shows its value as text and edits it: the value formatted for display
// while the object is not focused; while it is, the edit text that the user types into through
// the object's entry filter, committed when the object is left. The editing is a styled text
// editor view's (caret, selection by the mouse and the keys, clipboard, undo, input methods),
// which the object owns, draws and feeds with the form's events itself.
#include <memory>

#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/objects/controls/VFormObjectTextEdit_ContextMenu.h"
#include "platform/fundus/VObject.h"

namespace nexa {
class VStyledTextEditView;
class VKeyEvent;
class VFont;
class VColor;
class IFontPanelDelegate;
}  // namespace nexa
class VQzTextFilterDelegate;
class VFormObjectTextEdit_ContextMenu;

class VFormObject_TextEdit : public VFormObject_Control {
 public:
  VFormObject_TextEdit(VFormContext* context, VObjectRecord* record, nexa::sLONG page, VDataSource* source);
  ~VFormObject_TextEdit() override;

  // The user types (an empty text deletes the selection, or the character before the caret):
  // through the entry filter, which may refuse characters. Answers whether the text changed.
  bool TypeText(const nexa::VString& typed);
  bool IsEditing() const { return fEditing; }
  // 0-based, in the edit text.
  void GetSelection(nexa::sLONG* outStart, nexa::sLONG* outEnd) const;
  // The text shown while the object is not edited: the value through the display format.
  virtual void GetDisplayText(nexa::VString& outText, nexa::sLONG* outJustification) const;
  // The editor view while the object is edited (or shows styled text); null otherwise.
  nexa::VStyledTextEditView* GetTextView() const { return fView.Get(); }
  virtual bool IsStyledText() const { return false; }
  // The view's text was changed from outside the keys (a command): the object counts it as
  // typed and tells its methods.
  void TextChangedByCommand();
  // The longest text the view takes (0: none): the declared length of an Alpha field.
  nexa::sLONG GetTextLimit() const;

  nexa::sLONG GetObjectType() const override { return 3; }
  // The entry attributes say; without them any kind but the display-only area (1) is.
  bool IsEntryAllowed(nexa::sLONG mode = 0) const override;
  bool GetText(nexa::VString& outText, bool styled) const override;
  void SetText(const nexa::VString& text, bool styled, bool withoutRedraw) override;
  void SetSelection(nexa::sLONG first, nexa::sLONG last) override;
  bool IsModified(bool, nexa::sLONG) const override;
  void SetModified(bool modified) override;
  void SetSecondListName(nexa::sLONG reference, nexa::sLONG = 0) override { fSecondList = reference; }
  nexa::sLONG GetSecondList(nexa::sLONG = 0) const override { return fSecondList; }
  void SetThirdListName(nexa::sLONG reference, nexa::sLONG = 0) override { fThirdList = reference; }
  nexa::sLONG GetThirdList(nexa::sLONG = 0) const override { return fThirdList; }
  void GetFocusMoveKeys(std::set<nexa::sLONG>& outKeys) const override;
  bool CanLoseFocus(bool validate) override;
  bool CanTakeFocus(nexa::sLONG cause) const override;
  nexa::sLONG GotFocus(nexa::sLONG cause) override;
  bool LostFocus(bool raiseEvent) override;
  // A value given to the variable while the object is edited (by a method, by a dialog before it
  // shows) becomes the text edited, unless the user has changed that text already.
  bool RefreshFromVariable(bool force) override;
  bool KeyDown(const VFormKeyEvent& event) override;
  void MouseDown(const VFormMouseEvent& event) override;
  void MouseUp(const VFormMouseEvent& event) override;
  void TrackMouse(const VFormPoint& where) override;
  bool MouseWheel(const VFormWheelEvent& event) override;
  // The selection dragged onto another entry area: moved into it at the point (copied with
  // Control, or from an area the user may not change); false when it takes no text.
  bool DropSelectionOn(VFormObject_TextEdit& target, const VFormMouseEvent& release);
  // The edit commands on the text being edited, through the public clipboard; on the value
  // while it is not edited.
  QZ_FORM_EDIT_COMMAND_OVERRIDES;
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  // Only an area the user neither types into nor selects in turns its text.
  nexa::sLONG GetRotation() const override;
  void SetRotation(nexa::sLONG angle) override;
  // The size the value's text takes in the object's font (one line; given a width, wrapped in
  // it), margins included; turned with the text; at most 32000 wide.
  bool GetBestSize(nexa::VGraphicContext* context, nexa::GReal* outWidth, nexa::GReal* outHeight,
                   nexa::sLONG mode) override;
  // For printing an object whose height follows its text: the text wrapped in the object's width
  // and the height of its whole lines (at most lineLimit lines when limitLines); the line height
  // when the caller's is still 0. False without a context.
  bool MeasureTextForPrinting(nexa::VGraphicContext* context, nexa::GReal* outWidth, nexa::GReal* outHeight,
                              bool limitLines, nexa::sLONG lineLimit, nexa::GReal* ioLineHeight) const;
  // Where the text's first line starts below the object's top.
  static nexa::GReal GetTextTopInset();
  VFormObject* Duplicate(VDuplicateFromObjectParam& parameters) override;
  // The text's own context menu, while the object is edited.
  VFormObject_ContextMenu* NewContextMenu() override;
  bool CanShowContextMenu() const override;
  bool ShowContextMenu(const VFormPoint& point, nexa::sLONG mode) override;
  VFormObjectTextEdit_ContextMenu* GetTextContextMenu() const { return fTextMenu.get(); }

  // The font panel beside the windows, attached to the area being edited: it shows the font of
  // the selection (of the whole text in a plain area, or when asked) and each font chosen there
  // applies to it. It follows the focus from area to area while it is shown.
  void ShowFontPanel(bool wholeObject = false);
  // The colour panel, modal: the colour chosen goes to the text (foreground) or its background,
  // of the selection of a styled area (of the whole text when asked, or in a plain area). False
  // when the area is not edited or cannot change, or the user cancelled.
  bool RunColorPanel(bool foreground, bool wholeObject);
  void ApplyPanelFont(nexa::VFont* font, const nexa::VColor& color);
  // The panel's client for this area; the panel's delegate while the area has it.
  nexa::IFontPanelDelegate* GetFontPanelClient() const;

 protected:
  // A new object of this class on the record, for Duplicate.
  virtual VFormObject_TextEdit* NewSame(VObjectRecord* record, VDataSource* source) const;
  // The edit text as the view's new text (no history); the multi-style object reads span text.
  virtual void LoadIntoView(const nexa::VString& text);
  // The view's text as the value stores it.
  virtual void ReadFromView(nexa::VString& outText) const;
  // The view, made on first use, placed on the object and dressed in its font and colours.
  nexa::VStyledTextEditView* EnsureView() const;
  // Draws the view on the object's place in the window.
  void DrawView(nexa::VGraphicContext* context) const;

 private:
  nexa::uLONG ViewProperties() const;
  // Automatic lines: an area at least one and a half lines tall wraps its lines; a shorter one
  // holds one line, scrolled sideways while entered and cut at its edge otherwise.
  bool IsOneLine(const VIObj& obj) const;
  void PlaceView() const;
  // The key as the view takes it, from the window's or made from the form's.
  nexa::VKeyEvent* RetainViewKey(const VFormKeyEvent& event) const;
  // Gives a key to the view; true when it took it. Tells the methods of a change of the text
  // (45) and of the selection (31).
  bool KeyToView(nexa::VKeyEvent* key);
  void NotifySelection(nexa::sLONG oldStart, nexa::sLONG oldEnd);
  // The font panel shown beside the windows goes to this area (or leaves it).
  void AttachFontPanel(bool attach);
  class FontPanelClient;
  std::unique_ptr<FontPanelClient> fPanelClient;
  bool fPanelWholeObject = false;  // the font panel's choices go to the whole text

  mutable nexa::VRefPtr<nexa::VStyledTextEditView> fView;
  std::unique_ptr<VFormObjectTextEdit_ContextMenu> fTextMenu;
  VQzTextFilterDelegate* fFilter = nullptr;  // owned; installed while the object is edited
  nexa::uLONG fSavedStamp = 0;               // the view's change stamp when the text was loaded or saved
  bool fEditing = false;
  bool fMouseInView = false;  // a press went to the view: its release goes there too
  bool fDoubleClick = false;
  nexa::sLONG fDownStart = 0, fDownEnd = 0;  // the selection at the press
  nexa::sLONG fSecondList = 0;               // required list
  nexa::sLONG fThirdList = 0;                // excluded list
};
