#include "design/formeditor/LayoutEditorAttributes.h"

#include <functional>
#include <vector>

#include "design/EditableObject.h"
#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/VUndoCommands.h"
#include "design/formeditor/LayoutEditorTracking.h"
#include "runtime/QzColorDialog.h"

using namespace nexa;

namespace {

constexpr sWORD kUndoFontName = 13, kUndoFontSize = 14, kUndoStyle = 15, kUndoJustification = 17;
constexpr sWORD kUndoForeground = 25, kUndoBackground = 26;

// The selected objects that carry a font: members of groups and the parts of list boxes each.
std::vector<LayoutObject*> SelectedWithFonts(const LayoutEditor& editor) {
  std::vector<LayoutObject*> out;
  for (LayoutObject* o : editor.GetSelectedObjects(true))
    if (o->HasFontSpec()) out.push_back(o);
  return out;
}

// One undo action holding each object's font, then the change on every one of them; false (and
// nothing recorded) when the form cannot change or no selected object has a font.
bool ChangeFonts(LayoutEditor& editor, sWORD action, const std::function<void(VLayoutObjectFontSpec&)>& change,
                 const std::function<void(LayoutObject&)>& after) {
  VLayoutDocument* document = editor.GetDocument();
  if (!document || !editor.CheckModifiable()) return false;
  const std::vector<LayoutObject*> objects = SelectedWithFonts(editor);
  if (objects.empty()) return false;
  document->OpenUndoGroup(action);
  auto* undo = new VUndoFontCmd();
  for (LayoutObject* o : objects) undo->AddObject(o);
  document->AddUndo(undo);
  for (LayoutObject* o : objects) {
    editor.InvalidateObject(o, 4, false);
    VLayoutObjectFontSpec& spec = *o->GetFontSpec();
    change(spec);
    // A font chosen in the editor is the object's own from now on (no style sheet, not automatic).
    spec.automatic = false;
    spec.styleSheet = -1;
    if (after) after(*o);
    editor.InvalidateObject(o, 4, false);
  }
  document->CloseUndoGroup();
  CountChange(*document);
  editor.SetMenusDirty();
  return true;
}

// With nothing suitable selected the change goes to what new objects take.
bool ChangeFontsOrDefault(LayoutEditor& editor, sWORD action, const std::function<void(VLayoutObjectFontSpec&)>& change,
                          const std::function<void(LayoutObject&)>& after = nullptr) {
  if (ChangeFonts(editor, action, change, after)) return true;
  if (!editor.GetDocument() || !SelectedWithFonts(editor).empty()) return false;
  VLayoutObjectFontSpec spec = GetDefaultFontSpec();
  change(spec);
  SetDefaultFontSpec(spec);
  return false;
}

}  // namespace

bool SetSelectionColor(LayoutEditor& editor, const VQzColor& color, bool background) {
  VLayoutDocument* document = editor.GetDocument();
  if (!document) return false;
  const std::vector<LayoutObject*> objects = editor.GetSelectedObjects(true);
  if (objects.empty()) {
    VLayoutObjectDrawingSpec spec = GetDefaultDrawingSpec();
    (background ? spec.fillColor : spec.lineColor) = color;
    SetDefaultDrawingSpec(spec);
    return false;
  }
  if (!editor.CheckModifiable()) return false;
  document->OpenUndoGroup(background ? kUndoBackground : kUndoForeground);
  document->AddUndo(new VUndoChangeGraphics(VUndoChangeGraphics::Capture(objects)));
  for (LayoutObject* o : objects) {
    (background ? o->drawingSpec.fillColor : o->drawingSpec.lineColor) = color;
    editor.InvalidateObject(o, 4, false);
  }
  document->CloseUndoGroup();
  CountChange(*document);
  editor.SetMenusDirty();
  return true;
}

