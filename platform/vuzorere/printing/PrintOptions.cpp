#include "platform/vuzorere/printing/PrintOptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/vuzorere/printing/PrintingCups.h"
#include "platform/vuzorere/printing/PrintingManager.h"

using namespace nexa;

namespace {

// Bytes of the record this layer keeps its options in (beside the page setup's 30 and 34).
constexpr size_t kPoSource = 36, kPoColor = 38, kPoDuplex = 39;

struct PoPaper {
  sLONG number;
  const char* name;
  sLONG width, height;  // portrait, tenths of a millimetre
};
// The ISO and US papers, numbered as printers number them.
constexpr PoPaper kPoPapers[] = {
    {1, "Letter", 2159, 2794},  {3, "Tabloid", 2794, 4318}, {5, "Legal", 2159, 3556},
    {7, "Executive", 1842, 2667}, {8, "A3", 2970, 4200},    {9, "A4", 2100, 2970},
    {11, "A5", 1480, 2100},     {70, "A6", 1050, 1480},     {12, "B4", 2500, 3530},
    {13, "B5", 1760, 2500},
};

std::string gPoFileDestination;

// A page's size in points is rounded: A4's 2970 tenths are 842 points, not 841.
sWORD PoPoints(sLONG tenths) { return sWORD(std::lround(double(tenths) * vuzorere::kPrPointsPerTenth)); }

void PoAppendText(vuzorere::PrList& list, const std::string& text) {
  const size_t at = list.bytes.size();
  list.bytes.resize(at + vuzorere::kPrListTextEntrySize, 0);
  std::memcpy(list.bytes.data() + at, text.data(), std::min(text.size(), vuzorere::kPrListTextEntrySize - 1));
  ++list.count;
}
void PoAppendNumber(vuzorere::PrList& list, sLONG number) {
  const sWORD value = sWORD(number);
  const size_t at = list.bytes.size();
  list.bytes.resize(at + 2);
  std::memcpy(list.bytes.data() + at, &value, 2);
  ++list.count;
}
void PoAppendSize(vuzorere::PrList& list, sLONG first, sLONG second) {
  const size_t at = list.bytes.size();
  list.bytes.resize(at + 8);
  const int32_t a = second, b = first;
  std::memcpy(list.bytes.data() + at, &a, 4);
  std::memcpy(list.bytes.data() + at + 4, &b, 4);
  ++list.count;
}

}  // namespace

