// The quick report as a ".qqr" file: the prefix 80 1A 00 02, then an IFF-85 FORM "REPT" in the
// writing machine's byte order (the reader takes either). Page header and footer groups, the
// report's kind, table and sorts, a group per column with a group per break line (innermost
// first, the grand total last), the output and its settings.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "legacy/compat/CIFF_File.h"
#include "platform/fundus/VStream.h"
#include "platform/fundus/VTextConverters.h"
#include "reports/ReportFields.h"
#include "reports/CQR_Document.h"
#include "reports/CQR_Output.h"
#include "reports/VQzPrintManager.h"
#include "resources/VLegacyConversions.h"

using namespace nexa;

namespace {

constexpr sLONG kQfREPT = IFFTag('R', 'E', 'P', 'T'), kQfHead = IFFTag('H', 'e', 'a', 'd'),
                kQfFutr = IFFTag('F', 'u', 't', 'r'), kQfCol = IFFTag('C', 'o', 'l', ' '),
                kQfBrek = IFFTag('B', 'r', 'e', 'k'), kQfVers = IFFTag('V', 'e', 'r', 's'),
                kQfMrgn = IFFTag('M', 'r', 'g', 'n'), kQfInfo = IFFTag('I', 'n', 'f', 'o'),
                kQfSort = IFFTag('S', 'o', 'r', 't'), kQfOutp = IFFTag('O', 'u', 't', 'p'),
                kQfHeit = IFFTag('H', 'e', 'i', 't'), kQfStrs = IFFTag('S', 't', 'r', 's'),
                kQfPICT = IFFTag('P', 'I', 'C', 'T'), kQfFont = IFFTag('F', 'o', 'n', 't'),
                kQfTfon = IFFTag('T', 'f', 'o', 'n'), kQfLfon = IFFTag('L', 'f', 'o', 'n'),
                kQfTBrd = IFFTag('T', 'B', 'r', 'd'), kQfBrdr = IFFTag('B', 'r', 'd', 'r'),
                kQfFild = IFFTag('F', 'i', 'l', 'd'), kQfVar = IFFTag('V', 'a', 'r', ' '),
                kQfFtxt = IFFTag('F', 't', 'x', 't'), kQfFrml = IFFTag('F', 'r', 'm', 'l'),
                kQfQzEd = IFFTag('Q', 'z', 'E', 'd'), kQfPRNT = IFFTag('P', 'R', 'N', 'T');
constexpr uWORD kQfMarker = 0x801A, kQfVersion = 2;
constexpr sLONG kQfVersionNumber = 0x00010000;
constexpr sLONG kQfMaxColumns = 1000, kQfMaxSorts = 30, kQfMaxPicture = 16 * 1024 * 1024;
// The reader's own code for a refused table: the engine's -1 means the end of a group.
constexpr sLONG kQfBadTableRead = -1001, kQfBadTable = -1, kQfBadOutput = -9, kQfBadForm = -7;

// A variable as column data: "$name", "<>name" or a plain name; anything else is a formula.
bool QfIsVariableName(const VString& data) {
  std::string text = data.ToUTF8();
  if (text.rfind("<>", 0) == 0)
    text.erase(0, 2);
  else if (!text.empty() && text[0] == '$')
    text.erase(0, 1);
  if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  for (const char c : text)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ' ' || (c & 0x80))) return false;
  return true;
}

bool QfIsDefault(const CQR_FontInfo& style) {
  const CQR_FontInfo none;
  return style.font == none.font && style.fontName.IsEmpty() && style.size == none.size && style.style == none.style &&
         style.colors[0] == none.colors[0] && style.colors[1] == none.colors[1] && style.colors[2] == none.colors[2] &&
         style.alignment == none.alignment;
}

bool QfIsDefault(const std::array<CQR_Line, 6>& lines) {
  for (const CQR_Line& line : lines)
    if (line.thickness != 0 || line.color != 0) return false;
  return true;
}

// --- writing ---------------------------------------------------------------------------------------

class QfWriter {
 public:
  QfWriter(const CQR_Document& document, CIFF_File& file) : fDocument(document), fLayout(document.GetLayout()), fFile(file) {}

  sLONG Write() {
    IFFGroupContext report;
    sLONG err = fFile.StartWriteGroup(kIFF_FORM, kIFFSizeUnknown, kQfREPT, &report);
    if (err == 0) err = Long(kQfVers, kQfVersionNumber);
    if (err == 0) err = Margins();
    if (err == 0) err = Band(kQfHead, fLayout.header, -4);
    if (err == 0) err = Band(kQfFutr, fLayout.footer, -5);
    if (err == 0) err = Info();
    if (err == 0 && !fLayout.sortLevels.empty()) err = Sorts();
    for (size_t c = 0; err == 0 && c < fDocument.GetColumns().size(); ++c) err = Column(sLONG(c + 1));
    if (err == 0 && fDocument.GetOutput()) err = Output();
    if (err == 0) err = PrintSettings();
    if (err == 0 && HasEditorState()) err = EditorState();
    const sLONG closed = fFile.EndWriteGroup();
    return err != 0 ? err : closed;
  }

