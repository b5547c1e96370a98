// What the selection allows and what it has in common, for the menus, the context menu and the
// toolbar.
#include <algorithm>
#include <vector>

#include "design/DrawingObjects.h"
#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/formeditor/LayoutEditor.h"
#include "design/specs/VLayoutObjectDrawingSpec.h"
#include "design/specs/VLayoutObjectFontSpec.h"
#include "runtime/ColorCodes.h"

using namespace nexa;

namespace {

constexpr sWORD kNone = 32000, kMixedJustification = 31000;
constexpr sLONG kListBoxKind = 22, kLineKind = 6, kGroupKind = 18, kMatrixKind = 19;

// The selected objects (groups and list boxes descended) with whether each lies inside another.
void GatherSelected(LayoutObject* first, bool inside, std::vector<std::pair<LayoutObject*, bool>>& out) {
  for (LayoutObject* o = first; o; o = o->GetNext()) {
    if (o->selected) out.emplace_back(o, inside);
    if (o->GetFirstChild()) GatherSelected(o->GetFirstChild(), true, out);
  }
}

// The style bits, size and justification of the selection (its font-carrying objects, the parts
// of list boxes left out); the defaults of new objects when nothing is selected.
void ComputeTextSummary(LayoutEditor& editor, const std::vector<std::pair<LayoutObject*, bool>>& selected) {
  sWORD* summary = editor.selectionSummary;
  VLayoutDocument* document = editor.GetDocument();
  const VLayoutObjectFontSpec* typed = editor.editInPlaceObject ? editor.editInPlaceObject->GetFontSpec() : nullptr;
  std::vector<const VLayoutObjectFontSpec*> fonts;
  if (typed) {
    fonts.push_back(typed);
  } else {
    for (const auto& [o, inside] : selected)
      if (!o->IsGridSubObject() && o->HasFontSpec()) fonts.push_back(o->GetFontSpec());
  }
  const bool defaults = selected.empty() && !typed;
  if (defaults && document) fonts.push_back(&document->defaultFont);
  editor.hasSelection = !selected.empty() || typed;
  for (sLONG i = kSummaryBold; i <= kSummaryAnyStyle; ++i) summary[i] = -1;
  summary[kSummaryFontSize] = summary[kSummaryJustification] = kNone;
  editor.fontNameSummary = VString();
  if (fonts.empty()) return;
  uWORD style = fonts.front()->style, mixed = 0;
  sWORD size = fonts.front()->size, justification = fonts.front()->justification;
  VString name = fonts.front()->fontName;
  for (const VLayoutObjectFontSpec* f : fonts) {
    mixed = uWORD(mixed | (f->style ^ style));
    if (f->size != size) size = 0;
    if (f->justification != justification) justification = kMixedJustification;
    if (!f->fontName.IsEmpty() && f->fontName != name) name = VString();
  }
  bool anyMixed = false, anyOn = false;
  for (sLONG i = 0; i < 5; ++i) {
    const uWORD bit = uWORD(1u << i);
    summary[i] = (mixed & bit) ? 2 : (style & bit) ? 1 : 0;
    anyMixed = anyMixed || (mixed & bit);
    anyOn = anyOn || (!(mixed & bit) && (style & bit));
  }
  // Plain (1) means the same wherever it comes from: the selection, the text typed, the
  // defaults of new objects.
  summary[kSummaryAnyStyle] = anyMixed ? 2 : anyOn ? 0 : 1;
  summary[kSummaryFontSize] = size;
  summary[kSummaryJustification] = justification;
  if (!typed) editor.fontNameSummary = name;
}

// A colour's choice: the automatic entry its palette index stands for, else its place in the
// palette (-1 when not there).
sWORD ColorChoice(const VQzColor& color, sLONG automaticIndex, sWORD automaticChoice) {
  if (color.GetPaletteIndex() == automaticIndex) return automaticChoice;
  if (color.GetPaletteIndex() != 0) return -1;
  const PaletteTable* palette = GetPaletteTable();
  const sLONG rgb = color.GetRGB();
  for (uWORD i = 0; palette && i < palette->count && i < 256; ++i) {
    const PaletteEntry& e = palette->entries[i];
    if (ColorToRGB(e.red, e.green, e.blue) == rgb) return sWORD(i);
  }
  return -1;
}

// The foreground and background colours and the line of the selection, for the colour and line
// choices; the defaults of new objects when nothing is selected.
void ComputeColorAndLineSummary(LayoutEditor& editor, const std::vector<std::pair<LayoutObject*, bool>>& selected) {
  const VLayoutObjectDrawingSpec* first = nullptr;
  bool sameFore = true, sameBack = true;
  sWORD width = 0;
  bool dotted = false, lined = false;
  for (const auto& [o, inside] : selected) {
    const VLayoutObjectDrawingSpec& spec = o->drawingSpec;
    if (!first) {
      first = &spec;
    } else if (sameFore || sameBack) {
      sameFore = sameFore && spec.lineColor.Equals(first->lineColor);
      sameBack = sameBack && spec.fillColor.Equals(first->fillColor);
    }
    // The drawn shapes have a line.
    if (!dynamic_cast<const DrawingObject*>(o) || width == -10000) continue;
    const bool thisDotted = spec.lineMode == 3;
    // A hairline is the line of width 0.
    const sWORD thisWidth = spec.hairline ? sWORD(0) : spec.lineWidth;
    if (!lined) {
      lined = true;
      width = thisWidth;
      dotted = thisDotted;
    } else if (thisWidth != width || thisDotted != dotted) {
      width = -10000;
    }
  }
  const VLayoutObjectDrawingSpec& defaults = GetDefaultDrawingSpec();
  if (!first) first = &defaults;
  if (!lined && selected.empty()) {
    width = defaults.hairline ? sWORD(0) : defaults.lineWidth;
    dotted = defaults.lineMode == 3;
  }
  editor.foreColorChoice = sameFore ? ColorChoice(first->lineColor, -1, 1000) : -1;
  editor.backColorChoice = sameBack ? ColorChoice(first->fillColor, -2, 1001) : -1;
  // A selection without a line keeps what the choice showed.
  if (!lined && !selected.empty()) return;
  if (width < 0 || width > 4)
    editor.lineChoice = 6;
  else if (width == 0 || width == 1)
    editor.lineChoice = dotted ? 1 : width == 1 ? 2 : editor.lineChoice;
  else
    editor.lineChoice = sWORD(width + 1);
}

}  // namespace

