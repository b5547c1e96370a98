#pragma once
// Where a quick report run goes. The report engine (CQR_Document::Run) knows only this interface:
// it opens the output, begins pages, writes the title row and one line per record, and closes it;
// each kind turns the same calls into printed pages, a preview or a text file. A document owns
// exactly one output; a new document starts with the printer.
#include <memory>
#include <string>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class CIFF_File;
class CQR_Document;
struct CQR_Column;

// The number each kind answers: also the report editor's command that picks the kind, and what
// a report file stores for it.
constexpr nexa::sLONG kQRPrinterOutputCommand = 2500;
constexpr nexa::sLONG kQRFileOutputCommand = 2501;
constexpr nexa::sLONG kQRTessaraOutputCommand = 2503;
constexpr nexa::sLONG kQRHTMLOutputCommand = 2504;

// The title line and the lines of cells an output of its own kind gives, declared at once in its
// class.
#define QZ_REPORT_LINE_OVERRIDES                                                                        \
  void PutTitleCell(const nexa::VString* title, const CQR_Column& column, nexa::sLONG kind, bool first, \
                    bool last) override;                                                                \
  void EndTitleLine() override;                                                                         \
  void BeginLine(nexa::sLONG kind) override;                                                            \
  void PutCell(std::vector<nexa::VString> values, const CQR_Column& column, nexa::sLONG kind,           \
               bool repeated) override

class CQR_Output : public nexa::VObject {
 public:
  explicit CQR_Output(CQR_Document* document) : fDocument(document) {}
  ~CQR_Output() override = default;

  // Whether a line of that height still fits on the page; outputs without pages never fill.
  virtual bool IsPageFull(nexa::sLONG /*height*/) { return false; }
  // False: the run is abandoned (the reason in the document's error). EndOutput follows anyway.
  virtual bool BeginOutput() = 0;
  virtual void EndOutput() {}
  // False: no more pages.
  virtual bool BeginPage() {
    fPageOpen = true;
    return true;
  }
  virtual void EndPage() { fPageOpen = false; }
  bool IsPageOpen() const { return fPageOpen; }

  // Line kinds: -1 the title row, 1 a detail line.
  virtual void BeginTitleLine() {}
  virtual void PutTitleCell(const nexa::VString* /*title*/, const CQR_Column& /*column*/, nexa::sLONG /*kind*/,
                            bool /*first*/, bool /*last*/) {}
  virtual void EndTitleLine() {}
  virtual void BeginLine(nexa::sLONG /*kind*/) {}
  // The values of one cell (a cell of a subtable may hold several); kept by the output until EndLine.
  virtual void PutCell(std::vector<nexa::VString> /*values*/, const CQR_Column& /*column*/, nexa::sLONG /*kind*/,
                       bool /*repeated*/) {}
  virtual nexa::sLONG GetLineHeight() { return 0; }
  // Points left blank below the last line; only outputs with pages have any.
  virtual void AddSpace(nexa::sLONG /*points*/) {}
  virtual void EndLine() {}

  virtual nexa::sLONG GetCommandNumber() const = 0;
  // The file the output writes (empty for the printer).
  virtual void GetDestinationName(nexa::VString& out) const { out.Clear(); }
  // The file a file output writes; the others have none.
  virtual void SetDestinationName(const nexa::VString& /*path*/) {}
  virtual bool IsCancelled() { return false; }
  // The kind's own settings in a report file's output chunk, after the command number; 0 or
  // the file's error code. The reader is positioned inside the chunk.
  virtual nexa::sLONG SaveSettings(CIFF_File& /*file*/) const { return 0; }
  virtual nexa::sLONG LoadSettings(CIFF_File& /*file*/) { return 0; }

  CQR_Document* GetDocument() const { return fDocument; }

 protected:
  CQR_Document* fDocument;  // not owned: the document owns its output
  bool fPageOpen = false;
};

// An output that writes one file, whole, when the run ends (a temporary file renamed over the
// target, in a folder made when missing): a run that fails leaves the old file.
class CQR_FileWritingOutput : public CQR_Output {
 public:
  CQR_FileWritingOutput(CQR_Document* document, std::string path) : CQR_Output(document), fPath(std::move(path)) {}
  void GetDestinationName(nexa::VString& out) const override { out = nexa::VString(fPath.c_str()); }
  void SetDestinationName(const nexa::VString& path) override { fPath = path.ToUTF8(); }
  const std::string& GetPath() const { return fPath; }

 protected:
  // False, the run stopped with the reason, when there is no file to write.
  bool OpenFile();
  // The bytes as the file, unless the run failed meanwhile; a failed write stops the run.
  void CloseFile(const std::string& bytes);

 private:
  std::string fPath;
  bool fOpen = false;
};

// A new output of the kind the command number names, writing to the path when it writes a file
// (an HTML page from the template, the default page for none); null for a number that names no
// kind installed here.
// A header or footer text with its marks filled: "#p" the page number, "#d" the date, "#h" the
// time, in either case.
nexa::VString ExpandBandText(const nexa::VString& text, nexa::sLONG page);

std::unique_ptr<CQR_Output> NewReportOutput(CQR_Document* document, nexa::sLONG command,
                                            const std::string& path = std::string(),
                                            const nexa::VString& htmlTemplate = nexa::VString());
