#pragma once
// The compatibility layer's printing interface: a print record of 120 bytes in the classic
// layout, a printing port per open document, pages opened and closed on it, a sticky print
// error (128 aborts, 0 clears) and the two standard dialogs. Everything runs on the GUI thread.
//
// Printers: "PDF", the virtual printer whose documents are files (PDF by default, or one of the
// other output formats), and the destinations of a CUPS server when one answers (the document is
// made as PDF and sent to it as one job).
//
// The record's bytes the program reads, 16-bit values in the machine's order: 4 vertical and 6
// horizontal resolution, 8 page rectangle and 16 paper rectangle (top, left, bottom, right, in
// points, paper coordinates), 62 first page, 64 last page, 66 copies, 70 the idle procedure
// (32-bit). Bytes of this layer's own: 30 the orientation (0 portrait, 1 landscape), 34 the scale
// in percent.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/vuzorere/MacMemory.h"

namespace nexa {
class VDrawSurface;
}

constexpr nexa::sLONG kPrintRecordSize = 120;
constexpr nexa::sWORD kPrintAbortError = 128;
// The document could not be written (or sent).
constexpr nexa::sWORD kPrintWriteError = -1;
// No printer of that name, or no page open where one is needed.
constexpr nexa::sWORD kPrintNoPrinterError = -4101;

// The page setup as the layer keeps it in a print record.
struct QzPageSetup {
  nexa::sWORD paperWidth = 595, paperHeight = 842;  // portrait, in points
  bool landscape = false;
  nexa::sWORD scale = 100;  // percent
};
// The papers of the print options' table (PrFindPaper) by name, their portrait sizes in points; false for others.
bool GetPaperSize(const nexa::VString& name, nexa::sWORD& outWidth, nexa::sWORD& outHeight);
nexa::VString GetPaperName(nexa::sWORD width, nexa::sWORD height);
// The record's page setup; the record made consistent again from one (paper and page rectangles
// turned with the orientation, a margin of 18 points, the scale kept between 10 and 400).
QzPageSetup ReadPageSetup(vuzorere::Handle record);
void WritePageSetup(vuzorere::Handle record, const QzPageSetup& setup);

