#pragma once
// A picture field or picture variable in a form: the picture shown by a viewer in one of the
// display formats (see VPictureViewer.h), edited with cut, copy, paste, clear, Backspace and
// Delete, imported from and exported to picture files, dragged out and dropped in, and the
// mouse over it reported in picture coordinates in the process variables Mousex and Mousey.
#include "forms/objects/controls/VFormFrame_Base.h"
#include "platform/pictor/CSVGDocument.h"

namespace nexa {
class VColor;
class VFile;
class VPicture;
}  // namespace nexa
class VPictureViewer;

// The event a picture field raises when the user scrolls its picture.
constexpr nexa::sLONG kFormEventPictureScrolled = 59;

class VFormObject_Picture : public VFormFrame_Base {
 public:
  VFormObject_Picture(VFormContext* context, VObjectRecord* record, nexa::sLONG page, VDataSource* source);
  ~VFormObject_Picture() override;

  // The display format: stored as the one-character format of code 16 + format; a format that
  // is not a picture one reads as 2 (scaled to fit).
  virtual void SetDisplayFormat(nexa::sLONG format);
  virtual nexa::sLONG GetDisplayFormat() const;

  VPictureViewer* GetViewer() const;
  // The current picture (a copy); empty when the value is none.
  void GetPicture(nexa::VPicture& outPicture) const;
  // The SVG document the SVG commands read from the picture and may have changed: shown in place
  // of the picture's own SVG data while the picture is the one it was read from, and dropped once
  // the picture changes. Null when none.
  nexa::CSVGDocument* GetSVGDocument() const;
  // Keeps the document (retained; null drops it) and shows it.
  void SetSVGDocument(nexa::CSVGDocument* document);
  // Keeps a document read from the picture and not changed: nothing shown differs.
  void KeepSVGDocument(nexa::CSVGDocument* document);
  // A form point in picture coordinates; (-1, -1) outside the picture.
  nexa::VPoint PointToPicture(const VFormPoint& point, bool offset) const;
  void UpdateMousePosition(const VFormPoint& point);

  // Import: a readable picture file becomes the value (event 45). False when the file is not
  // a picture the codecs read.
  bool ImportPictureFile(const nexa::VFile& file);
  // Export: the picture encoded by the codec of the kind (".png", ".jpg"...) into the file. The
  // file is written under a temporary name and renamed when complete, so a picture that cannot
  // be encoded leaves what the file held.
  nexa::VError ExportPictureFile(const nexa::VFile& file, const nexa::VString& kind) const;
  // The items of the contextual menu: "dfCenter"... "dfTile", "cut", "copy", "paste", "clear",
  // "import", "export".
  void DoContextMenuCommand(const nexa::VString& command);
  nexa::sLONG GetModificationCount() const { return fModificationCount; }

  // What the viewer tells the field.
  void PictureMoved();
  void ViewerChanged(bool scrolled);

  // --- VFormObject ---
  nexa::sLONG GetObjectType() const override { return 4; }
  void SetFormat(const nexa::VString& text, nexa::sLONG mode) override;
  void SetScrollBars(nexa::sLONG horizontal, nexa::sLONG vertical, nexa::sLONG mode) override;
  void GetScrollBars(bool* outHorizontal, bool* outVertical) const override;
  // In format 4: scrolls so that the point shows (negative: keep that coordinate).
  void SetScrollPosition(nexa::sLONG vertical, nexa::sLONG horizontal, bool force);
  void GetScrollPosition(nexa::sLONG* outVertical, nexa::sLONG* outHorizontal) const;
  // Enterable unless shown only (kind 1) or its entry attributes say not.
  bool IsEntryAllowed(nexa::sLONG mode = 0) const override;
  bool Undo() override { return true; }
  bool Redo() override { return true; }
  bool Cut() override;
  bool Copy() override;
  bool Paste() override;
  bool Clear() override;
  bool SelectAll() override { return false; }
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  bool DrawForPrint(nexa::VGraphicContext* context) override;
  void DrawFocus(nexa::VGraphicContext* context) override;
  void GetDropPosition(nexa::sLONG* outFirst, nexa::sLONG* outSecond) const override;
  bool CanShowContextMenu() const override { return IsContextMenuEnabled(); }
  void SetContextMenuEnabled(bool flag) { fContextMenuEnabled = flag; }
  bool IsContextMenuEnabled() const { return fContextMenuEnabled; }
  VLayoutObjectFontSpec* GetFontSpec() const override { return nullptr; }
  VFormObject* Duplicate(VDuplicateFromObjectParam& parameters) override;
  void Idle() override {}
  void MouseDown(const VFormMouseEvent& event) override;
  void MouseEnter(const VFormPoint& point) override;
  void MouseMove(const VFormPoint& point) override;
  // A press held on the picture: the mouse position follows it, and the dialog watching the
  // form's events (IFormDialogObserver) hears of each move and of the release.
  void TrackMouse(const VFormPoint& point) override;
  void MouseUp(const VFormMouseEvent& event) override;
  void MouseLeave(const VFormPoint& point) override;
  bool MouseWheel(const VFormWheelEvent& event) override;
  bool KeyDown(const VFormKeyEvent& event) override;
  nexa::sLONG GotFocus(nexa::sLONG cause) override;
  bool LostFocus(bool raiseEvent) override;
  void Loaded(nexa::sLONG mode) override;
  void Attach(nexa::sLONG mode) override;
  void Detach(nexa::sLONG mode) override;
  void BoundsChanged(const nexa::VRect& before, const nexa::VRect& after) override;
  void GetEditCommandStates(uint8_t* states, bool* outUseDefaults) override;
  bool CanTakeFocus(nexa::sLONG cause) const override;
  bool IsActiveKind() const override { return true; }
  bool Update(bool force) override;
  void FillDragScrap(const VFormMouseEvent& event, nexa::VScrap* scrap, nexa::sLONG* ioAnswer) override;
  bool GetDragText(nexa::VString& outText) const override {
    outText.Clear();
    return false;
  }
  void ReceiveDroppedValue(nexa::VScrap* drag) override;
  bool DoCanAcceptDrag(nexa::VScrap* drag, bool fromSameProcess) override;
  void DoDragEnter(nexa::VScrap* drag, nexa::sLONG* ioAnswer) override;
  void DoDragOver(nexa::VScrap* drag, nexa::sLONG* ioAnswer) override;
  void DoDragLeave(nexa::VScrap* drag) override;
  void DoReceiveDrag(nexa::VScrap* drag, nexa::sLONG* ioAnswer) override;

 private:
  void NotifyDialogObserver(nexa::sLONG code);
  void UpdateViewer();
  bool IsSVGDocumentOf(const nexa::VPicture& picture) const;
  void UpdateViewerBounds(bool redraw);
  void GetBackground(bool& outTransparent, nexa::VColor& outColor) const;
  // Writes the picture as the value, counts the change and raises event 45.
  void StoreEditedPicture(const nexa::VPicture& picture);
  bool TakesDroppedPictures(nexa::VScrap* drag) const;
  void ShowContextMenu(const VFormMouseEvent& event);
  bool IsMirrored() const;

  nexa::sLONG fModificationCount = 0;
  nexa::VRefPtr<nexa::CSVGDocument> fSVGDocument;
  nexa::VRect fViewerBounds;
  bool fFormatChanged = true;
  nexa::VPoint fDropPosition{-1, -1};
  nexa::sLONG fAttachCount = 0;
  bool fContextMenuEnabled = true;
};
