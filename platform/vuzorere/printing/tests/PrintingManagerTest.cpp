// The printing interface: the record's defaults and validation, documents of pages on the
// virtual printer in every output format, the sticky error, options and the CUPS printers.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/vuzorere/printing/PrintingManager.h"
#include "platform/vuzorere/printing/tests/PrintedFiles.h"

using namespace nexa;
using namespace vuzorere;

namespace {

std::string PrtReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PrintingBackEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("qz-printing-" + std::to_string(getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    record = NewHandleClear(kPrintRecordSize);
    PrintDefault(record);
    PrSetError(0);
  }
  void TearDown() override {
    DisposeHandle(record);
    PrClearNextOutput();
    PrSetError(0);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  // A document of the given pages, each with a black square at its top left.
  bool Print(const std::string& path, PrOutputFormat format, int pages) {
    PrSetNextOutput(path, format);
    uint8_t block[8] = {7, 0, 0, 0, 0, 0, 0, 0};
    PrGeneral(block);
    PrPort* port = PrOpenDoc(record);
    if (!port) return false;
    for (int i = 0; i < pages; ++i) {
      PrOpenPage(port);
      VDrawSurface* surface = PrGetPrinterSurface();
      if (!surface) return false;
      cairo_t* cr = cairo_create(surface->GetCairoSurface());
      const double scale = surface->GetKind() == VDrawSurface::kImage ? surface->GetResolution() / 72.0 : 1;
      cairo_scale(cr, scale, scale);
      cairo_rectangle(cr, 0, 0, 100, 100);
      cairo_fill(cr);
      cairo_destroy(cr);
      PrClosePage(port);
    }
    PrCloseDoc(port);
    return PrError() == 0;
  }
  std::filesystem::path folder;
  Handle record = nullptr;
};

}  // namespace

TEST(PrintingRecord, DefaultsAreA4PortraitAndValidationMendsTheRecord) {
  Handle record = NewHandleClear(kPrintRecordSize);
  PrintDefault(record);
  EXPECT_EQ(PrReadWord(record, kPrVerticalResolution), 72);
  EXPECT_EQ(PrReadWord(record, kPrPaperRect + 4), 842);
  EXPECT_EQ(PrReadWord(record, kPrPaperRect + 6), 595);
  EXPECT_EQ(PrReadWord(record, kPrPageRect), 18);
  EXPECT_EQ(PrReadWord(record, kPrCopies), 1);
  EXPECT_FALSE(PrValidate(record));
  PrWriteWord(record, kPrCopies, 0);
  PrWriteWord(record, kPrPageRect, 400);
  EXPECT_TRUE(PrValidate(record));
  EXPECT_EQ(PrReadWord(record, kPrCopies), 1);
  EXPECT_EQ(PrReadWord(record, kPrPageRect), 18);
  DisposeHandle(record);
  EXPECT_FALSE(PrValidate(nullptr));
}

TEST(PrintingRecord, PageFilesAreNumberedFromTheSecond) {
  struct {
    const char *path, *expected;
    sLONG page;
  } cases[] = {{"/a/b.png", "/a/b.png", 1}, {"/a/b.png", "/a/b-2.png", 2}, {"/a.d/b", "/a.d/b-3", 3},
               {"/a/.hidden", "/a/.hidden-2", 2}};
  for (const auto& c : cases) EXPECT_EQ(PrPageFilePath(c.path, c.page), c.expected) << c.path;
  for (sLONG code : {0, 1, 2, 3, 6, 7, 14}) EXPECT_TRUE(IsPrOutputFormat(code)) << code;
  for (sLONG code : {4, 5, 8, 13, 15, -1}) EXPECT_FALSE(IsPrOutputFormat(code)) << code;
}

TEST_F(PrintingBackEnd, APdfDocumentHasItsPagesAndNoPageWritesNothing) {
  const std::string path = (folder / "two.pdf").string();
  ASSERT_TRUE(Print(path, PrOutputFormat::kPDF, 2));
  EXPECT_EQ(PrtReadFile(path).compare(0, 5, "%PDF-"), 0);
  EXPECT_EQ(PrGetLastPageCount(), 2);
  ASSERT_EQ(PrGetLastFiles().size(), 1u);
#ifdef QZ_PDFINFO
  EXPECT_EQ(PrintedPdfPageCount(path), 2);
#endif
  const std::string none = (folder / "none.pdf").string();
  ASSERT_TRUE(Print(none, PrOutputFormat::kPDF, 0));
  EXPECT_FALSE(std::filesystem::exists(none));
  // Without a destination the document cannot open.
  EXPECT_EQ(PrOpenDoc(record), nullptr);
  EXPECT_EQ(PrError(), kPrintWriteError);
}

// A document that cannot be written says where and why: a folder that is not there, a folder
// without the right to write.
TEST_F(PrintingBackEnd, ADocumentThatCannotBeWrittenSaysWhy) {
  const std::string missing = (folder / "no such folder" / "a.pdf").string();
  EXPECT_FALSE(Print(missing, PrOutputFormat::kPDF, 1));
  EXPECT_EQ(PrError(), kPrintWriteError);
  EXPECT_NE(PrGetWriteFailure().find(missing), std::string::npos) << PrGetWriteFailure();
  EXPECT_NE(PrGetWriteFailure().find("is not there"), std::string::npos) << PrGetWriteFailure();
  PrSetError(0);
  if (getuid() != 0) {
    const std::filesystem::path closed = folder / "closed";
    std::filesystem::create_directories(closed);
    std::filesystem::permissions(closed, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(Print((closed / "a.pdf").string(), PrOutputFormat::kPDF, 1));
    EXPECT_NE(PrGetWriteFailure().find("closed/a.pdf"), std::string::npos) << PrGetWriteFailure();
    std::filesystem::permissions(closed, std::filesystem::perms::owner_all);
    PrSetError(0);
  }
  ASSERT_TRUE(Print((folder / "fine.pdf").string(), PrOutputFormat::kPDF, 1));
  EXPECT_TRUE(PrGetWriteFailure().empty());
}

// The record's first page: the pages before it are drawn and dropped, as a printer drops them;
// 0 and 1 keep every page, and a range past the last page writes nothing.
TEST_F(PrintingBackEnd, PagesBeforeTheRecordsFirstPageAreDropped) {
  const struct {
    sWORD first;
    PrOutputFormat format;
    const char* file;
    sLONG pages;
    size_t files;
  } cases[] = {{2, PrOutputFormat::kPDF, "from2.pdf", 2, 1}, {0, PrOutputFormat::kPDF, "all.pdf", 3, 1},
               {1, PrOutputFormat::kPDF, "one.pdf", 3, 1},   {3, PrOutputFormat::kPNG, "from3.png", 1, 1},
               {4, PrOutputFormat::kPDF, "past.pdf", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    PrWriteWord(record, kPrFirstPage, c.first);
    const std::string path = (folder / c.file).string();
    ASSERT_TRUE(Print(path, c.format, 3));
    EXPECT_EQ(PrGetLastPageCount(), c.pages);
    ASSERT_EQ(PrGetLastFiles().size(), c.files);
    if (c.files) {
      EXPECT_EQ(PrGetLastFiles()[0], path);
    }
    EXPECT_EQ(std::filesystem::exists(path), c.files > 0);
#ifdef QZ_PDFINFO
    if (c.files && c.format == PrOutputFormat::kPDF) {
      EXPECT_EQ(PrintedPdfPageCount(path), c.pages);
    }
#endif
  }
  PrWriteWord(record, kPrFirstPage, 0);
}

TEST_F(PrintingBackEnd, AnAbortedDocumentWritesNothingAndTheErrorSticks) {
  const std::string path = (folder / "aborted.pdf").string();
  PrSetNextOutput(path, PrOutputFormat::kPDF);
  PrPort* port = PrOpenDoc(record);
  ASSERT_NE(port, nullptr);
  PrOpenPage(port);
  PrSetError(kPrintAbortError);
  PrClosePage(port);
  EXPECT_EQ(PrError(), kPrintAbortError);
  PrCloseDoc(port);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(PrGetLastFiles().empty());
  EXPECT_EQ(PrGetCurrentPort(), nullptr);
}

// A drawing context still open on the page when its document is dropped outlives the port: its
// end writes nothing anywhere, in the formats made as one stream as in those made a page a file.
TEST_F(PrintingBackEnd, ADroppedDocumentsPageOutlivesItsPortHarmlessly) {
  for (const PrOutputFormat format : {PrOutputFormat::kPDF, PrOutputFormat::kPS, PrOutputFormat::kSVG}) {
    const std::string path = (folder / "dropped").string();
    PrSetNextOutput(path, format);
    PrPort* port = PrOpenDoc(record);
    ASSERT_NE(port, nullptr);
    PrOpenPage(port);
    ASSERT_NE(PrGetPrinterSurface(), nullptr);
    cairo_t* drawing = cairo_create(PrGetPrinterSurface()->GetCairoSurface());
    cairo_rectangle(drawing, 0, 0, 100, 100);
    cairo_fill(drawing);
    PrDisposePort(port);
    cairo_rectangle(drawing, 10, 10, 50, 50);
    cairo_fill(drawing);
    cairo_destroy(drawing);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(PrGetCurrentPort(), nullptr);
  }
}

TEST_F(PrintingBackEnd, EveryOutputFormatWritesItsFiles) {
  struct Case {
    PrOutputFormat format;
    const char* file;
    const char* magic;
    size_t files;
  } cases[] = {{PrOutputFormat::kPS, "doc.ps", "%!PS-Adobe-3.0", 1},
               {PrOutputFormat::kEPS, "doc.eps", "%!PS-Adobe-3.0 EPSF", 2},
               {PrOutputFormat::kSVG, "doc.svg", "<?xml", 2},
               {PrOutputFormat::kPNG, "doc.png", "\x89PNG", 2},
               {PrOutputFormat::kJPEG, "doc.jpg", "\xFF\xD8\xFF", 2},
               {PrOutputFormat::kBMP, "doc.bmp", "BM", 2}};
  for (const Case& c : cases) {
    const std::string path = (folder / c.file).string();
    ASSERT_TRUE(Print(path, c.format, 2)) << c.file;
    ASSERT_EQ(PrGetLastFiles().size(), c.files) << c.file;
    for (const std::string& file : PrGetLastFiles())
      EXPECT_EQ(PrtReadFile(file).compare(0, strlen(c.magic), c.magic), 0) << file;
    if (c.files == 2) {
      EXPECT_EQ(PrGetLastFiles()[1], PrPageFilePath(path, 2));
    }
  }
  // A page of pixels holds the square drawn at its top left, white elsewhere.
  VError error = VE_OK;
  VRefPtr<VDrawSurface> png = VRefPtr<VDrawSurface>::Adopt(
      VDrawSurface::ReadPNG(VFilePath(VString((folder / "doc-2.png").string().c_str())), &error));
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->GetPixelWidth(), 595);
  EXPECT_EQ(png->GetPixelColor(50, 50).GetRed(), 0);
  EXPECT_EQ(png->GetPixelColor(300, 300).GetRed(), 255);
#ifdef QZ_RSVG_CONVERT
  const std::string rendered = (folder / "svg.png").string();
  PrintedCommandOutput(std::string(QZ_RSVG_CONVERT) + " -o '" + rendered + "' '" + (folder / "doc.svg").string() + "'");
  EXPECT_EQ(PrtReadFile(rendered).compare(0, 4, "\x89PNG"), 0);
#endif
}

// A caller's own document (the legacy toolbox's printers) is written by the same code, and
// leaves the program's pending output, next document name, current port and error as they were.
TEST_F(PrintingBackEnd, ACallersOwnDocumentLeavesTheProgramsDocumentAlone) {
  const std::string pending = (folder / "pending.pdf").string(), own = (folder / "own.pdf").string();
  PrSetNextOutput(pending, PrOutputFormat::kPDF);
  PrSetDocumentName(u"Program's");
  PrSetError(kPrintAbortError);
  PrDocumentRequest request;
  request.path = own;
  request.title = VString("Sheet");
  request.width = 300;
  request.height = 200;
  sWORD error = -7;
  PrPort* port = PrOpenOwnDocument(request, error);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(error, 0);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(PrOpenOwnPage(port, error));
    EXPECT_FALSE(PrOpenOwnPage(port, error));  // one page at a time
    cairo_t* cr = cairo_create(port->page->GetCairoSurface());
    cairo_rectangle(cr, 10, 10, 50, 50);
    cairo_fill(cr);
    cairo_destroy(cr);
    ASSERT_TRUE(PrCloseOwnPage(port, error));
  }
  EXPECT_FALSE(std::filesystem::exists(own));  // written whole when it ends
  ASSERT_TRUE(PrCloseOwnDocument(port, error));
  EXPECT_EQ(PrtReadFile(own).compare(0, 5, "%PDF-"), 0);
#ifdef QZ_PDFINFO
  EXPECT_EQ(PrintedPdfPageCount(own), 3);
  const std::string info = PrintedCommandOutput("pdfinfo '" + own + "'");
  EXPECT_NE(info.find("Title:           Sheet"), std::string::npos) << info;
  EXPECT_NE(info.find("300 x 200 pts"), std::string::npos) << info;
#endif
  EXPECT_EQ(PrError(), kPrintAbortError);
  EXPECT_TRUE(HasPrNextOutput());
  EXPECT_EQ(PrGetDocumentName().ToUTF8(), "Program's");
  EXPECT_EQ(PrGetCurrentPort(), nullptr);
  PrSetError(0);
  ASSERT_TRUE(Print(pending, PrOutputFormat::kPDF, 1));  // the program's document still goes where it was to
  EXPECT_TRUE(std::filesystem::exists(pending));

  struct Refused {
    const char* printer;
    std::string path;
    double width;
    sWORD error;
  } refused[] = {{"PDF", "", 300, kPrintWriteError},
                 {"PDF", own, 0, kPrintWriteError},
                 {"No such printer", "", 300, kPrintNoPrinterError}};
  for (const Refused& r : refused) {
    request.printer = VString(r.printer);
    request.path = r.path;
    request.width = r.width;
    error = 0;
    PrPort* none = PrOpenOwnDocument(request, error);
    EXPECT_EQ(none, nullptr) << r.printer << " " << r.path;
    PrDisposePort(none);
    EXPECT_EQ(error, r.error) << r.printer << " " << r.path;
  }
  // A page that could not be written is the document's error: the document is not written.
  request.printer = VString("PDF");
  request.path = (folder / "missing" / "x.png").string();
  request.width = 300;
  error = 0;
  port = PrOpenOwnDocument(request, error);
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(PrOpenOwnPage(port, error));
  EXPECT_TRUE(PrCloseOwnPage(port, error));  // PDF pages are kept until the document ends
  EXPECT_FALSE(PrCloseOwnDocument(port, error));
  EXPECT_EQ(error, kPrintWriteError);
  EXPECT_EQ(PrError(), 0);
}

TEST_F(PrintingBackEnd, TheGeneralCallKnowsOperationSevenOnly) {
  uint8_t block[8] = {7, 0, 0xFF, 0xFF, 0, 0, 0, 0};
  PrGeneral(block);
  EXPECT_EQ(block[2] | block[3], 0);
  block[0] = 8;
  PrGeneral(block);
  EXPECT_NE(block[2] | block[3], 0);
}

TEST_F(PrintingBackEnd, OptionsNameThePrinterAndLayerOptionsAnswerTheirOldValue) {
  std::string name;
  EXPECT_TRUE(PrGetRecordOptionText(record, kPrOptionPrinterName, name));
  EXPECT_EQ(name, "PDF");
  EXPECT_FALSE(PrSetRecordOptionText(record, kPrOptionPrinterName, "No such printer"));
  EXPECT_FALSE(PrSetRecordOptionText(record, kPrOptionPrinterName, std::string(300, 'x')));
  EXPECT_TRUE(PrSetRecordOptionText(record, kPrOptionPrinterName, "PDF"));
  EXPECT_EQ(PrGetPrinters().front().ToUTF8(), "PDF");
  const sLONG old = PrSetLayerOption(1, 61, 5);
  EXPECT_EQ(PrSetLayerOption(1, 61, old), 5);
  const uBYTE flag = PrSetLayerFlag(1);
  EXPECT_EQ(PrSetLayerFlag(flag), 1);
  PrOpen();
  PrOpen();
  EXPECT_EQ(PrOpenCount(), 2);
  PrClose();
  PrClose();
  PrClose();  // never below 0
  EXPECT_EQ(PrOpenCount(), 0);
}

namespace {

// Whether the process has libcups mapped (the name opens nothing that is not there).
bool CupsLibraryLoaded() {
  void* handle = dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

}  // namespace

// With a server or without one: the library is there either way.
TEST(PrintingLibraries, CupsLoadsAtTheFirstLookForItsServer) {
  // In a fresh process: another test of this run may have looked already.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (CupsLibraryLoaded()) std::_Exit(1);
        PrIsCupsAvailable();
        std::_Exit(CupsLibraryLoaded() ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

// Needs a CUPS server with a PDF printer (printer-driver-cups-pdf): skipped without one.
TEST_F(PrintingBackEnd, CupsPrintersReceiveTheDocumentAsOneJob) {
  if (!PrIsCupsAvailable()) GTEST_SKIP() << "no CUPS server answers";
  const std::vector<VString> printers = PrGetPrinters();
  if (printers.size() < 2) GTEST_SKIP() << "the CUPS server has no printer";
  ASSERT_TRUE(PrSetCurrentPrinter(printers[1]));
  PrPort* port = PrOpenDoc(record);
  ASSERT_NE(port, nullptr);
  PrOpenPage(port);
  PrClosePage(port);
  PrCloseDoc(port);
  EXPECT_EQ(PrError(), 0);
  EXPECT_GT(PrGetLastCupsJob(), 0);
  EXPECT_TRUE(PrSetCurrentPrinter(VString("PDF")));
}