namespace vuzorere {

bool PrFindPaper(sLONG number, VString* outName, sLONG* outWidth, sLONG* outHeight) {
  for (const PoPaper& paper : kPoPapers) {
    if (paper.number != number) continue;
    if (outName) *outName = VString(paper.name);
    if (outWidth) *outWidth = paper.width;
    if (outHeight) *outHeight = paper.height;
    return true;
  }
  return false;
}

bool PrFindPaperNamed(const VString& name, sLONG* outNumber, sLONG* outWidth, sLONG* outHeight) {
  for (const PoPaper& paper : kPoPapers) {
    if (!name.EqualToString(VString(paper.name))) continue;
    if (outNumber) *outNumber = paper.number;
    if (outWidth) *outWidth = paper.width;
    if (outHeight) *outHeight = paper.height;
    return true;
  }
  return false;
}

std::vector<sLONG> PrPaperNumbers() {
  std::vector<sLONG> numbers;
  for (const PoPaper& paper : kPoPapers) numbers.push_back(paper.number);
  return numbers;
}

sWORD PrPaperPoints(sLONG tenths) { return PoPoints(tenths); }

const std::string& PrGetFileDestination() { return gPoFileDestination; }
void PrSetFileDestination(const std::string& path) { gPoFileDestination = path; }

bool PrSetOption(Handle record, sLONG option, sLONG value1, sLONG value2, const std::string* text) {
  if (!IsPrintRecord(record)) return false;
  QzPageSetup setup = ReadPageSetup(record);
  switch (option) {
    case kPrOptionPaper: {
      sLONG width = value1, height = value2;
      if (value2 == 0 && !PrFindPaper(value1, nullptr, &width, &height)) return false;
      // Sizes a page can have: from an inch to 200 inches.
      if (width < 254 || height < 254 || width > 50800 || height > 50800) return false;
      setup.paperWidth = PoPoints(width);
      setup.paperHeight = PoPoints(height);
      WritePageSetup(record, setup);
      return true;
    }
    case kPrOptionOrientation:
      if (value1 != 1 && value1 != 2) return false;
      setup.landscape = value1 == 2;
      WritePageSetup(record, setup);
      return true;
    case kPrOptionScale:
      if (value1 < 10 || value1 > 400) return false;
      setup.scale = sWORD(value1);
      WritePageSetup(record, setup);
      return true;
    case kPrOptionCopies:
      if (value1 < 1 || value1 > 9999) return false;
      PrWriteWord(record, kPrCopies, sWORD(value1));
      return true;
    case kPrOptionSource:
      if (value1 != kPrAutomaticSource) return false;
      PrWriteWord(record, kPoSource, sWORD(value1));
      return true;
    case kPrOptionFirstPage:
    case kPrOptionLastPage:
      if (value1 < 0 || value1 > 32767) return false;
      PrWriteWord(record, option == kPrOptionFirstPage ? kPrFirstPage : kPrLastPage, sWORD(value1));
      return true;
    case kPrOptionColor:
      if (value1 != 1 && value1 != 2) return false;
      (*record)[kPoColor] = char(value1);
      return true;
    case kPrOptionDestination:
      if (value1 == kPrDestinationPrinter) {
        gPoFileDestination.clear();
        return true;
      }
      if (value1 != kPrDestinationFile || !text || text->empty() || text->back() == '/') return false;
      gPoFileDestination = *text;
      return true;
    case kPrOptionDuplex:
      if (value1 < 1 || value1 > 3) return false;
      (*record)[kPoDuplex] = char(value1);
      return true;
    default: return false;
  }
}

bool PrGetOption(Handle record, sLONG option, sLONG* outValue1, sLONG* outValue2, std::string* outText) {
  if (!IsPrintRecord(record)) return false;
  sLONG first = 0, second = 0;
  const QzPageSetup setup = ReadPageSetup(record);
  switch (option) {
    case kPrOptionPaper: {
      first = PrPointsToTenths(setup.paperWidth);
      second = PrPointsToTenths(setup.paperHeight);
      for (const PoPaper& paper : kPoPapers) {
        if (std::abs(paper.width - first) <= 1 && std::abs(paper.height - second) <= 1) {
          first = paper.number;
          second = 0;
          break;
        }
      }
      break;
    }
    case kPrOptionOrientation: first = setup.landscape ? 2 : 1; break;
    case kPrOptionScale: first = setup.scale; break;
    case kPrOptionCopies: first = std::max<sLONG>(1, PrReadWord(record, kPrCopies)); break;
    case kPrOptionSource: {
      const sWORD source = PrReadWord(record, kPoSource);
      first = source > 0 ? source : kPrAutomaticSource;
      break;
    }
    case kPrOptionFirstPage: first = PrReadWord(record, kPrFirstPage); break;
    case kPrOptionLastPage: first = PrReadWord(record, kPrLastPage); break;
    case kPrOptionColor: first = (*record)[kPoColor] == 1 ? 1 : 2; break;
    case kPrOptionDestination:
      first = gPoFileDestination.empty() ? kPrDestinationPrinter : kPrDestinationFile;
      if (outText) *outText = gPoFileDestination;
      break;
    case kPrOptionDuplex: {
      const char duplex = (*record)[kPoDuplex];
      first = duplex >= 1 && duplex <= 3 ? duplex : 1;
      break;
    }
    default: return false;
  }
  if (outValue1) *outValue1 = first;
  if (outValue2) *outValue2 = second;
  return true;
}

bool PrGetList(Handle record, sLONG code, PrList& out) {
  out = PrList();
  if (!IsPrintRecord(record)) return false;
  switch (code) {
    case kPrListPaperNames:
    case kPrListSourceNames:
    case kPrListPrinters:
    case kPrListPrinterKinds:
    case kPrListPrinterLocations: out.entrySize = sLONG(kPrListTextEntrySize); break;
    case kPrListPaperNumbers:
    case kPrListSourceNumbers: out.entrySize = 2; break;
    case kPrListPaperSizes: out.entrySize = 8; break;
    default: return false;
  }
  switch (code) {
    case kPrListPaperNames:
      for (const PoPaper& paper : kPoPapers) PoAppendText(out, paper.name);
      break;
    case kPrListPaperNumbers:
      for (const PoPaper& paper : kPoPapers) PoAppendNumber(out, paper.number);
      break;
    case kPrListPaperSizes:
      for (const PoPaper& paper : kPoPapers) PoAppendSize(out, paper.width, paper.height);
      break;
    case kPrListSourceNames: PoAppendText(out, "Automatic"); break;
    case kPrListSourceNumbers: PoAppendNumber(out, kPrAutomaticSource); break;
    default: {
      const std::vector<VString> printers = PrGetPrinters();
      for (size_t i = 0; i < printers.size(); ++i) {
        const bool pdf = i == 0;
        if (code == kPrListPrinters)
          PoAppendText(out, printers[i].ToUTF8());
        else if (code == kPrListPrinterKinds)
          PoAppendText(out, pdf ? "Virtual PDF printer" : "CUPS queue");
        else
          PoAppendText(out, pdf ? "Documents folder" : "CUPS server");
      }
      break;
    }
  }
  return true;
}

VString PrListText(const PrList& list, sLONG index) {
  if (index < 0 || index >= list.count || list.entrySize <= 0) return VString();
  const char* entry = reinterpret_cast<const char*>(list.Entry(index));
  return VString(std::string(entry, strnlen(entry, size_t(list.entrySize))).c_str());
}

sLONG PrListNumber(const PrList& list, sLONG index) {
  if (index < 0 || index >= list.count || list.entrySize != 2) return 0;
  sWORD value = 0;
  std::memcpy(&value, list.Entry(index), 2);
  return value;
}

void PrListSize(const PrList& list, sLONG index, sLONG* outFirst, sLONG* outSecond) {
  int32_t second = 0, first = 0;
  if (index >= 0 && index < list.count && list.entrySize == 8) {
    std::memcpy(&second, list.Entry(index), 4);
    std::memcpy(&first, list.Entry(index) + 4, 4);
  }
  *outFirst = first;
  *outSecond = second;
}

}  // namespace vuzorere