 private:
  sLONG Long(sLONG id, sLONG value) {
    sLONG err = fFile.PutChunkHeader(id, 4);
    if (err == 0) err = fFile.PutLong(value);
    return err == 0 ? fFile.PutChunkEnd() : err;
  }
  sLONG Margins() {
    sLONG err = fFile.PutChunkHeader(kQfMrgn, 16);
    for (int i = 0; err == 0 && i < 4; ++i) err = fFile.PutLong(fLayout.margins[i]);
    return err == 0 ? fFile.PutChunkEnd() : err;
  }
  sLONG Font(sLONG id, sLONG column, sLONG row) {
    const auto found = fLayout.styles.find({column, row});
    const CQR_FontInfo style = found == fLayout.styles.end() ? CQR_FontInfo() : found->second;
    sLONG err = fFile.PutChunkHeader(id, kIFFSizeUnknown);
    if (err == 0) err = fFile.PutLong(style.colors[0]);
    if (err == 0) err = fFile.PutWord(style.font);
    if (err == 0) err = fFile.PutWord(style.size);
    if (err == 0) err = fFile.PutWord(style.alignment);
    if (err == 0) err = fFile.PutWord(sWORD(style.style));
    if (err == 0) err = fFile.WriteString(style.fontName);
    if (err == 0) err = fFile.PutLong(style.colors[1]);
    if (err == 0) err = fFile.PutLong(style.colors[2]);
    return err == 0 ? fFile.PutChunkEnd() : err;
  }
  sLONG Borders(sLONG id, sLONG column, sLONG row) {
    const auto found = fLayout.lines.find({column, row});
    const std::array<CQR_Line, 6> lines = found == fLayout.lines.end() ? std::array<CQR_Line, 6>() : found->second;
    sLONG err = fFile.PutChunkHeader(id, 30);
    for (size_t i = 0; err == 0 && i < lines.size(); ++i) {
      err = fFile.PutByte(uBYTE(lines[i].thickness));
      if (err == 0) err = fFile.PutLong(lines[i].color);
    }
    return err == 0 ? fFile.PutChunkEnd() : err;
  }
  sLONG Band(sLONG type, const CQR_HeaderFooter& band, sLONG row) {
    IFFGroupContext group;
    sLONG err = fFile.StartWriteGroup(kIFF_FORM, kIFFSizeUnknown, type, &group);
    if (err == 0) err = fFile.PutChunkHeader(kQfHeit, 2);
    if (err == 0) err = fFile.PutWord(sWORD(std::clamp<sLONG>(band.height, -32768, 32767)));
    if (err == 0) err = fFile.PutChunkEnd();
    if (err == 0) err = fFile.PutChunkHeader(kQfStrs, kIFFSizeUnknown);
    for (int i = 0; err == 0 && i < 3; ++i) err = fFile.WriteString(band.texts[i]);
    if (err == 0) err = fFile.PutChunkEnd();
    if (err == 0 && !band.picture.empty()) {
      err = fFile.PutChunkHeader(kQfPICT, kIFFSizeUnknown);
      if (err == 0) err = fFile.PutWord(sWORD(std::clamp<sLONG>(band.picturePosition - 1, 0, 2)));
      if (err == 0) err = fFile.PutLong(sLONG(band.picture.size()));
      if (err == 0) err = fFile.WriteBytes(band.picture.data(), sLONG(band.picture.size()));
      if (err == 0) err = fFile.PutChunkEnd();
    }
    if (err == 0) err = Font(kQfFont, 0, row);
    const sLONG closed = fFile.EndWriteGroup();
    return err != 0 ? err : closed;
  }
  sLONG Info() {
    sLONG err = fFile.PutChunkHeader(kQfInfo, 13);
    if (err == 0) err = fFile.PutLong(fLayout.kind);
    if (err == 0) err = fFile.PutLong(fDocument.GetTableNumber());
    if (err == 0) err = fFile.PutLong(Levels());
    if (err == 0) err = fFile.PutByte(fLayout.withFrame ? 1 : 0);
    return err == 0 ? fFile.PutChunkEnd() : err;
  }
  sLONG Sorts() {
    sLONG err = fFile.PutChunkHeader(kQfSort, sLONG(2 * fLayout.sortLevels.size()));
    for (size_t i = 0; err == 0 && i < fLayout.sortLevels.size(); ++i) err = fFile.PutWord(sWORD(fLayout.sortLevels[i]));
    return err == 0 ? fFile.PutChunkEnd() : err;
  }
  sLONG Levels() const { return fLayout.kind == 1 ? 3 : fDocument.CountBreakLevels(); }
  // The layout's row of break line k: a cross table's rows 1 to 3, else the subtotal rows and the
  // grand total.
  sLONG RowOfLevel(sLONG level) const { return fLayout.kind == 1 ? level + 1 : fDocument.RowOfBreakLevel(level); }
  static sLONG TitleRow() { return -1; }
  static sLONG DetailRow() { return -2; }

