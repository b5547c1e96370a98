#pragma once
// The printer services (WINSPOOL and the printing calls of GDI) and the movable global memory
// blocks they exchange, over the one printer of this system: "PDF", reached through the driver
// "winspool" on the port "PDF:". It prints at 600 dpi with no unprintable margin; a document is
// a PDF file written whole when it ends (to DOCINFOA's output when given, else where the
// document-path routine the program installs puts it), its pages the paper the settings name.
// The documents are made and written by the program's print back end, as its own are.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/gdi/Gdi.h"

namespace win32 {

using HANDLE = void*;
using HWND = void*;
using HGLOBAL = void*;
using SHORT = int16_t;

// ---- Movable global memory (refused, not followed, when not a live block).
enum : UINT { GMEM_FIXED = 0x0, GMEM_MOVEABLE = 0x2, GMEM_ZEROINIT = 0x40 };
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
// Null when freed; the block itself when it is not one.
HGLOBAL GlobalFree(HGLOBAL block);
size_t GlobalSize(HGLOBAL block);

// ---- The profile: [windows] device holds the default printer as "device,driver,port".
DWORD GetProfileStringA(const char* section, const char* key, const char* fallback, char* out, DWORD size);

// ---- Printer settings: the public part of a DEVMODEA, 156 bytes.
enum : DWORD {
  DM_ORIENTATION = 0x1, DM_PAPERSIZE = 0x2, DM_PAPERLENGTH = 0x4, DM_PAPERWIDTH = 0x8, DM_SCALE = 0x10,
  DM_COPIES = 0x100, DM_DEFAULTSOURCE = 0x200, DM_PRINTQUALITY = 0x400, DM_COLOR = 0x800, DM_DUPLEX = 0x1000,
  DM_YRESOLUTION = 0x2000, DM_TTOPTION = 0x4000, DM_COLLATE = 0x8000, DM_FORMNAME = 0x10000,
  DM_ICMMETHOD = 0x800000, DM_ICMINTENT = 0x1000000, DM_MEDIATYPE = 0x2000000, DM_DITHERTYPE = 0x4000000,
};
enum : SHORT { DMORIENT_PORTRAIT = 1, DMORIENT_LANDSCAPE = 2 };
enum : SHORT { DMCOLOR_MONOCHROME = 1, DMCOLOR_COLOR = 2 };
enum : SHORT { DMBIN_AUTO = 7 };
enum : SHORT { DMPAPER_LETTER = 1, DMPAPER_A4 = 9 };
constexpr int CCHDEVICENAME = 32, CCHFORMNAME = 32;

struct DEVMODEA {
  char dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion, dmDriverVersion, dmSize, dmDriverExtra;
  DWORD dmFields;
  SHORT dmOrientation, dmPaperSize, dmPaperLength, dmPaperWidth, dmScale, dmCopies, dmDefaultSource, dmPrintQuality;
  SHORT dmColor, dmDuplex, dmYResolution, dmTTOption, dmCollate;
  char dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel, dmPelsWidth, dmPelsHeight, dmDisplayFlags, dmDisplayFrequency;
  DWORD dmICMMethod, dmICMIntent, dmMediaType, dmDitherType, dmReserved1, dmReserved2, dmPanningWidth,
      dmPanningHeight;
};
static_assert(sizeof(DEVMODEA) == 156, "the public part of a DEVMODEA");

// The names a dialog hands back: offsets in characters from the block's start.
struct DEVNAMES {
  WORD wDriverOffset, wDeviceOffset, wOutputOffset, wDefault;
};

// The paper of a Windows paper code (DMPAPER), portrait, in hundredths of a millimetre; 0 x 0
// for codes without a size and outside 1 to 68.
void GetPaperCodeSize(int code, LONG& width, LONG& height);
// The paper of printer settings as it lies, in hundredths of a millimetre: its code's size, else
// (a custom code or one without a size) the settings' own width and length; landscape turns it.
struct DEVMODEA;
void GetSettingsPaper(const DEVMODEA& settings, bool landscape, LONG& width, LONG& height);

// ---- Printers.
enum : DWORD { PRINTER_ACCESS_USE = 0x8 };
struct PRINTER_DEFAULTSA {
  char* pDatatype = nullptr;
  DEVMODEA* pDevMode = nullptr;
  DWORD DesiredAccess = 0;
};
BOOL OpenPrinterA(const char* name, HANDLE* out, const PRINTER_DEFAULTSA* defaults);
BOOL ClosePrinter(HANDLE printer);
enum : DWORD { DM_OUT_BUFFER = 2, DM_IN_PROMPT = 4, DM_IN_BUFFER = 8 };
constexpr LONG IDOK = 1, IDCANCEL = 2;
// Mode 0: the bytes the printer's settings take. DM_OUT_BUFFER: its defaults (merged with the
// input's fields under DM_IN_BUFFER, each checked) into out; IDOK, or a negative error.
LONG DocumentPropertiesA(HWND owner, HANDLE printer, const char* device, DEVMODEA* out, const DEVMODEA* in,
                         DWORD mode);

// A device context on the printer with the settings (its defaults without); an information
// context (CreateICA) measures but prints nothing. Null for a device that is not a printer.
HDC CreateDCA(const char* driver, const char* device, const char* output, const DEVMODEA* settings);
HDC CreateICA(const char* driver, const char* device, const char* output, const DEVMODEA* settings);

struct DOCINFOA {
  int cbSize = 20;
  const char* lpszDocName = nullptr;
  const char* lpszOutput = nullptr;
  const char* lpszDatatype = nullptr;
  DWORD fwType = 0;
};
// A job number above 0, or SP_ERROR (the last error says why: a folder that cannot be written
// is ERROR_ACCESS_DENIED or ERROR_PATH_NOT_FOUND).
constexpr int SP_ERROR = -1;
int StartDocA(HDC dc, const DOCINFOA* info);
int StartPage(HDC dc);
int EndPage(HDC dc);
// Writes the document (a document of no page writes no file): SP_ERROR when it could not be
// written.
int EndDoc(HDC dc);
// Drops the document: nothing is written.
int AbortDoc(HDC dc);

// ---- The common print dialogs (COMDLG32). Each is a form of the program's, run through the
// routine the program installs (headless, its dialog responder answers); without one the dialog
// is cancelled.
enum : DWORD {
  PD_ALLPAGES = 0x0, PD_SELECTION = 0x1, PD_PAGENUMS = 0x2, PD_NOSELECTION = 0x4, PD_PRINTTOFILE = 0x20,
  PD_RETURNDC = 0x100, PD_USEDEVMODECOPIESANDCOLLATE = 0x40000,
};
enum : DWORD { PSD_MARGINS = 0x2, PSD_INHUNDREDTHSOFMILLIMETERS = 0x8 };
struct PRINTDLGA {
  DWORD lStructSize = 66;
  HWND hwndOwner = nullptr;
  HGLOBAL hDevMode = nullptr;
  HGLOBAL hDevNames = nullptr;
  HDC hDC = nullptr;
  DWORD Flags = 0;
  WORD nFromPage = 0, nToPage = 0, nMinPage = 0, nMaxPage = 0, nCopies = 0;
};
struct PAGESETUPDLGA {
  DWORD lStructSize = 84;
  HWND hwndOwner = nullptr;
  HGLOBAL hDevMode = nullptr;
  HGLOBAL hDevNames = nullptr;
  DWORD Flags = 0;
  POINT ptPaperSize;  // as the paper lies
  RECT rtMinMargin;
  RECT rtMargin;      // left, top, right, bottom
};
// The dialog's texts by variable name, as they start and, once confirmed, as they were left.
struct DialogText {
  std::string name, value;
};
using DialogFormProc = bool (*)(const char* form, std::vector<DialogText>& texts);
// The previous one comes back.
DialogFormProc SetDialogFormProc(DialogFormProc proc);
// The program's form of that name over the texts; false when cancelled or without a runner.
bool RunDialogForm(const char* form, std::vector<DialogText>& texts);
// "PrintDialog": vPrinter, vRange ("all" or "pages"), vFrom, vTo, vCopies, ck_ToFile. Without
// settings the printer's defaults are made; hDevMode and hDevNames are the dialog's afterwards.
BOOL PrintDlgA(PRINTDLGA* dialog);
// "PageSetup": vPaper (a paper code's name or number), vOrientation (1 or 2), vScale and
// vMarginLeft, vMarginTop, vMarginRight, vMarginBottom (millimetres).
BOOL PageSetupDlgA(PAGESETUPDLGA* dialog);
// The name the dialogs show for a paper code ("A4", "Letter"...), its number for the others;
// the code of a name or a number, 0 when it names none.
std::string PaperCodeName(int code);
int PaperCodeOfName(const std::string& name);

// Where a document without an output goes, from its name; the program installs its own (null
// restores the default: the documents folder, under the name made safe and unused).
using PrintDocumentPathProc = std::string (*)(const std::string& documentName);
void SetPrintDocumentPathProc(PrintDocumentPathProc proc);
// A document's name as a file name that can neither leave its folder nor hide the file: its
// parts between "/", "\\" and ":" are joined by "_" without "." and "..", NUL becomes "_",
// leading dots and spaces go, and nothing left is "Document".
std::string SafeDocumentFileName(const std::string& name);
// "folder/file", or the first of "folder/<stem> 2.pdf", "<stem> 3.pdf"... not taken yet. The name
// is taken by creating the file empty and exclusively, so that two programs (or two documents of
// one) printing at once never get the same one; claimed: whether the empty file is there now. The
// folder is made when missing (one that cannot be made fails the write, which says so).
std::string UnusedDocumentPath(const std::string& folder, const std::string& file, bool& claimed);
// A claimed name whose document was never written is given back: the empty file goes.
void ReleaseUnwrittenDocument(const std::string& claimed);
// The file the printer wrote last (empty when none).
std::string GetLastPrintedDocument();

}  // namespace win32
