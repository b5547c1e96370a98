#include "platform/vuzorere/printing/PrintingManager.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>

#include "platform/fundus/VFile.h"
#include "platform/vuzorere/printing/PrintOptions.h"
#include "platform/fundus/VFilePath.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/vuzorere/printing/PrintingCups.h"
#include "platform/vuzorere/printing/PrintOptions.h"

using namespace nexa;

namespace {

constexpr size_t kPrmOrientation = 30, kPrmScale = 34;
constexpr sWORD kPrmMargin = 18;
constexpr sWORD kPrmUnknownGeneralCall = -4102;

struct PrmState {
  sLONG openCount = 0;
  sWORD error = 0;
  VString printer;  // empty: "PDF"
  std::map<sLONG, sLONG> layerOptions;
  uBYTE layerFlag = 0;
  bool hasNextOutput = false;
  std::string nextPath;
  vuzorere::PrOutputFormat nextFormat = vuzorere::PrOutputFormat::kPDF;
  VString documentName;
  vuzorere::PrPort* current = nullptr;
  std::vector<std::string> lastFiles;
  std::string writeFailure;  // why the last document was not written
  sLONG lastPages = 0;
  vuzorere::PrDialogHandler style = nullptr, job = nullptr;
  vuzorere::Handle replacement = nullptr;
};

PrmState& PrmGlobals() {
  static PrmState state;
  return state;
}

cairo_status_t PrmAppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

void PrmWriteRect(vuzorere::Handle record, size_t offset, sWORD top, sWORD left, sWORD bottom, sWORD right) {
  vuzorere::PrWriteWord(record, offset, top);
  vuzorere::PrWriteWord(record, offset + 2, left);
  vuzorere::PrWriteWord(record, offset + 4, bottom);
  vuzorere::PrWriteWord(record, offset + 6, right);
}

bool PrmWriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string& failure = PrmGlobals().writeFailure;
  if (path.empty()) {
    failure = "The document has no file to be written to.";
    return false;
  }
  errno = 0;
  if (VFile(VFilePath(VString(path.c_str()))).SetContent(bytes.data(), bytes.size()) == VE_OK) return true;
  // Why, as the system says it: a folder that is not there, a file or folder without the right.
  const int reason = errno;
  std::error_code ignored;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  failure = "The document could not be written to " + path + ": ";
  if (!folder.empty() && !std::filesystem::is_directory(folder, ignored))
    failure += "its folder " + folder.string() + " is not there";
  else
    failure += reason != 0 ? std::strerror(reason) : "the file cannot be written";
  return false;
}

bool PrmIsPdfPrinter(const VString& name) { return name.IsEmpty() || name.EqualToString(VString(vuzorere::kPrPdfPrinterName)); }

// A surface for one page of a one-file-per-page format.
VDrawSurface* PrmNewPageSurface(vuzorere::PrPort* port) {
  using vuzorere::PrOutputFormat;
  cairo_surface_t* surface = nullptr;
  port->pageBytes.clear();
  switch (port->format) {
    case PrOutputFormat::kSVG:
      surface = cairo_svg_surface_create_for_stream(PrmAppendBytes, &port->pageBytes, port->width, port->height);
      break;
    case PrOutputFormat::kEPS:
      surface = cairo_ps_surface_create_for_stream(PrmAppendBytes, &port->pageBytes, port->width, port->height);
      cairo_ps_surface_set_eps(surface, 1);
      break;
    default: {
      const double scale = port->resolution / 72.0;
      VDrawSurface* pixels = VDrawSurface::Create(sLONG(std::lround(port->width * scale)),
                                                  sLONG(std::lround(port->height * scale)), port->resolution, true);
      if (pixels) pixels->Clear(VColor(255, 255, 255, 255));
      return pixels;
    }
  }
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  VDrawSurface* page = VDrawSurface::Wrap(surface, true);
  cairo_surface_destroy(surface);  // the wrapper keeps its own reference
  return page;
}