  sLONG Column(sLONG number) {
    const CQR_Column& column = fDocument.GetColumns()[size_t(number - 1)];
    IFFGroupContext group;
    sLONG err = fFile.StartWriteGroup(kIFF_FORM, kIFFSizeUnknown, kQfCol, &group);
    if (err == 0) err = Font(kQfTfon, number, TitleRow());
    if (err == 0) err = Font(kQfLfon, number, DetailRow());
    if (err == 0) err = fFile.PutChunkHeader(kQfInfo, kIFFSizeUnknown);
    if (err == 0) err = fFile.PutWord(sWORD(std::clamp<sLONG>(column.width, 0, 32767)));
    if (err == 0) err = fFile.PutByte(column.width < 1 ? 1 : 0);
    if (err == 0) err = fFile.PutByte(0);
    if (err == 0) err = fFile.PutByte(column.repeated ? 1 : 0);
    if (err == 0) err = fFile.PutByte(column.hidden ? 1 : 0);
    if (err == 0) err = fFile.WriteString(column.title);
    if (err == 0) err = fFile.WriteString(column.format);
    if (err == 0) err = fFile.PutByte(fDocument.IsRowShown(-1) ? 0 : 1);
    if (err == 0) err = fFile.PutByte(fDocument.IsRowShown(-2) ? 0 : 1);
    if (err == 0) err = fFile.PutChunkEnd();
    for (sLONG level = 0; err == 0 && level < Levels(); ++level) err = Break(number, level);
    if (err == 0) err = Data(column);
    if (err == 0) err = Borders(kQfTBrd, number, TitleRow());
    if (err == 0) err = Borders(kQfBrdr, number, DetailRow());
    const sLONG closed = fFile.EndWriteGroup();
    return err != 0 ? err : closed;
  }
  sLONG Break(sLONG number, sLONG level) {
    const sLONG row = RowOfLevel(level);
    const auto found = fLayout.cells.find({number, row});
    const CQR_Cell cell = found == fLayout.cells.end() ? CQR_Cell() : found->second;
    IFFGroupContext group;
    sLONG err = fFile.StartWriteGroup(kIFF_FORM, kIFFSizeUnknown, kQfBrek, &group);
    if (err == 0) err = Font(kQfFont, number, row);
    if (err == 0) err = fFile.PutChunkHeader(kQfInfo, kIFFSizeUnknown);
    if (err == 0) err = fFile.WriteString(cell.text);
    if (err == 0) err = fFile.PutWord(sWORD(cell.totals & 63));
    if (err == 0) err = fFile.PutByte(fDocument.IsRowShown(row) ? 0 : 1);
    if (err == 0) err = fFile.PutWord(fLayout.kind == 1 ? 0 : fDocument.GetBreakSpacing(level));
    if (err == 0) err = fFile.PutChunkEnd();
    if (err == 0) err = Borders(kQfBrdr, number, row);
    const sLONG closed = fFile.EndWriteGroup();
    return err != 0 ? err : closed;
  }
  // A field of the report's table, a variable by its name; a formula's text goes in a chunk of
  // our own, which other readers skip.
  sLONG Data(const CQR_Column& column) {
    if (column.field > 0) {
      sLONG err = fFile.PutChunkHeader(kQfFild, 12);
      if (err == 0) err = fFile.PutLong(fDocument.GetTableNumber());
      if (err == 0) err = fFile.PutLong(column.field);
      if (err == 0) err = fFile.PutLong(0);
      return err == 0 ? fFile.PutChunkEnd() : err;
    }
    if (column.data.IsEmpty()) return 0;
    sLONG err = fFile.PutChunkHeader(QfIsVariableName(column.data) ? kQfVar : kQfFtxt, kIFFSizeUnknown);
    if (err == 0) err = fFile.WriteString(column.data);
    return err == 0 ? fFile.PutChunkEnd() : err;
  }
  // The application's print settings as the print layer keeps them (this machine's order).
  sLONG PrintSettings() {
    std::vector<uBYTE> bytes;
    PrintRecordToBuffer(VQzPrintManager::GetPrintRecord(), bytes);
    return bytes.empty() ? 0 : fFile.PutChunk(kQfPRNT, sLONG(bytes.size()), bytes.data());
  }
  sLONG Output() {
    const CQR_Output* output = fDocument.GetOutput();
    sLONG err = fFile.PutChunkHeader(kQfOutp, kIFFSizeUnknown);
    if (err == 0) err = fFile.PutLong(output->GetCommandNumber());
    if (err == 0) err = output->SaveSettings(fFile);
    return err == 0 ? fFile.PutChunkEnd() : err;
  }

  // What the editor and the methods keep beyond the report itself, in a chunk of our own that
  // other readers skip: whether printing asks with its dialogs, the output's file, the editor's
  // settings and selection, the builder's column numbers and the sort levels' values.
  bool HasEditorState() const {
    const CQR_ReportLayout none;
    VString path;
    if (fDocument.GetOutput()) fDocument.GetOutput()->GetDestinationName(path);
    bool values = false;
    for (sWORD value : fLayout.levelValues) values = values || value != 0;
    return !fDocument.GetShowPrintDialog() || !path.IsEmpty() || values || !fLayout.columnNumbers.empty() ||
           !std::equal(std::begin(fLayout.settings), std::end(fLayout.settings), std::begin(none.settings)) ||
           !std::equal(std::begin(fLayout.editorOptions), std::end(fLayout.editorOptions), std::begin(none.editorOptions)) ||
           !std::equal(std::begin(fLayout.selection), std::end(fLayout.selection), std::begin(none.selection));
  }
  sLONG EditorState() {
    VString path;
    fDocument.GetOutput()->GetDestinationName(path);
    sLONG err = fFile.PutChunkHeader(kQfQzEd, kIFFSizeUnknown);
    if (err == 0) err = fFile.PutByte(fDocument.GetShowPrintDialog() ? 1 : 0);
    if (err == 0) err = fFile.WriteString(path);
    for (const sLONG value : fLayout.settings)
      if (err == 0) err = fFile.PutLong(value);
    for (const sLONG value : fLayout.editorOptions)
      if (err == 0) err = fFile.PutLong(value);
    for (const sLONG value : fLayout.selection)
      if (err == 0) err = fFile.PutLong(value);
    if (err == 0) err = fFile.PutLong(sLONG(fLayout.columnNumbers.size()));
    for (const sLONG value : fLayout.columnNumbers)
      if (err == 0) err = fFile.PutLong(value);
    if (err == 0) err = fFile.PutLong(sLONG(fLayout.levelValues.size()));
    for (const sWORD value : fLayout.levelValues)
      if (err == 0) err = fFile.PutWord(value);
    return err == 0 ? fFile.PutChunkEnd() : err;
  }

