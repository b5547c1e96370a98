#pragma once
// A multi-style text record of the old model: characters (offsets count characters, not
// bytes), style runs, a destination rectangle whose width the lines are word-wrapped to, a view
// rectangle, a justification and a selection. It measures and draws through the port's own
// text (QDCairo's pinned fonts), so that what it lays out is what the port draws. The style runs
// cross the scrap in the 'styl' layout: a 16-bit count, then 20 bytes a run (start, line
// height, ascent, font, face, filler, size, red, green, blue).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vuzorere/quickdraw/QDPort.h"

namespace vuzorere {

struct QDTextStyle {
  int16_t font = kFontApplication, size = 12;
  uint8_t face = 0;
  QDColor colour = kColorBlack;
  bool operator==(const QDTextStyle&) const = default;
};

struct QDStyleRun {
  int32_t start = 0;
  QDTextStyle style;
  bool operator==(const QDStyleRun&) const = default;
};

// Which parts of a style an operation sets or found continuous.
enum QDStyleMode : int16_t { kStyleFont = 1, kStyleFace = 2, kStyleSize = 4, kStyleColour = 8, kStyleAll = 15,
                             kStyleToggleFace = 0x20 };

class QDStyledText {
 public:
  static constexpr int32_t kMaxLength = 32767;
  // Bytes of one run in the scrap layout.
  static constexpr size_t kScrapRunSize = 20;

  QDRect dest, view;
  int16_t justification = 0;  // 0 left, 1 centre, -1 right, -2 left whatever the script
  int32_t selStart = 0, selEnd = 0;
  bool active = false;

  QDStyledText() = default;
  QDStyledText(const QDRect& destRect, const QDRect& viewRect) : dest(destRect), view(viewRect) {}

  const std::u32string& Text() const { return fText; }
  std::string Utf8() const { return Utf8(0, Length()); }
  std::string Utf8(int32_t from, int32_t to) const;
  int32_t Length() const { return int32_t(fText.size()); }
  const std::vector<QDStyleRun>& Runs() const { return fRuns; }
  // The text and its runs replaced (runs that start past the text are dropped; one run of the
  // given style when there are none); the selection is put at the end.
  void SetText(const std::u32string& chars, std::vector<QDStyleRun> runs, const QDTextStyle& fallback = {});
  QDTextStyle StyleAt(int32_t offset) const;

  // The 'styl' bytes of [from, to) (starts made relative to from).
  std::vector<uint8_t> StyleScrap(int32_t from, int32_t to) const;
  // Runs read from 'styl' bytes: false when the count or a run passes the bytes, or a start
  // goes backwards or past `length`.
  static bool ParseStyleScrap(const uint8_t* data, size_t size, int32_t length, std::vector<QDStyleRun>& out);

  // Line starts again for the destination's width.
  void Recalculate();
  int32_t LineCount() const { return int32_t(fLineStarts.size()); }
  int32_t LineStart(int32_t line) const { return fLineStarts[size_t(line)]; }  // from 0
  int16_t LineHeight(int32_t line) const { return fLineHeights[size_t(line)]; }
  // The height of lines first to last (from 1, limited to the lines there are).
  int32_t TextHeight(int32_t first, int32_t last) const;

  // Draws the lines into the port within the destination, clipped to the view; the selection
  // is inverted when the record is active.
  void Draw(QDPort& port) const;
  // The character offset nearest a point, and the pen position of an offset (its line's top).
  int32_t OffsetAt(QDPoint pt) const;
  QDPoint PointOfOffset(int32_t offset) const;
  // The selection's highlight, a rectangle a line.
  std::vector<QDRect> HighlightRects() const;

  // The selection replaced by the characters in a style (the style at the insertion point when
  // none is given); false, and nothing changed, past kMaxLength.
  bool Insert(const std::u32string& chars, const QDTextStyle* style = nullptr);
  bool InsertStyled(const std::u32string& chars, const std::vector<QDStyleRun>& runs);
  void DeleteSelection();
  // A key: 8 deletes backwards, 127 forwards, 28 to 31 move the caret, others are typed.
  void Key(char32_t ch);
  void SetSelection(int32_t start, int32_t end);
  // Whether the selection (or the caret's style) has one value of each part of `mode`; the
  // parts that have one are left in `mode`.
  bool ContinuousStyle(int16_t& mode, QDTextStyle& style) const;
  // The parts of `mode` set over the selection (the face toggled with kStyleToggleFace: on when
  // any character lacks it).
  void SetStyle(int16_t mode, const QDTextStyle& style);

 private:
  struct Piece {
    int32_t start, end;
    QDTextStyle style;
  };
  std::vector<Piece> PiecesOf(int32_t from, int32_t to) const;
  int32_t WidthOf(int32_t from, int32_t to) const;
  int32_t LineLeft(int32_t line) const;
  int32_t LineOf(int32_t offset) const;
  void Normalize();
  void SplitAt(int32_t offset);

  std::u32string fText;
  std::vector<QDStyleRun> fRuns{QDStyleRun{}};
  std::vector<int32_t> fLineStarts{0};
  std::vector<int16_t> fLineHeights{16}, fLineAscents{12};
};

// UTF-8 and characters (malformed bytes become U+FFFD).
std::u32string QDDecodeUTF8(const std::string& utf8);
std::string QDEncodeUTF8(const std::u32string& chars);

}  // namespace vuzorere