// Ends a one-file page and writes its file; false when it cannot be written.
bool PrmFinishPageFile(vuzorere::PrPort* port) {
  using vuzorere::PrOutputFormat;
  VDrawSurface* page = port->page;
  const std::string file = vuzorere::PrPageFilePath(port->path, port->pages);
  bool written = false;
  if (port->format == PrOutputFormat::kSVG || port->format == PrOutputFormat::kEPS) {
    cairo_surface_finish(page->GetCairoSurface());
    written = cairo_surface_status(page->GetCairoSurface()) == CAIRO_STATUS_SUCCESS && PrmWriteFile(file, port->pageBytes);
  } else {
    const char* extension = port->format == PrOutputFormat::kJPEG ? "jpg" : port->format == PrOutputFormat::kBMP ? "bmp" : "png";
    VRefPtr<VPictureCodecFactory> factory = VRefPtr<VPictureCodecFactory>::Adopt(VPictureCodecFactory::RetainFactory());
    VRefPtr<VPictureCodec> codec =
        VRefPtr<VPictureCodec>::Adopt(factory ? factory->RetainEncoderForExtension(VString(extension)) : nullptr);
    auto* bitmap = dynamic_cast<VPictureCodec_Bitmap*>(codec.Get());
    std::vector<uBYTE> bytes;
    written = bitmap && bitmap->EncodeBitmap(*page, nullptr, bytes) == VE_OK && PrmWriteFile(file, bytes);
  }
  if (written) port->files.push_back(file);
  return written;
}


// The document's own surface for the formats written as one file (PDF, PS); the others make a
// surface per page. False when Cairo cannot make it.
bool PrmStartDocument(vuzorere::PrPort* port) {
  using vuzorere::PrOutputFormat;
  if (vuzorere::IsPrFilePerPage(port->format)) return true;
  cairo_surface_t* surface =
      port->format != PrOutputFormat::kPS
          ? cairo_pdf_surface_create_for_stream(PrmAppendBytes, &port->bytes, port->width, port->height)
          : cairo_ps_surface_create_for_stream(PrmAppendBytes, &port->bytes, port->width, port->height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  if (port->format == PrOutputFormat::kPDF && !port->title.IsEmpty())
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, port->title.ToUTF8().c_str());
  port->document = VDrawSurface::Wrap(surface, true);
  cairo_surface_destroy(surface);  // the wrapper keeps its own reference
  return true;
}

bool PrmOpenPage(vuzorere::PrPort* port, sWORD& error) {
  // A page before the first one asked for is drawn as the others, where nothing keeps it.
  port->pageDropped = ++port->begun < port->firstPage;
  if (port->pageDropped) {
    port->page = VDrawSurface::Create(sLONG(std::lround(port->width)), sLONG(std::lround(port->height)), 72, true);
    if (!port->page) {
      error = kPrintWriteError;
      return false;
    }
    port->pageOpen = true;
    return true;
  }
  if (port->document) {
    port->page = port->document;
  } else {
    port->page = PrmNewPageSurface(port);
    if (!port->page) {
      error = kPrintWriteError;
      return false;
    }
  }
  port->pageOpen = true;
  ++port->pages;
  return true;
}

void PrmClosePage(vuzorere::PrPort* port, sWORD& error) {
  if (!port || !port->pageOpen) return;
  port->pageOpen = false;
  if (port->pageDropped) {
    port->page->Release();
  } else if (port->document) {
    cairo_surface_show_page(port->document->GetCairoSurface());
  } else {
    // An aborted page is not written.
    if (error == 0 && !PrmFinishPageFile(port)) error = kPrintWriteError;
    port->page->Release();
  }
  port->page = nullptr;
}

