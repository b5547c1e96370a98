// The print session: page units and scales, paper codes, the printer's settings kept in step,
// the engine's print job, the settings stream byte for byte, the dialogs and documents printed
// to PDF files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/printing/VPrintSession.h"
#include "legacy/toolbox/streams/VStream.h"
#include "legacy/toolbox/tests/ToolboxTestSupport.h"
#include "platform/win32/Winspool.h"

using namespace oldbox;

namespace {

// The engine's side of the print job: granted when nobody holds it.
struct FakeJob {
  int acquired = 0, released = 0, timeouts = 0;
  bool held = false;
  bool refuse = false;
  std::vector<int> requests;
};
FakeJob* gJob = nullptr;

int32_t FakeEntry(int16_t selector, QzHostCallBlockUni* block) {
  gJob->requests.push_back(selector);
  QzHostCallBlock& b = block->legacy;
  switch (selector) {
    case -556:
    case -558:
      if (gJob->refuse || gJob->held) {
        b.long1 = 7;
        b.flag = 1;
      } else if (selector == -556) {
        gJob->held = true;
        ++gJob->acquired;
        b.longValue = int32_t(kPrintJobMark);
      }
      return 0;
    case -557:
      gJob->held = false;
      ++gJob->released;
      return 0;
    case -554:
      gJob->timeouts += b.longValue == -43200;
      return 0;
    default:
      b.error = -1;
      return 0;
  }
}

std::vector<win32::DialogText>* gAsked = nullptr;
std::vector<win32::DialogText> gAnswers;
bool gConfirm = true;

bool FakeForm(const char* form, std::vector<win32::DialogText>& texts) {
  if (gAsked) *gAsked = texts;
  for (win32::DialogText& t : texts)
    for (const win32::DialogText& a : gAnswers)
      if (a.name == t.name) t.value = a.value;
  (void)form;
  return gConfirm;
}

const std::string* Asked(const std::vector<win32::DialogText>& texts, const char* name) {
  for (const win32::DialogText& t : texts)
    if (t.name == name) return &t.value;
  return nullptr;
}

class PrintSessionTest : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    InitGraphics();
    gJob = &fJob;
    fEntryBefore = VEngine::GetEntryPoint();
    VEngine::SetEntryPoint(FakeEntry);
    win32::SetDialogFormProc(FakeForm);
    gAnswers.clear();
    gConfirm = true;
    gAsked = nullptr;
  }
  void TearDown() override {
    win32::SetDialogFormProc(nullptr);
    VEngine::SetEntryPoint(fEntryBefore);
    gJob = nullptr;
    ShutdownGraphics();
    ToolboxTest::TearDown();
  }
  FakeJob fJob;
  EngineEntryPointProc fEntryBefore = nullptr;
};

// The base session with its page setup reachable, and printer margins that stand for a
// printer's when it synchronises.
class TestRoot : public VPrintSession_Root {
 public:
  PrintPageSetup& Setup() { return fSetup; }
  void Synchronize() override {
    if (fHasPrinter) {
      fSetup.printerMarginLeft = fPrinter[0];
      fSetup.printerMarginTop = fPrinter[1];
      fSetup.printerMarginRight = fPrinter[2];
      fSetup.printerMarginBottom = fPrinter[3];
    }
    VPrintSession_Root::Synchronize();
  }
  bool fHasPrinter = false;
  sLONG fPrinter[4] = {};
};

struct PText : VStr<255> {
  explicit PText(const char* text) { SetAnsiCString(text); }
};

