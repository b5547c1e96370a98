#include "reports/labels/LabelDocument.h"

#include <algorithm>
#include <cstring>

#include "legacy/compat/MacCharset.h"

using namespace nexa;

namespace {

sWORD LdReadWord(const std::vector<uBYTE>& bytes, size_t offset) {
  sWORD value = 0;
  if (bytes.size() >= offset + 2) std::memcpy(&value, bytes.data() + offset, 2);
  return value;
}

QzLabelRect LdReadRect(const std::vector<uBYTE>& bytes, size_t offset) {
  return {LdReadWord(bytes, offset), LdReadWord(bytes, offset + 2), LdReadWord(bytes, offset + 4),
          LdReadWord(bytes, offset + 6)};
}

}  // namespace

LabelElement LabelDocument::ScratchElement() {
  LabelElement scratch;
  scratch.bounds = {0, 0, 1, 1};
  scratch.framePattern.fill(0xFF);
  scratch.fillPattern.fill(0xFF);
  scratch.font = 1;
  scratch.size = 9;
  scratch.kind = kLabelText;
  scratch.fontName = MakeLabelName(VString("Geneva"));
  return scratch;
}

LabelDocument::LabelDocument(const std::vector<uBYTE>& printRecord) {
  elements.push_back(ScratchElement());
  if (printRecord.size() >= 120) {
    printSettings = printRecord;
    paper = LdReadRect(printRecord, 16);
    page = LdReadRect(printRecord, 8);
    MarginsFromPaper();
  }
}

bool LabelDocument::AddElement(const LabelElement& element) {
  if (GetElementCount() >= kLabelMaxElements) return false;
  elements.push_back(element);
  return true;
}

void LabelDocument::ResetTransient() {
  previewArea1 = previewArea2 = editingArea = QzLabelRect{};
  previewScale = zoom = 1.0;
  areaActive = labelDrawn = previewDrawn = 0;
  currentTool = 1;
  dropTarget = lastHit = -1;
}

void LabelDocument::MarginsFromPaper() {
  topMargin = sWORD(page[0] - paper[0]);
  leftMargin = sWORD(page[1] - paper[1]);
  bottomMargin = sWORD(paper[2] - page[2]);
  rightMargin = sWORD(paper[3] - page[3]);
}

void LabelDocument::ClampFirstLabel() {
  const sLONG cells = sLONG(std::clamp<sWORD>(rows, 1, kLabelMaxCells)) * std::clamp<sWORD>(columns, 1, kLabelMaxCells);
  firstLabel = sWORD(std::clamp<sLONG>(firstLabel, 1, cells));
}

QzLabelName MakeLabelName(const VString& text) {
  QzLabelName name{};
  VStringToMacString(text, name.data(), sLONG(name.size()));
  return name;
}

VString LabelNameText(const uBYTE* name, size_t width) {
  VString text;
  if (!name || width == 0) return text;
  // A length byte past the field's width is read as the width allows.
  const size_t length = std::min<size_t>(name[0], width - 1);
  MacStringToVString(name + 1, sLONG(length), text);
  return text;
}

void GetLabelCell(sLONG n, sLONG rows, sLONG columns, bool fillDown, sLONG& outColumn, sLONG& outRow) {
  rows = std::max<sLONG>(1, rows);
  columns = std::max<sLONG>(1, columns);
  const sLONG index = std::max<sLONG>(0, n - 1) % (rows * columns);
  if (fillDown) {
    outColumn = index / rows + 1;
    outRow = index % rows + 1;
  } else {
    outRow = index / columns + 1;
    outColumn = index % columns + 1;
  }
}
