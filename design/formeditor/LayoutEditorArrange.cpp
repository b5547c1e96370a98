#include "design/formeditor/LayoutEditorArrange.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "design/DrawingObjects.h"
#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutFrame.h"
#include "design/VUndoCommands.h"
#include "design/VarObject.h"
#include "design/formeditor/LayoutEditorTracking.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VGraphicContext.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

constexpr sWORD kUndoScale = 6;
constexpr sWORD kUndoAlign = 8;
constexpr sWORD kUndoDuplicateMany = 9;
constexpr sWORD kUndoMatrix = 18;
constexpr sLONG kAskAbove = 100;

// The selected objects of the current page's top level, in chain order.
std::vector<LayoutObject*> SelectedTopLevel(const LayoutEditor& editor) {
  std::vector<LayoutObject*> out;
  VLayoutDocument* document = editor.GetDocument();
  for (LayoutObject* o = document ? document->GetPageFirstObject(-1) : nullptr; o; o = o->GetNext())
    if (o->selected) out.push_back(o);
  return out;
}

sWORD Low(const LegacyRect& r, bool horizontal) { return horizontal ? r.left : r.top; }
sWORD High(const LegacyRect& r, bool horizontal) { return horizontal ? r.right : r.bottom; }

// A move that would carry the object past what a form's 16-bit coordinates hold stops at their
// end instead of wrapping to the other side.
void MoveAlong(LayoutObject* o, bool horizontal, sLONG by) {
  const LegacyRect r = o->bounds.Normalized();
  by = std::clamp<sLONG>(by, -32768 - sLONG(Low(r, horizontal)), 32767 - sLONG(High(r, horizontal)));
  if (by != 0) o->Offset(horizontal ? sWORD(by) : sWORD(0), horizontal ? sWORD(0) : sWORD(by));
}

// The key an object is sorted by and moved from on an axis.
sLONG KeyOf(const LegacyRect& r, bool horizontal, sWORD mode) {
  switch (mode) {
    case 2: return (sLONG(Low(r, horizontal)) + High(r, horizontal)) / 2;
    case 3: return High(r, horizontal);
    default: return Low(r, horizontal);
  }
}

void Distribute(std::vector<LayoutObject*> objects, bool horizontal, sWORD mode) {
  if (objects.size() < 3) return;
  std::vector<std::pair<sLONG, LayoutObject*>> keyed;
  sLONG largestHigh = -32768, smallestLow = 32767, sizes = 0;
  for (LayoutObject* o : objects) {
    const LegacyRect r = o->bounds.Normalized();
    keyed.emplace_back(KeyOf(r, horizontal, mode), o);
    largestHigh = std::max<sLONG>(largestHigh, High(r, horizontal));
    smallestLow = std::min<sLONG>(smallestLow, Low(r, horizontal));
    sizes += High(r, horizontal) - Low(r, horizontal);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const bool spacing = mode == 4;
  sLONG span = spacing ? largestHigh - sizes - smallestLow : keyed.back().first - keyed.front().first;
  sLONG position = spacing ? High(keyed.front().second->bounds.Normalized(), horizontal) : keyed.front().first;
  sLONG remaining = sLONG(keyed.size()) - 1;
  for (size_t k = 1; k < keyed.size(); ++k) {
    const sLONG step = span / remaining;
    position += step;
    span -= step;
    --remaining;
    LayoutObject* o = keyed[k].second;
    if (spacing) {
      MoveAlong(o, horizontal, position - Low(o->bounds.Normalized(), horizontal));
      position = High(o->bounds.Normalized(), horizontal);
    } else {
      MoveAlong(o, horizontal, position - keyed[k].first);
    }
  }
}

void AlignOnto(std::vector<LayoutObject*> objects, bool horizontal, sWORD mode, const LegacyRect& reference) {
  const sLONG target = mode == 1   ? Low(reference, horizontal)
                       : mode == 3 ? High(reference, horizontal)
                                   : (sLONG(Low(reference, horizontal)) + High(reference, horizontal)) / 2;
  for (LayoutObject* o : objects) MoveAlong(o, horizontal, target - KeyOf(o->bounds.Normalized(), horizontal, mode));
}

// The name with its trailing number replaced by n.
VString Renumbered(const VString& name, sLONG n) {
  std::string text = name.ToUTF8();
  while (!text.empty() && std::isdigit(static_cast<unsigned char>(text.back()))) text.pop_back();
  text += std::to_string(n);
  return VString(text.c_str());
}

}  // namespace