  const CQR_Document& fDocument;
  const CQR_ReportLayout& fLayout;
  CIFF_File& fFile;
};

// --- reading ---------------------------------------------------------------------------------------

// What a column group held, until the document's table is known to turn it into a column.
struct QfColumn {
  CQR_Column column;
  CQR_FontInfo title, detail;
  bool hasTitle = false, hasDetail = false;
  std::array<CQR_Line, 6> titleLines{}, detailLines{};
  bool titleHidden = false, detailHidden = false;
  sLONG fieldTable = 0, field = 0;
  struct Break {
    CQR_Cell cell;
    CQR_FontInfo style;
    bool hasStyle = false;
    std::array<CQR_Line, 6> lines{};
    bool hidden = false;
    sWORD spacing = 0;
  };
  std::vector<Break> breaks;
};

class QfReader : public CIFF_File {
 public:
  QfReader(VStream* stream, CQR_Document& document) : CIFF_File(stream), fDocument(document) {}
  sLONG GetForm(IFFGroupContext* context) override;

  CQR_ReportLayout layout;
  std::vector<QfColumn> columns;
  std::unique_ptr<CQR_Output> output;
  bool hasTable = false;
  // The first "PRNT" of the file, when the print layer took it as a record.
  bool printSettingsSeen = false;
  std::vector<uBYTE> printSettings;
  struct EditorState {
    bool read = false;
    bool printDialog = true;
    VString path;
    std::vector<sWORD> levelValues;
  } editor;

 private:
  template <typename Each>
  sLONG Chunks(Each each);
  sLONG Long(sLONG* out) { return ReadLongs(out, 4); }
  sLONG Word(sWORD* out) { return ReadWords(out, 2); }
  sLONG Byte(uBYTE* out) { return ReadBytes(out, 1); }
  sLONG Left() { return IFFChunkBytesLeft(GetCurrentContext()); }
  sLONG FontRecord(CQR_FontInfo& style);
  sLONG BorderRecord(std::array<CQR_Line, 6>& lines);
  sLONG Report();
  sLONG Band(CQR_HeaderFooter& band, sLONG row);
  sLONG Column();
  sLONG Break();
  sLONG Output();
  sLONG PrintSettingsChunk();
  sLONG ReadEditorState();

  CQR_Document& fDocument;
  sLONG fDepth = 0;
};

// Each chunk of the current group in turn, until its end.
template <typename Each>
sLONG QfReader::Chunks(Each each) {
  while (true) {
    const sLONG id = GetChunkHeader();
    if (id < 0) return id == kIFFEndMark ? 0 : id;
    const sLONG err = each(id);
    if (err != 0) return err;
  }
}

sLONG QfReader::GetForm(IFFGroupContext* context) {
  const sLONG type = context->subtype;
  // Groups nest no deeper than a break line in a column in the report.
  if (fDepth >= 3) return kIFFBadForm;
  IFFGroupContext inside;
  sLONG err = OpenReadGroup(&inside);
  if (err != 0) return err;
  ++fDepth;
  if (type == kQfREPT)
    err = Report();
  else if (type == kQfHead)
    err = Band(layout.header, -4);
  else if (type == kQfFutr)
    err = Band(layout.footer, -5);
  else if (type == kQfCol)
    err = Column();
  else if (type == kQfBrek)
    err = Break();
  --fDepth;
  CloseReadGroup();
  return err;
}

sLONG QfReader::FontRecord(CQR_FontInfo& style) {
  sLONG color = 0;
  sWORD words[4] = {0, 0, 0, 0};
  sLONG err = Long(&color);
  if (err == 0) err = ReadWords(words, 8);
  VString name;
  if (err == 0) err = ReadString(name);
  if (err != 0) return err;
  style.colors[0] = color;
  style.size = words[1];
  style.alignment = words[2];
  style.style = uBYTE(words[3] & 7);
  style.fontName = name;
  // The number the name has here, not the one it had where the file was written; the two
  // standard fonts go by the names this system gives them, which no other font has.
  VString standardName;
  if (words[0] == 0 || words[0] == 1) GetFontName(words[0], standardName);
  style.font = name.IsEmpty()                                               ? CQR_FontInfo().font
               : !standardName.IsEmpty() && name.EqualToString(standardName, true) ? words[0]
                                                                            : GetFontNumber(name);
  style.colors[1] = 0xFFFFFF;
  style.colors[2] = -1;
  if (Left() >= 4) Long(&style.colors[1]);
  if (Left() >= 4) Long(&style.colors[2]);
  return 0;
}

sLONG QfReader::BorderRecord(std::array<CQR_Line, 6>& lines) {
  for (CQR_Line& line : lines) {
    uBYTE thickness = 0;
    sLONG color = 0;
    sLONG err = Byte(&thickness);
    if (err == 0) err = Long(&color);
    if (err != 0) return err;
    line.thickness = std::min<sLONG>(thickness, 4);
    line.color = color;
  }
  return 0;
}