// Ends the open page and the document and writes it to its file or sends it to its printer; a
// document of no page, or one ended after an error, is not written.
void PrmFinishDocument(vuzorere::PrPort* port, sWORD& error) {
  using vuzorere::PrOutputFormat;
  PrmClosePage(port, error);
  if (!port->document) return;
  cairo_surface_t* surface = port->document->GetCairoSurface();
  cairo_surface_finish(surface);
  const bool made = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  if (error != 0 || port->pages == 0) return;
  if (!made) {
    error = kPrintWriteError;
  } else if (PrmIsPdfPrinter(port->printer)) {
    // A document for nowhere is made and dropped.
    if (port->format == PrOutputFormat::kNowhere) return;
    if (PrmWriteFile(port->path, port->bytes))
      port->files.push_back(port->path);
    else
      error = kPrintWriteError;
  } else if (!vuzorere::PrCupsSendDocument(port->printer, port->title, port->bytes)) {
    PrmGlobals().writeFailure = "The printer " + port->printer.ToUTF8() + " did not take the document.";
    error = kPrintWriteError;
  }
}

}  // namespace

// --- the record ---------------------------------------------------------------------------------

// The papers of the print options' table, in points.
bool GetPaperSize(const VString& name, sWORD& outWidth, sWORD& outHeight) {
  sLONG width = 0, height = 0;
  if (!vuzorere::PrFindPaperNamed(name, nullptr, &width, &height)) return false;
  outWidth = vuzorere::PrPaperPoints(width);
  outHeight = vuzorere::PrPaperPoints(height);
  return true;
}

VString GetPaperName(sWORD width, sWORD height) {
  for (const sLONG number : vuzorere::PrPaperNumbers()) {
    VString name;
    sLONG w = 0, h = 0;
    vuzorere::PrFindPaper(number, &name, &w, &h);
    const sWORD pw = vuzorere::PrPaperPoints(w), ph = vuzorere::PrPaperPoints(h);
    if ((pw == width && ph == height) || (pw == height && ph == width)) return name;
  }
  return VString();
}

QzPageSetup ReadPageSetup(vuzorere::Handle record) {
  using namespace vuzorere;
  QzPageSetup setup;
  if (!IsPrintRecord(record)) return setup;
  const sWORD width = PrReadWord(record, kPrPaperRect + 6) - PrReadWord(record, kPrPaperRect + 2);
  const sWORD height = PrReadWord(record, kPrPaperRect + 4) - PrReadWord(record, kPrPaperRect);
  setup.landscape = (*record)[kPrmOrientation] == 1;
  if (width > 0 && height > 0) {
    setup.paperWidth = setup.landscape ? height : width;
    setup.paperHeight = setup.landscape ? width : height;
  }
  const sWORD scale = PrReadWord(record, kPrmScale);
  setup.scale = scale >= 10 && scale <= 400 ? scale : 100;
  return setup;
}

void WritePageSetup(vuzorere::Handle record, const QzPageSetup& setup) {
  using namespace vuzorere;
  if (!IsPrintRecord(record)) return;
  const sWORD portraitWidth = std::clamp<sWORD>(setup.paperWidth, 72, 14400);
  const sWORD portraitHeight = std::clamp<sWORD>(setup.paperHeight, 72, 14400);
  const sWORD width = setup.landscape ? portraitHeight : portraitWidth;
  const sWORD height = setup.landscape ? portraitWidth : portraitHeight;
  PrWriteWord(record, kPrVerticalResolution, 72);
  PrWriteWord(record, kPrHorizontalResolution, 72);
  PrmWriteRect(record, kPrPaperRect, 0, 0, height, width);
  PrmWriteRect(record, kPrPageRect, kPrmMargin, kPrmMargin, sWORD(height - kPrmMargin), sWORD(width - kPrmMargin));
  (*record)[kPrmOrientation] = setup.landscape ? 1 : 0;
  PrWriteWord(record, kPrmScale, std::clamp<sWORD>(setup.scale, 10, 400));
}