// A path as one word of a shell command, whatever it holds.
std::string Quoted(const std::string& path) {
  std::string out = "'";
  for (const char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

std::filesystem::path TempFolder(const char* name) {
  const auto path = std::filesystem::temp_directory_path() / (std::string("qz-print-") + name + "-" +
                                                              std::to_string(::getpid()));
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

std::vector<uint8_t> Written(VPrintSession_Root& session) {
  VHandle handle = nullptr;
  VHandleStream stream(&handle);
  stream.OpenWriting();
  EXPECT_EQ(session.WriteToStream(&stream, 0), 0);
  stream.CloseWriting(true);
  VMemoryMgr* memory = VMemoryMgr::Get();
  const auto* bytes = reinterpret_cast<const uint8_t*>(memory->LockHandle(handle));
  std::vector<uint8_t> out(bytes, bytes + memory->GetHandleSize(handle));
  memory->UnlockHandle(handle);
  memory->DisposeHandle(handle);
  return out;
}

sLONG ReadInto(VPrintSession_Root& session, const std::vector<uint8_t>& bytes, sLONG* position = nullptr) {
  VPtrStream stream(bytes.data(), sLONG(bytes.size()));
  stream.OpenReading();
  const sLONG result = session.ReadFromStream(&stream, 0);
  if (position) *position = stream.GetPos();
  sWORD from = 0, to = 0;
  stream.GetPlatforms(&from, &to);
  EXPECT_EQ(from, kPlatformIntel);
  EXPECT_EQ(to, kPlatformIntel);
  stream.CloseReading();
  return result;
}

void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutBE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

// A record as the stream form lays it out: magic, version 3, 'UPRI' of an A4 page in portrait
// with 10 mm margins, then the 156-byte 'WPRI' of the given settings.
std::vector<uint8_t> RecordFixture(bool bigEndian, const win32::DEVMODEA* settings, sLONG settingsLength = 156,
                                   sLONG settingsBytes = 156, bool landscape = false) {
  auto put = [&](std::vector<uint8_t>& out, uint32_t v, int n) { bigEndian ? PutBE(out, v, n) : PutLE(out, v, n); };
  std::vector<uint8_t> r;
  put(r, 0x58505249, 4);  // 'XPRI'
  put(r, 3, 4);
  put(r, 0x55505249, 4);  // 'UPRI'
  put(r, 9, 2);
  put(r, landscape ? 1 : 0, 2);
  for (uint32_t v : {landscape ? 29700u : 21000u, landscape ? 21000u : 29700u, 1000u, 1000u, 1000u, 1000u})
    put(r, v, 4);
  put(r, 100, 2);
  put(r, 600, 2);
  put(r, 600, 2);
  if (settings) {
    put(r, 0x57505249, 4);  // 'WPRI'
    put(r, uint32_t(settingsLength), 4);
    const auto* bytes = reinterpret_cast<const uint8_t*>(settings);
    r.insert(r.end(), bytes, bytes + settingsBytes);
  }
  return r;
}

win32::DEVMODEA PrinterDefaults() {
  win32::DEVMODEA mode{};
  win32::HANDLE printer = nullptr;
  EXPECT_TRUE(win32::OpenPrinterA("PDF", &printer, nullptr));
  EXPECT_EQ(win32::DocumentPropertiesA(nullptr, printer, "PDF", &mode, nullptr, win32::DM_OUT_BUFFER), win32::IDOK);
  win32::ClosePrinter(printer);
  return mode;
}

}  // namespace

TEST(PaperSizeTest, CodesFitSizes) {
  struct Case {
    sLONG width, height, code;
  } cases[] = {
      {21000, 29700, 9}, {21005, 29709, 9}, {18415, 26670, 7}, {21600, 28000, 1}, {0, 0, 43},
      {100000, 100000, 66}, {12065, 27940, 22}, {43180, 27940, 4},
      // A4 turned sideways is still A4, not A3 (whose width it shares).
      {29700, 21000, 9},
      // Closest on both sides, not equal on one: 40 (21590 x 30480) over Letter.
      {21590, 30000, 40},
  };
  for (const Case& c : cases) EXPECT_EQ(PaperCodeForSize(c.width, c.height), c.code) << c.width << " x " << c.height;
  for (sLONG code : {0, 24, 48, 69, -1}) {
    sLONG w = 1, h = 1;
    PaperSizeForCode(code, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
  }
  sLONG w = 0, h = 0;
  PaperSizeForCode(35, &w, &h);
  EXPECT_EQ(w, 17600);
  EXPECT_EQ(h, 12500);
  PaperSizeForCode(7, &w, &h);
  EXPECT_EQ(w, 18415);
}

TEST_F(PrintSessionTest, AFreshSessionHoldsTheDefaults) {
  TestRoot s;
  EXPECT_EQ(s.GetScale(), 100);
  EXPECT_EQ(s.GetFirstPage(), 1);
  EXPECT_EQ(s.GetLastPage(), -1);
  EXPECT_EQ(s.GetPageCount(), -1);
  EXPECT_EQ(s.GetCopies(), 1);
  sLONG w = 1, h = 1;
  s.GetPageSize(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(s.StartDocument(nullptr), nullptr);
  EXPECT_FALSE(s.DoPrintDialog(nullptr));
}

TEST_F(PrintSessionTest, ScalesRescaleEveryLength) {
  TestRoot s;
  s.Setup().paperWidth = 21591;
  s.SetScale(200);
  s.SetScale(100);
  sLONG w = 0, h = 0;
  s.GetPageSize(&w, &h);
  EXPECT_EQ(w, 21590);  // lost to truncation, as the lengths are whole page units
  s.SetScale(0);
  s.SetScale(-5);
  EXPECT_EQ(s.GetScale(), 100);
  s.Setup().paperWidth = 21590;
  s.SetScale(50);
  s.GetPageSize(&w, &h);
  EXPECT_EQ(w, 43180);
  s.GetPaperSize(&w, &h);
  EXPECT_EQ(w, 21590);
  s.SetScale(200);
  s.SetPaperMargins(1000, 1000, 1000, 1000);
  sLONG l, t, r, b;
  s.GetMargins(&l, &t, &r, &b);
  EXPECT_EQ(l, 500);
  s.GetPaperMargins(&l, &t, &r, &b);
  EXPECT_EQ(b, 1000);
}

TEST_F(PrintSessionTest, MarginsKeepTheirOrderAndResetAbovePrinterMargins) {
  TestRoot s;
  s.SetMargins(1, 2, 3, 4);
  PrintPageSetup setup;
  s.GetPageSetup(setup);
  EXPECT_EQ(setup.pageMarginLeft, 1);
  EXPECT_EQ(setup.pageMarginRight, 3);
  EXPECT_EQ(setup.pageMarginTop, 2);
  EXPECT_EQ(setup.pageMarginBottom, 4);
  s.fHasPrinter = true;
  const sLONG printer[4] = {0, 420, 500, 635};
  std::copy(printer, printer + 4, s.fPrinter);
  s.Reset();
  sLONG l, t, r, b;
  s.GetMargins(&l, &t, &r, &b);
  EXPECT_EQ(l, 500);
  EXPECT_EQ(t, 500);
  EXPECT_EQ(r, 1000);
  EXPECT_EQ(b, 1000);
  s.Setup().paperWidth = 21000;
  s.Setup().printerMarginLeft = 400;
  s.Setup().printerMarginRight = 500;
  sLONG w, h;
  s.GetPrintableSize(&w, &h);
  EXPECT_EQ(w, 20100);
  s.Clear();
  s.GetMargins(&l, &t, &r, &b);
  EXPECT_EQ(l, 500);
  s.GetPrinterMargins(&l, &t, &r, &b);
  EXPECT_EQ(r, 0);
}

TEST_F(PrintSessionTest, NestedUsesAskTheEngineOnce) {
  TestRoot s;
  EXPECT_TRUE(s.Open());
  EXPECT_TRUE(s.BeginUse(true));
  EXPECT_TRUE(s.BeginUse(false));
  EXPECT_EQ(fJob.acquired, 1);
  s.EndUse();
  s.EndUse();
  EXPECT_EQ(fJob.released, 0);
  s.Close();
  EXPECT_EQ(fJob.released, 1);
  EXPECT_EQ(s.GetUseCount(), 0);
  fJob.refuse = true;
  EXPECT_FALSE(s.Open());
  EXPECT_EQ(s.GetUseCount(), 0);
}

TEST_F(PrintSessionTest, TheDefaultPrinterIsThePdfPrinter) {
  char device[256] = "Office Laser,winspool,Ne01:", driver[256] = {};
  VPrintSession::SplitDeviceEntry(device, driver);
  EXPECT_STREQ(device, "Office Laser");
  EXPECT_STREQ(driver, "winspool");
  char alone[256] = "Office Laser", none[256] = {};
  VPrintSession::SplitDeviceEntry(alone, none);
  EXPECT_STREQ(alone, "Office Laser");
  EXPECT_STREQ(none, "");

  VPrintSession s;
  EXPECT_STREQ(s.GetDeviceName(), "PDF");
  EXPECT_STREQ(s.GetDriverName(), "winspool");
  ASSERT_NE(s.GetPrinterSettings(), nullptr);
  EXPECT_EQ(win32::GlobalSize(s.GetPrinterSettings()), 156u);
  PrintPageSetup setup;
  s.GetPageSetup(setup);
  EXPECT_EQ(setup.paperCode, 9);
  EXPECT_EQ(setup.paperWidth, 21000);
  EXPECT_EQ(setup.paperHeight, 29700);
  EXPECT_EQ(setup.resolutionX, 600);
  EXPECT_EQ(setup.printerMarginLeft, 0);
  EXPECT_EQ(setup.pageMarginLeft, 500);
  EXPECT_EQ(s.GetPaperSource(), 7);
  EXPECT_EQ(s.GetColorMode(), 2);

  VPrintSession missing(PText("No Such Printer"));
  EXPECT_EQ(missing.GetPrinterSettings(), nullptr);
  EXPECT_EQ(missing.GetPaperCode(), -1);
  EXPECT_EQ(missing.GetPaperSource(), 7);
  EXPECT_EQ(missing.GetDuplex(), -1);
  EXPECT_FALSE(missing.DoPageSetupDialog(nullptr));
  EXPECT_EQ(missing.StartDocument(nullptr), nullptr);
  EXPECT_EQ(missing.GetUseCount(), 0);
}

TEST_F(PrintSessionTest, ThePrinterSettingsMakeThePageSetup) {
  VPrintSession s;
  auto adopt = [&](auto change) {
    auto* mode = static_cast<win32::DEVMODEA*>(win32::GlobalLock(s.GetPrinterSettings()));
    change(*mode);
    win32::GlobalUnlock(s.GetPrinterSettings());
    s.AdoptPrinterSettings();
    PrintPageSetup setup;
    s.GetPageSetup(setup);
    return setup;
  };
  PrintPageSetup a = adopt([](win32::DEVMODEA& m) { m.dmOrientation = win32::DMORIENT_LANDSCAPE; });
  EXPECT_EQ(a.paperWidth, 29700);
  EXPECT_EQ(a.paperHeight, 21000);
  a = adopt([](win32::DEVMODEA& m) {
    m.dmOrientation = win32::DMORIENT_PORTRAIT;
    m.dmScale = 50;
  });
  EXPECT_EQ(a.paperWidth, 42000);
  EXPECT_EQ(a.paperHeight, 59400);
  // Eight inches at 600 dpi: 4800 pixels across, 20320 of printable width.
  a = adopt([](win32::DEVMODEA& m) {
    m.dmScale = 100;
    m.dmPaperSize = 0;
    m.dmPaperWidth = 2032;
    m.dmPaperLength = 2540;
  });
  EXPECT_EQ(a.paperCode, 0);
  EXPECT_EQ(a.paperWidth, 20320);
  sLONG w = 0, h = 0;
  s.GetPrintableSize(&w, &h);
  EXPECT_EQ(w, 20320);
  win32::HDC reference = s.GetReferenceContext();
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(win32::GetDeviceCaps(reference, win32::HORZRES), 4800);
  EXPECT_EQ(win32::GetDeviceCaps(reference, win32::LOGPIXELSX), 600);
  // Turned to landscape, a custom paper keeps its sides; the printer reaches every edge of it.
  a = adopt([](win32::DEVMODEA& m) {
    m.dmOrientation = win32::DMORIENT_LANDSCAPE;
    m.dmPaperWidth = 2032;
    m.dmPaperLength = 3032;
  });
  EXPECT_EQ(a.paperWidth, 20320);
  EXPECT_EQ(a.paperHeight, 30320);
  sLONG margins[4] = {-1, -1, -1, -1};
  s.GetPrinterMargins(&margins[0], &margins[1], &margins[2], &margins[3]);
  for (sLONG margin : margins) EXPECT_EQ(margin, 0);
  adopt([](win32::DEVMODEA& m) { m.dmOrientation = win32::DMORIENT_PORTRAIT; });

  s.SetPaperSource(0);
  s.SetPaperSource(16);
  EXPECT_EQ(s.GetPaperSource(), 7);
  s.SetPaperSource(256);
  EXPECT_EQ(s.GetPaperSource(), 256);
  s.SetColorMode(3);
  EXPECT_EQ(s.GetColorMode(), 2);
  s.SetColorMode(1);
  EXPECT_EQ(s.GetColorMode(), 1);
  // A push at scale 200 writes the paper's own size in tenths of a millimetre.
  PrintPageSetup setup;
  s.GetPageSetup(setup);
  setup.paperCode = 0;
  setup.scale = 200;
  setup.paperWidth = 10795;
  setup.paperHeight = 13970;
  s.Clear();
  s.SetPageSetup(setup);
  auto* mode = static_cast<win32::DEVMODEA*>(win32::GlobalLock(s.GetPrinterSettings()));
  EXPECT_EQ(mode->dmPaperWidth, 2159);
  EXPECT_EQ(mode->dmPaperLength, 2794);
  win32::GlobalUnlock(s.GetPrinterSettings());
}

TEST_F(PrintSessionTest, SettingsRoundTripThroughTheStreamByteForByte) {
  win32::DEVMODEA stored = PrinterDefaults();
  stored.dmOrientation = win32::DMORIENT_LANDSCAPE;
  stored.dmCopies = 3;
  const std::vector<uint8_t> fixture = RecordFixture(false, &stored);
  ASSERT_EQ(fixture.size(), 46u + 8 + 156);
  VPrintSession s;
  // The stored page is portrait and the stored settings landscape: the settings win, so the
  // page setup moves from what the record held.
  EXPECT_EQ(ReadInto(s, fixture), kPrintSettingsChanged);
  EXPECT_TRUE(s.IsLandscape());
  EXPECT_EQ(s.GetCopies(), 3);

  stored.dmOrientation = win32::DMORIENT_PORTRAIT;
  const std::vector<uint8_t> portrait = RecordFixture(false, &stored);
  VPrintSession t;
  EXPECT_EQ(ReadInto(t, portrait), 0);
  sLONG l = 0, top = 0, r = 0, b = 0;
  t.GetMargins(&l, &top, &r, &b);
  EXPECT_EQ(l, 1000);
  EXPECT_EQ(t.GetCopies(), 3);
  EXPECT_EQ(Written(t), portrait);
}

TEST_F(PrintSessionTest, ARecordWrittenBigEndianIsRead) {
  win32::DEVMODEA stored = PrinterDefaults();
  std::vector<uint8_t> record = RecordFixture(true, nullptr);
  // The settings themselves stay in their own layout: only the tag and the length are the
  // writer's order.
  PutBE(record, 0x57505249, 4);
  PutBE(record, 156, 4);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&stored);
  record.insert(record.end(), bytes, bytes + 156);
  VPrintSession s;
  EXPECT_EQ(ReadInto(s, record), 0);
  sLONG l = 0, t = 0, r = 0, b = 0;
  s.GetMargins(&l, &t, &r, &b);
  EXPECT_EQ(t, 1000);
  EXPECT_EQ(s.GetPaperCode(), 9);
}

TEST_F(PrintSessionTest, LengthsPastTheBytesReadNothing) {
  win32::DEVMODEA stored = PrinterDefaults();
  // 156 announced, 100 there, after a landscape page the printer's defaults do not give back.
  std::vector<uint8_t> truncated = RecordFixture(false, &stored, 156, 100, true);
  VPrintSession s;
  sLONG position = 0;
  EXPECT_EQ(ReadInto(s, truncated, &position), kPrintSettingsChanged);
  EXPECT_LE(position, sLONG(truncated.size()));
  // A settings chunk too short to be one is skipped and the session goes back to its printer.
  std::vector<uint8_t> shorter = RecordFixture(false, &stored, 100, 100);
  VPrintSession t;
  const sLONG result = ReadInto(t, shorter);
  EXPECT_TRUE(result == 0 || result == kPrintSettingsChanged) << result;
  // No magic.
  const std::vector<uint8_t> other = {1, 2, 3, 4, 5, 6, 7, 8};
  VPrintSession u;
  const sLONG none = ReadInto(u, other);
  EXPECT_TRUE(none == kPrintSettingsNoMagic || none == kPrintSettingsChanged) << none;
  // A record alone, followed by something else: the tag after it stays unread.
  std::vector<uint8_t> followed = RecordFixture(false, nullptr);
  const size_t end = followed.size();
  PutLE(followed, 0x41424344, 4);
  VPrintSession v;
  sLONG at = 0;
  const sLONG alone = ReadInto(v, followed, &at);
  EXPECT_TRUE(alone == kPrintSettingsNotAdopted || alone == kPrintSettingsChanged) << alone;
  EXPECT_EQ(at, sLONG(end));
}

TEST_F(PrintSessionTest, WritingWithoutSettingsLeavesOutTheirChunk) {
  VPrintSession missing(PText("No Such Printer"));
  const std::vector<uint8_t> bytes = Written(missing);
  EXPECT_EQ(bytes.size(), 46u);
  VPrintSession s;
  const std::vector<uint8_t> with = Written(s);
  ASSERT_EQ(with.size(), 46u + 8 + 156);
  EXPECT_EQ(std::memcmp(with.data() + 46, "IRPW", 4), 0);  // 'WPRI' as a little-endian long
  EXPECT_EQ(with[50], 156);
}

TEST_F(PrintSessionTest, ThePrintDialogShowsAndTakesTheRange) {
  VPrintSession s;
  std::vector<win32::DialogText> asked;
  gAsked = &asked;
  s.SetPageCount(12);
  ASSERT_TRUE(s.Open());
  EXPECT_TRUE(s.DoPrintDialog(nullptr));
  EXPECT_EQ(*Asked(asked, "vRange"), "all");
  EXPECT_EQ(*Asked(asked, "vFrom"), "1");
  EXPECT_EQ(*Asked(asked, "vTo"), "12");
  EXPECT_EQ(*Asked(asked, "vPrinter"), "PDF");
  EXPECT_EQ(s.GetFirstPage(), 1);
  EXPECT_EQ(s.GetLastPage(), -1);
  EXPECT_EQ(fJob.timeouts, 1);

  s.SetFirstPage(3);
  s.SetLastPage(5);
  gAnswers = {{"vRange", "pages"}, {"vFrom", "4"}, {"vTo", "6"}, {"vCopies", "2"}};
  EXPECT_TRUE(s.DoPrintDialog(nullptr));
  EXPECT_EQ(*Asked(asked, "vRange"), "pages");
  EXPECT_EQ(*Asked(asked, "vFrom"), "3");
  EXPECT_EQ(*Asked(asked, "vTo"), "5");
  EXPECT_EQ(s.GetFirstPage(), 4);
  EXPECT_EQ(s.GetLastPage(), 6);
  EXPECT_EQ(s.GetCopies(), 2);
  gConfirm = false;
  s.SetFirstPage(1);
  EXPECT_FALSE(s.DoPrintDialog(nullptr));
  EXPECT_EQ(s.GetFirstPage(), 1);
  s.Close();
  EXPECT_EQ(s.GetUseCount(), 0);
  EXPECT_EQ(fJob.released, 1);
}

TEST_F(PrintSessionTest, ThePageSetupDialogTakesFourMargins) {
  VPrintSession s;
  std::vector<win32::DialogText> asked;
  gAsked = &asked;
  s.SetScale(200);  // the held width 10500 is 21000 of paper
  gAnswers = {{"vMarginLeft", "20"}, {"vMarginTop", "5.5"}, {"vMarginRight", "x"}, {"vMarginBottom", "12"}};
  EXPECT_TRUE(s.DoPageSetupDialog(nullptr));
  EXPECT_EQ(*Asked(asked, "vPaper"), "A4");
  EXPECT_EQ(*Asked(asked, "vScale"), "200");
  EXPECT_EQ(*Asked(asked, "vMarginLeft"), "5");
  sLONG l = 0, t = 0, r = 0, b = 0;
  s.GetMargins(&l, &t, &r, &b);
  EXPECT_EQ(l, 1000);  // 2000 of paper at scale 200
  EXPECT_EQ(t, 275);
  EXPECT_EQ(r, 250);  // what was typed means nothing: the margin stays
  EXPECT_EQ(b, 600);
  EXPECT_EQ(s.GetScale(), 200);
  gAnswers = {{"vPaper", "A5"}, {"vOrientation", "2"}, {"vScale", "100"}};
  EXPECT_TRUE(s.DoPageSetupDialog(nullptr));
  EXPECT_EQ(s.GetPaperCode(), 11);
  EXPECT_TRUE(s.IsLandscape());
  sLONG w = 0, h = 0;
  s.GetPageSize(&w, &h);
  EXPECT_EQ(w, 21000);
  EXPECT_EQ(h, 14800);
  EXPECT_EQ(s.GetUseCount(), 0);
}

TEST_F(PrintSessionTest, DocumentsPrintPageByPageToPdf) {
  const std::filesystem::path folder = TempFolder("doc");
  const std::string file = (folder / "Ann's two pages.pdf").string();
  VPrintSession s;
  s.SetOutput(2, PText(file.c_str()));
  s.SetFirstPage(1);
  s.SetLastPage(2);
  ASSERT_TRUE(s.Open());
  const PText name("Two pages");
  VPainter* p = s.StartDocument(&name);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(s.IsDocumentOpen());
  EXPECT_EQ(s.DoPrintDialog(nullptr), false);  // refused while the document is open
  EXPECT_EQ(s.StartDocument(nullptr), nullptr);
  double zx = 0, zy = 0;
  p->GetDeviceZoom(zx, zy);
  EXPECT_DOUBLE_EQ(zx, 6.25);
  p->SetFillColor(10);
  p->FillRect(96, 96, 96, 48);  // an inch from the corner, an inch by half an inch
  p->SetTextPosition(100, 300, true);
  p->DrawVString(PText("First legacy page"));
  EXPECT_TRUE(s.NextPage());
  p->SetTextPosition(100, 300, true);
  p->DrawVString(PText("Second legacy page"));
  EXPECT_TRUE(s.NextPage());  // the budget is used up: no third page begins
  s.EndDocument(false);
  EXPECT_FALSE(s.IsDocumentOpen());
  s.Close();
  EXPECT_EQ(s.GetUseCount(), 0);
  ASSERT_TRUE(std::filesystem::exists(file));
  const std::string info = RunCommand("pdfinfo " + Quoted(file));
  const size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 2) << info;
  EXPECT_NE(info.find("595.2"), std::string::npos) << info;  // A4 wide, in points
  const std::string text = RunCommand("pdftotext " + Quoted(file) + " -");
  EXPECT_NE(text.find("First legacy page"), std::string::npos) << text;
  EXPECT_NE(text.find("Second legacy page"), std::string::npos) << text;
  // The rectangle, probed on the page drawn at 96 dpi: black inside, white around.
  const std::string ppm = (folder / "page").string();
  RunCommand("pdftoppm -r 96 -f 1 -l 1 -gray " + Quoted(file) + " " + Quoted(ppm));
  std::string pgm;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".pgm") pgm = entry.path().string();
  ASSERT_FALSE(pgm.empty());
  FILE* f = std::fopen(pgm.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  int width = 0, height = 0, max = 0;
  ASSERT_EQ(std::fscanf(f, "P5 %d %d %d", &width, &height, &max), 3);
  std::fgetc(f);
  std::vector<uint8_t> gray(size_t(width) * size_t(height));
  ASSERT_EQ(std::fread(gray.data(), 1, gray.size(), f), gray.size());
  std::fclose(f);
  auto at = [&](int x, int y) { return int(gray[size_t(y) * size_t(width) + size_t(x)]); };
  EXPECT_LT(at(100, 100), 40);
  EXPECT_LT(at(187, 139), 40);
  EXPECT_GT(at(90, 100), 215);
  EXPECT_GT(at(100, 150), 215);
  std::filesystem::remove_all(folder);
}

TEST_F(PrintSessionTest, AnAbortedDocumentWritesNothingAndAFolderThatIsNotThereRefuses) {
  const std::filesystem::path folder = TempFolder("abort");
  const std::string file = (folder / "aborted.pdf").string();
  VPrintSession s;
  s.SetOutput(2, PText(file.c_str()));
  ASSERT_NE(s.StartDocument(nullptr), nullptr);
  s.EndDocument(true);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(s.GetUseCount(), 0);
  s.SetOutput(2, PText((folder / "missing" / "x.pdf").string().c_str()));
  EXPECT_EQ(s.StartDocument(nullptr), nullptr);
  EXPECT_EQ(win32::GetLastError(), win32::ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(s.GetUseCount(), 0);
  EXPECT_FALSE(s.IsDocumentOpen());
  s.EndDocument(false);  // nothing open: nothing happens
  std::filesystem::remove_all(folder);
}

TEST_F(PrintSessionTest, DamagedAndEmptyStreamsAreNotReadAsRecords) {
  win32::DEVMODEA stored = PrinterDefaults();
  // A settings chunk whose length is negative is damage: an error, not the end of the record.
  VPrintSession s;
  EXPECT_EQ(ReadInto(s, RecordFixture(false, &stored, -8, 0)), kStreamNoMemory);
  EXPECT_EQ(s.GetUseCount(), 0);
  // An empty stream holds no record: once a record of the printer's own page is read, it
  // answers as a stream without the magic does.
  VPrintSession t;
  ASSERT_EQ(ReadInto(t, RecordFixture(false, &stored)), 0);
  EXPECT_EQ(ReadInto(t, {}), kPrintSettingsNoMagic);
  EXPECT_EQ(ReadInto(t, {1, 2}), kPrintSettingsNoMagic);
}

TEST_F(PrintSessionTest, ScalesOutsideSixteenBitsAreRefused) {
  VPrintSession s;
  sLONG width = 0, height = 0, l = 0, t = 0, r = 0, b = 0;
  s.GetPaperSize(&width, &height);
  s.GetMargins(&l, &t, &r, &b);
  // 65536 and 65636 read as 16 bits are 0 and 100: a refused scale rescales nothing either.
  for (const sLONG scale : {70000, 32768, 65536, 65636, 0, -1}) {
    s.SetScale(scale);
    EXPECT_EQ(s.GetScale(), 100) << scale;
    sLONG w2 = 0, h2 = 0, l2 = 0, t2 = 0, r2 = 0, b2 = 0;
    s.GetPaperSize(&w2, &h2);
    s.GetMargins(&l2, &t2, &r2, &b2);
    EXPECT_EQ(std::vector<sLONG>({w2, h2, l2, t2, r2, b2}), std::vector<sLONG>({width, height, l, t, r, b})) << scale;
  }
  s.SetScale(32767);
  EXPECT_EQ(s.GetScale(), 32767);
}

TEST_F(PrintSessionTest, ASessionGoneWithItsDocumentOpenGivesBackThePrintJob) {
  const std::filesystem::path folder = TempFolder("gone");
  const std::string file = (folder / "left open.pdf").string();
  {
    VPrintSession s;
    s.SetOutput(2, PText(file.c_str()));
    ASSERT_TRUE(s.Open());
    ASSERT_NE(s.StartDocument(nullptr), nullptr);
  }
  EXPECT_FALSE(fJob.held);
  EXPECT_EQ(fJob.released, 1);
  EXPECT_FALSE(std::filesystem::exists(file));  // dropped: its pages were never all drawn
  {
    VPrintSession opened;
    ASSERT_TRUE(opened.Open());
    ASSERT_TRUE(opened.Open());
  }
  EXPECT_FALSE(fJob.held);
  EXPECT_EQ(fJob.released, 2);
  std::filesystem::remove_all(folder);
}

TEST_F(PrintSessionTest, ADocumentThatCannotBeWrittenIsReported) {
  const std::filesystem::path folder = TempFolder("unwritten");
  const std::filesystem::path inner = folder / "inner";
  std::filesystem::create_directories(inner);
  VPrintSession s;
  s.SetOutput(2, PText((inner / "x.pdf").string().c_str()));
  ASSERT_NE(s.StartDocument(nullptr), nullptr);
  // The folder goes, and a file takes its name, while the page is drawn.
  std::filesystem::remove_all(inner);
  std::FILE* f = std::fopen(inner.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_FALSE(s.EndDocument(false));
  EXPECT_FALSE(s.IsDocumentOpen());
  EXPECT_EQ(s.GetUseCount(), 0);
  s.SetOutput(2, PText((folder / "y.pdf").string().c_str()));
  ASSERT_NE(s.StartDocument(nullptr), nullptr);
  EXPECT_TRUE(s.EndDocument(false));
  EXPECT_FALSE(s.EndDocument(false));  // nothing open
  std::filesystem::remove_all(folder);
}

TEST_F(PrintSessionTest, AnyRangeGivesAPageBudgetAndToFileIsTheOutput) {
  VPrintSession s;
  s.SetFirstPage(-5);
  s.SetLastPage(0x7FFFFFFF);
  ASSERT_NE(s.StartDocument(nullptr), nullptr);
  EXPECT_EQ(s.GetPagesToPrint(), 0x80000005u);
  EXPECT_TRUE(s.EndDocument(true));
  // The print dialog's "to file" choice becomes the output, and leaving it goes back to the
  // printer.
  s.SetFirstPage(1);
  s.SetLastPage(-1);
  gAnswers = {{"ck_ToFile", "1"}};
  ASSERT_TRUE(s.DoPrintDialog(nullptr));
  sLONG kind = 0;
  s.GetOutput(&kind, nullptr);
  EXPECT_EQ(kind, 2);
  gAnswers = {{"ck_ToFile", "0"}};
  ASSERT_TRUE(s.DoPrintDialog(nullptr));
  s.GetOutput(&kind, nullptr);
  EXPECT_EQ(kind, 1);
}

TEST_F(PrintSessionTest, APageSetupMarginLeavesPaperBetweenItAndTheOppositeOne) {
  VPrintSession s;
  // A4 is 210 mm wide: 150 and 100 leave no paper, so the pair is refused whole and the old
  // 5/5 stays.
  gAnswers = {{"vMarginLeft", "150"}, {"vMarginRight", "100"}, {"vMarginTop", "100"}, {"vMarginBottom", "150"}};
  ASSERT_TRUE(s.DoPageSetupDialog(nullptr));
  sLONG l = 0, t = 0, r = 0, b = 0;
  s.GetMargins(&l, &t, &r, &b);
  EXPECT_EQ(l, 500);
  EXPECT_EQ(r, 500);
  EXPECT_EQ(t, 10000);
  EXPECT_EQ(b, 15000);  // 297 mm high: 100 and 150 fit
}

// Opposite margins are checked as the pair the user leaves, against the paper chosen with them.
TEST_F(PrintSessionTest, APageSetupTakesOppositeMarginsAsAPairOnTheNewPaper) {
  VPrintSession s;
  sLONG l = 0, t = 0, r = 0, b = 0;
  // Swapping 10/150 for 150/10 is a pair that fits, whichever margin is read first.
  gAnswers = {{"vMarginLeft", "10"}, {"vMarginRight", "150"}};
  ASSERT_TRUE(s.DoPageSetupDialog(nullptr));
  gAnswers = {{"vMarginLeft", "150"}, {"vMarginRight", "10"}};
  ASSERT_TRUE(s.DoPageSetupDialog(nullptr));
  s.GetMargins(&l, &t, &r, &b);
  EXPECT_EQ(l, 15000);
  EXPECT_EQ(r, 1000);
  // 150/100 fit A3's 297 mm but not A4's 210 once the paper shrinks: no margins rather than
  // margins that cover the paper; 100/150 still fit A4's 297 mm height.
  gAnswers = {{"vPaper", "A3"}, {"vMarginLeft", "150"}, {"vMarginRight", "100"}, {"vMarginTop", "100"},
              {"vMarginBottom", "150"}};
  ASSERT_TRUE(s.DoPageSetupDialog(nullptr));
  s.GetMargins(&l, &t, &r, &b);
  ASSERT_EQ(l, 15000);
  ASSERT_EQ(r, 10000);
  gAnswers = {{"vPaper", "A4"}};
  ASSERT_TRUE(s.DoPageSetupDialog(nullptr));
  s.GetMargins(&l, &t, &r, &b);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(t, 10000);
  EXPECT_EQ(b, 15000);
}
