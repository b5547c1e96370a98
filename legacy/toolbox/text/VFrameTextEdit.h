#pragma once
// The frame that edits styled text: one native text engine kept on the frame's window
// rectangle, fed the frame's mouse, key, focus and idle events, with the toolbox's text API over
// it (property bits, character styles by scope, justification, plain and RTF text, edit
// commands, measuring and drawing, a drop hook, spell checking) and a modified flag.
#include <memory>
#include <string>
#include <vector>

#include "legacy/toolbox/text/NativeTextEdit.h"
#include "legacy/toolbox/views/VFrame.h"

class IDataObject;
class IDropTarget;

namespace oldbox {

class VDragDropProperties;
class VFrameTextEdit;
class VKeySwitch;
class VClic;
class VIntlMgr;
class VPainter;
class VShape;
class VString;

// What a drop hands the frame's drop handler.
class VFrameTextEditDropInfo {
 public:
  virtual ~VFrameTextEditDropInfo() = default;
  sLONG GetPosition() const { return fPosition; }
  void SetPosition(sLONG index) { fPosition = index; }
  // A copy of the bytes with two zero bytes after them; kind 1 RTF, 2 UTF-16, 3 and 4 8-bit.
  void SetData(const void* bytes, sLONG length, sLONG kind);
  sLONG GetKind() const { return fKind; }
  // The data as text: RTF gives its plain text.
  void GetText(VString& out) const;

 private:
  sLONG fPosition = 0;
  std::vector<uint8_t> fData;
  sLONG fLength = 0;
  sLONG fKind = 3;
};

using VFrameTextEditDropHandler = sLONG (*)(VFrameTextEdit* frame, VFrameTextEdit* sameFrame,
                                            VFrameTextEditDropInfo* info, void* userValue);

class VFrameTextEdit : public VFrame {
 public:
  // flags: the property bits the frame starts with; point: the engine's two values (the
  // margins of a multi-line frame), or none.
  VFrameTextEdit(VView* view, uLONG flags, sLONG x, sLONG y, sLONG width, sLONG height, const sLONG* point = nullptr);
  ~VFrameTextEdit() override;

  // ---- The frame's own operations.
  void SetPosition(sLONG x, sLONG y, sLONG redraw) override;
  void SetSize(sLONG width, sLONG height, sLONG redraw) override;
  void Draw(VPainter& painter) override;
  bool MouseDown(VClic& click) override;
  bool MouseUp(VClic& click) override;
  sLONG KeyDown(VKeySwitch& key) override;
  void ContentChanged() override { fModified = 1; }
  void LoseFocus(VFrame* next) override;
  void TakeFocus() override;
  void Idle(bool mouseDown) override;
  void SetHidden(bool flag) override;
  // A frame drawn into a window that is not its own (a plug-in area's) cannot take the window
  // server's focus: its engine is told it has, or no longer has, the keys, so that it shows its
  // caret and its selection while it takes them.
  void SetEngineFocused(bool flag);
  // Drags of the toolbox (and the host's, which arrive as such) offering text reach the engine's
  // window as drags of text and RTF: its drop target offers them to the owner, else inserts.
  // None while the engine takes no drops or is read-only.
  VDragDropProperties* GetDragDropProperties() override;
  void DragTrack(VDragger& dragger, sLONG x, sLONG y, sLONG phase, VObject* info) override;
  void Drop(VDragger& dragger, sLONG x, sLONG y, VObject* info) override;

  // The key as the engine replays it (the toolbox's record of it, its character code in the Mac
  // set); unicode, when given, is the character typed, which the engine types instead.
  sLONG HandleKeyRecord(const VKeyEventRecord& record, UniChar unicode = 0);
  // A key given by its UTF-16 character (or one of the toolbox's control codes: the arrows 28 to
  // 31, Home 1, End 4, backspace 8, delete 127...) and the toolbox's modifiers (0x100 the
  // command key, Ctrl here, 0x200 shift, 0x800 option).
  sLONG HandleCharacter(UniChar character, sWORD modifiers);

