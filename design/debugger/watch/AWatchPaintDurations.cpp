#include "design/debugger/watch/AWatchPaintDurations.h"

#include <iterator>
#include <map>
#include <utility>

#include "app/base/VQzLocalizationManager.h"
#include "database/TableProxyHelpers.h"
#include "design/debugger/AStack.h"
#include "design/debugger/watch/AWatchContext.h"
#include "design/debugger/watch/WatchTexts.h"
#include "forms/VFormContext.h"
#include "forms/VFormDurations.h"
#include "forms/input/InputForms.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "language/interpreter/calcblock.h"
#include "platform/fundus/VStream.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uLONG;
using nexa::VString;

namespace {

// The figures of the form's last paint, when it has them.
bool FormFigures(VFormContext& form, VFormDurations::Figures* out) {
  const VFormPaintRecord* record = form.GetPaintRecord();
  const VFormDurations* durations = record ? record->GetFormDurations() : nullptr;
  return durations && durations->GetFigures(record->GetPaintStamp(), out);
}

uLONG PaintStampOf(const VFormContext& form) {
  const VFormPaintRecord* record = form.GetPaintRecord();
  return record ? record->GetPaintStamp() : 0;
}

}  // namespace

VFormContext* GetWatchedForm(AWatchContext& ctx) {
  AStackFrame* level = ctx.GetCallLevel();
  calcblock* block = level && level->state ? level->state->block : nullptr;
  if (!block) return nullptr;
  saisierec* controller = GetRunningFormController(block);
  return controller ? controller->GetFormContext() : nullptr;
}

VString GetFormFullName(const VFormContext& form) {
  VDBQzTableProxy* table = form.GetTable();
  if (!table) return form.GetName();
  VString full("[");
  VString name;
  GetTableName(table, name);
  full.AppendString(name);
  full.AppendString(VString("]."));
  full.AppendString(form.GetName());
  return full;
}

VString FormObjectTypeName(uint8_t kind, uint8_t type) {
  static const char* const kKinds[] = {nullptr,  "field",    "rectangle",  "label",     "circle",   "text",
                                       "line",   "icon",     "xpolyg",     nullptr,     "image",    "subform",
                                       "xcetexte", "znewlayout", "saisie2", "calczone2", "texte2",  "debutpage",
                                       "group",  "grid",     "groupObj",   "image",     "listbox",  "webview",
                                       "cplugin"};
  static const char* const kActive[] = {
      "textedit",        "textedit",      "push button",    "radio button",     "checkbox",        "popup",
      "scrollable area", "invisible",     "inbersable",     "radio image",      "graphic",         "plugin",
      "thermo",          "ruler",         "dial",           "oldvarvers3",      "tab",             "picture menu",
      "buttonFrame3D",   "checkBoxFrame3D", "radioFrame3D", "dropDown",         "buttonGrid",      "tree list",
      "hierarchical popup", "combo box",  "dropdown or combo", "flip flop picture", "push button", "splitter",
      "MenuForm",        "ButtonAndMenu", "ScrollBar",      nullptr,            "listbox array",   "listbox field",
      "listview"};
  const char* name = nullptr;
  if (kind == 9) {
    if (type < std::size(kActive)) name = kActive[type];
  } else if (kind < std::size(kKinds)) {
    name = kKinds[kind];
  }
  return name ? VString(name) : VString();
}

// --- the heading -------------------------------------------------------------------------------

AWatchFormObjectsPaintDurations::AWatchFormObjectsPaintDurations() : AWatchCategory(kCategoryPaintDurations) {
  VFormDurations::Watch(true);
}

AWatchFormObjectsPaintDurations::~AWatchFormObjectsPaintDurations() { VFormDurations::Watch(false); }

AWatch* AWatchFormObjectsPaintDurations::Clone() const {
  auto* clone = new AWatchFormObjectsPaintDurations;
  clone->fStamp = fStamp;
  return clone;
}

void AWatchFormObjectsPaintDurations::GetNameText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  GetLocalizedStringByKeyString(VString("form_drawing_profiling"), out);
  CutToCapacity(out, capacity);
}

void AWatchFormObjectsPaintDurations::GetValueText(VString& out, sWORD capacity, AWatchContext& ctx, uint8_t) {
  out.Clear();
  VFormContext* form = GetWatchedForm(ctx);
  if (!form) return;
  VFormDurations::Figures figures;
  if (!FormFigures(*form, &figures)) figures = VFormDurations::Figures();
  out = VString("\"");
  out.AppendString(GetFormFullName(*form));
  out.AppendString(VString("\", Paint = "));
  out.AppendLong(sLONG(figures.paint));
  out.AppendString(VString(" ms, Resize = "));
  out.AppendLong(sLONG(figures.resize));
  out.AppendString(VString(" ms"));
  CutToCapacity(out, capacity);
}

