#include "reports/quick_report/editor/CQRCellBorderDelegate.h"

#include <vector>

#include "reports/ReportDialogs.h"

using namespace nexa;

namespace {

// Each check box and the line it stands for.
constexpr size_t kQrbCheckLines[6] = {kQRLineTop, kQRLineHInner, kQRLineBottom, kQRLineLeft, kQRLineVInner, kQRLineRight};
constexpr const char* kQrbChecks[6] = {"chkTop", "chkHInner", "chkBottom", "chkLeft", "chkVInner", "chkRight"};

const CQR_Line kQrbNone{0, 0};

}  // namespace

void QRMarkDiffering(CQR_Border& border, const CQR_Border& other) {
  for (size_t i = 0; i < border.size(); ++i)
    if (border[i].thickness != other[i].thickness || border[i].color != other[i].color) border[i] = {kQRMixedLine, -1};
}

void QRApplyBorder(CQR_Border& cell, const CQR_Border& edit, bool verticalInner) {
  for (size_t i = 0; i < cell.size(); ++i)
    if (edit[i].thickness != kQRMixedLine && (verticalInner || i != kQRLineVInner)) cell[i] = edit[i];
}

CQRCellBorderDelegate::CQRCellBorderDelegate(const CQR_Border& start, bool columns, bool rows)
    : fStart(start), fEdited(start), fColumns(columns), fRows(rows) {
  Opened();
}

void CQRCellBorderDelegate::Opened() {
  fEdited = fStart;
  fStyle = 2;
  fColor = 0;
  for (size_t k = 0; k < 6; ++k) {
    const CQR_Line& line = fEdited[kQrbCheckLines[k]];
    fChecks[k] = line.thickness >= 1 && line.thickness <= 4 ? 1 : 0;
  }
}

bool CQRCellBorderDelegate::IsEnabled(const std::string& name) const {
  if (name == "chkVInner" || name == "bColumn") return fColumns;
  if (name == "chkHInner" || name == "bRow") return fRows;
  if (name == "bAll") return fColumns && fRows;
  return true;
}

bool CQRCellBorderDelegate::ObjectClicked(const std::string& name) {
  if (!IsEnabled(name)) return true;
  const CQR_Line pen{fStyle, fColor};
  // Which lines a button gives the pen (the others get none), in the check boxes' order.
  const auto give = [&](std::array<bool, 6> lines) {
    for (size_t k = 0; k < 6; ++k) {
      fEdited[kQrbCheckLines[k]] = lines[k] ? pen : kQrbNone;
      fChecks[k] = lines[k] ? 1 : 0;
    }
  };
  if (name == "bRestore") Opened();
  else if (name == "bNone") give({false, false, false, false, false, false});
  else if (name == "bBottom") give({false, false, true, false, false, false});
  else if (name == "bBorder") give({true, false, true, true, false, true});
  else if (name == "bAll") give({true, true, true, true, true, true});
  else if (name == "bColumn") give({true, false, true, true, true, true});
  else if (name == "bRow") give({true, true, true, true, false, true});
  else if (name == "bOK") fStart = fEdited;
  else {
    for (size_t k = 0; k < 6; ++k) {
      if (name != kQrbChecks[k]) continue;
      // Off, the line goes back to what it was, not to none.
      fChecks[k] = fChecks[k] ? 0 : 1;
      fEdited[kQrbCheckLines[k]] = fChecks[k] ? pen : fStart[kQrbCheckLines[k]];
      return true;
    }
    return false;
  }
  return true;
}

bool ShowCellBorderDialog(CQR_Border& border, bool columns, bool rows) {
  CQRCellBorderDelegate delegate(border, columns, rows);
  // The pen: "vStyle" 0 to 4 and "vColor" (red in the lowest byte), read before each button.
  QzDialogTexts texts = {{"vStyle", VString("2")}, {"vColor", VString("0")}};
  std::vector<std::string> buttons = {"bRestore", "bNone", "bBottom", "bBorder", "bAll", "bColumn", "bRow"};
  for (const char* check : kQrbChecks) buttons.emplace_back(check);
  const auto clicked = [&delegate](const std::string& button, const QzDialogTexts& now) {
    sLONG style = 2, color = 0;
    ParseDialogNumber(now[0].second, style);
    ParseDialogNumber(now[1].second, color);
    delegate.SetPen(style >= 0 && style <= 4 ? style : 2, color);
    delegate.ObjectClicked(button);
  };
  if (!RunReportDialog("DAZ Borders", texts, buttons, clicked)) return false;
  delegate.ObjectClicked("bOK");
  border = delegate.GetBorder();
  return true;
}