sLONG QfReader::Report() {
  return Chunks([this](sLONG id) -> sLONG {
    if (id == kIFF_FORM) return GetForm(GetCurrentContext());
    if (id == kQfMrgn) {
      sLONG margins[4] = {0, 0, 0, 0};
      if (const sLONG err = ReadLongs(margins, 16); err != 0) return err;
      for (int i = 0; i < 4; ++i) layout.margins[i] = sWORD(margins[i]);
    } else if (id == kQfInfo) {
      sLONG kind = 0, table = 0, levels = 0;
      uBYTE frame = 0;
      sLONG err = Long(&kind);
      if (err == 0) err = Long(&table);
      if (err == 0) err = Long(&levels);
      if (err == 0) err = Byte(&frame);
      if (err != 0) return err;
      layout.kind = kind == 1 ? 1 : 0;
      layout.withFrame = frame ? 1 : 0;
      // A document on a database takes only one of its tables; one without keeps the number.
      if (table < 0 || table > 32767 || !fDocument.AcceptsTableNumber(table)) return kQfBadTableRead;
      hasTable = true;
    } else if (id == kQfSort) {
      while (Left() >= 2 && sLONG(layout.sortLevels.size()) < kQfMaxSorts) {
        sWORD entry = 0;
        if (const sLONG err = Word(&entry); err != 0) return err;
        layout.sortLevels.push_back(entry);
        layout.levelValues.push_back(0);
      }
    } else if (id == kQfOutp) {
      return Output();
    } else if (id == kQfQzEd) {
      return ReadEditorState();
    } else if (id == kQfPRNT) {
      return PrintSettingsChunk();
    }
    return 0;  // "Vers" and what else a writer added: skipped
  });
}

sLONG QfReader::Band(CQR_HeaderFooter& band, sLONG row) {
  return Chunks([&](sLONG id) -> sLONG {
    if (id == kQfHeit) {
      sWORD height = 0;
      if (const sLONG err = Word(&height); err != 0) return err;
      band.height = height;
    } else if (id == kQfStrs) {
      for (VString& text : band.texts)
        if (const sLONG err = ReadString(text); err != 0) return err;
    } else if (id == kQfPICT) {
      sWORD alignment = 0;
      sLONG count = 0;
      sLONG err = Word(&alignment);
      if (err == 0) err = Long(&count);
      if (err != 0) return err;
      if (count < 0 || count > kQfMaxPicture) return kIFFBadForm;
      if (count > Left()) return kIFFShortChunk;
      // No bytes: the band keeps its picture.
      if (count == 0) return 0;
      std::string bytes(size_t(count), '\0');
      if (err = ReadBytes(bytes.data(), count); err != 0) return err;
      band.picture = std::move(bytes);
      band.picturePosition = std::clamp<sLONG>(alignment, 0, 2) + 1;
    } else if (id == kQfFont) {
      CQR_FontInfo style;
      if (const sLONG err = FontRecord(style); err != 0) return err;
      if (!QfIsDefault(style)) layout.styles[{0, row}] = style;
    }
    return 0;
  });
}

sLONG QfReader::Column() {
  if (sLONG(columns.size()) >= kQfMaxColumns) return kIFFBadForm;
  columns.emplace_back();
  return Chunks([this](sLONG id) -> sLONG {
    QfColumn& c = columns.back();
    if (id == kIFF_FORM) return GetForm(GetCurrentContext());
    if (id == kQfTfon || id == kQfLfon) {
      CQR_FontInfo& style = id == kQfTfon ? c.title : c.detail;
      if (const sLONG err = FontRecord(style); err != 0) return err;
      (id == kQfTfon ? c.hasTitle : c.hasDetail) = !QfIsDefault(style);
    } else if (id == kQfInfo) {
      sWORD width = 0;
      uBYTE automatic = 0, second = 0, repeat = 0, hidden = 0;
      sLONG err = Word(&width);
      if (err == 0) err = Byte(&automatic);
      if (err == 0) err = Byte(&second);
      if (err == 0) err = Byte(&repeat);
      if (err == 0) err = Byte(&hidden);
      if (err == 0) err = ReadString(c.column.title);
      if (err == 0) err = ReadString(c.column.format);
      if (err != 0) return err;
      c.column.width = automatic ? 0 : std::max<sLONG>(0, width);
      c.column.repeated = repeat != 0;
      c.column.hidden = hidden != 0;
      // The row flags came later: a file without them shows both rows.
      uBYTE titleHidden = 0, detailHidden = 0;
      if (Left() >= 1) Byte(&titleHidden);
      if (Left() >= 1) Byte(&detailHidden);
      c.titleHidden = titleHidden != 0;
      c.detailHidden = detailHidden != 0;
    } else if (id == kQfTBrd || id == kQfBrdr) {
      return BorderRecord(id == kQfTBrd ? c.titleLines : c.detailLines);
    } else if (id == kQfFild) {
      sLONG values[3] = {0, 0, 0};
      if (const sLONG err = ReadLongs(values, 12); err != 0) return err;
      c.fieldTable = sWORD(values[0]);
      // Field numbers are 16 bits without a sign, as the older flat form reads them.
      c.field = uWORD(values[1]);
      c.column.data.Clear();
    } else if (id == kQfVar || id == kQfFtxt) {
      c.field = 0;
      return ReadString(c.column.data);
    } else if (id == kQfFrml) {
      // A compiled formula's tokens cannot be read here: skipping them would leave a column that
      // shows nothing in a report read as if whole.
      return kQfBadForm;
    }
    return 0;
  });
}

