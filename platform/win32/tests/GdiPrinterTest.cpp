// Printer device contexts: a page paints what the pixel rules paint, as whole-pixel shapes, its
// text as text; the printer's settings, its documents and its global memory blocks.
#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/vuzorere/printing/PrintingManager.h"
#include "platform/vuzorere/printing/tests/PrintedFiles.h"
#include "platform/win32/Winspool.h"
#include "platform/win32/gdi/Gdi.h"

using namespace win32;

namespace {

// The same drawing on a surface DC and on a printer DC's page over a white image: the page must
// come out pixel for pixel as the pixel rules draw it.
struct PageAndPixels {
  static constexpr int kSide = 64;
  nexa::VRefPtr<nexa::VDrawSurface> surface;
  HDC pixels = nullptr, printer = nullptr;
  cairo_surface_t* image = nullptr;
  cairo_t* page = nullptr;
  PageAndPixels() {
    surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(kSide, kSide));
    pixels = CreateSurfaceDC(surface.Get());
    const RECT all{0, 0, kSide, kSide};
    FillRect(pixels, &all, GetStockObject(WHITE_BRUSH));
    image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
    page = cairo_create(image);
    cairo_set_source_rgb(page, 1, 1, 1);
    cairo_paint(page);
    printer = CreatePrinterDC(kSide, kSide, 96);
    SetPrinterPage(printer, page);
  }
  ~PageAndPixels() {
    DeleteDC(printer);
    DeleteDC(pixels);
    cairo_destroy(page);
    cairo_surface_destroy(image);
  }
  void Draw(const std::function<void(HDC)>& draw) {
    draw(pixels);
    draw(printer);
    cairo_surface_flush(image);
  }
  COLORREF PageAt(int x, int y) const {
    const uint8_t* row = cairo_image_surface_get_data(image) + size_t(y) * size_t(cairo_image_surface_get_stride(image));
    const uint32_t v = reinterpret_cast<const uint32_t*>(row)[x];
    return RGB(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
  }
  int Differing() const {
    int n = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) n += PageAt(x, y) != GetPixel(pixels, x, y);
    return n;
  }
};

}  // namespace

TEST(GdiPrinterTest, APagePaintsWhatThePixelRulesPaint) {
  const std::vector<std::pair<const char*, std::function<void(HDC)>>> drawings = {
      {"rectangle fill", [](HDC dc) {
         const RECT r{0, 0, 10, 10};
         HBRUSH b = CreateSolidBrush(RGB(200, 0, 0));
         FillRect(dc, &r, b);
         DeleteObject(b);
       }},
      {"ellipse with a wide pen", [](HDC dc) {
         HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 160));
         HGDIOBJ old = SelectObject(dc, pen);
         Ellipse(dc, 5, 7, 50, 40);
         SelectObject(dc, old);
         DeleteObject(pen);
       }},
      {"dashed lines", [](HDC dc) {
         HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
         HGDIOBJ old = SelectObject(dc, pen);
         MoveToEx(dc, 2, 60, nullptr);
         LineTo(dc, 60, 3);
         MoveToEx(dc, 0, 30, nullptr);
         LineTo(dc, 63, 30);
         SelectObject(dc, old);
         DeleteObject(pen);
       }},
      {"hatched brush, transparent", [](HDC dc) {
         SetBkMode(dc, TRANSPARENT);
         HBRUSH b = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 120, 0));
         const RECT r{3, 5, 41, 33};
         FillRect(dc, &r, b);
         DeleteObject(b);
       }},
      {"inverted rectangle", [](HDC dc) {
         const RECT r{8, 8, 20, 30};
         InvertRect(dc, &r);
       }},
      {"copy of a bitmap", [](HDC dc) {
         HDC memory = CreateCompatibleDC(dc);
         HBITMAP bitmap = CreateCompatibleBitmap(dc, 8, 8);
         HGDIOBJ old = SelectObject(memory, bitmap);
         const RECT all{0, 0, 8, 8}, half{0, 0, 4, 8};
         FillRect(memory, &all, GetStockObject(BLACK_BRUSH));
         FillRect(memory, &half, GetStockObject(GRAY_BRUSH));
         StretchBlt(dc, 20, 20, 16, 16, memory, 0, 0, 8, 8, SRCCOPY);
         SelectObject(memory, old);
         DeleteObject(bitmap);
         DeleteDC(memory);
       }},
  };
  for (const auto& [name, draw] : drawings) {
    PageAndPixels p;
    p.Draw(draw);
    EXPECT_EQ(p.Differing(), 0) << name;
  }
  // FillRect(0, 0, 10, 10) on the page: exactly 100 pixels.
  PageAndPixels p;
  p.Draw(drawings[0].second);
  int painted = 0;
  for (int y = 0; y < PageAndPixels::kSide; ++y)
    for (int x = 0; x < PageAndPixels::kSide; ++x) painted += p.PageAt(x, y) != RGB(255, 255, 255);
  EXPECT_EQ(painted, 100);
}

