#include "reports/LabelWorkRecord.h"

#include <cmath>
#include <cstring>
#include <string>

#include "reports/VQzPrintManager.h"
#include "resources/VLegacyConversions.h"

using namespace nexa;

namespace {

using Layout = LabelWorkRecordLayout;
using ElementLayout = LabelWorkElementLayout;

vuzorere::Handle gLwRecord = nullptr;
vuzorere::Handle gLwPageData = nullptr;
vuzorere::Handle gLwElements = nullptr;

void LwWord(vuzorere::Handle h, size_t offset, sWORD value) { std::memcpy(*h + offset, &value, 2); }
void LwLong(vuzorere::Handle h, size_t offset, sLONG value) { std::memcpy(*h + offset, &value, 4); }
sWORD LwReadWord(vuzorere::Handle h, size_t offset) {
  sWORD value = 0;
  std::memcpy(&value, *h + offset, 2);
  return value;
}
void LwRect(vuzorere::Handle h, size_t offset, const sWORD rect[4]) {
  for (int i = 0; i < 4; ++i) LwWord(h, offset + size_t(2 * i), rect[i]);
}

// The first element: a one-point rectangle in the application font at 9 points.
void LwFirstElement(vuzorere::Handle list) {
  std::memset(*list, 0, ElementLayout::kSize);
  const sWORD rect[4] = {0, 0, 1, 1};
  LwRect(list, ElementLayout::kRect, rect);
  std::memset(*list + ElementLayout::kPattern, 0xFF, 16);
  VString font;
  GetFontName(1, font);
  const std::string name = font.ToUTF8().substr(0, 41);
  (*list)[ElementLayout::kFontName] = char(name.size());
  std::memcpy(*list + ElementLayout::kFontName + 1, name.data(), name.size());
  LwWord(list, ElementLayout::kFontNumber, 1);
  LwWord(list, ElementLayout::kFontSize, 9);
  LwWord(list, ElementLayout::kFontSize + 2, 2);
  LwWord(list, ElementLayout::kKind, 1);
  for (sLONG i = 0; i < 4; ++i) LwLong(list, ElementLayout::kSize - 16 + size_t(4 * i), i + 1);
}

}  // namespace

double PointsToLabelUnit(double points, sLONG unit) {
  if (unit == kLabelUnitOfRecord)
    unit = gLwRecord ? sLONG(LwReadWord(gLwRecord, Layout::kUnit)) : kLabelUnitPoints;
  switch (unit) {
    case kLabelUnitPoints: return points;
    case kLabelUnitMillimetres: return std::trunc(points * 25.4 / 72 * 10) / 10;
    case kLabelUnitCentimetres: return std::trunc(points * 2.54 / 72 * 100) / 100;
    case kLabelUnitInches: return std::trunc(points / 72 * 100) / 100;
    default: return 0;
  }
}

sLONG LabelUnitToPoints(double length, sLONG unit) {
  if (unit == kLabelUnitOfRecord)
    unit = gLwRecord ? sLONG(LwReadWord(gLwRecord, Layout::kUnit)) : kLabelUnitPoints;
  switch (unit) {
    case kLabelUnitPoints: return sLONG(std::lround(length));
    case kLabelUnitMillimetres: return sLONG(length * 72 / 25.4);
    case kLabelUnitCentimetres: return sLONG(length * 72 / 2.54);
    case kLabelUnitInches: return sLONG(length * 72);
    default: return 0;
  }
}

sWORD LabelFontOrDefault(sWORD font) {
  VString name;
  GetFontName(font, name);
  return name.IsEmpty() ? sWORD(1) : font;
}

bool NewLabelWorkRecord(bool keepPageData) {
  // With the flag the print record the last one held stays the page data.
  vuzorere::Handle kept = keepPageData ? gLwPageData : nullptr;
  if (!keepPageData && gLwPageData) vuzorere::DisposeHandle(gLwPageData);
  gLwPageData = nullptr;
  DisposeLabelWorkRecord();
  gLwRecord = vuzorere::NewHandleClear(sLONG(Layout::kSize));
  if (!gLwRecord) {
    gLwPageData = kept;
    return true;
  }
  vuzorere::Handle record = gLwRecord;
  VQzPrintManager* manager = VQzPrintManager::Get();
  const bool opened = manager->GetOwner() == 0;
  if (opened) manager->OpenPrinting();
  sWORD paper[4] = {0, 0, 0, 0}, page[4] = {0, 0, 0, 0};
  vuzorere::Handle current = VQzPrintManager::GetPrintRecord();
  if (vuzorere::IsPrintRecord(current)) {
    gLwPageData = kept ? kept : vuzorere::PrNewRecordFrom(*current);
    for (int i = 0; i < 4; ++i) {
      paper[i] = vuzorere::PrReadWord(current, vuzorere::kPrPaperRect + size_t(2 * i));
      page[i] = vuzorere::PrReadWord(current, vuzorere::kPrPageRect + size_t(2 * i));
    }
  }
  if (opened) manager->ClosePrinting();
  if (!gLwPageData) gLwPageData = kept;
  LwRect(record, Layout::kPaperRect, paper);
  LwRect(record, Layout::kPageRect, page);
  const double one = 1.0;
  std::memcpy(*record + Layout::kHorizontalScale, &one, 8);
  std::memcpy(*record + Layout::kVerticalScale, &one, 8);
  LwWord(record, Layout::kTool, 1);
  LwWord(record, Layout::kLabelWidth, 255);
  LwWord(record, Layout::kLabelHeight, 113);
  LwWord(record, Layout::kFirstLabel, 1);
  LwWord(record, Layout::kLabelsDown, 7);
  LwWord(record, Layout::kLabelsAcross, 2);
  LwWord(record, Layout::kTopMargin, sWORD(page[0] - paper[0]));
  LwWord(record, Layout::kBottomMargin, sWORD(paper[2] - page[2]));
  LwWord(record, Layout::kLeftMargin, sWORD(page[1] - paper[1]));
  LwWord(record, Layout::kRightMargin, sWORD(paper[3] - page[3]));
  LwWord(record, Layout::kLabelsPerRecord, 1);
  LwWord(record, Layout::kLayout, -1);
  LwLong(record, Layout::kPageData, gLwPageData ? 1 : 0);
  for (sLONG i = 0; i < 4; ++i) LwLong(record, Layout::kReserved + size_t(4 * i), i);
  LwLong(record, Layout::kUnit, kLabelUnitPoints);
  gLwElements = vuzorere::NewHandleClear(sLONG(ElementLayout::kSize));
  if (gLwElements) LwFirstElement(gLwElements);
  LwLong(record, Layout::kElementList, gLwElements ? 1 : 0);
  return true;
}

void DisposeLabelWorkRecord() {
  if (!gLwRecord) return;
  if (gLwPageData) vuzorere::DisposeHandle(gLwPageData);
  gLwPageData = nullptr;
  // The elements own no pictures here: a picture element's picture lives with the label document.
  if (gLwElements) vuzorere::DisposeHandle(gLwElements);
  gLwElements = nullptr;
  vuzorere::DisposeHandle(gLwRecord);
  gLwRecord = nullptr;
}

vuzorere::Handle GetLabelWorkRecord() { return gLwRecord; }
vuzorere::Handle GetLabelWorkPageData() { return gLwPageData; }
vuzorere::Handle GetLabelWorkElements() { return gLwElements; }