namespace vuzorere {

sWORD PrReadWord(Handle record, size_t offset) {
  sWORD value = 0;
  std::memcpy(&value, *record + offset, 2);
  return value;
}

void PrWriteWord(Handle record, size_t offset, sWORD value) { std::memcpy(*record + offset, &value, 2); }

bool IsPrintRecord(Handle record) { return record && *record && GetHandleSize(record) >= kPrintRecordSize; }

Handle PrNewRecordFrom(const void* bytes) {
  Handle record = NewHandleClear(kPrintRecordSize);
  if (record && bytes) std::memcpy(*record, bytes, kPrintRecordSize);
  return record;
}

void PrCopyRecord(Handle record, void* destination) {
  if (IsPrintRecord(record) && destination) std::memcpy(destination, *record, kPrintRecordSize);
}

bool IsPrOutputFormat(sLONG code) {
  switch (code) {
    case 0: case 1: case 2: case 3: case 6: case 7: case 14: return true;
    default: return false;
  }
}

bool IsPrFilePerPage(PrOutputFormat format) {
  return format != PrOutputFormat::kPDF && format != PrOutputFormat::kPS && format != PrOutputFormat::kNowhere;
}

const char* PrOutputFormatExtension(sLONG code) {
  switch (code) {
    case 1: return ".png";
    case 2: return ".jpg";
    case 3: return ".bmp";
    case 4: return ".pcx";
    case 5: return ".tif";
    case 6: return ".ps";
    case 7: return ".eps";
    case 8: return ".txt";
    case 11: return ".psd";
    case 12: return ".pcl";
    case 13: return ".raw";
    case 14: return ".svg";
    default: return ".pdf";
  }
}

std::string PrPageFilePath(const std::string& path, sLONG page) {
  if (page <= 1) return path;
  const size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1) dot = path.size();
  return path.substr(0, dot) + "-" + std::to_string(page) + path.substr(dot);
}

PrPort::~PrPort() {
  // A stream surface writes into this port's buffers until it is finished, and a drawing context
  // still open on it keeps it beyond the port: it is finished here, while the buffers exist.
  for (VDrawSurface* surface : {page, document})
    if (surface && surface->GetCairoSurface()) cairo_surface_finish(surface->GetCairoSurface());
  if (page && page != document) page->Release();
  if (document) document->Release();
}

void PrOpen() { ++PrmGlobals().openCount; }

void PrClose() {
  if (PrmGlobals().openCount > 0) --PrmGlobals().openCount;
}

sLONG PrOpenCount() { return PrmGlobals().openCount; }

void PrintDefault(Handle record) {
  if (!IsPrintRecord(record)) return;
  std::memset(*record, 0, kPrintRecordSize);
  PrWriteWord(record, 0, 3);  // the record's version
  WritePageSetup(record, QzPageSetup());
  PrWriteWord(record, kPrCopies, 1);
}

bool PrValidate(Handle record) {
  if (!IsPrintRecord(record)) return false;
  std::vector<uint8_t> before(*record, *record + kPrintRecordSize);
  WritePageSetup(record, ReadPageSetup(record));
  if (PrReadWord(record, kPrCopies) < 1) PrWriteWord(record, kPrCopies, 1);
  return std::memcmp(before.data(), *record, kPrintRecordSize) != 0;
}

void PrSetDialogHandlers(PrDialogHandler style, PrDialogHandler job) {
  PrmGlobals().style = style;
  PrmGlobals().job = job;
}

bool PrStlDialog(Handle record) {
  PrDialogHandler handler = PrmGlobals().style;
  return IsPrintRecord(record) && handler && handler(record);
}

bool PrJobDialog(Handle record) {
  PrDialogHandler handler = PrmGlobals().job;
  return IsPrintRecord(record) && handler && handler(record);
}

void PrSetNextOutput(const std::string& path, PrOutputFormat format) {
  PrmGlobals().hasNextOutput = true;
  PrmGlobals().nextPath = path;
  PrmGlobals().nextFormat = format;
}

bool HasPrNextOutput() { return PrmGlobals().hasNextOutput; }