void AWatchFormObjectsPaintDurations::DescribeRow(WatchRowDescription& row, AWatchContext& ctx) {
  // Opened like a heading, drawn as a row of figures.
  DescribeFixedLabelRow(*this, row, ctx, 0x20);
  row.flags &= uint8_t(~0x08);
}

void AWatchFormObjectsPaintDurations::FillChildrenOnExpand(AWatchContext& ctx, sLONG row) {
  VFormContext* form = GetWatchedForm(ctx);
  if (!form) return;
  fStamp = PaintStampOf(*form);
  AddPaintDurationRows(ctx, row, fStamp, *form);
}

void AWatchFormObjectsPaintDurations::AddPaintDurationRows(AWatchContext& ctx, sLONG row, uLONG stamp,
                                                           VFormContext& form) {
  const VFormPaintRecord* record = form.GetPaintRecord();
  if (!record) return;
  // By resize, then paint figure; of two objects with the same figures the first one stays.
  std::map<std::pair<uLONG, uLONG>, VObjectRecord*> ordered;
  for (VObjectRecord* object = form.GetCurrentObjects(); object; object = object->next) {
    VFormDurations::Figures figures;
    VFormDurations* durations = record->GetObjectDurations(object);
    if (!durations || !durations->GetFigures(stamp, &figures)) continue;
    ordered.emplace(std::make_pair(figures.resize, figures.paint), object);
  }
  sLONG after = -1;
  for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
    VObjectRecord* object = it->second;
    const auto* active = dynamic_cast<const VActiveObjectRecord*>(object);
    AWatchFormObjectPaintDuration node(object->name, record->GetObjectDurations(object), object->kind,
                                       object->kind == kRecordActive && active ? active->controlKind : 0);
    const sLONG added = ctx.AddWatchRow(row, after, node);
    if (added < 0) continue;
    after = added;
    VFormObject* shown = GetRecordFormObject(object);
    VFormContext* subform = shown ? shown->GetSubformContext() : nullptr;
    if (subform && subform != &form) AddPaintDurationRows(ctx, added, stamp, *subform);
  }
}

bool AWatchFormObjectsPaintDurations::Refresh(AWatchContext& ctx, sLONG row, sLONG, const WatchRowDescription& queried) {
  if (!(queried.flags & 0x02)) return false;
  VFormContext* form = GetWatchedForm(ctx);
  if (form && PaintStampOf(*form) == fStamp) return true;
  ctx.RemoveChildren(row);
  FillChildrenOnExpand(ctx, row);
  return true;
}

// --- an object ---------------------------------------------------------------------------------

AWatchFormObjectPaintDuration::AWatchFormObjectPaintDuration(const VString& name, VFormDurations* durations,
                                                             uint8_t kind, uint8_t type)
    : AWatch(kWatchFormObjectPaintDuration), fName(name), fDurations(durations), fObjectKind(kind),
      fActiveType(kind == kRecordActive ? type : 0) {}

AWatchFormObjectPaintDuration::AWatchFormObjectPaintDuration() : AWatch(kWatchFormObjectPaintDuration) {}

AWatchFormObjectPaintDuration::~AWatchFormObjectPaintDuration() = default;

AWatch* AWatchFormObjectPaintDuration::Clone() const {
  return new AWatchFormObjectPaintDuration(fName, fDurations.Get(), fObjectKind, fActiveType);
}

bool AWatchFormObjectPaintDuration::IsSameWatch(AWatch& other, AWatchContext&) {
  return other.GetKind() == GetKind() && static_cast<AWatchFormObjectPaintDuration&>(other).fName == fName;
}

void AWatchFormObjectPaintDuration::GetNameText(VString& out, sWORD capacity, AWatchContext&, uint8_t options) {
  out = fName;
  if (options & kWatchShowTypes) {
    out.AppendString(VString(" : "));
    out.AppendString(FormObjectTypeName(fObjectKind, fActiveType));
  }
  CutToCapacity(out, capacity);
}

void AWatchFormObjectPaintDuration::GetValueText(VString& out, sWORD capacity, AWatchContext& ctx, uint8_t) {
  out.Clear();
  VFormContext* form = fDurations ? GetWatchedForm(ctx) : nullptr;
  VFormDurations::Figures figures;
  if (!form || !fDurations->GetFigures(PaintStampOf(*form), &figures)) return;
  out.AppendLong(sLONG(figures.paint));
  out.AppendString(VString(" ms"));
  CutToCapacity(out, capacity);
}

nexa::VError AWatchFormObjectPaintDuration::ReadFromStream(nexa::VStream& stream, sLONG) {
  return stream.GetValue(fName);
}

nexa::VError AWatchFormObjectPaintDuration::WriteToStream(nexa::VStream& stream) const {
  return stream.PutValue(fName);
}