namespace vuzorere {

// Offsets of the fields of the print record that callers read and write.
constexpr size_t kPrVerticalResolution = 4, kPrHorizontalResolution = 6, kPrPageRect = 8, kPrPaperRect = 16;
constexpr size_t kPrFirstPage = 62, kPrLastPage = 64, kPrCopies = 66, kPrIdleProc = 70;
nexa::sWORD PrReadWord(Handle record, size_t offset);
void PrWriteWord(Handle record, size_t offset, nexa::sWORD value);
bool IsPrintRecord(Handle record);
// A new record holding a copy of 120 bytes (all zero without them); null when memory runs out.
Handle PrNewRecordFrom(const void* bytes);
// The record's 120 bytes copied out; nothing for no record or no destination.
void PrCopyRecord(Handle record, void* destination);

// What the virtual printer writes: the codes of the PDF printer's automatic saving.
// kNowhere: the document is made and thrown away (an output the printer cannot write).
enum class PrOutputFormat : nexa::sLONG { kNowhere = -1, kPDF = 0, kPNG = 1, kJPEG = 2, kBMP = 3, kPS = 6, kEPS = 7, kSVG = 14 };
// The formats the layer writes; false for the others.
bool IsPrOutputFormat(nexa::sLONG code);
// The file of page n (1 the first) of a document written one file per page: the path itself,
// then "<stem>-2<ext>", "<stem>-3<ext>"...
std::string PrPageFilePath(const std::string& path, nexa::sLONG page);
// True for the formats written one file per page (EPS, SVG and the pixel formats).
bool IsPrFilePerPage(PrOutputFormat format);
// The extension of an automatic-saving format code (".pdf" for codes it does not know).
const char* PrOutputFormatExtension(nexa::sLONG code);

// A printing port: one open document. Made and ended by the calls below only.
struct PrPort {
  ~PrPort();
  PrOutputFormat format = PrOutputFormat::kPDF;
  std::string path;          // the file (the first page's when one file per page)
  nexa::VString printer;     // "PDF" or a CUPS destination
  nexa::VString title;       // the document name
  double width = 595, height = 842, resolution = 72;  // the page, in points; pixels per inch
  nexa::VDrawSurface* document = nullptr;  // the multi-page surface (PDF, PS)
  nexa::VDrawSurface* page = nullptr;      // the open page's surface, drawn in points
  std::vector<uint8_t> bytes;              // the multi-page document's bytes
  std::vector<uint8_t> pageBytes;          // a one-page file's bytes (EPS, SVG)
  nexa::sLONG pages = 0;     // written
  nexa::sLONG begun = 0;     // written and dropped
  nexa::sLONG firstPage = 0; // the record's: the pages before it are drawn and dropped
  bool pageOpen = false;
  bool pageDropped = false;
  std::vector<std::string> files;          // written so far
};

// Open and close printing; they nest.
void PrOpen();
void PrClose();
nexa::sLONG PrOpenCount();
// Fills all 120 bytes with the current printer's defaults (A4 portrait at 72 dpi, one copy).
void PrintDefault(Handle record);
// Makes the record consistent; true when it had to change it.
bool PrValidate(Handle record);
// The standard dialogs: modal, true when confirmed, the record edited in place. The program
// installs what shows them (its forms); without one they answer cancelled.
using PrDialogHandler = bool (*)(Handle record);
void PrSetDialogHandlers(PrDialogHandler style, PrDialogHandler job);
bool PrStlDialog(Handle record);
bool PrJobDialog(Handle record);

// Where the virtual printer writes the next document, and as what; used by one document. Without
// one the document goes to the layer's destination (PrSetDestination), else nowhere (the open
// fails).
void PrSetNextOutput(const std::string& path, PrOutputFormat format);
bool HasPrNextOutput();
void PrClearNextOutput();
// The open document on the record (no port, no buffer: this layer makes its own): null on
// failure, with the print error set.
PrPort* PrOpenDoc(Handle record, PrPort* port = nullptr, void* buffer = nullptr);
// Ends the document and writes (or sends) it; a document of no page writes nothing. The port is
// gone afterwards.
void PrCloseDoc(PrPort* port);
// Drops a document unwritten (an aborted print).
void PrDisposePort(PrPort* port);
void PrOpenPage(PrPort* port, void* pageFrame = nullptr);
void PrClosePage(PrPort* port);
// Ends the open page leaving it out of the document: a page nothing was drawn on.
void PrDropPage(PrPort* port);
nexa::sWORD PrError();
void PrSetError(nexa::sWORD error);
// The general call: an 8-byte block, 16-bit operation code, 16-bit error, 32-bit reserved. Only
// operation 7 (made before each document) is known; others set the block's error to -4102.
void PrGeneral(uint8_t block[8]);
// The next document's name (for the job as the spooler shows it).
void PrSetDocumentName(const std::u16string& name);
nexa::VString PrGetDocumentName();
// The device of the current printing port: the open page's surface, null when none.
PrPort* PrGetCurrentPort();
nexa::VDrawSurface* PrGetPrinterSurface();
// The files the last closed document made (empty when it made none or was sent to a printer).
const std::vector<std::string>& PrGetLastFiles();
// Why the last document could not be written (its path and the system's reason); empty when it
// was, or when nothing says.
const std::string& PrGetWriteFailure();
nexa::sLONG PrGetLastPageCount();

// A document of a caller that keeps its own printer, file and paper (the legacy toolbox's
// printer services): made and written as the program's own documents are, sent as one job when
// the printer is a CUPS destination. It leaves the program's pending output, next document name,
// current port and print error alone: its errors are its own (0 when none).
struct PrDocumentRequest {
  nexa::VString printer;  // "PDF" (or empty) writes the file; a CUPS destination is sent the PDF
  std::string path;       // the PDF printer's file
  nexa::VString title;
  double width = 595, height = 842;  // the page, in points
};
PrPort* PrOpenOwnDocument(const PrDocumentRequest& request, nexa::sWORD& error);
bool PrOpenOwnPage(PrPort* port, nexa::sWORD& error);
// An error already set leaves the page unwritten.
bool PrCloseOwnPage(PrPort* port, nexa::sWORD& error);
// Ends, writes or sends the document; the port is gone afterwards (PrDisposePort drops one).
bool PrCloseOwnDocument(PrPort* port, nexa::sWORD& error);

// Record options: 100 the printer name (8-bit text; the get gives a copy the caller owns, as a
// string here); 10000 the record that replaces the current one (a plug-in's), as a handle.
constexpr nexa::sLONG kPrOptionPrinterName = 100, kPrOptionReplaceRecord = 10000;
bool PrGetRecordOptionText(Handle record, nexa::sLONG option, std::string& out);
bool PrSetRecordOptionText(Handle record, nexa::sLONG option, const std::string& value);
bool PrSetRecordOptionHandle(Handle record, nexa::sLONG option, Handle value);
// The record a plug-in put in place of the current one (option 10000), null when none.
Handle PrGetReplacementRecord();
// Disposes of a print record, once the layer has let go of what it holds of it (as the
// replacement record, it is forgotten).
void PrDisposeRecord(Handle record);
// Layer options: 61 the standard dialogs' own patches, 155 the start-up printing method, 1002
// the page setup's validation; the flag: a print job is under way. Both answer the old value.
nexa::sLONG PrSetLayerOption(nexa::sLONG selector, nexa::sLONG option, nexa::sLONG value);
nexa::sLONG PrGetLayerOption(nexa::sLONG option);
nexa::uBYTE PrSetLayerFlag(nexa::uBYTE value);
nexa::uBYTE PrGetLayerFlag();

// The printers: "PDF" first, then the CUPS server's destinations when one answers (asked each
// time: a server may come and go).
std::vector<nexa::VString> PrGetPrinters();
nexa::VString PrGetCurrentPrinter();
// False (and nothing changed) for a name no printer has.
bool PrSetCurrentPrinter(const nexa::VString& name);
constexpr const char* kPrPdfPrinterName = "PDF";
// Whether a CUPS server answers (a quick connect, no browsing).
bool PrIsCupsAvailable();
// The id of the last job sent to a CUPS printer (0 when none).
nexa::sLONG PrGetLastCupsJob();

}  // namespace vuzorere
