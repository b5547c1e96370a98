// Where the objects of a method's form lie: their rectangles read, moved and resized, their best
// size, and copies of them made while the form shows.
#include <algorithm>
#include <cmath>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/FormObjectDesignation.h"
#include "commands/FormObjectProperties.h"
#include "forms/FormEvents.h"
#include "forms/VFormContext.h"
#include "forms/objects/VDuplicateFromObjectParam.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/VFormRecords.h"
#include "language/interpreter/ExpressionEvaluation.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/values/QzLanguageHooks.h"
#include "language/values/VDataSource.h"
#include "platform/pictor/VGraphicContext.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr sLONG kGeometryMaxObjectNameLength = 31;

sWORD Clamp16(sLONG value) { return sWORD(std::clamp<sLONG>(value, -32768, 32767)); }

// A line keeps the direction of its end points through a rectangle given upside down.
void PlaceObject(VFormObject& object, LegacyRect bounds, bool redraw) {
  if (auto* line = dynamic_cast<VShapeRecord*>(object.GetRecord()); line && line->kind == kRecordLine)
    if ((bounds.right < bounds.left) != (bounds.bottom < bounds.top)) line->lineDirection ^= 1;
  object.SetBounds(bounds.Normalized(), redraw);
}

}  // namespace

// 664: moves the objects by (horizontal, vertical) and changes their width and height; with a
// last `*` the four values are the new left, top, right and bottom.
void Command_664(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  sLONG n = objects.Next();
  sLONG values[4] = {0, 0, 0, 0};
  sLONG count = 0;
  for (; count < 4 && n <= call.parameterCount && !IsStarParameter(call, n); ++count, ++n)
    values[count] = GetLongParameter(call, n);
  const bool absolute = n <= call.parameterCount && IsStarParameter(call, n);
  if (GetPendingLanguageErrorCode() != 0 || !objects.GetForm()) return;
  const bool shown = objects.GetForm()->GetInputController() != nullptr;
  bool moved = false;
  objects.ForEach([&](VFormObject& object) {
    LegacyRect bounds = object.GetDefinitionRect();
    if (absolute) {
      bounds = LegacyRect{Clamp16(values[1]), Clamp16(values[0]), Clamp16(values[3]), Clamp16(values[2])};
    } else {
      bounds.left = Clamp16(bounds.left + values[0]);
      bounds.top = Clamp16(bounds.top + values[1]);
      bounds.right = Clamp16(bounds.right + values[0] + values[2]);
      bounds.bottom = Clamp16(bounds.bottom + values[1] + values[3]);
    }
    PlaceObject(object, bounds, shown);
    moved = true;
  });
  if (moved && shown) ShowFormChanges(objects.GetForm());
}

// 663: the rectangle around every matching object, in form coordinates (all 0 when none).
void Command_663(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  LegacyRect all;
  bool any = false;
  objects.ForEachRecord([&](VObjectRecord& record, VFormObject* object) {
    const LegacyRect r = (object ? object->GetDefinitionRect() : record.bounds).Normalized();
    if (!any) {
      all = r;
      any = true;
      return;
    }
    all.left = std::min(all.left, r.left);
    all.top = std::min(all.top, r.top);
    all.right = std::max(all.right, r.right);
    all.bottom = std::max(all.bottom, r.bottom);
  });
  SetLongParameter(call, n, all.left);
  SetLongParameter(call, n + 1, all.top);
  SetLongParameter(call, n + 2, all.right);
  SetLongParameter(call, n + 3, all.bottom);
}

// 1248: the objects' top-left corner goes to (left, top); with right the width, with bottom
// also the height, follow.
void SetObjectCoordinatesCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const sLONG left = GetLongParameter(call, n), top = GetLongParameter(call, n + 1);
  const bool hasRight = call.parameterCount >= n + 2, hasBottom = call.parameterCount >= n + 3;
  const sLONG right = hasRight ? GetLongParameter(call, n + 2) : 0;
  const sLONG bottom = hasBottom ? GetLongParameter(call, n + 3) : 0;
  VFormContext* form = objects.GetForm();
  if (GetPendingLanguageErrorCode() != 0 || !form || !form->GetInputController()) return;
  bool moved = false;
  objects.ForEach([&](VFormObject& object) {
    const LegacyRect old = object.GetDefinitionRect().Normalized();
    const sLONG width = hasRight ? right - left : old.right - old.left;
    const sLONG height = hasBottom ? bottom - top : old.bottom - old.top;
    PlaceObject(object, LegacyRect{Clamp16(top), Clamp16(left), Clamp16(top + height), Clamp16(left + width)}, true);
    moved = true;
  });
  if (moved) ShowFormChanges(form);
}