bool AlignObjects(LayoutEditor& editor, const AlignAxis& horizontal, const AlignAxis& vertical) {
  VLayoutDocument* document = editor.GetDocument();
  if (!document || !editor.CheckModifiable()) return false;
  const std::vector<LayoutObject*> objects = SelectedTopLevel(editor);
  if (objects.empty() || (horizontal.mode == 0 && vertical.mode == 0)) return false;
  // Recorded once the objects moved: objects already in place leave the history alone.
  std::vector<VUndoChangeBounds::Entry> before = VUndoChangeBounds::Capture(editor.GetSelectedObjects(true));
  std::vector<LegacyRect> places;
  for (LayoutObject* o : objects) places.push_back(o->bounds);
  const LegacyRect span = UnionOf(objects);
  for (const bool across : {true, false}) {
    const AlignAxis& axis = across ? horizontal : vertical;
    if (axis.mode == 0) continue;
    // A named object is the target: it turns distribution off.
    LayoutObject* named = axis.reference.IsEmpty() ? nullptr : document->FindObjectByName(axis.reference);
    if (axis.distribute && axis.reference.IsEmpty())
      Distribute(objects, across, axis.mode);
    else if (axis.mode <= 3)
      AlignOnto(objects, across, axis.mode, named ? named->bounds.Normalized() : span);
  }
  bool moved = false;
  for (size_t k = 0; k < objects.size(); ++k) moved = moved || objects[k]->bounds != places[k];
  if (!moved) return false;
  document->OpenUndoGroup(kUndoAlign);
  document->AddUndo(new VUndoChangeBounds(std::move(before)));
  document->CloseUndoGroup();
  CountChange(*document);
  editor.InvalidateAll(false);
  editor.UpdatePalettes(true, true);
  return true;
}

void OffsetSelection(LayoutEditor& editor, sWORD dx, sWORD dy) {
  for (LayoutObject* o : editor.GetSelectedObjects(false)) o->Offset(dx, dy);
}

bool ScaleFormBy(LayoutEditor& editor, sLONG ratio) {
  VLayoutDocument* document = editor.GetDocument();
  if (!document || !editor.CheckModifiable() || ratio <= 0) return false;
  std::vector<LayoutObject*> all;
  for (sLONG page = document->CountPages(); page >= 0; --page)
    for (LayoutObject* o = document->GetPageFirstObject(page); o; o = o->GetNext()) all.push_back(o);
  // A coordinate or marker past what the form keeps would wrap around: such a scale is refused
  // before anything changes.
  auto fits = [ratio](sLONG v, sLONG low) {
    const long long scaled = (long long)v * ratio / 100;
    return scaled >= low && scaled <= 32767;
  };
  // (A group's bounds hold its members'.)
  for (const LayoutObject* o : all) {
    const LegacyRect& b = o->bounds;
    if (!fits(b.top, -32768) || !fits(b.left, -32768) || !fits(b.bottom, -32768) || !fits(b.right, -32768)) return false;
  }
  for (uWORD marker : document->GetProperties().markers)
    if (!fits(marker, 0)) return false;
  document->OpenUndoGroup(kUndoScale);
  document->AddUndo(new VUndoChangeTextSize(VUndoChangeTextSize::Capture(all)));
  document->AddUndo(new VUndoChangeTaquet(document->GetProperties()));
  // A list box scales its columns' widths too: each column's sizing is kept for the undo.
  for (LayoutObject* o : all)
    if (auto* box = o->IsListBox() ? dynamic_cast<VLayoutGrid*>(o) : nullptr)
      for (sLONG column = 1; column <= box->CountColumns(); ++column)
        if (VGridSubObject* part = box->GetPart(1, column)) document->AddUndo(new VUndoListBoxColumnSizingCmd(part));
  for (LayoutObject* o : all) o->Scale(ratio);
  for (uWORD& marker : document->GetProperties().markers) marker = uWORD(sLONG(marker) * ratio / 100);
  document->CloseUndoGroup();
  CountChange(*document);
  editor.menusDirty = true;
  editor.InvalidateAll(false);
  return true;
}

