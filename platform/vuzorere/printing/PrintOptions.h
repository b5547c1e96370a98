#pragma once
// The print record's numbered options and the printer's lists, as the layer gives them to the
// language: every option holds a pair of 32-bit values, sizes are in tenths of a millimetre.
//
// Options: 1 the paper, (paper number, 0) for a paper of the list, else (width, height); 2 the
// orientation (1 portrait, 2 landscape); 3 the scale in percent; 4 the copies; 5 the paper
// source's number; 6 the first page and 7 the last page of the job (0 all); 8 colour (1 black and
// white, 2 colour); 9 the destination (1 the printer, 2 a PDF file at the path given beside it);
// 11 two-sided printing (1 one side, 2 along the long edge, 3 along the short edge).
//
// Lists (entries of equal size): 1 the paper names (64-byte texts), -2 their numbers (16-bit),
// -3 their sizes (8 bytes: the height then the width, 32-bit each); 5 the paper source names and
// -6 their numbers; 100 the printer names, 101 their kinds ("Virtual PDF printer", "CUPS queue")
// and 102 their locations.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/vuzorere/MacMemory.h"

namespace vuzorere {

constexpr nexa::sLONG kPrOptionPaper = 1, kPrOptionOrientation = 2, kPrOptionScale = 3, kPrOptionCopies = 4,
                      kPrOptionSource = 5, kPrOptionFirstPage = 6, kPrOptionLastPage = 7, kPrOptionColor = 8,
                      kPrOptionDestination = 9, kPrOptionDuplex = 11;
constexpr nexa::sLONG kPrListPaperNames = 1, kPrListPaperNumbers = -2, kPrListPaperSizes = -3,
                      kPrListSourceNames = 5, kPrListSourceNumbers = -6, kPrListPrinters = 100,
                      kPrListPrinterKinds = 101, kPrListPrinterLocations = 102;
constexpr size_t kPrListTextEntrySize = 64;
// The one paper source there is ("Automatic").
constexpr nexa::sLONG kPrAutomaticSource = 15;
// Destinations of option 9.
constexpr nexa::sLONG kPrDestinationPrinter = 1, kPrDestinationFile = 2;

// False (and the record unchanged) for an option the layer does not have or a value it refuses.
// The text goes with option 9 (the file's path).
bool PrSetOption(Handle record, nexa::sLONG option, nexa::sLONG value1, nexa::sLONG value2,
                 const std::string* text = nullptr);
bool PrGetOption(Handle record, nexa::sLONG option, nexa::sLONG* outValue1, nexa::sLONG* outValue2,
                 std::string* outText = nullptr);

// A list: `count` entries of `entrySize` bytes each.
struct PrList {
  std::vector<uint8_t> bytes;
  nexa::sLONG count = 0;
  nexa::sLONG entrySize = 0;
  const uint8_t* Entry(nexa::sLONG index) const { return bytes.data() + size_t(index) * size_t(entrySize); }
};
// False, and an empty list, for a code the layer does not have.
bool PrGetList(Handle record, nexa::sLONG code, PrList& out);
// Entry i of a text list; the 16-bit number of entry i; the pair (first, second) of a size list.
nexa::VString PrListText(const PrList& list, nexa::sLONG index);
nexa::sLONG PrListNumber(const PrList& list, nexa::sLONG index);
void PrListSize(const PrList& list, nexa::sLONG index, nexa::sLONG* outFirst, nexa::sLONG* outSecond);

// The paper of that number: its name and its size in tenths of a millimetre; false for others.
bool PrFindPaper(nexa::sLONG number, nexa::VString* outName, nexa::sLONG* outWidth, nexa::sLONG* outHeight);
// The same by name (in any case); and the numbers of every paper, in the table's order. The one
// table of papers: the print options and the page setup both use it.
bool PrFindPaperNamed(const nexa::VString& name, nexa::sLONG* outNumber, nexa::sLONG* outWidth, nexa::sLONG* outHeight);
std::vector<nexa::sLONG> PrPaperNumbers();
// A paper's side in points, rounded (A4's 2970 tenths are 842 points, not 841).
nexa::sWORD PrPaperPoints(nexa::sLONG tenths);

// Language sizes are points, the layer's tenths of a millimetre; fractions are dropped.
constexpr double kPrPointsPerTenth = 72.0 / 254.0;
inline nexa::sLONG PrTenthsToPoints(nexa::sLONG tenths) { return nexa::sLONG(double(tenths) * kPrPointsPerTenth); }
inline nexa::sLONG PrPointsToTenths(nexa::sLONG points) { return nexa::sLONG(double(points) / kPrPointsPerTenth); }

// The destination option 9 set: a file path for the next documents of the PDF printer (and
// instead of any other printer), empty for the printer.
const std::string& PrGetFileDestination();
// Puts back a destination read with PrGetFileDestination (empty: the printer); not checked.
void PrSetFileDestination(const std::string& path);

}  // namespace vuzorere
