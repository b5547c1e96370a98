#pragma once
// A print session of the legacy editors: the page setup of one job in page units (hundredths of
// a millimetre of paper divided by scale / 100), the job's options, the printer's own settings
// (a DEVMODEA) kept in step with the page setup, the dialogs, and a document printed page by
// page through a printer painter. Every use of the printer runs under the engine's print job
// (BeginUse / EndUse, which nest).
#include "legacy/toolbox/core/VObject.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "platform/win32/Winspool.h"

namespace oldbox {

class VFrame;
class VPainter;
class VPrinterPainter;
class VStream;
class VString;

// The paper of a Windows paper code (portrait, hundredths of a millimetre); 0 x 0 for codes
// without a size and outside 1 to 68.
void PaperSizeForCode(sLONG code, sLONG* outWidth, sLONG* outHeight);
// The code of the paper that fits a size best: an exact match (sides rounded down to whole
// tenths of a millimetre), else the smallest sum of the differences of the two sides, both
// sizes taken portrait, so that a sheet turned sideways finds its own code.
sLONG PaperCodeForSize(sLONG width, sLONG height);

struct PrintPageSetup {
  sWORD paperCode = 0;
  uBYTE landscape = 0;
  sLONG paperWidth = 0, paperHeight = 0;
  sLONG printerMarginLeft = 0, printerMarginRight = 0, printerMarginTop = 0, printerMarginBottom = 0;
  sLONG pageMarginLeft = 0, pageMarginRight = 0, pageMarginTop = 0, pageMarginBottom = 0;
  sWORD scale = 100;
  sWORD resolutionX = 0, resolutionY = 0;
};

// Stream codes of ReadSettings.
constexpr sLONG kPrintSettingsNotAdopted = 300;
constexpr sLONG kPrintSettingsNoMagic = 301;
constexpr sLONG kPrintSettingsChanged = 302;
constexpr uLONG kPrintSettingsMagic = 0x58505249;  // 'XPRI'
// The stream chunk of the printer's own settings.
constexpr uLONG kPrintChunkWindows = 0x57505249;  // 'WPRI'

class VPrintSession_Root : public VObject {
 public:
  VPrintSession_Root();
  ~VPrintSession_Root() override;
  VPrintSession_Root(const VPrintSession_Root&) = delete;
  VPrintSession_Root& operator=(const VPrintSession_Root&) = delete;

  sLONG ReadFromStream(VStream* stream, uLONG tag) override;
  sLONG WriteToStream(VStream* stream, uLONG tag) override;

  virtual bool Open();
  virtual void Close();
  virtual bool DoPageSetupDialog(VFrame* owner);
  virtual bool DoPrintDialog(VFrame* owner);
  virtual void GetDocumentName(VString& out) const;
  virtual void SetFirstPage(sLONG n);
  virtual void SetLastPage(sLONG n);
  virtual void SetCopies(sLONG n);
  virtual void SetPageCount(sLONG n);
  virtual void SetDocumentName(const VString& name);
  virtual VPainter* StartDocument(const VString* name);
  // True when the document was written (or, aborting, dropped); false with nothing open.
  virtual bool EndDocument(bool abort);
  virtual bool NextPage();
  virtual sLONG GetPaperCode() const { return fSetup.paperCode; }
  virtual bool IsLandscape() const { return fSetup.landscape != 0; }
  virtual void SetLandscape(bool) {}
  virtual sLONG GetScale() const { return fSetup.scale; }
  virtual void SetScale(sLONG percent);
  virtual sLONG GetPaperSource() { return 0; }
  virtual void SetPaperSource(sLONG) {}
  virtual sLONG GetColorMode() { return -1; }
  virtual void SetColorMode(sLONG) {}
  virtual void SetDuplex(sLONG) {}
  virtual sLONG GetDuplex() { return -1; }
  virtual void SetMargins(sLONG left, sLONG top, sLONG right, sLONG bottom);
  virtual void GetMargins(sLONG* left, sLONG* top, sLONG* right, sLONG* bottom) const;
  virtual void SetPaperMargins(sLONG left, sLONG top, sLONG right, sLONG bottom);
  virtual void GetPaperMargins(sLONG* left, sLONG* top, sLONG* right, sLONG* bottom) const;
  virtual void GetPageSize(sLONG* width, sLONG* height) const;
  virtual void GetPrintableSize(sLONG* width, sLONG* height) const;
  virtual void GetPrinterMargins(sLONG* left, sLONG* top, sLONG* right, sLONG* bottom) const;
  virtual void GetPaperSize(sLONG* width, sLONG* height) const;
  virtual void GetPaperPrintableSize(sLONG* width, sLONG* height) const;
  virtual void GetPaperPrinterMargins(sLONG* left, sLONG* top, sLONG* right, sLONG* bottom) const;
  virtual sLONG ReadSettings(VStream* stream, uLONG tag, sLONG flag);
  virtual void GetPageSetup(PrintPageSetup& out) const { out = fSetup; }
  virtual void SetPageSetup(const PrintPageSetup& setup);
  virtual void ClampMargins();
  virtual void SetPaperSizeInPixels(sLONG width, sLONG height);
  virtual void SetOutput(sLONG, const VString&) {}
  virtual void GetOutput(sLONG*, VString*) const {}
  virtual sLONG ReadChunk(VStream* stream, uLONG chunk, sLONG version, uLONG tag, sLONG flag);
  sLONG ReadBaseChunk(VStream* stream, uLONG chunk, sLONG version, uLONG tag);
  virtual sLONG WriteChunks(VStream* stream, sLONG version, uLONG tag);
  virtual void Synchronize();
  virtual void Reset();
  virtual void AdoptPrinterSettings() { Synchronize(); }
  virtual void Clear();
  virtual bool BeginUse(bool exclusive);
  virtual void EndUse();
  virtual void SaveSetupCopy();