TEST(GdiPrinterTest, TextStaysWhereThePixelRulesPutIt) {
  PageAndPixels p;
  p.Draw([](HDC dc) { TextOutW(dc, 4, 20, u"Page text", 9); });
  // The page's text is drawn by the font's outlines, antialiased: its ink lies where the pixel
  // rules' ink lies, give or take a pixel.
  int pageInk = 0, outside = 0;
  for (int y = 0; y < PageAndPixels::kSide; ++y)
    for (int x = 0; x < PageAndPixels::kSide; ++x) {
      if (p.PageAt(x, y) == RGB(255, 255, 255)) continue;
      ++pageInk;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx)
          near = GetPixel(p.pixels, x + dx, y + dy) == RGB(0, 0, 0);
      outside += !near;
    }
  EXPECT_GT(pageInk, 30);
  EXPECT_LT(outside, pageInk / 10);
  // Between pages the printer only measures.
  SetPrinterPage(p.printer, nullptr);
  const RECT r{0, 0, 64, 64};
  EXPECT_NE(FillRect(p.printer, &r, GetStockObject(BLACK_BRUSH)), 0);
  EXPECT_EQ(p.PageAt(40, 50), RGB(255, 255, 255));
  SIZE extent;
  EXPECT_TRUE(GetTextExtentPoint32W(p.printer, u"Page", 4, &extent));
  EXPECT_GT(extent.cx, 0);
}