sLONG QfReader::Break() {
  // A break line belongs to the column read last, inside its group or after it.
  if (columns.empty()) return kQfBadForm;
  QfColumn& c = columns.back();
  if (c.breaks.size() >= size_t(kQfMaxSorts + 1)) return 0;
  c.breaks.emplace_back();
  return Chunks([&](sLONG id) -> sLONG {
    QfColumn::Break& b = c.breaks.back();
    if (id == kQfFont) {
      if (const sLONG err = FontRecord(b.style); err != 0) return err;
      b.hasStyle = !QfIsDefault(b.style);
    } else if (id == kQfInfo) {
      sWORD operations = 0;
      sLONG err = ReadString(b.cell.text);
      if (err == 0) err = Word(&operations);
      if (err != 0) return err;
      b.cell.totals = operations & 63;
      uBYTE hidden = 0;
      sWORD spacing = 0;
      if (Left() >= 1) Byte(&hidden);
      if (Left() >= 2) Word(&spacing);
      b.hidden = hidden != 0;
      b.spacing = spacing;
    } else if (id == kQfBrdr) {
      return BorderRecord(b.lines);
    }
    return 0;
  });
}

sLONG QfReader::ReadEditorState() {
  uBYTE dialog = 1;
  sLONG err = Byte(&dialog);
  if (err == 0) err = ReadString(editor.path);
  for (sLONG& value : layout.settings)
    if (err == 0) err = Long(&value);
  for (sLONG& value : layout.editorOptions)
    if (err == 0) err = Long(&value);
  for (sLONG& value : layout.selection)
    if (err == 0) err = Long(&value);
  sLONG count = 0;
  if (err == 0) err = Long(&count);
  // Counts are bounded by the bytes the chunk has left.
  if (err == 0 && (count < 0 || count > Left() / 4)) err = kIFFBadForm;
  for (sLONG i = 0; err == 0 && i < count; ++i) {
    sLONG value = 0;
    err = Long(&value);
    layout.columnNumbers.push_back(value);
  }
  if (err == 0) err = Long(&count);
  if (err == 0 && (count < 0 || count > Left() / 2)) err = kIFFBadForm;
  for (sLONG i = 0; err == 0 && i < count; ++i) {
    sWORD value = 0;
    err = Word(&value);
    editor.levelValues.push_back(value);
  }
  if (err != 0) return err;
  editor.read = true;
  editor.printDialog = dialog != 0;
  return 0;
}

// Taken once per file; a record written in the other byte order is turned first. Bytes the print
// layer does not take as a record are left.
sLONG QfReader::PrintSettingsChunk() {
  if (printSettingsSeen) return 0;
  printSettingsSeen = true;
  const sLONG size = Left();
  if (size != kPrintRecordSize) return 0;
  std::vector<uBYTE> bytes(size_t(size), 0);
  if (const sLONG err = ReadBytes(bytes.data(), size); err != 0) return err;
  if (GetCurrentContext()->swap) SwapPrintRecordBytes(bytes.data());
  if (vuzorere::Handle record = NewPrintRecordFromBlock(size, bytes.data())) {
    PrintRecordToBuffer(record, printSettings);
    vuzorere::DisposeHandle(record);
  }
  return 0;
}

sLONG QfReader::Output() {
  sLONG code = 0;
  if (const sLONG err = Long(&code); err != 0) return err;
  // A kind not installed here (the report viewer among them) or settings it cannot read.
  output = NewReportOutput(&fDocument, code);
  if (!output || output->LoadSettings(*this) != 0) {
    output.reset();
    return kQfBadOutput;
  }
  return 0;
}

// --- the older flat layout (read only) ------------------------------------------------------------

// Big-endian fields at offsets of one record; what lies past its end reads as 0, so that a field
// never reaches beyond the bytes the file has.
struct QfFlat {
  const uBYTE* bytes;
  size_t size;
  uBYTE Byte(size_t at) const { return at < size ? bytes[at] : 0; }
  sWORD Word(size_t at) const { return sWORD(uWORD((Byte(at) << 8) | Byte(at + 1))); }
  // A length-prefixed string in the Mac set, in a field of that many bytes (length byte
  // included): its length is bounded by the field and by the record.
  VString Text(size_t at, size_t field) const {
    if (at >= size) return VString();
    const size_t length = std::min<size_t>({Byte(at), field - 1, size - at - 1});
    VString text;
    text.FromBlock(bytes + at + 1, VSize(length), VTC_MAC_ROMAN);
    return text;
  }
};

CQR_FontInfo QfFlatFont(sWORD number, sWORD size, sWORD justification, uBYTE style) {
  CQR_FontInfo font;
  font.font = number;
  if (number != CQR_FontInfo().font) GetFontName(number, font.fontName);
  // A number no font has here is drawn in the application font, as a later file would read it.
  if (font.fontName.IsEmpty()) font.font = CQR_FontInfo().font;
  font.size = size;
  font.alignment = justification;
  font.style = style & 7;
  return font;
}

constexpr size_t kQfFlatHeader = 834, kQfFlatBreak = 112, kQfFlatColumn = 194, kQfFlatColumnV0 = 174;
constexpr size_t kQfFlatMaxFile = 16 * 1024 * 1024;