  // A scale the page setup and the printer's settings can hold (16 bits), above 0.
  static bool IsScale(sLONG percent) { return percent > 0 && percent <= 32767; }
  static bool SamePrinterSetup(const PrintPageSetup& a, const PrintPageSetup& b);
  static bool SameLayout(const PrintPageSetup& a, const PrintPageSetup& b);
  bool MarginsWithinPrinter() const;

  // Read-only views for callers and tests.
  sLONG GetFirstPage() const { return fFirstPage; }
  sLONG GetLastPage() const { return fLastPage; }
  sLONG GetPageCount() const { return fPageCount; }
  sLONG GetCopies() const { return fCopies; }
  sLONG GetUseCount() const { return fUseCount; }
  bool IsDocumentOpen() const { return fDocumentOpen != 0; }
  bool ArePrinterSettingsCurrent() const { return fPrinterSettingsCurrent != 0; }
  VHandle GetBlock(uLONG chunk) const;
  uLONG GetPagesToPrint() const { return fPagesToPrint; }
  sLONG GetCurrentPage() const { return fCurrentPage; }

 protected:
  void InitFields();
  void DisposeBlocks();
  // The paper, the printer's margins, the scale and the job back to their defaults; the page
  // margins stay.
  void ForgetPaperAndJob(sWORD paperCode);

  PrintPageSetup fSetup;
  PrintPageSetup fSavedSetup;
  sLONG fFirstPage = 1;
  sLONG fLastPage = -1;
  sLONG fPageCount = -1;
  sLONG fCopies = 1;
  uLONG fPagesToPrint = 0;
  sLONG fCurrentPage = 0;
  VStr<255> fDocumentName;
  VHandle fMacBlock = nullptr;      // 'MPRI'
  VHandle fCrossBlock = nullptr;    // 'CPRI'
  VHandle fWindowsBlock = nullptr;  // 'WPRI'
  sLONG fUseCount = 0;
  uBYTE fPrinterSettingsCurrent = 0;
  uBYTE fDocumentOpen = 0;
  uBYTE fSavedCopyValid = 0;
  sLONG fOutputKind = 0;
  VStr<255> fOutputPath;
  uBYTE fEngineJobDevice = 0;
};

class VPrintSession : public VPrintSession_Root {
 public:
  VPrintSession();
  explicit VPrintSession(VStream* stream);
  explicit VPrintSession(const VString& printerName);
  ~VPrintSession() override;

  bool DoPageSetupDialog(VFrame* owner) override;
  bool DoPrintDialog(VFrame* owner) override;
  VPainter* StartDocument(const VString* name) override;
  bool EndDocument(bool abort) override;
  bool NextPage() override;
  void SetCopies(sLONG n) override;
  void SetLandscape(bool landscape) override;
  void SetScale(sLONG percent) override;
  sLONG GetPaperSource() override;
  void SetPaperSource(sLONG bin) override;
  sLONG GetColorMode() override;
  void SetColorMode(sLONG mode) override;
  void SetDuplex(sLONG mode) override;
  sLONG GetDuplex() override;
  void SetOutput(sLONG kind, const VString& path) override;
  void GetOutput(sLONG* kind, VString* path) const override;
  sLONG ReadChunk(VStream* stream, uLONG chunk, sLONG version, uLONG tag, sLONG flag) override;
  sLONG WriteChunks(VStream* stream, sLONG version, uLONG tag) override;
  void Synchronize() override;
  void Reset() override;
  void AdoptPrinterSettings() override;
  void Clear() override;
  virtual void SetPrinterName(const VString& name);
  // Both buffers hold 256 bytes, zero-filled by the caller.
  virtual void GetDefaultPrinter(char* device, char* driver);

  // For painters that lay out text at the printer's widths.
  win32::HDC GetReferenceContext();
  bool SetFontOwner(VPainter* painter);

  win32::HGLOBAL GetPrinterSettings() const { return fPrinterSettings; }
  const char* GetDeviceName() const { return fDevice; }
  const char* GetDriverName() const { return fDriver; }
  VPainter* GetPagePainter() const;

  // "device,driver,port" split at its first two commas into the device and the driver.
  static void SplitDeviceEntry(char* device, char* driver);

 protected:
  void InitPrinter(bool useDefault);
  void ResetToDefaultPrinter() { ResetToPrinter(true); }
  void ResetToNamedPrinter() { ResetToPrinter(false); }
  void ResetToPrinter(bool useDefault);
  void UseDefaultPrinter();
  void UseNamedPrinter();
  void MergePrinterSettings();

 private:
  void UsePrinter(const char* device);
  void FreePrinterSettings();
  void ForgetReferenceContext();
  void PlacePagePainter();

  VPrinterPainter* fPagePainter = nullptr;
  VPainter* fFontOwner = nullptr;
  win32::HDC fReferenceContext = nullptr;
  win32::HGLOBAL fPrinterSettings = nullptr;
  win32::HGLOBAL fDeviceNames = nullptr;
  win32::HDC fDocumentContext = nullptr;
  char fDevice[256] = {};
  char fDriver[256] = {};
  char fPort[256] = {};
};

}  // namespace oldbox