  // ---- Text.
  virtual sLONG GetText(std::u16string& out, sLONG from = 0, sLONG to = -1);
  virtual void GetStyledText(std::string& out, sLONG from = 0, sLONG to = -1);
  virtual void Cut();
  virtual void Copy();
  virtual void Paste();
  virtual void Undo();
  virtual bool CanUndo();
  virtual void Redo();
  virtual bool CanRedo();
  virtual void ClearUndo();
  virtual void Clear();
  virtual void InsertDroppedText(const std::u16string& text, bool styled, sLONG position, bool move, bool forceCopy);
  virtual void SetActive(bool flag);
  virtual void Refresh();
  virtual bool IsInputMethodEnabled() const;
  virtual void EnableInputMethod(bool flag);
  virtual void SetText(const std::u16string& text, bool intoSelection = false);

  // ---- Properties.
  void SetProperty(uLONG bit, bool on);
  bool GetProperty(uLONG bit) const;
  void SetProperties(uLONG bits);
  uLONG GetProperties() const;

  // ---- Character styles: scope 0 the whole text, 1 the selection; getters answer 0 when
  // uniform and written.
  sLONG GetFontName(std::string& out, sLONG scope);
  sLONG GetFontSize(double& out, sLONG scope);
  sLONG GetFontSize(sLONG& out, sLONG scope);
  sLONG GetBold(sWORD& flag, sLONG scope) { return GetStyleFlag(flag, scope, 0); }
  sLONG GetItalic(sWORD& flag, sLONG scope) { return GetStyleFlag(flag, scope, 1); }
  sLONG GetUnderline(sWORD& flag, sLONG scope) { return GetStyleFlag(flag, scope, 2); }
  sLONG GetStrikeout(sWORD& flag, sLONG scope) { return GetStyleFlag(flag, scope, 3); }
  void SetFontName(const char* name, sLONG scope);
  void SetFont(sWORD fontNumber, sLONG scope);
  void SetFontSize(double size, sLONG scope);
  void SetCharset(sLONG charset, sLONG scope);
  void SetBold(bool flag, sLONG scope) { SetStyleFlag(flag, scope, 0); }
  void SetItalic(bool flag, sLONG scope) { SetStyleFlag(flag, scope, 1); }
  void SetUnderline(bool flag, sLONG scope) { SetStyleFlag(flag, scope, 2); }
  void SetStrikeout(bool flag, sLONG scope) { SetStyleFlag(flag, scope, 3); }
  // Colours in the toolbox's form: red in the low half of the first word, green in its high
  // half, blue in the low half of the second; 16 bits each.
  void SetTextColor(uLONG redGreen, uLONG blue, sLONG scope);
  void SetTextBackColor(uLONG redGreen, uLONG blue, sLONG scope);
  sLONG GetTextColor(COLORREF& out, sLONG scope);
  sLONG GetTextBackColor(COLORREF& out, sLONG scope);
  void SetAutoTextColor(sLONG scope);
  void SetBackgroundColor(COLORREF colour);
  sLONG GetSelectionStyle(std::string* name, double* size, sLONG* bold, sLONG* italic, sLONG* underline,
                          sLONG* strikeout, COLORREF* textColour, COLORREF* backColour, sLONG* justification, sLONG mask);
  void SetSelectionStyle(const char* name, double size, sLONG bold, sLONG italic, sLONG underline, sLONG strikeout,
                         COLORREF textColour, COLORREF backColour, sLONG justification, sLONG mask);

  // ---- Paragraphs and view.
  void SetJustification(sLONG kind, bool selectionOnly);
  sLONG GetJustification();
  void SetInsets(sLONG left, sLONG top, sLONG right, sLONG bottom);
  void Scroll(sLONG delta, sLONG unit, bool byLines);
  void ScrollToSelection(bool end);
  sLONG GetFirstVisibleCharacter();
  sLONG GetLineCount();
  sLONG CharFromPoint(sLONG x, sLONG y);
  void PointFromChar(sLONG index, sLONG& x, sLONG& y);

