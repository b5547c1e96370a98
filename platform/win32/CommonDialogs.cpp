// The print and page setup dialogs: forms of the program's, filled from and read back into the
// structures the printing calls exchange.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32/Winspool.h"

namespace win32 {

namespace {

DialogFormProc gDialogForm = nullptr;

constexpr struct {
  int code;
  const char* name;
} kPaperNames[] = {{1, "Letter"}, {3, "Tabloid"}, {4, "Ledger"}, {5, "Legal"}, {6, "Statement"},
                   {7, "Executive"}, {8, "A3"}, {9, "A4"}, {11, "A5"}, {12, "B4"}, {13, "B5"}, {66, "A2"}};

// A whole number, and nothing after it but spaces.
bool ParseNumber(const std::string& text, long& out) {
  const char* s = text.c_str();
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (end == s) return false;
  while (*end == ' ') ++end;
  if (*end) return false;
  out = v;
  return true;
}

// Millimetres with at most two decimals, as hundredths.
bool ParseMillimetres(const std::string& text, LONG& out) {
  const char* s = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  if (end == s || !std::isfinite(v) || v < 0 || v > 10000) return false;
  while (*end == ' ') ++end;
  if (*end) return false;
  out = LONG(std::lround(v * 100));
  return true;
}

std::string Millimetres(LONG hundredths) {
  char text[32];
  if (hundredths % 100 == 0)
    std::snprintf(text, sizeof text, "%ld", long(hundredths / 100));
  else
    std::snprintf(text, sizeof text, "%.2f", hundredths / 100.0);
  return text;
}

const std::string* TextOf(const std::vector<DialogText>& texts, const char* name) {
  for (const DialogText& t : texts)
    if (t.name == name) return &t.value;
  return nullptr;
}

HGLOBAL DefaultSettingsBlock() {
  HANDLE printer = nullptr;
  if (!OpenPrinterA("PDF", &printer, nullptr)) return nullptr;
  const LONG size = DocumentPropertiesA(nullptr, printer, "PDF", nullptr, nullptr, 0);
  HGLOBAL block = size > 0 ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size_t(size)) : nullptr;
  if (block) {
    DocumentPropertiesA(nullptr, printer, "PDF", static_cast<DEVMODEA*>(GlobalLock(block)), nullptr, DM_OUT_BUFFER);
    GlobalUnlock(block);
  }
  ClosePrinter(printer);
  return block;
}

HGLOBAL DeviceNamesBlock() {
  static const char kNames[] = "winspool\0PDF\0PDF:\0";
  const size_t size = sizeof(DEVNAMES) + sizeof kNames;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!block) return nullptr;
  auto* bytes = static_cast<char*>(GlobalLock(block));
  const DEVNAMES header{WORD(sizeof(DEVNAMES)), WORD(sizeof(DEVNAMES) + 9), WORD(sizeof(DEVNAMES) + 13), 1};
  std::memcpy(bytes, &header, sizeof header);
  std::memcpy(bytes + sizeof header, kNames, sizeof kNames);
  GlobalUnlock(block);
  return block;
}

// The dialog's settings, made when it came without; null when none can be had.
DEVMODEA* LockSettings(HGLOBAL& settings, HGLOBAL& names) {
  if (!settings) settings = DefaultSettingsBlock();
  if (!names) names = DeviceNamesBlock();
  if (!settings || GlobalSize(settings) < sizeof(DEVMODEA)) return nullptr;
  return static_cast<DEVMODEA*>(GlobalLock(settings));
}

}  // namespace

DialogFormProc SetDialogFormProc(DialogFormProc proc) {
  const DialogFormProc previous = gDialogForm;
  gDialogForm = proc;
  return previous;
}

bool RunDialogForm(const char* form, std::vector<DialogText>& texts) { return gDialogForm && gDialogForm(form, texts); }

std::string PaperCodeName(int code) {
  for (const auto& p : kPaperNames)
    if (p.code == code) return p.name;
  return std::to_string(code);
}

int PaperCodeOfName(const std::string& name) {
  for (const auto& p : kPaperNames)
    if (strcasecmp(p.name, name.c_str()) == 0) return p.code;
  long code = 0;
  LONG w = 0, h = 0;
  if (!ParseNumber(name, code) || code < 1 || code > 68) return 0;
  GetPaperCodeSize(int(code), w, h);
  return w > 0 ? int(code) : 0;
}