bool FillMatrix(LayoutEditor& editor, bool columnOrder, const DuplicateManyHooks& hooks) {
  const MatrixObject* matrix = nullptr;
  for (LayoutObject* o : editor.GetSelectedObjects(false))
    if (o->IsMatrix()) {
      matrix = static_cast<const MatrixObject*>(o);
      break;
    }
  if (!matrix || matrix->columnCount < 1 || matrix->rowCount < 1) return false;
  DuplicateManyParameters& p = GetDuplicateManyParameters();
  const DuplicateManyParameters kept = p;
  const LegacyRect b = matrix->bounds.Normalized();
  p.hCopies = matrix->columnCount;
  p.vCopies = matrix->rowCount;
  p.hOffset = sWORD((sLONG(b.right) - b.left) / matrix->columnCount);
  p.vOffset = sWORD((sLONG(b.bottom) - b.top) / matrix->rowCount);
  p.numbering = columnOrder ? 2 : 1;
  const bool made = DuplicateMany(editor, true, hooks);
  p = kept;
  return made;
}

DuplicateManyParameters& GetDuplicateManyParameters() {
  static DuplicateManyParameters parameters;
  return parameters;
}

bool FillMatrixCell(LayoutEditor& editor, sLONG i, sLONG j, sLONG c, sLONG d, sWORD dx, sWORD dy, bool columnOrder,
                    bool number, LayoutObject* source) {
  if (i == 1 && j == 1) return true;
  VLayoutDocument* document = editor.GetDocument();
  LayoutObject* clone = source && document ? source->Clone() : nullptr;
  if (!clone) return false;
  document->AddUndo(new VUndoCreateObjectCmd(document, clone));
  clone->Offset(dx, dy);
  if (number) {
    const sLONG m = columnOrder ? j + c * (i - 1) : i + d * (j - 1);
    VString source;
    if (clone->IsVariable() && clone->GetDataSourceName(source) && !source.IsEmpty())
      clone->SetDataSourceName(Renumbered(source, m));
    // A number another object already carries in its name would give two objects one name.
    if (!clone->name.IsEmpty()) document->EnsureUniqueName(Renumbered(clone->name, m), clone, nullptr);
  }
  document->InsertAfter(clone, source);
  clone->selected = 1;
  return true;
}

sLONG CountDuplicateManyCells(const LayoutEditor& editor, bool matrixPath) {
  const DuplicateManyParameters& p = GetDuplicateManyParameters();
  sLONG sources = 0;
  for (LayoutObject* o : SelectedTopLevel(editor))
    if (!matrixPath || !o->IsMatrix()) ++sources;
  return sources * p.hCopies * p.vCopies;
}