void PrClearNextOutput() {
  PrmGlobals().hasNextOutput = false;
  PrmGlobals().nextPath.clear();
}

const std::string& PrGetWriteFailure() { return PrmGlobals().writeFailure; }

PrPort* PrOpenDoc(Handle record, PrPort*, void*) {
  PrmState& g = PrmGlobals();
  g.writeFailure.clear();
  if (!IsPrintRecord(record)) {
    g.error = kPrintNoPrinterError;
    return nullptr;
  }
  auto* port = new PrPort;
  port->printer = g.printer.IsEmpty() ? VString(kPrPdfPrinterName) : g.printer;
  port->title = g.documentName;
  g.documentName.Clear();
  // A file destination takes the document from any printer.
  const bool toFile = PrmIsPdfPrinter(port->printer) || !PrGetFileDestination().empty();
  if (toFile) {
    port->printer = VString(kPrPdfPrinterName);
    port->path = g.nextPath;
    port->format = g.nextFormat;
  }
  PrClearNextOutput();
  g.nextFormat = PrOutputFormat::kPDF;
  const QzPageSetup setup = ReadPageSetup(record);
  port->width = setup.landscape ? setup.paperHeight : setup.paperWidth;
  port->height = setup.landscape ? setup.paperWidth : setup.paperHeight;
  const sWORD dpi = PrReadWord(record, kPrVerticalResolution);
  port->resolution = dpi >= 36 && dpi <= 1200 ? dpi : 72;
  port->firstPage = PrReadWord(record, kPrFirstPage);
  if ((toFile && port->path.empty() && port->format != PrOutputFormat::kNowhere) || !PrmStartDocument(port)) {
    delete port;
    g.error = kPrintWriteError;
    return nullptr;
  }
  g.current = port;
  return port;
}

void PrOpenPage(PrPort* port, void*) {
  if (!port || port->pageOpen) return;
  PrmState& g = PrmGlobals();
  if (PrmOpenPage(port, g.error)) g.current = port;
}

void PrClosePage(PrPort* port) { PrmClosePage(port, PrmGlobals().error); }

void PrDropPage(PrPort* port) {
  if (!port || !port->pageOpen) return;
  port->pageOpen = false;
  if (!port->pageDropped) --port->pages;
  // The document's own surface keeps a page that was never shown out of the file, being clear.
  if (port->page != port->document) port->page->Release();
  port->page = nullptr;
}

void PrDisposePort(PrPort* port) {
  if (!port) return;
  PrmState& g = PrmGlobals();
  if (g.current == port) g.current = nullptr;
  port->pageOpen = false;
  delete port;
}

void PrCloseDoc(PrPort* port) {
  if (!port) return;
  PrmState& g = PrmGlobals();
  g.lastFiles.clear();
  g.lastPages = port->pages;
  PrmFinishDocument(port, g.error);
  if (g.error == 0) g.lastFiles = port->files;
  PrDisposePort(port);
}

PrPort* PrOpenOwnDocument(const PrDocumentRequest& request, sWORD& error) {
  error = 0;
  auto* port = new PrPort;
  const bool toFile = PrmIsPdfPrinter(request.printer);
  port->printer = toFile ? VString(kPrPdfPrinterName) : request.printer;
  port->title = request.title;
  port->path = request.path;
  port->width = request.width;
  port->height = request.height;
  bool known = toFile;
  for (const VString& destination : toFile ? std::vector<VString>() : PrCupsDestinations())
    known = known || destination.EqualToString(request.printer, true);
  if (!known) {
    delete port;
    error = kPrintNoPrinterError;
    return nullptr;
  }
  if ((toFile && port->path.empty()) || port->width <= 0 || port->height <= 0 || !PrmStartDocument(port)) {
    delete port;
    error = kPrintWriteError;
    return nullptr;
  }
  return port;
}

