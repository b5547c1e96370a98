#pragma once
// What a quick report holds beyond its columns as methods build it: its kind (a list or a cross
// table), its sort levels, the cells of its rows, their text styles and lines, the page header
// and footer, and the editor's settings. Rows of a list report: -1 the column titles, -2 the
// detail, 1 to N the subtotal of sort level N, -3 (or N + 1) the grand total, -4 the page header
// and -5 the page footer. A cross table has three columns and the rows 1 to 3.
#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/fundus/VString.h"

struct CQR_Cell {
  nexa::VString text;
  nexa::sLONG totals = 0;  // six bits, when the text is empty
};

struct CQR_FontInfo {
  nexa::sWORD font = 1;
  nexa::VString fontName;
  nexa::sWORD size = 12;
  nexa::uBYTE style = 0;  // 1 bold, 2 italic, 4 underline
  // The text's, the background and the alternate background (-1 for none), 0x00BBGGRR.
  nexa::sLONG colors[3] = {0, 0xFFFFFF, -1};
  nexa::sWORD alignment = 0;  // stored 0, 10, 11, 9
};

struct CQR_Line {
  nexa::sLONG thickness = 0;  // 0 to 4
  nexa::sLONG color = 0;
};

struct CQR_HeaderFooter {
  nexa::VString texts[3];  // left, centre, right
  nexa::sLONG height = 0;
  nexa::sLONG picturePosition = 1;
  std::string picture;  // the picture as a value stream holds it; empty for none
};

struct CQR_ReportLayout {
  nexa::sLONG kind = 0;  // 0 list, 1 cross table
  std::vector<nexa::sLONG> sortLevels;  // column numbers, negative descending
  std::vector<nexa::sWORD> levelValues;  // one per sort level
  std::map<nexa::sLONG, bool> rowFlags;
  std::map<std::pair<nexa::sLONG, nexa::sLONG>, CQR_Cell> cells;       // (column, row)
  std::map<std::pair<nexa::sLONG, nexa::sLONG>, CQR_FontInfo> styles;  // (column or 0, row)
  // Left, top, horizontal inner, vertical inner, right, bottom, as the file keeps them.
  std::map<std::pair<nexa::sLONG, nexa::sLONG>, std::array<CQR_Line, 6>> lines;
  CQR_HeaderFooter header, footer;
  nexa::sLONG settings[2] = {0, 0};        // ask for the destination; a mode 0 to 2
  nexa::sLONG editorOptions[7] = {1, 1, 1, 1, 1, 1, 0};
  nexa::sLONG selection[4] = {0, 0, 0, 0};  // first column and row, last column and row
  std::vector<nexa::sLONG> columnNumbers;    // the columns a plug-in's builder listed, 1-based
  nexa::sWORD margins[4] = {0, 0, 0, 0};     // left, top, right, bottom, points
  nexa::uBYTE withFrame = 0;
};