  // ---- Selection and text.
  void SelectAll();
  void GetSelection(sLONG& start, sLONG& end, sLONG* startIsActive = nullptr);
  void SetSelection(sLONG start, sLONG end);
  void SetStyledData(const std::string& rtf, bool intoSelection);
  void SetMaxLength(sLONG count);
  sLONG GetMaxLength() const;
  bool FindText(const std::u16string& text, sLONG& start, sLONG& end, sLONG options);
  bool IsModified(bool commitComposition = false, bool quiet = false);
  void SetModified(bool flag);
  // Typing that the key filter lets mark the text changed.
  void SetModifiedFlagFromTyping() { fModified = 1; }
  void SetResolution(double dpi);
  sLONG SetKeyFilter(sLONG kinds, sLONG events, const std::vector<NativeKeyEntry>* keys);
  void GetKeyFilter(sLONG& kinds, sLONG& events, std::vector<NativeKeyEntry>* keys) const;
  void SetLinksNeedControl(bool flag);
  bool GetLinksNeedControl() const;
  VFrameTextEditDropHandler SetDropHandler(VFrameTextEditDropHandler handler, void* userValue);
  void UpdateEngineBounds(sLONG mode);
  void SetBounds(sLONG left, sLONG top, sLONG width, sLONG height, sLONG redraw);
  // The size the text takes (in points of the frame); exact measures on the current device.
  void Measure(sLONG& width, sLONG& height, bool exact, bool fitLines);
  // Into the painter's device at the shape's place.
  void DrawInto(VPainter* painter, sLONG x, sLONG y, sLONG width, sLONG height, bool forcePicture);
  void CheckSpelling();

  NativeTextEdit* GetEngine() const { return fEngine; }
  // The engine's own window (the frame's native window stays its toolbox window's).
  HWND GetEngineWindow() const { return fEngine ? fEngine->GetControlWindow() : nullptr; }

 private:
  win32::RECT EngineRect() const;
  // Ctrl+A, C, V, X, Z, Y (their control codes; shift with Z redoes): false for another code.
  bool EditShortcut(uBYTE code, bool shift);
  void ShowChanges();
  sLONG GetStyleFlag(sWORD& flag, sLONG scope, int which);
  void SetStyleFlag(bool flag, sLONG scope, int which);
  static sLONG OnDrop(NativeTextEdit* engine, const void* bytes, sLONG length, sLONG kind, const VPoint& point,
                      void* data);
  IDropTarget* DropTargetOfEngine() const;
  win32::POINT DragPoint(sLONG x, sLONG y) const;

  NativeTextEdit* fEngine = nullptr;
  sLONG fSavedTransparent = 0;
  uBYTE fModified = 0;
  VFrameTextEditDropHandler fDropHandler = nullptr;
  void* fDropHandlerData = nullptr;
  sLONG fJustificationCache = -1;
  double fResolution = 0, fScreenResolution = 96;
  std::unique_ptr<VDragDropProperties> fDropProperties;
  IDataObject* fDragData = nullptr;  // of the drag over the frame, one reference
};

// Guards: no redraw, and no automatic scrolling, for their lifetime.
class VNoDrawFrameTextEdit {
 public:
  explicit VNoDrawFrameTextEdit(VFrameTextEdit* frame);
  virtual ~VNoDrawFrameTextEdit();

 private:
  sLONG fSavedNoRedraw = 0;
  VFrameTextEdit* fFrame;
};

class VNoAutoScrollFrameTextEdit {
 public:
  explicit VNoAutoScrollFrameTextEdit(VFrameTextEdit* frame);
  virtual ~VNoAutoScrollFrameTextEdit();

 private:
  sLONG fSavedAutoVScroll = 0, fSavedAutoHScroll = 0;
  VFrameTextEdit* fFrame;
};

// The window the engines of a toolbox window's frames are children of.
HWND GetTextParentWindow(void* nativeWindow);

}  // namespace oldbox
