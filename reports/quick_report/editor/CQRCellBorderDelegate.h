#pragma once
// The cell border dialog (form "DAZ Borders"): the six lines of the chosen cells edited with a
// pen (a style and a colour). Lines are kept as the report keeps them: left, top, horizontal
// inner, vertical inner, right, bottom; a style of 255 marks a line the cells do not share
// (mixed), which each cell then keeps as its own.
#include <array>
#include <string>

#include "reports/CQR_ReportLayout.h"

using CQR_Border = std::array<CQR_Line, 6>;

enum : size_t { kQRLineLeft = 0, kQRLineTop = 1, kQRLineHInner = 2, kQRLineVInner = 3, kQRLineRight = 4, kQRLineBottom = 5 };
constexpr nexa::sLONG kQRMixedLine = 255;

// Every line that differs from the other border's becomes mixed.
void QRMarkDiffering(CQR_Border& border, const CQR_Border& other);
// The lines of the edit that are not mixed replace the cell's; list cells take no vertical inner
// line.
void QRApplyBorder(CQR_Border& cell, const CQR_Border& edit, bool verticalInner);

class CQRCellBorderDelegate {
 public:
  // The check boxes in the dialog's order: top, horizontal inner, bottom, left, vertical inner, right.
  using Checks = std::array<nexa::sLONG, 6>;

  // The selection spans several columns (vertical inner lines) or several lines (horizontal).
  CQRCellBorderDelegate(const CQR_Border& start, bool columns, bool rows);
  void SetPen(nexa::sLONG style, nexa::sLONG color) { fStyle = style, fColor = color; }
  // A button or a check box clicked; false for a name that is none of the dialog's.
  bool ObjectClicked(const std::string& name);
  const CQR_Border& GetBorder() const { return fEdited; }
  const Checks& GetChecks() const { return fChecks; }
  // Which buttons the selection allows.
  bool IsEnabled(const std::string& name) const;

 private:
  void Opened();

  CQR_Border fStart, fEdited;
  nexa::sLONG fStyle = 2, fColor = 0;
  bool fColumns, fRows;
  Checks fChecks{};
};

// The dialog on a border; when accepted the border takes the edit. Whether it was accepted.
bool ShowCellBorderDialog(CQR_Border& border, bool columns, bool rows);
