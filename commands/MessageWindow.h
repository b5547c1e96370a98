#pragma once
// The messages a process writes into its top window without data entry: a boxed message while
// it has one window, lines written like a typewriter (wrapped, scrolled up at the bottom) when it
// has more.
#include <vector>

#include "platform/fenestra/VView.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/pictor/VPictureData.h"

class VMessageView : public nexa::VContentView {
 public:
  VMessageView();

  // Writes the text: in box mode it replaces the box's text; else from the pen, wrapped at the
  // window's right edge, a carriage return going to the next line.
  void Write(const nexa::VString& text, bool box);
  // The pen at a character column and a line, kept inside the window.
  void MoveTo(nexa::GReal column, nexa::GReal line);
  // Everything goes; the pen is at the top left again.
  void Erase();
  // A record drawn with its form, shown under the messages until the window is erased.
  void ShowRecord(nexa::VPictureData* picture);
  nexa::VPictureData* GetRecordPicture() const { return fRecord.Get(); }

  // What shows: the written pieces with their pen positions (the left of the text, the top of
  // its line), or the box's text.
  struct Piece {
    nexa::GReal x, y;
    nexa::VString text;
  };
  const std::vector<Piece>& GetPieces() const { return fPieces; }
  const nexa::VString& GetBoxText() const { return fBoxText; }
  nexa::VPoint GetPen() const { return fPen; }
  nexa::GReal GetLineHeight() const { return fLineHeight; }
  nexa::GReal GetCharacterWidth() const { return fCharWidth; }
  nexa::GReal GetTextWidth(const nexa::VString& text) const { return fMetrics.GetTextWidth(text); }

  void DoDraw(nexa::VGraphicContext* gc, const nexa::VRect& updateRect) override;

 protected:
  ~VMessageView() override;

 private:
  nexa::VRect Frame() const;
  void NewLine();
  nexa::VRefPtr<nexa::VFont> fFont;
  nexa::VFontMetrics fMetrics;
  nexa::GReal fCharWidth = 0, fLineHeight = 0, fAscent = 0;
  nexa::VPoint fPen;
  std::vector<Piece> fPieces;
  bool fBox = false;
  nexa::VString fBoxText;
  nexa::VRefPtr<nexa::VPictureData> fRecord;
};

// The message view of the window; one is attached the first time (a window that shows a form
// has none: null).
VMessageView* GetMessageView(const nexa::VWindow& window);