TEST(WinspoolTest, ThePdfPrinterAndItsSettings) {
  char entry[64] = {};
  EXPECT_EQ(GetProfileStringA("windows", "device", "", entry, sizeof entry), 17u);
  EXPECT_STREQ(entry, "PDF,winspool,PDF:");
  char other[8] = {};
  GetProfileStringA("windows", "other", "fallback", other, sizeof other);
  EXPECT_STREQ(other, "fallbac");  // cut to the buffer with its terminator
  HANDLE printer = nullptr;
  EXPECT_FALSE(OpenPrinterA("Office Laser", &printer, nullptr));
  ASSERT_TRUE(OpenPrinterA("PDF", &printer, nullptr));
  EXPECT_EQ(DocumentPropertiesA(nullptr, printer, "PDF", nullptr, nullptr, 0), 156);
  DEVMODEA mode{}, asked{};
  ASSERT_EQ(DocumentPropertiesA(nullptr, printer, "PDF", &mode, nullptr, DM_OUT_BUFFER), IDOK);
  EXPECT_STREQ(mode.dmDeviceName, "PDF");
  EXPECT_EQ(mode.dmSize, 156);
  EXPECT_EQ(mode.dmPaperSize, DMPAPER_A4);
  EXPECT_EQ(mode.dmPrintQuality, 600);
  // Asked settings are checked: a scale of 0 and an orientation of 5 are not taken.
  asked = mode;
  asked.dmScale = 0;
  asked.dmOrientation = 5;
  asked.dmCopies = 4;
  ASSERT_EQ(DocumentPropertiesA(nullptr, printer, "PDF", &mode, &asked, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(mode.dmScale, 100);
  EXPECT_EQ(mode.dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(mode.dmCopies, 4);
  ClosePrinter(printer);
  // Letter in landscape at 600 dpi, no unprintable margin.
  mode.dmPaperSize = DMPAPER_LETTER;
  mode.dmOrientation = DMORIENT_LANDSCAPE;
  HDC info = CreateICA("winspool", "PDF", nullptr, &mode);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(GetDeviceCaps(info, HORZRES), 6600);
  EXPECT_EQ(GetDeviceCaps(info, VERTRES), 5100);
  EXPECT_EQ(GetDeviceCaps(info, LOGPIXELSY), 600);
  EXPECT_EQ(GetDeviceCaps(info, PHYSICALOFFSETX), 0);
  EXPECT_EQ(GetDeviceCaps(info, TECHNOLOGY), DT_RASPRINTER);
  DOCINFOA doc;
  EXPECT_EQ(StartDocA(info, &doc), SP_ERROR);  // an information context prints nothing
  DeleteDC(info);
  EXPECT_EQ(CreateDCA("winspool", "Office Laser", nullptr, nullptr), nullptr);
}

TEST(WinspoolTest, DocumentsAreWrittenWholeWhenTheyEnd) {
  const auto folder = std::filesystem::temp_directory_path() / ("qz-winspool-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "doc.pdf").string();
  HDC dc = CreateDCA("winspool", "PDF", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOA doc;
  doc.lpszDocName = "doc";
  doc.lpszOutput = file.c_str();
  ASSERT_GT(StartDocA(dc, &doc), 0);
  EXPECT_EQ(StartDocA(dc, &doc), SP_ERROR);  // one document at a time
  EXPECT_EQ(EndPage(dc), 0);  // no page begun
  for (int i = 0; i < 3; ++i) {
    ASSERT_GT(StartPage(dc), 0);
    TextOutW(dc, 600, 600, u"A page", 6);
    ASSERT_GT(EndPage(dc), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(file));  // nothing until the document ends
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_EQ(GetLastPrintedDocument(), file);
  EXPECT_GT(std::filesystem::file_size(file), 100u);
  // Aborted: nothing written.
  const std::string dropped = (folder / "dropped.pdf").string();
  doc.lpszOutput = dropped.c_str();
  ASSERT_GT(StartDocA(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_GT(AbortDoc(dc), 0);
  EXPECT_FALSE(std::filesystem::exists(dropped));
  // A folder that is not there is refused before anything is drawn.
  const std::string nowhere = (folder / "missing" / "x.pdf").string();
  doc.lpszOutput = nowhere.c_str();
  EXPECT_EQ(StartDocA(dc, &doc), SP_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A DC deleted with its document open leaves nothing behind.
  doc.lpszOutput = (folder / "gone.pdf").c_str();
  const std::string gone = (folder / "gone.pdf").string();
  doc.lpszOutput = gone.c_str();
  ASSERT_GT(StartDocA(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  DeleteDC(dc);
  EXPECT_FALSE(std::filesystem::exists(gone));
  std::filesystem::remove_all(folder);
}

// The printer's documents are the print back end's: they carry their name, leave the program's
// own print error and pending document alone, and one of no page is no file.
TEST(WinspoolTest, DocumentsAreMadeByTheProgramsPrintBackEnd) {
  const auto folder = std::filesystem::temp_directory_path() / ("qz-winspool-back-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string pending = (folder / "program.pdf").string();
  vuzorere::PrSetNextOutput(pending, vuzorere::PrOutputFormat::kPDF);
  vuzorere::PrSetError(kPrintAbortError);
  DEVMODEA letter{};
  letter.dmFields = DM_PAPERSIZE;
  letter.dmPaperSize = DMPAPER_LETTER;
  HDC dc = CreateDCA("winspool", "PDF", nullptr, &letter);
  ASSERT_NE(dc, nullptr);
  const std::string file = (folder / "sheet.pdf").string(), empty = (folder / "empty.pdf").string();
  DOCINFOA doc;
  doc.lpszDocName = "Quarterly sheet";
  doc.lpszOutput = file.c_str();
  ASSERT_GT(StartDocA(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  TextOutW(dc, 600, 600, u"Page", 4);
  ASSERT_GT(EndDoc(dc), 0);  // the open page ends with the document
  doc.lpszOutput = empty.c_str();
  ASSERT_GT(StartDocA(dc, &doc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  EXPECT_FALSE(std::filesystem::exists(empty));
  EXPECT_EQ(GetLastPrintedDocument(), file);
  EXPECT_EQ(vuzorere::PrError(), kPrintAbortError);
  EXPECT_TRUE(vuzorere::HasPrNextOutput());
  vuzorere::PrClearNextOutput();
  vuzorere::PrSetError(0);
#ifdef QZ_PDFINFO
  const std::string info = PrintedCommandOutput(std::string(QZ_PDFINFO) + " '" + file + "'");
  EXPECT_NE(info.find("Quarterly sheet"), std::string::npos) << info;
  EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;
  EXPECT_EQ(PrintedPdfPageCount(file), 1);
#endif
  std::filesystem::remove_all(folder);
}

TEST(WinspoolTest, GlobalBlocksAreCheckedHandles) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 156);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 156u);
  auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes[155], 0);
  EXPECT_TRUE(GlobalLock(block) == bytes);
  EXPECT_TRUE(GlobalUnlock(block));   // still locked once
  EXPECT_FALSE(GlobalUnlock(block));  // now unlocked
  EXPECT_FALSE(GlobalUnlock(block));  // not locked at all
  EXPECT_EQ(GlobalFree(block), nullptr);
  int stranger = 0;
  EXPECT_EQ(GlobalFree(&stranger), &stranger);
  EXPECT_EQ(GlobalLock(&stranger), nullptr);
  EXPECT_EQ(GlobalSize(block), 0u);  // freed: no longer a block
  // An empty block lends no address to write through.
  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GlobalLock(empty), nullptr);
  EXPECT_FALSE(GlobalUnlock(empty));
  EXPECT_EQ(GlobalFree(empty), nullptr);
}

TEST(WinspoolTest, SettingsPaperLiesAsTheSettingsSay) {
  DEVMODEA d{};
  d.dmPaperSize = DMPAPER_A4;
  d.dmPaperWidth = 1000;
  d.dmPaperLength = 2000;
  LONG w = 0, h = 0;
  GetSettingsPaper(d, true, w, h);
  EXPECT_EQ(w, 29700);
  EXPECT_EQ(h, 21000);
  d.dmPaperSize = 24;  // a code without a size: the settings' own
  GetSettingsPaper(d, false, w, h);
  EXPECT_EQ(w, 10000);
  EXPECT_EQ(h, 20000);
}

TEST(WinspoolTest, PaperNamesOfTheDialogs) {
  EXPECT_EQ(PaperCodeName(9), "A4");
  EXPECT_EQ(PaperCodeName(20), "20");
  EXPECT_EQ(PaperCodeOfName("letter"), 1);
  EXPECT_EQ(PaperCodeOfName("20"), 20);
  EXPECT_EQ(PaperCodeOfName("24"), 0);  // no size
  EXPECT_EQ(PaperCodeOfName("A9"), 0);
  EXPECT_EQ(PaperCodeOfName(""), 0);
}

// Without the program's placement, a document with no output goes to the documents folder: a name
// that climbs out of it stays in it, and a second document of the same name replaces nothing.
TEST(WinspoolTest, ADocumentWithoutAnOutputStaysInTheDocumentsFolder) {
  const auto folder = std::filesystem::temp_directory_path() / ("qz-winspool-docs-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  const auto docs = folder / "docs", working = folder / "a" / "b";
  std::filesystem::create_directories(docs);
  std::filesystem::create_directories(working);
  const auto cwd = std::filesystem::current_path();
  struct Restore {
    std::filesystem::path cwd, folder;
    ~Restore() {
      std::filesystem::current_path(cwd);
      unsetenv("XDG_DOCUMENTS_DIR");
      std::filesystem::remove_all(folder);
    }
  } restore{cwd, folder};
  std::filesystem::current_path(working);
  setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
  SetPrintDocumentPathProc(nullptr);
  std::vector<std::string> printed;
  for (int i = 0; i < 2; ++i) {
    HDC dc = CreateDCA("winspool", "PDF", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA doc;
    doc.lpszDocName = "../../escaped";
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    printed.push_back(GetLastPrintedDocument());
  }
  EXPECT_EQ(printed[0], (docs / "escaped.pdf").string());
  EXPECT_EQ(printed[1], (docs / "escaped 2.pdf").string());
  for (const std::string& path : printed) EXPECT_TRUE(std::filesystem::exists(path)) << path;
  EXPECT_FALSE(std::filesystem::exists(folder / "escaped.pdf"));
  // Two documents of one name printing at once take two names, each claimed as it starts; the
  // name of one that writes nothing (aborted, or of no page) is given back.
  HDC first = CreateDCA("winspool", "PDF", nullptr, nullptr), second = CreateDCA("winspool", "PDF", nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  DOCINFOA doc;
  doc.lpszDocName = "Race";
  ASSERT_GT(StartDocA(first, &doc), 0);
  ASSERT_GT(StartDocA(second, &doc), 0);
  for (HDC dc : {second, first}) {
    ASSERT_GT(StartPage(dc), 0);
    TextOutW(dc, 600, 600, dc == first ? u"First" : u"Secnd", 5);
    ASSERT_GT(EndDoc(dc), 0);
    printed.push_back(GetLastPrintedDocument());
  }
  EXPECT_EQ(printed[2], (docs / "Race 2.pdf").string());
  EXPECT_EQ(printed[3], (docs / "Race.pdf").string());
  for (const std::string& path : {printed[2], printed[3]}) EXPECT_GT(std::filesystem::file_size(path), 100u) << path;
  doc.lpszDocName = "Dropped";
  ASSERT_GT(StartDocA(first, &doc), 0);
  ASSERT_GT(StartDocA(second, &doc), 0);
  EXPECT_TRUE(std::filesystem::exists(docs / "Dropped 2.pdf"));
  ASSERT_GT(StartPage(first), 0);
  EXPECT_GT(AbortDoc(first), 0);
  EXPECT_GT(EndDoc(second), 0);
  DeleteDC(first);
  DeleteDC(second);
  EXPECT_FALSE(std::filesystem::exists(docs / "Dropped.pdf"));
  EXPECT_FALSE(std::filesystem::exists(docs / "Dropped 2.pdf"));
  const struct {
    const char* name;
    const char* file;
  } cases[] = {{"", "Document"}, {"..", "Document"}, {" .hidden", "hidden"}, {"a/b\\c:d", "a_b_c_d"}, {"a/../b", "a_b"}, {"a..b", "a..b"}, {"Q3 sales", "Q3 sales"}};
  for (const auto& c : cases) EXPECT_EQ(SafeDocumentFileName(c.name), c.file) << c.name;
}
