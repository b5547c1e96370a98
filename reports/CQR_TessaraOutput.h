#pragma once
// The report as a SYLK text (the symbolic link spreadsheet format) for the Tessara viewer: an
// identification record, a format record per shown column and its fonts, then a cell format
// record and a cell record per cell, each record ended by a carriage return. The text goes to
// the target the output was made with; without one it goes to a new window of the viewer's
// area (the plug-in 13000), and is dropped when that plug-in is not loaded.
#include <map>
#include <string>

#include "reports/CQR_Output.h"
#include "reports/CQR_ReportLayout.h"

// Writes the records; the indexes of formats and fonts are handed out in the order written and
// found again by the caller's keys.
class SylkReport {
 public:
  SylkReport();
  void Format(nexa::sLONG key, const nexa::VString& format);
  void Font(nexa::sLONG key, const CQR_FontInfo& font);
  // Position fields only where they change; 0 keys (or unknown ones) leave their field out.
  void CellFormat(nexa::sLONG x, nexa::sLONG y, nexa::sLONG formatKey, nexa::sLONG fontKey, char alignment);
  void Cell(nexa::sLONG x, nexa::sLONG y, const nexa::VString& text);
  void End();
  nexa::sLONG GetLastY() const { return fLastY; }
  const std::u16string& GetText() const { return fText; }

 private:
  void Position(nexa::sLONG x, nexa::sLONG y);
  void Append(std::string_view ascii);
  void Record();

  std::map<nexa::sLONG, nexa::sLONG> fFonts, fFormats;
  std::u16string fText;
  nexa::sLONG fLastX = 0, fLastY = 0;
};

class CQR_TessaraOutput : public CQR_Output {
 public:
  // With a target, the finished text goes there (the target stays the caller's).
  explicit CQR_TessaraOutput(CQR_Document* document, nexa::VString* target = nullptr);
  ~CQR_TessaraOutput() override;

  bool BeginOutput() override;
  void EndOutput() override;
  void BeginTitleLine() override;
  void PutTitleCell(const nexa::VString* title, const CQR_Column& column, nexa::sLONG kind, bool first,
                    bool last) override;
  void BeginLine(nexa::sLONG kind) override;
  void PutCell(std::vector<nexa::VString> values, const CQR_Column& column, nexa::sLONG kind,
               bool repeated) override;
  nexa::sLONG GetCommandNumber() const override { return kQRTessaraOutputCommand; }

  // The text of the last run.
  const nexa::VString& GetText() const { return fLastText; }

  // Font keys: the title font of column n is -n, its detail font 100 n, the font of its break
  // level k (from 1) 1000 n + k, so that no two collide.
  static nexa::sLONG TitleFontKey(nexa::sLONG n) { return -n; }
  static nexa::sLONG DetailFontKey(nexa::sLONG n) { return 100 * n; }
  static nexa::sLONG BreakFontKey(nexa::sLONG n, nexa::sLONG k) { return 1000 * n + k; }

 private:
  SylkReport* fWriter = nullptr;
  nexa::VString* fTarget;
  nexa::VString fLastText;
  nexa::sLONG fRow = 0, fCell = 0;
};

// Whether the viewer (the plug-in 13000 with its "_Tessara" area) is loaded: asked each time, as
// plug-ins come and go with the database.
bool IsReportViewerAvailable();

// The alignment letter of a justification: C centred, R right, L the rest (automatic too).
char SylkAlignment(nexa::sWORD justification);