bool ChooseSelectionColor(LayoutEditor& editor, bool background) {
  const std::vector<LayoutObject*> objects = editor.GetSelectedObjects(true);
  const VLayoutObjectDrawingSpec& spec = objects.empty() ? GetDefaultDrawingSpec() : objects.front()->drawingSpec;
  const VQzColor shown = (background ? spec.fillColor : spec.lineColor).Resolve();
  const VString title(background ? "Background Color" : "Foreground Color");
  sLONG picked = 0;
  if (!ShowColorDialog(shown.GetRGB(), title, picked)) return false;
  const VQzColor chosen(uint8_t(picked >> 16), uint8_t(picked >> 8), uint8_t(picked));
  return SetSelectionColor(editor, chosen, background) || objects.empty();
}

sWORD SelectionFontSize(const LayoutEditor& editor) {
  const std::vector<LayoutObject*> objects = SelectedWithFonts(editor);
  return objects.empty() ? sWORD(0) : objects.front()->GetFontSpec()->size;
}

bool SelectionHasTextStyle(const LayoutEditor& editor, uWORD bit) {
  const std::vector<LayoutObject*> objects = SelectedWithFonts(editor);
  if (objects.empty() || bit == 0) return false;
  for (LayoutObject* o : objects)
    if (!(o->GetFontSpec()->style & bit)) return false;
  return true;
}

bool ToggleSelectionTextStyle(LayoutEditor& editor, uWORD bit) {
  if (bit != 0 && bit != 1 && bit != 2 && bit != 4 && bit != 8 && bit != 16) return false;
  // Mixed or none: added to all; all have it: removed from all.
  const bool remove = SelectionHasTextStyle(editor, bit);
  return ChangeFontsOrDefault(editor, kUndoStyle, [bit, remove](VLayoutObjectFontSpec& spec) {
    if (bit == 0)
      spec.style = 0;
    else if (remove)
      spec.style = uWORD(spec.style & ~bit);
    else
      spec.style = uWORD(spec.style | bit);
  });
}

bool SetSelectionFontSize(LayoutEditor& editor, sWORD size) {
  if (size <= 0) return false;
  return ChangeFontsOrDefault(editor, kUndoFontSize, [size](VLayoutObjectFontSpec& spec) { spec.size = size; },
                              [size](LayoutObject& o) {
                                // An entry area's height follows its lines.
                                if (auto* editable = dynamic_cast<EditableObject*>(&o)) editable->SetFontSize(size);
                              });
}

bool SetSelectionFontName(LayoutEditor& editor, const VString& name) {
  return ChangeFontsOrDefault(editor, kUndoFontName, [&name](VLayoutObjectFontSpec& spec) { spec.fontName = name; });
}

bool SetSelectionJustification(LayoutEditor& editor, sWORD code) {
  if (code != 0 && code != 8 && code != 9 && code != 11) return false;
  return ChangeFontsOrDefault(editor, kUndoJustification,
                              [code](VLayoutObjectFontSpec& spec) { spec.justification = code; });
}

namespace {

constexpr sWORD kMenuJustifications[] = {0, 8, 11, 9};
constexpr sWORD kMenuSizes[] = {9, 10, 12, 14, 18, 24, 36};
constexpr sWORD kNoSummary = 32000;

}  // namespace

sWORD StyleMenuJustification(uLONG item) { return item >= 8 && item <= 11 ? kMenuJustifications[item - 8] : -1; }

sWORD StyleMenuFontSize(uLONG item) { return item >= 13 && item <= 19 ? kMenuSizes[item - 13] : -1; }

void GetStyleMenuItemState(const LayoutEditor& editor, uLONG item, bool& enabled, bool& checked) {
  checked = false;
  if (item < 1 || item > 20) return;
  const sWORD* summary = editor.selectionSummary;
  enabled = summary[kSummaryFontSize] != kNoSummary;
  if (item == 1)
    checked = summary[kSummaryAnyStyle] == 1;
  else if (item <= 6)
    checked = SelectionHasTextStyle(editor, uWORD(1u << (item - 2)));
  else if (const sWORD j = StyleMenuJustification(item); j >= 0)
    checked = summary[kSummaryJustification] == j;
  else if (const sWORD size = StyleMenuFontSize(item); size > 0)
    checked = summary[kSummaryFontSize] == size;
}