void LayoutEditorMenuStatus::Update(uLONG withStamp, LayoutObject* first, LayoutEditor& editor) {
  if (withStamp == stamp) return;
  stamp = withStamp;
  VLayoutDocument* document = editor.GetDocument();
  std::vector<std::pair<LayoutObject*, bool>> selected;
  GatherSelected(first, false, selected);
  ComputeTextSummary(editor, selected);
  ComputeColorAndLineSummary(editor, selected);
  const bool locked = !editor.CheckModifiable();
  const bool any = !selected.empty();
  // Everything allowed, then taken back by what the selection holds; a locked form allows nothing
  // but what is looked at again below.
  for (bool* flag : {&canCut, &canClearOrMove, &canGroup, &hasGroupSelected, &pageHasObjects, &documentModified,
                     &canUndo, &canRedo, &canBringToFront, &canSendToBack, &canBringForward, &canSendBackward,
                     &canAlign, &hasAnySelected, &canFillMatrix, &canDeleteSelection, &canEditMethod, &canDeleteMethod,
                     &canDistribute, &canCopy, &hasPropertyChoice, &isListBoxSelection, &hasDataSource})
    *flag = !locked;
  canClearOrMove = !locked && any;
  canFillMatrix = hasGroupSelected = false;
  canCut = canCopy = any && !selected.front().first->IsGridSubObject();
  pageHasObjects = first != nullptr;
  documentModified = document && document->changeCount > 0;
  canUndo = document && document->CanUndo();
  canRedo = document && document->CanRedo();
  const sLONG currentLayer = document ? document->GetProperties().currentLayer : 0;
  bool anyMethod = false, anyChoice = false;
  sLONG matrices = 0, objects = 0;
  MatrixObject* matrix = nullptr;
  LayoutObject* other = nullptr;
  for (const auto& [o, inside] : selected) {
    ++objects;
    if (inside) canBringToFront = canSendToBack = canBringForward = canSendBackward = canClearOrMove = canGroup = false;
    if (o->level != currentLayer) canGroup = false;
    if (o->GetFirstChild() && !o->IsListBox()) hasGroupSelected = !locked;
    anyMethod = anyMethod || o->HasObjectMethod();
    anyChoice = anyChoice || o->IsPropertyApplicable(241) == 1;
    if (!o->IsGridSubObject()) {
      const sLONG kind = o->GetEditorKind();
      isListBoxSelection = !locked && kind == kListBoxKind;
      if (kind == kLineKind || kind == kGroupKind) {
        matrices = 2;
      } else if (kind == kMatrixKind) {
        if (++matrices == 1) matrix = static_cast<MatrixObject*>(o);
      } else {
        other = o;
      }
    }
    // The end user changes only what was made in the editor, and no object with a method.
    if (editor.IsEndUserEditor()) {
      if (!o->createdInUserMode) canClearOrMove = false;
      if (o->HasObjectMethod()) canClearOrMove = canCut = false;
    }
  }
  // Which list boxes share a data source is not kept by this layout model: none does.
  hasDataSource = false;
  if (objects == 0) canDeleteSelection = hasAnySelected = hasGroupSelected = canAlign = canGroup = isListBoxSelection = false;
  if (objects == 1) canAlign = canGroup = isListBoxSelection = false;
  if (objects <= 2) canDistribute = false;
  if (first && first->selected) canSendToBack = canSendBackward = false;
  LayoutObject* last = first;
  while (last && last->GetNext()) last = last->GetNext();
  if (last && last->selected) canBringToFront = canBringForward = false;
  // A matrix and one object that fits in its first cell: the object fills the matrix.
  if (!locked && matrices == 1 && objects == 2 && matrix && other) {
    const LegacyRect m = matrix->GetBounds().Normalized(), b = other->GetBounds().Normalized();
    const sLONG columns = std::max<sLONG>(1, matrix->columnCount), rows = std::max<sLONG>(1, matrix->rowCount);
    const sLONG cellRight = m.left + (sLONG(m.right) - m.left) / columns, cellBottom = m.top + (sLONG(m.bottom) - m.top) / rows;
    canFillMatrix = b.left >= m.left && b.top >= m.top && b.right <= cellRight && b.bottom <= cellBottom;
  }
  canEditMethod = canDeleteMethod = anyMethod && !locked;
  hasPropertyChoice = anyChoice && !locked;
}
