#pragma once
// SYLK: an "ID;P" line, one "C" line per cell with its row (Y) and column (X) and its value
// (K), then an "E" line.
#include "data/IE.h"

class SYLK_IE : public IE {
 public:
  using IE::IE;
  nexa::sWORD OpenImportFile() override;
  nexa::sWORD AnalyseImportFile() override;
  int GetFormatCode() const override { return kIE_SYLK; }
  QZ_IE_RECORD_OVERRIDES;
  bool WriteQuoted(const nexa::VString& text);
  bool WriteCellValue(IE_Field& column, nexa::sLONG row);
  static nexa::VString UnescapeText(const nexa::VString& text);
  // The next line, with the lines a quoted text of a cell holds; false at the input's end.
  bool ReadCellLine(std::string& out);
  uint8_t GetLineEndCode() const;

 private:
  bool fCut = false;           // the file ends before its final "E" line
  bool fCutReported = false;
};

// The parts of a SYLK line between its ";" separators; ";;" stands for a ";" inside a part.
std::vector<std::string> SplitSylkLine(const std::string& line);