BOOL PrintDlgA(PRINTDLGA* d) {
  if (!d || d->lStructSize < 66) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  DEVMODEA* mode = LockSettings(d->hDevMode, d->hDevNames);
  if (!mode) return false;
  const bool devmodeCopies = (d->Flags & PD_USEDEVMODECOPIESANDCOLLATE) != 0;
  std::vector<DialogText> texts = {
      {"vPrinter", std::string(mode->dmDeviceName, strnlen(mode->dmDeviceName, CCHDEVICENAME))},
      {"vRange", d->Flags & PD_PAGENUMS ? "pages" : "all"},
      {"vFrom", std::to_string(d->nFromPage)},
      {"vTo", std::to_string(d->nToPage)},
      {"vCopies", std::to_string(devmodeCopies ? mode->dmCopies : d->nCopies)},
      {"ck_ToFile", d->Flags & PD_PRINTTOFILE ? "1" : "0"}};
  GlobalUnlock(d->hDevMode);
  if (!RunDialogForm("PrintDialog", texts)) return false;
  mode = static_cast<DEVMODEA*>(GlobalLock(d->hDevMode));
  long v = 0;
  const std::string* range = TextOf(texts, "vRange");
  if (range && *range == "pages") {
    long from = d->nFromPage, to = d->nToPage;
    if (const std::string* t = TextOf(texts, "vFrom"); t && ParseNumber(*t, v)) from = v;
    if (const std::string* t = TextOf(texts, "vTo"); t && ParseNumber(*t, v)) to = v;
    const long low = std::max<long>(d->nMinPage, 1), high = d->nMaxPage ? d->nMaxPage : 65535;
    from = std::clamp(from, low, high);
    to = std::clamp(to, from, high);
    d->nFromPage = WORD(from);
    d->nToPage = WORD(to);
    d->Flags |= PD_PAGENUMS;
  } else if (range) {
    d->Flags &= ~DWORD(PD_PAGENUMS);
  }
  if (const std::string* t = TextOf(texts, "vCopies"); t && ParseNumber(*t, v) && v >= 1 && v <= 999) {
    if (devmodeCopies) {
      mode->dmFields |= DM_COPIES;
      mode->dmCopies = SHORT(v);
      d->nCopies = 1;
    } else {
      d->nCopies = WORD(v);
    }
  }
  if (const std::string* t = TextOf(texts, "ck_ToFile"))
    d->Flags = *t == "1" ? d->Flags | PD_PRINTTOFILE : d->Flags & ~DWORD(PD_PRINTTOFILE);
  if (d->Flags & PD_RETURNDC) d->hDC = CreateDCA("winspool", "PDF", nullptr, mode);
  GlobalUnlock(d->hDevMode);
  return true;
}

BOOL PageSetupDlgA(PAGESETUPDLGA* d) {
  if (!d || d->lStructSize < 84) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  DEVMODEA* mode = LockSettings(d->hDevMode, d->hDevNames);
  if (!mode) return false;
  const bool landscape = mode->dmOrientation == DMORIENT_LANDSCAPE;
  std::vector<DialogText> texts = {{"vPaper", PaperCodeName(mode->dmPaperSize)},
                                   {"vOrientation", landscape ? "2" : "1"},
                                   {"vScale", std::to_string(mode->dmScale > 0 ? mode->dmScale : 100)},
                                   {"vMarginLeft", Millimetres(d->rtMargin.left)},
                                   {"vMarginTop", Millimetres(d->rtMargin.top)},
                                   {"vMarginRight", Millimetres(d->rtMargin.right)},
                                   {"vMarginBottom", Millimetres(d->rtMargin.bottom)}};
  GlobalUnlock(d->hDevMode);
  if (!RunDialogForm("PageSetup", texts)) return false;
  mode = static_cast<DEVMODEA*>(GlobalLock(d->hDevMode));
  long v = 0;
  if (const std::string* t = TextOf(texts, "vPaper"))
    if (const int code = PaperCodeOfName(*t)) {
      mode->dmPaperSize = SHORT(code);
      LONG w = 0, h = 0;
      GetPaperCodeSize(code, w, h);
      mode->dmPaperWidth = SHORT(w / 10);
      mode->dmPaperLength = SHORT(h / 10);
    }
  if (const std::string* t = TextOf(texts, "vOrientation"); t && ParseNumber(*t, v) && (v == 1 || v == 2))
    mode->dmOrientation = SHORT(v);
  if (const std::string* t = TextOf(texts, "vScale"); t && ParseNumber(*t, v) && v >= 10 && v <= 400) {
    mode->dmFields |= DM_SCALE;
    mode->dmScale = SHORT(v);
  }
  LONG w = 0, h = 0;
  GetSettingsPaper(*mode, mode->dmOrientation == DMORIENT_LANDSCAPE, w, h);
  d->ptPaperSize = POINT{w, h};
  // Each pair of opposite margins is taken together and must leave paper between its two sides
  // (an answer left blank or unreadable stands for the margin as it was). A pair that does not
  // is refused: the old pair stays if it fits the paper chosen, otherwise there are no margins.
  struct Pair {
    LONG* first;
    LONG* second;
    const char* firstName;
    const char* secondName;
    LONG side;
  };
  const Pair pairs[2] = {{&d->rtMargin.left, &d->rtMargin.right, "vMarginLeft", "vMarginRight", w},
                         {&d->rtMargin.top, &d->rtMargin.bottom, "vMarginTop", "vMarginBottom", h}};
  const auto fits = [](LONG a, LONG b, LONG side) { return a >= 0 && b >= 0 && int64_t(a) + b < side; };
  for (const Pair& p : pairs) {
    LONG a = *p.first, b = *p.second;
    if (const std::string* t = TextOf(texts, p.firstName)) ParseMillimetres(*t, a);
    if (const std::string* t = TextOf(texts, p.secondName)) ParseMillimetres(*t, b);
    if (!fits(a, b, p.side)) {
      a = *p.first;
      b = *p.second;
      if (!fits(a, b, p.side)) a = b = 0;
    }
    *p.first = a;
    *p.second = b;
  }
  GlobalUnlock(d->hDevMode);
  return true;
}

}  // namespace win32