// The header, then per column its record, its break records and a formula column's tokens. A
// file too short for its header is none; one that ends inside a column keeps the columns before
// it and says it was cut. Formulas of this layout are not kept: their columns have no data.
sLONG QfReadFlatLayout(VStream* stream, sLONG8 start, sLONG version, CQR_ReportLayout& layout,
                       std::vector<QfColumn>& columns) {
  const sLONG8 total = stream->GetSize() - start;
  if (total < sLONG8(kQfFlatHeader)) return kIFFNotIFF;
  if (total > sLONG8(kQfFlatMaxFile)) return kIFFBadForm;
  std::vector<uBYTE> file(size_t(total), 0);
  if (stream->SetPos(start) != VE_OK || stream->GetData(file.data(), file.size()) != VE_OK) return kIFFIOError;
  const QfFlat header{file.data(), kQfFlatHeader};
  layout.header.height = header.Word(0);
  layout.footer.height = header.Word(2);
  layout.margins[0] = header.Word(4);
  layout.margins[2] = header.Word(6);
  layout.styles[{0, -4}] = QfFlatFont(header.Word(10), header.Word(12), 0, header.Byte(18));
  layout.styles[{0, -5}] = QfFlatFont(header.Word(14), header.Word(16), 0, header.Byte(19));
  for (int i = 0; i < 3; ++i) {
    layout.header.texts[i] = header.Text(114 + 82 * size_t(i), 82);
    layout.footer.texts[i] = header.Text(360 + 82 * size_t(i), 82);
  }
  layout.withFrame = header.Byte(20) ? 1 : 0;
  const bool carriesFlags = header.Word(22) < 0;
  const sLONG sorts = std::clamp<sLONG>(header.Word(650), 0, 20);
  for (sLONG i = 0; i < sorts; ++i) {
    layout.sortLevels.push_back(header.Word(610 + 2 * size_t(i)));
    layout.levelValues.push_back(0);
  }
  const sLONG levels = std::clamp<sLONG>(header.Word(704), 0, kQfMaxSorts + 1);
  const auto hiddenBit = [&header](sLONG bit) { return (header.Byte(698 + size_t(bit) / 8) >> (bit % 8)) & 1; };
  const sLONG count = std::clamp<sLONG>(header.Word(28), 0, kQfMaxColumns);
  const size_t recordSize = version == 0 ? kQfFlatColumnV0 : kQfFlatColumn;
  // Version 0 lacks the 20 bytes at 132 to 151: the fields after them come 20 bytes earlier.
  const auto at = [version](size_t offset) { return version == 0 && offset >= 152 ? offset - 20 : offset; };
  size_t position = kQfFlatHeader;
  for (sLONG c = 0; c < count; ++c) {
    if (file.size() - position < recordSize + size_t(levels) * kQfFlatBreak) return kIFFShortChunk;
    const QfFlat record{file.data() + position, recordSize};
    position += recordSize;
    QfColumn read;
    CQR_Column& column = read.column;
    column.title = record.Text(0, 52);
    column.format = record.Text(62, 52);
    column.width = record.Byte(115) ? 0 : std::max<sWORD>(0, record.Word(at(172)));
    column.repeated = carriesFlags ? record.Byte(at(190)) != 0 : false;
    column.hidden = carriesFlags ? record.Byte(at(191)) != 0 : false;
    read.title = QfFlatFont(record.Word(52), record.Word(54), record.Word(56), record.Byte(58));
    read.detail = QfFlatFont(record.Word(at(158)), record.Word(at(160)), record.Word(at(162)), record.Byte(at(166)));
    read.hasTitle = !QfIsDefault(read.title);
    read.hasDetail = !QfIsDefault(read.detail);
    const bool isField = record.Byte(114) == 1;
    if (isField) {
      read.fieldTable = uWORD(record.Word(at(152)));
      read.field = uWORD(record.Word(at(154)));
    }
    if (c == 0) {
      read.titleHidden = hiddenBit(0);
      read.detailHidden = hiddenBit(1);
    }
    for (sLONG k = 0; k < levels; ++k) {
      const QfFlat line{file.data() + position, kQfFlatBreak};
      position += kQfFlatBreak;
      QfColumn::Break b;
      b.cell.text = line.Text(0, 52);
      b.cell.totals = line.Byte(59) & 31;
      b.style = QfFlatFont(line.Word(52), line.Word(54), line.Word(56), line.Byte(58));
      b.hasStyle = !QfIsDefault(b.style);
      // Bits 0 and 1 are the title and detail rows, the break records' follow from bit 2.
      b.hidden = hiddenBit(k + 2);
      read.breaks.push_back(b);
    }
    if (!isField) {
      // The formula's tokens, bounded by what is left.
      if (file.size() - position < 2) return kIFFShortChunk;
      const size_t tokens = size_t(uWORD((file[position] << 8) | file[position + 1]));
      position += 2;
      if (file.size() - position < tokens) return kIFFShortChunk;
      position += tokens;
    }
    columns.push_back(std::move(read));
  }
  return 0;
}

// The report's print settings become the application's, on the printer chosen now. A job in
// progress keeps the settings it started with.
void ApplyStoredPrintSettings(const std::vector<uBYTE>& record) {
  if (VQzPrintManager::Get()->GetOwner() != 0) return;
  VString printer;
  GetCurrentPrinterName(printer);
  ReplacePrintRecord(record.data(), false);
  if (!printer.IsEmpty()) SetCurrentPrinterName(printer);
}

}  // namespace

bool CQR_Document::AcceptsTableNumber(sLONG table) {
  if (!fBase && !fTable) {
    fTableNumber = table;
    return true;
  }
  return table > 0 && SetTableNumber(table);
}

sLONG CQR_Document::WriteToStream(VStream* stream) const {
  if (!stream || stream->OpenWriting() != VE_OK) return kIFFIOError;
  // The prefix is big-endian whatever the machine.
  const uBYTE prefix[4] = {uBYTE(kQfMarker >> 8), uBYTE(kQfMarker & 0xFF), 0, uBYTE(kQfVersion)};
  sLONG err = stream->PutData(prefix, 4) == VE_OK ? 0 : kIFFIOError;
  if (err == 0) {
    CIFF_File file(stream);
    file.SetStartPosition(4);
    IFFGroupContext top;
    err = file.OpenWrite(&top, kIFFSizeUnknown);
    if (err == 0) err = QfWriter(*this, file).Write();
  }
  stream->CloseWriting();
  return err;
}