// 717: the size the first matching object would take, its width at most the maximum given.
void GetObjectBestSizeCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const bool hasMaximum = call.parameterCount >= n + 2;
  const sLONG maximum = hasMaximum ? GetLongParameter(call, n + 2) : 0;
  if (GetPendingLanguageErrorCode() != 0) return;
  nexa::GReal width = 0, height = 0;
  if (VFormObject* object = objects.First()) {
    if (nexa::VGraphicContext* context = nexa::VGraphicContext::CreateForComputingMetrics()) {
      object->GetBestSize(context, &width, &height, 0);
      context->Release();
    }
  }
  sLONG w = sLONG(std::ceil(width)), h = sLONG(std::ceil(height));
  if (hasMaximum && maximum < w) w = maximum;
  SetLongParameter(call, n, w);
  SetLongParameter(call, n + 1, h);
}

namespace {

// The events during which an object may not be copied: while its own method runs for load,
// display, outside call, activation and deactivation, unload and timer; any object during
// activation, deactivation and unload.
bool DuplicationRefused(const CommandCall& call, const VFormObject& object) {
  VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr;
  if (!context) return false;
  const sLONG event = context->GetEventCode();
  if (context->GetEventFormObject() == &object)
    return event == 1 || event == 5 || event == 6 || event == 7 || event == 11 || event == 12 || event == 24 ||
           event == 27;
  return event == 11 || event == 12 || event == 24;
}

// The record leaves its place in its page's chain for the page's head.
void MoveToFront(VFormContext& form, VFormObject& object) {
  VFormRecord* definition = form.GetFormDefinition();
  VObjectRecord* record = object.GetRecord();
  const sLONG page = object.GetPage();
  if (!definition || page < 0 || page > definition->GetLastPageIndex()) return;
  VFormRecord::Page& p = definition->pages[size_t(page)];
  if (p.first == record) return;
  VObjectRecord* previous = p.first;
  while (previous && previous != p.last && previous->next != record) previous = previous->next;
  if (!previous || previous->next != record) return;
  previous->next = record->next;
  if (p.last == record) p.last = previous;
  record->next = nullptr;
  form.InsertObjectRecord(record, page, nullptr, true);
}

}  // namespace

// 1111: a copy of the first matching object, optionally named, showing another variable,
// placed after another object and moved or resized (or, with `*`, at a rectangle). OK says
// whether the copy was made.
void DuplicateObjectCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  sLONG n = objects.Next();
  VString name;
  VariableReference pointer;
  ClearVariableReference(&pointer);
  bool hasPointer = false;
  VString after;
  bool hasAfter = false;
  sLONG values[4] = {0, 0, 0, 0};
  bool absolute = false;
  auto more = [&] { return n <= call.parameterCount && !IsStarParameter(call, n); };
  if (more()) {
    GetTextParameter(call, n++, name);
    if (name.GetLength() > kGeometryMaxObjectNameLength) name = name.GetSubString(1, kGeometryMaxObjectNameLength);
  }
  if (more()) {
    if (GetParameterType(call, n) == VT_POINTER) hasPointer = GetPointerParameter(call, n, &pointer);
    ++n;
  }
  if (more()) {
    if (IsTextValueType(GetParameterType(call, n))) hasAfter = GetTextParameter(call, n, after);
    ++n;
  }
  for (sLONG i = 0; i < 4 && more(); ++i) values[i] = GetLongParameter(call, n++);
  absolute = n <= call.parameterCount && IsStarParameter(call, n);
  SetOKVariable(call, false);
  if (GetPendingLanguageErrorCode() != 0) return;
  VFormObject* source = objects.First();
  VFormContext* form = source ? source->GetFormContext() : nullptr;
  if (!source || !form || DuplicationRefused(call, *source)) return;

  LegacyRect bounds;
  bool hasBounds = absolute;
  if (absolute) {
    bounds = LegacyRect{Clamp16(values[1]), Clamp16(values[0]), Clamp16(values[3]), Clamp16(values[2])};
  } else if (values[0] || values[1] || values[2] || values[3]) {
    hasBounds = true;
    bounds = source->GetDefinitionRect();
    bounds.left = Clamp16(bounds.left + values[0]);
    bounds.right = Clamp16(bounds.right + values[0] + values[2]);
    bounds.top = Clamp16(bounds.top + values[1]);
    bounds.bottom = Clamp16(bounds.bottom + values[1] + values[3]);
  }
  VDataSource* shown = nullptr;
  if (hasPointer && !IsNilVariableReference(&pointer))
    shown = NewFieldOrVariableDataSource(form->GetLanguageContext(), &pointer);
  VObjectRecord* insertAfter = nullptr;
  const bool first = hasAfter && after.EqualToString(VString(";FirstObject"), false);
  if (hasAfter && !first && !after.IsEmpty()) insertAfter = form->FindObjectRecordByName(after);
  VDuplicateFromObjectParam parameters(name, insertAfter, shown, hasBounds ? &bounds : nullptr);
  if (shown) shown->Release();
  parameters.uniqueNameRequired = true;
  VFormObject* copy = source->DuplicateObject(parameters);
  if (copy && first) MoveToFront(*form, *copy);
  if (copy) ShowFormChanges(form);
  SetOKVariable(call, copy != nullptr);
}