bool DuplicateMany(LayoutEditor& editor, bool matrixPath, const DuplicateManyHooks& hooks) {
  VLayoutDocument* document = editor.GetDocument();
  const DuplicateManyParameters p = GetDuplicateManyParameters();
  if (!document || !editor.CheckModifiable() || p.hCopies < 1 || p.vCopies < 1 || p.hCopies + p.vCopies < 3)
    return false;
  std::vector<LayoutObject*> sources;
  for (LayoutObject* o : SelectedTopLevel(editor))
    if (!matrixPath || !o->IsMatrix()) sources.push_back(o);
  const sLONG total = sLONG(sources.size()) * p.hCopies * p.vCopies;
  if (total == 0) return false;
  // The last copies must still fit the form's 16-bit coordinates, else they would wrap around
  // to the other side: refused whole.
  for (LayoutObject* s : sources) {
    const LegacyRect r = s->bounds.Normalized();
    const sLONG dh = sLONG(p.hCopies - 1) * p.hOffset, dv = sLONG(p.vCopies - 1) * p.vOffset;
    if (sLONG(r.right) + std::max<sLONG>(dh, 0) > 32767 || sLONG(r.left) + std::min<sLONG>(dh, 0) < -32768 ||
        sLONG(r.bottom) + std::max<sLONG>(dv, 0) > 32767 || sLONG(r.top) + std::min<sLONG>(dv, 0) < -32768) {
      return false;
    }
  }
  const bool withProgress = total > kAskAbove;
  if (withProgress) {
    VString question;
    if (!LookupIndexedString(question, 679, 4)) question = VString("Each selected object will be copied $ times. Go on?");
    VString times;
    times.FromLong(sLONG(p.hCopies) * p.vCopies);
    std::string text = question.ToUTF8();
    if (const size_t dollar = text.find('$'); dollar != std::string::npos) text.replace(dollar, 1, times.ToUTF8());
    if (hooks.confirm && !hooks.confirm(VString(text.c_str()))) return false;
  }
  document->OpenUndoGroup(matrixPath ? kUndoMatrix : kUndoDuplicateMany);
  document->AddUndo(new VUndoObjOrder(document->SnapshotOrder()));
  sLONG done = 0;
  bool stopped = false;
  auto cell = [&](sLONG i, sLONG j, sLONG c, sLONG d, sLONG dx, sLONG dy, bool columns, bool number, LayoutObject* s) {
    const bool made = FillMatrixCell(editor, i, j, c, d, sWORD(dx), sWORD(dy), columns, number, s);
    ++done;
    // A copy that could not be made stops everything, shown progress or not: else the run
    // would end as done with copies missing.
    if (!made) stopped = true;
    if (withProgress && hooks.progress && !hooks.progress(done, total)) stopped = true;
  };
  for (LayoutObject* s : sources) {
    if (p.numbering == 2) {
      for (sLONG i = 1; i <= p.hCopies && !stopped; ++i)
        for (sLONG j = 1; j <= p.vCopies && !stopped; ++j)
          cell(i, j, p.vCopies, p.hCopies, (i - 1) * p.hOffset, (j - 1) * p.vOffset, true, true, s);
    } else {
      for (sLONG i = 1; i <= p.vCopies && !stopped; ++i)
        for (sLONG j = 1; j <= p.hCopies && !stopped; ++j)
          cell(j, i, p.vCopies, p.hCopies, (j - 1) * p.hOffset, (i - 1) * p.vOffset, false, p.numbering != 0, s);
    }
    if (stopped) break;
    if (p.numbering != 0 && s->IsVariable()) {
      auto* variable = static_cast<VarObject*>(s);
      document->AddUndo(new VUndoVarNameCmd(variable));
      VString name;
      if (variable->GetDataSourceName(name)) variable->SetDataSourceName(Renumbered(name, 1));
    }
  }
  document->CloseUndoGroup();
  if (stopped) {
    // Interrupted or a copy that could not be made: the form goes back to how it was.
    document->Undo(false);
    editor.InvalidateAll(false);
    return false;
  }
  CountChange(*document);
  editor.InvalidateAll(false);
  editor.UpdatePalettes(true, true);
  return true;
}

void DrawProgressStrip(VGraphicContext& gc, const VRect& box, const VString& title, sLONG done, sLONG total) {
  if (total <= 0 || box.GetWidth() < 4 || box.GetHeight() < 4) return;
  const GReal part = GReal(std::clamp<sLONG>(done, 0, total)) / GReal(total);
  gc.SaveContext();
  gc.SetFillColor(VColor(120, 120, 120));
  gc.FillRect(box);
  VRect inner = box;
  inner.Inset(1, 1);
  gc.SetFillColor(VColor(255, 255, 255));
  gc.FillRect(inner);
  gc.SetFillColor(VColor(90, 150, 230));
  gc.FillRect(VRect(inner.GetX(), inner.GetY(), inner.GetWidth() * part, inner.GetHeight()));
  VString text = title;
  text.AppendCString(" ").AppendLong(done).AppendCString(" / ").AppendLong(total);
  gc.SetTextColor(VColor(0, 0, 0));
  gc.DrawTextBox(text, AL_CENTER, AL_CENTER, inner);
  gc.RestoreContext();
}
