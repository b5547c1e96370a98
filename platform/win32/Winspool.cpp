#include "platform/win32/Winspool.h"

#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/vuzorere/printing/PrintingManager.h"
#include "platform/win32/KnownFolders.h"

namespace win32 {

namespace {

// ---- Global memory.

struct GlobalBlock {
  std::vector<uint8_t> bytes;
  int locks = 0;
};

std::mutex gGlobalLock;
std::set<GlobalBlock*>& LiveBlocks() {
  static std::set<GlobalBlock*> blocks;
  return blocks;
}

GlobalBlock* LiveBlock(HGLOBAL h) {
  auto* b = static_cast<GlobalBlock*>(h);
  if (!b || !LiveBlocks().count(b)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return b;
}

// ---- The printer.

constexpr const char* kPrinterName = "PDF";
constexpr const char* kDriverName = "winspool";
constexpr const char* kPortName = "PDF:";
constexpr int kPrinterDpi = 600;

// Portrait paper sizes of the codes 1 to 68, hundredths of a millimetre.
constexpr LONG kPaperSizes[68][2] = {
    {21590, 27940}, {21590, 27940}, {27940, 43180}, {43180, 27940}, {21590, 35560}, {13970, 21590},
    {18415, 26670}, {29700, 42000}, {21000, 29700}, {21000, 29700}, {14800, 21000}, {25000, 35400},
    {18200, 25700}, {21590, 33020}, {21500, 27500}, {25400, 35560}, {27940, 43180}, {21590, 27940},
    {9840, 22540},  {10470, 24130}, {11430, 26350}, {12060, 27940}, {12700, 29210}, {0, 0},
    {0, 0},         {0, 0},         {11000, 22000}, {16000, 22900}, {32400, 45800}, {22900, 32400},
    {11400, 16200}, {11400, 22900}, {25000, 35300}, {17600, 25000}, {17600, 12500}, {11000, 23000},
    {9840, 19050},  {9200, 16510},  {37780, 27940}, {21590, 30480}, {21590, 33020}, {25000, 35300},
    {10000, 14800}, {22860, 27940}, {25400, 27940}, {38100, 27940}, {22000, 22000}, {0, 0},
    {0, 0},         {23550, 30480}, {23550, 38100}, {29690, 45720}, {23540, 32230}, {21010, 27940},
    {21000, 29700}, {23550, 30480}, {22700, 35600}, {30500, 48700}, {21590, 32230}, {21000, 33000},
    {14800, 21000}, {18200, 25700}, {32200, 44500}, {17400, 23500}, {20100, 27600}, {42000, 59400},
    {29700, 42000}, {32200, 44500},
};

bool IsOurPrinter(const char* device) { return device && std::strcmp(device, kPrinterName) == 0; }

DEVMODEA DefaultSettings() {
  DEVMODEA d{};
  std::strncpy(d.dmDeviceName, kPrinterName, CCHDEVICENAME - 1);
  d.dmSpecVersion = 0x401;
  d.dmDriverVersion = 0x100;
  d.dmSize = sizeof(DEVMODEA);
  d.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_SCALE | DM_COPIES |
               DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_COLLATE | DM_FORMNAME;
  d.dmOrientation = DMORIENT_PORTRAIT;
  d.dmPaperSize = DMPAPER_A4;
  d.dmPaperWidth = 2100;
  d.dmPaperLength = 2970;
  d.dmScale = 100;
  d.dmCopies = 1;
  d.dmDefaultSource = DMBIN_AUTO;
  d.dmPrintQuality = kPrinterDpi;
  d.dmColor = DMCOLOR_COLOR;
  d.dmDuplex = 1;
  d.dmYResolution = kPrinterDpi;
  std::strncpy(d.dmFormName, "A4", CCHFORMNAME - 1);
  d.dmLogPixels = kPrinterDpi;
  return d;
}

// What the printer accepts of asked settings: its own fields, each within its range.
void MergeSettings(DEVMODEA& d, const DEVMODEA& in) {
  const DWORD f = in.dmFields & d.dmFields;
  if ((f & DM_ORIENTATION) && (in.dmOrientation == DMORIENT_PORTRAIT || in.dmOrientation == DMORIENT_LANDSCAPE))
    d.dmOrientation = in.dmOrientation;
  if (f & DM_PAPERSIZE) d.dmPaperSize = in.dmPaperSize >= 0 ? in.dmPaperSize : d.dmPaperSize;
  if ((f & DM_PAPERWIDTH) && in.dmPaperWidth > 0) d.dmPaperWidth = in.dmPaperWidth;
  if ((f & DM_PAPERLENGTH) && in.dmPaperLength > 0) d.dmPaperLength = in.dmPaperLength;
  if ((f & DM_SCALE) && in.dmScale >= 1 && in.dmScale <= 1000) d.dmScale = in.dmScale;
  if ((f & DM_COPIES) && in.dmCopies >= 1) d.dmCopies = in.dmCopies;
  if (f & DM_DEFAULTSOURCE) d.dmDefaultSource = in.dmDefaultSource;
  if ((f & DM_COLOR) && (in.dmColor == DMCOLOR_MONOCHROME || in.dmColor == DMCOLOR_COLOR)) d.dmColor = in.dmColor;
  if ((f & DM_DUPLEX) && in.dmDuplex >= 1 && in.dmDuplex <= 3) d.dmDuplex = in.dmDuplex;
  if (f & DM_COLLATE) d.dmCollate = in.dmCollate;
  if (f & DM_FORMNAME) std::memcpy(d.dmFormName, in.dmFormName, CCHFORMNAME);
  d.dmFormName[CCHFORMNAME - 1] = 0;
}

// A document is one of the print back end's own: the program's documents and these are made,
// written and sent by the same code.
struct Job {
  bool information = false;
  vuzorere::PrPort* document = nullptr;
  cairo_t* page = nullptr;
  std::string path;
  std::string claimed;  // the name the document took in the documents folder, until it is written
};

void DropDocument(HDC dc, Job& job) {
  if (job.page) {
    SetPrinterPage(dc, nullptr);
    cairo_destroy(job.page);
    job.page = nullptr;
  }
  vuzorere::PrDisposePort(job.document);
  job.document = nullptr;
  ReleaseUnwrittenDocument(std::exchange(job.claimed, std::string()));
}

std::mutex gJobsLock;
std::map<HDC, Job>& Jobs() {
  static std::map<HDC, Job> jobs;
  return jobs;
}
std::string gLastPrinted;
PrintDocumentPathProc gDocumentPath = nullptr;
int gJobNumber = 0;

Job* JobOf(HDC dc) {
  auto it = Jobs().find(dc);
  return it == Jobs().end() ? nullptr : &it->second;
}

bool EndPageOf(HDC dc, Job& job) {
  if (!job.page) return true;
  SetPrinterPage(dc, nullptr);
  cairo_destroy(job.page);
  job.page = nullptr;
  nexa::sWORD error = 0;
  return vuzorere::PrCloseOwnPage(job.document, error);
}

void PrinterGone(HDC dc) {
  std::lock_guard<std::mutex> hold(gJobsLock);
  auto it = Jobs().find(dc);
  if (it == Jobs().end()) return;
  DropDocument(dc, it->second);
  Jobs().erase(it);
}

HDC CreatePrinterContext(const char* driver, const char* device, const DEVMODEA* settings, bool information) {
  if (!IsOurPrinter(device) || (driver && *driver && std::strcmp(driver, kDriverName) != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DEVMODEA d = DefaultSettings();
  if (settings) MergeSettings(d, *settings);
  // The defaults and the merge keep the width and length positive: there is always a paper.
  LONG width = 0, height = 0;
  GetSettingsPaper(d, d.dmOrientation == DMORIENT_LANDSCAPE, width, height);
  const int64_t px = int64_t(width) * kPrinterDpi / 2540, py = int64_t(height) * kPrinterDpi / 2540;
  HDC dc = CreatePrinterDC(int(px), int(py), kPrinterDpi, PrinterGone);
  if (!dc) return nullptr;
  std::lock_guard<std::mutex> hold(gJobsLock);
  Jobs()[dc].information = information;
  return dc;
}

// Without the program's own placement (a plug-in's copy of this layer), a document goes to the
// documents folder under its name, which can neither leave the folder nor replace an earlier one.
std::string DefaultDocumentPath(const std::string& name) {
  std::string folder = GetXdgUserDir("DOCUMENTS", "Documents");
  if (folder.empty()) folder = ".";
  // A new account may have no documents folder yet: made there, as the program's own printing does.
  bool claimed = false;
  return UnusedDocumentPath(folder, SafeDocumentFileName(name) + ".pdf", claimed);
}

}  // namespace

// ---- Global memory.

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
  auto block = std::make_unique<GlobalBlock>();
  try {
    block->bytes.assign(bytes, 0);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  (void)flags;  // always zeroed and always movable: a lock gives the same address each time
  std::lock_guard<std::mutex> hold(gGlobalLock);
  LiveBlocks().insert(block.get());
  return block.release();
}

void* GlobalLock(HGLOBAL h) {
  std::lock_guard<std::mutex> hold(gGlobalLock);
  GlobalBlock* b = LiveBlock(h);
  if (!b) return nullptr;
  // An empty block has no bytes to lend: an address would let the caller write over the block's
  // own bookkeeping.
  if (b->bytes.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++b->locks;
  return b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL h) {
  std::lock_guard<std::mutex> hold(gGlobalLock);
  GlobalBlock* b = LiveBlock(h);
  if (!b || b->locks == 0) return false;
  return --b->locks > 0;
}

HGLOBAL GlobalFree(HGLOBAL h) {
  std::lock_guard<std::mutex> hold(gGlobalLock);
  GlobalBlock* b = LiveBlock(h);
  if (!b) return h;
  LiveBlocks().erase(b);
  delete b;
  return nullptr;
}

size_t GlobalSize(HGLOBAL h) {
  std::lock_guard<std::mutex> hold(gGlobalLock);
  GlobalBlock* b = LiveBlock(h);
  return b ? b->bytes.size() : 0;
}

// ---- Profile.

DWORD GetProfileStringA(const char* section, const char* key, const char* fallback, char* out, DWORD size) {
  if (!out || size == 0) return 0;
  std::string value = fallback ? fallback : "";
  if (section && key && std::strcmp(section, "windows") == 0 && std::strcmp(key, "device") == 0)
    value = std::string(kPrinterName) + "," + kDriverName + "," + kPortName;
  const size_t n = std::min<size_t>(value.size(), size - 1);
  std::memcpy(out, value.data(), n);
  out[n] = 0;
  return DWORD(n);
}

void GetPaperCodeSize(int code, LONG& width, LONG& height) {
  width = height = 0;
  if (code < 1 || code > 68) return;
  width = kPaperSizes[code - 1][0];
  height = kPaperSizes[code - 1][1];
}

void GetSettingsPaper(const DEVMODEA& d, bool landscape, LONG& width, LONG& height) {
  GetPaperCodeSize(d.dmPaperSize, width, height);
  if (width <= 0 || height <= 0) {
    width = LONG(d.dmPaperWidth) * 10;
    height = LONG(d.dmPaperLength) * 10;
  }
  if (landscape) std::swap(width, height);
}

// ---- Printers.

BOOL OpenPrinterA(const char* name, HANDLE* out, const PRINTER_DEFAULTSA* defaults) {
  (void)defaults;
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  *out = nullptr;
  if (!IsOurPrinter(name)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  static int printer = 0;
  *out = &printer;
  return true;
}

BOOL ClosePrinter(HANDLE printer) { return printer != nullptr; }

LONG DocumentPropertiesA(HWND owner, HANDLE printer, const char* device, DEVMODEA* out, const DEVMODEA* in,
                         DWORD mode) {
  (void)owner;
  if (!printer || !IsOurPrinter(device)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  if (mode == 0) return LONG(sizeof(DEVMODEA));
  if (!(mode & DM_OUT_BUFFER)) return IDOK;
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  DEVMODEA d = DefaultSettings();
  if ((mode & DM_IN_BUFFER) && in) MergeSettings(d, *in);
  std::memcpy(out, &d, sizeof d);
  return IDOK;
}

HDC CreateDCA(const char* driver, const char* device, const char* output, const DEVMODEA* settings) {
  (void)output;
  return CreatePrinterContext(driver, device, settings, false);
}

HDC CreateICA(const char* driver, const char* device, const char* output, const DEVMODEA* settings) {
  (void)output;
  return CreatePrinterContext(driver, device, settings, true);
}

// ---- Documents.

std::string SafeDocumentFileName(const std::string& name) {
  // The name's folder parts are joined by "_", without the parts that only name a folder.
  std::string out, part;
  const auto endPart = [&out, &part] {
    if (!part.empty() && part != "." && part != "..") out += (out.empty() ? "" : "_") + part;
    part.clear();
  };
  for (const char c : name) {
    if (c == '/' || c == '\\' || c == ':') endPart();
    else part += c == '\0' ? '_' : c;
  }
  endPart();
  while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(out.begin());
  return out.empty() ? std::string("Document") : out;
}

std::string UnusedDocumentPath(const std::string& folder, const std::string& file, bool& claimed) {
  const bool pdf = file.size() > 4 && file.compare(file.size() - 4, 4, ".pdf") == 0;
  const std::string stem = pdf ? file.substr(0, file.size() - 4) : file, extension = pdf ? ".pdf" : "";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  std::string path = folder + "/" + file;
  for (int n = 2;; ++n) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    claimed = fd >= 0;
    if (claimed) ::close(fd);
    if (claimed || errno != EEXIST) return path;
    path = folder + "/" + stem + " " + std::to_string(n) + extension;
  }
}

void ReleaseUnwrittenDocument(const std::string& claimed) {
  std::error_code ec;
  if (!claimed.empty() && std::filesystem::is_regular_file(claimed, ec) && std::filesystem::file_size(claimed, ec) == 0 && !ec)
    std::filesystem::remove(claimed, ec);
}

int StartDocA(HDC dc, const DOCINFOA* info) {
  std::lock_guard<std::mutex> hold(gJobsLock);
  Job* job = IsPrinterDC(dc) ? JobOf(dc) : nullptr;
  if (!job || job->information || job->document || !info || info->cbSize < 20) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  const std::string name = info->lpszDocName ? info->lpszDocName : "";
  const bool given = info->lpszOutput && *info->lpszOutput;
  std::string path = given ? info->lpszOutput : gDocumentPath ? gDocumentPath(name) : DefaultDocumentPath(name);
  // A name chosen here was claimed as an empty file: given back when the document writes nothing.
  std::error_code sized;
  const std::string claimed = !given && std::filesystem::file_size(path, sized) == 0 && !sized ? path : std::string();
  // The folder is checked now, so that a document that could never be written is refused before
  // anything is drawn for it.
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return SP_ERROR;
  }
  if (::access(folder.c_str(), W_OK) != 0) {
    ReleaseUnwrittenDocument(claimed);
    SetLastError(ERROR_ACCESS_DENIED);
    return SP_ERROR;
  }
  vuzorere::PrDocumentRequest request;
  request.printer = nexa::VString(kPrinterName);
  request.path = path;
  request.title = nexa::VString(name.c_str());
  request.width = GetDeviceCaps(dc, PHYSICALWIDTH) * 72.0 / kPrinterDpi;
  request.height = GetDeviceCaps(dc, PHYSICALHEIGHT) * 72.0 / kPrinterDpi;
  nexa::sWORD failed = 0;
  job->document = vuzorere::PrOpenOwnDocument(request, failed);
  if (!job->document) {
    ReleaseUnwrittenDocument(claimed);
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  job->path = path;
  job->claimed = claimed;
  return ++gJobNumber;
}

int StartPage(HDC dc) {
  std::lock_guard<std::mutex> hold(gJobsLock);
  Job* job = JobOf(dc);
  nexa::sWORD error = 0;
  if (!job || !job->document || job->page || !vuzorere::PrOpenOwnPage(job->document, error)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  job->page = cairo_create(job->document->page->GetCairoSurface());
  cairo_scale(job->page, 72.0 / kPrinterDpi, 72.0 / kPrinterDpi);
  SetPrinterPage(dc, job->page);
  return 1;
}

int EndPage(HDC dc) {
  std::lock_guard<std::mutex> hold(gJobsLock);
  Job* job = JobOf(dc);
  if (!job || !job->page) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!EndPageOf(dc, *job)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return 1;
}

int EndDoc(HDC dc) {
  std::lock_guard<std::mutex> hold(gJobsLock);
  Job* job = JobOf(dc);
  if (!job || !job->document) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  const bool paged = EndPageOf(dc, *job);
  // A document of no page writes no file, so it is no printed document either.
  const bool anyPage = job->document->pages > 0;
  nexa::sWORD error = 0;
  const bool written = vuzorere::PrCloseOwnDocument(std::exchange(job->document, nullptr), error) && paged;
  ReleaseUnwrittenDocument(std::exchange(job->claimed, std::string()));
  if (!written) {
    SetLastError(ERROR_ACCESS_DENIED);
    return SP_ERROR;
  }
  if (anyPage) gLastPrinted = job->path;
  return 1;
}

int AbortDoc(HDC dc) {
  std::lock_guard<std::mutex> hold(gJobsLock);
  Job* job = JobOf(dc);
  if (!job || !job->document) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  DropDocument(dc, *job);
  return 1;
}

void SetPrintDocumentPathProc(PrintDocumentPathProc proc) { gDocumentPath = proc; }

std::string GetLastPrintedDocument() {
  std::lock_guard<std::mutex> hold(gJobsLock);
  return gLastPrinted;
}

}  // namespace win32
