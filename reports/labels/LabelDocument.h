#pragma once
// The application's one label layout: the sheet (paper, margins, rows and columns of labels,
// their size and gaps, the fill order, the first label used) and the drawing of one label as a
// list of elements (texts, rectangles, rounded rectangles, ovals, lines, pictures, field
// lists), or a form of the table used as the label; the method run per record or per label and
// how many labels a record gets. All lengths are 16-bit points; a rectangle is top, left,
// bottom, right; names are length-prefixed strings of the Mac character set in fixed fields,
// kept as their bytes.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/fundus/VString.h"

using QzLabelRect = std::array<nexa::sWORD, 4>;
using QzLabelName = std::array<nexa::uBYTE, 42>;

constexpr nexa::sWORD kLabelMaxElements = 500;
constexpr nexa::sWORD kLabelMaxCells = 25;  // rows and columns

// The "none" pattern of the editor's pattern list 1300 (its pattern 20): every bit set, so that
// an element whose colour is not marked "none" shows its colour alone.
constexpr std::array<nexa::uBYTE, 8> kLabelNonePattern{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

enum LabelElementKind : nexa::sWORD {
  kLabelText = 1,
  kLabelRectangle = 2,
  kLabelRoundRect = 3,
  kLabelOval = 4,
  kLabelLine = 5,
  kLabelPicture = 6,
  kLabelFieldList = 7
};

struct LabelElement {
  nexa::uBYTE selected = 0, inside = 0;  // transient
  QzLabelRect bounds{};                  // editing-area coordinates at zoom 1
  std::array<nexa::uBYTE, 8> framePattern{}, fillPattern{};
  nexa::uBYTE style = 0;  // 1 bold, 2 italic, 4 underline, 8 outline, 16 shadow
  nexa::sWORD textLength = 0;
  std::vector<nexa::uBYTE> text;  // Mac character set; a field list's display text
  QzLabelName format{}, fontName{};
  nexa::sWORD font = 0, lineWidth = 0, frameBackColor = 0, frameColor = 0, reservedWord = 0, size = 0,
              justification = 0, kind = kLabelText, fillBackColor = 0, fillColor = 0, fieldType = 0, fieldCount = 0;
  // (table, field); a negative field starts a new line.
  std::vector<std::pair<nexa::sWORD, nexa::sWORD>> fields;
  std::vector<nexa::uBYTE> picture;  // QuickDraw picture bytes
  std::array<nexa::sLONG, 4> reserved{1, 2, 3, 4};

  bool operator==(const LabelElement&) const = default;
};

class LabelDocument {
 public:
  // A new document on the print record (120 bytes; none when empty): margins from its paper
  // and page, 7 rows of 2 labels of 255 x 113, no element.
  explicit LabelDocument(const std::vector<nexa::uBYTE>& printRecord = {});

  // Transient.
  QzLabelRect previewArea1{}, previewArea2{}, previewMargins{}, labelFrame{}, editingArea{};
  double previewScale = 1.0, zoom = 1.0;
  nexa::uBYTE areaActive = 0, labelDrawn = 0, previewDrawn = 0, layoutChanged = 0;
  nexa::sWORD currentTool = 1, dropTarget = -1, lastHit = -1;
  // Kept.
  QzLabelRect paper{}, page{};
  nexa::uBYTE sizeMode = 0, horizontalSheet = 0, fillDown = 0, methodPerLabel = 0;
  nexa::sWORD labelWidth = 255, labelHeight = 113, firstLabel = 1, rows = 7, columns = 2;
  nexa::sWORD topMargin = 0, bottomMargin = 0, leftMargin = 0, rightMargin = 0;
  nexa::sWORD horizontalGap = 0, verticalGap = 0, labelsPerRecord = 1, layoutForm = -1;
  QzLabelName layoutFormName{}, reservedName{}, methodName{};
  std::vector<nexa::uBYTE> printSettings;  // the layout's print record; empty when none
  std::array<nexa::sLONG, 3> reserved{1, 2, 3};
  nexa::sLONG unit = 1;  // 1 points, 2 millimetres, 3 centimetres, 4 inches
  std::array<nexa::uBYTE, 256> documentName{};
  // Entry 0 is the scratch entry, never an element; elements are 1 to GetElementCount().
  std::vector<LabelElement> elements;

  nexa::sWORD GetElementCount() const { return nexa::sWORD(elements.size() - 1); }
  LabelElement& Element(nexa::sWORD n) { return elements[size_t(n)]; }
  const LabelElement& Element(nexa::sWORD n) const { return elements[size_t(n)]; }
  // False (nothing added) past 500 elements.
  bool AddElement(const LabelElement& element);
  void DeleteElements() { elements.resize(1); }
  // The transient fields as after a read.
  void ResetTransient();
  // The margins from the paper and the page (page edges minus paper edges).
  void MarginsFromPaper();
  // The first label kept within the sheet: at most rows x columns, at least 1.
  void ClampFirstLabel();

  static LabelElement ScratchElement();
};

// Short strings of the fixed fields.
QzLabelName MakeLabelName(const nexa::VString& text);
nexa::VString LabelNameText(const nexa::uBYTE* name, size_t width);

// Where label n (1-based, in fill order) of a sheet of rows x columns lies: column and row,
// 1-based, filled across each row first or down each column first.
void GetLabelCell(nexa::sLONG n, nexa::sLONG rows, nexa::sLONG columns, bool fillDown, nexa::sLONG& outColumn,
                  nexa::sLONG& outRow);