bool PrOpenOwnPage(PrPort* port, sWORD& error) {
  if (!port || port->pageOpen) return false;
  return PrmOpenPage(port, error);
}

bool PrCloseOwnPage(PrPort* port, sWORD& error) {
  if (!port || !port->pageOpen) return false;
  PrmClosePage(port, error);
  return error == 0;
}

bool PrCloseOwnDocument(PrPort* port, sWORD& error) {
  if (!port) return false;
  PrmFinishDocument(port, error);
  PrDisposePort(port);
  return error == 0;
}

sWORD PrError() { return PrmGlobals().error; }
void PrSetError(sWORD error) { PrmGlobals().error = error; }

void PrGeneral(uint8_t block[8]) {
  sWORD op = 0;
  std::memcpy(&op, block, 2);
  const sWORD error = op == 7 ? 0 : kPrmUnknownGeneralCall;
  std::memcpy(block + 2, &error, 2);
}

void PrSetDocumentName(const std::u16string& name) { PrmGlobals().documentName = VString(std::u16string_view(name)); }
VString PrGetDocumentName() { return PrmGlobals().documentName; }

PrPort* PrGetCurrentPort() { return PrmGlobals().current; }

VDrawSurface* PrGetPrinterSurface() {
  PrPort* port = PrmGlobals().current;
  return port && port->pageOpen ? port->page : nullptr;
}

const std::vector<std::string>& PrGetLastFiles() { return PrmGlobals().lastFiles; }
sLONG PrGetLastPageCount() { return PrmGlobals().lastPages; }

bool PrGetRecordOptionText(Handle record, sLONG option, std::string& out) {
  out.clear();
  if (!IsPrintRecord(record) || option != kPrOptionPrinterName) return false;
  out = PrGetCurrentPrinter().ToUTF8();
  return !out.empty();
}

bool PrSetRecordOptionText(Handle record, sLONG option, const std::string& value) {
  if (!IsPrintRecord(record) || option != kPrOptionPrinterName || value.size() > 256) return false;
  return PrSetCurrentPrinter(VString(value.c_str()));
}

bool PrSetRecordOptionHandle(Handle record, sLONG option, Handle value) {
  if (!IsPrintRecord(record) || option != kPrOptionReplaceRecord) return false;
  PrmGlobals().replacement = value;
  return true;
}

Handle PrGetReplacementRecord() { return PrmGlobals().replacement; }

void PrDisposeRecord(Handle record) {
  if (!record) return;
  if (PrmGlobals().replacement == record) PrmGlobals().replacement = nullptr;
  DisposeHandle(record);
}

sLONG PrSetLayerOption(sLONG, sLONG option, sLONG value) {
  sLONG& slot = PrmGlobals().layerOptions[option];
  return std::exchange(slot, value);
}

sLONG PrGetLayerOption(sLONG option) {
  auto found = PrmGlobals().layerOptions.find(option);
  return found == PrmGlobals().layerOptions.end() ? 0 : found->second;
}

uBYTE PrSetLayerFlag(uBYTE value) { return std::exchange(PrmGlobals().layerFlag, value); }
uBYTE PrGetLayerFlag() { return PrmGlobals().layerFlag; }

std::vector<VString> PrGetPrinters() {
  std::vector<VString> printers{VString(kPrPdfPrinterName)};
  for (const VString& name : PrCupsDestinations()) printers.push_back(name);
  return printers;
}

VString PrGetCurrentPrinter() {
  const VString& name = PrmGlobals().printer;
  return name.IsEmpty() ? VString(kPrPdfPrinterName) : name;
}

bool PrSetCurrentPrinter(const VString& name) {
  if (PrmIsPdfPrinter(name)) {
    if (name.IsEmpty()) return false;
    PrmGlobals().printer.Clear();
    return true;
  }
  for (const VString& known : PrCupsDestinations()) {
    if (known.EqualToString(name, true)) {
      PrmGlobals().printer = known;
      return true;
    }
  }
  return false;
}

}  // namespace vuzorere