sLONG CQR_Document::ReadFromStream(VStream* stream) {
  if (!stream || stream->OpenReading() != VE_OK) return kIFFIOError;
  fColumns.clear();
  fLayout = CQR_ReportLayout();
  uBYTE prefix[4] = {0, 0, 0, 0};
  sLONG err = stream->GetData(prefix, 4) == VE_OK ? 0 : kIFFIOError;
  QfReader reader(stream, *this);
  // Without the marker the file is of the older flat layout from its start; with it and another
  // version, of that layout after the prefix.
  const bool marked = ((prefix[0] << 8) | prefix[1]) == kQfMarker;
  const sLONG version = marked ? ((prefix[2] << 8) | prefix[3]) : 0;
  if (err == 0 && version != kQfVersion) {
    err = QfReadFlatLayout(stream, marked ? 4 : 0, version, reader.layout, reader.columns);
  } else if (err == 0) {
    reader.SetStartPosition(4);
    err = reader.ReadFile();
    if (err == kIFFEndMark || err == kIFFDone) err = 0;
  }
  stream->CloseReading();
  // What was read stays, up to a failure (none of it when the table was refused).
  if (err == kQfBadTableRead) return kQfBadTable;
  if (!reader.printSettings.empty()) ApplyStoredPrintSettings(reader.printSettings);
  CQR_ReportLayout& layout = fLayout;
  layout = reader.layout;
  const sLONG n = sLONG(layout.sortLevels.size());
  const auto rowOfLevel = [&](sLONG level) { return layout.kind == 1 ? level + 1 : (level >= n ? -3 : n - level); };
  const sLONG titleRow = -1, detailRow = -2;
  for (size_t i = 0; i < reader.columns.size(); ++i) {
    QfColumn& c = reader.columns[i];
    const sLONG number = sLONG(i + 1);
    CQR_Column column = c.column;
    if (c.field > 0) {
      VDBTableContext* table = fBase && c.fieldTable > 0 && c.fieldTable != fTableNumber
                                   ? fBase->GetTableContextByNumber(c.fieldTable, true)
                                   : fTable;
      VDBQzTableProxy* proxy = table ? table->GetTableProxy() : nullptr;
      if (proxy && FieldExists(proxy, c.field)) {
        column.data = FieldReferenceText(proxy, c.field);
      }
      column.field = table == fTable || !fTable ? c.field : 0;
    } else {
      column.field = 0;
    }
    if (c.hasTitle) layout.styles[{number, titleRow}] = c.title;
    if (c.hasDetail) layout.styles[{number, detailRow}] = c.detail;
    if (!QfIsDefault(c.titleLines)) layout.lines[{number, titleRow}] = c.titleLines;
    if (!QfIsDefault(c.detailLines)) layout.lines[{number, detailRow}] = c.detailLines;
    // The first column's flags decide for the rows.
    if (i == 0) {
      if (c.titleHidden) layout.rowFlags[titleRow] = false;
      if (c.detailHidden) layout.rowFlags[detailRow] = false;
    }
    // Break lines innermost first; a list report with more sort levels than a column has break
    // lines gets the missing ones at the front.
    const sLONG levels = layout.kind == 1 ? 3 : n + 1;
    const sLONG missing = std::max<sLONG>(0, levels - sLONG(c.breaks.size()));
    for (sLONG level = 0; level < levels; ++level) {
      if (level < missing) continue;
      const size_t at = size_t(level - missing);
      if (at >= c.breaks.size()) break;
      const QfColumn::Break& b = c.breaks[at];
      const sLONG row = rowOfLevel(level);
      if (!b.cell.text.IsEmpty() || b.cell.totals != 0) layout.cells[{number, row}] = b.cell;
      if (b.hasStyle) layout.styles[{number, row}] = b.style;
      if (!QfIsDefault(b.lines)) layout.lines[{number, row}] = b.lines;
      if (i == 0 && b.hidden) layout.rowFlags[row] = false;
      // The first column's spacing is the level's (the sort levels' values).
      if (i == 0 && layout.kind == 0 && level < n && size_t(n) == layout.levelValues.size() && b.spacing != 0)
        layout.levelValues[size_t(n - 1 - level)] = b.spacing;
    }
    fColumns.push_back(column);
  }
  if (layout.kind == 1) {
    // A cross table has its three columns: what a file gave the others goes with them.
    fColumns.resize(3);
    const auto pastThird = [](const auto& entry) { return entry.first.first > 3; };
    std::erase_if(layout.cells, pastThird);
    std::erase_if(layout.styles, pastThird);
    std::erase_if(layout.lines, pastThird);
  }
  if (reader.output) fOutput = std::move(reader.output);
  if (reader.editor.read) {
    fShowPrintDialog = reader.editor.printDialog ? 1 : 0;
    if (fOutput && !reader.editor.path.IsEmpty()) fOutput->SetDestinationName(reader.editor.path);
    // One value per sort level, as the sort levels read.
    for (size_t i = 0; i < layout.levelValues.size() && i < reader.editor.levelValues.size(); ++i)
      layout.levelValues[i] = reader.editor.levelValues[i];
  }
  ResolveColumnFields();
  return err;
}
