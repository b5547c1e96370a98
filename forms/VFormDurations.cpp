#include "forms/VFormDurations.h"

#include "forms/VFormContext.h"
#include "platform/fundus/VSystem.h"

using nexa::uLONG;
using nexa::uLONG8;

namespace {

uLONG gPaintStamp = 0;
nexa::sLONG gPaintDepth = 0;

}  // namespace

nexa::sLONG VFormDurations::sWatchers = 0;

void VFormDurations::Watch(bool start) { sWatchers += start ? 1 : -1; }

uLONG VFormDurations::GetCurrentStamp() { return gPaintStamp; }

uLONG VFormDurations::GetNextStamp() { return gPaintDepth > 0 ? gPaintStamp : gPaintStamp + 1; }

bool VFormDurations::GetFigures(uLONG stamp, Figures* out) const {
  for (const Slot& slot : fSlots) {
    if (slot.stamp == 0 || slot.stamp != stamp) continue;
    if (out) *out = slot.figures;
    return true;
  }
  return false;
}

VFormDurations::Figures& VFormDurations::Entry(uLONG stamp) {
  for (Slot& slot : fSlots)
    if (slot.stamp == stamp) return slot.figures;
  // The older slot gives way.
  Slot& older = fSlots[0].stamp <= fSlots[1].stamp ? fSlots[0] : fSlots[1];
  older.stamp = stamp;
  older.figures = Figures();
  return older.figures;
}

void VFormDurations::AddPaint(uLONG stamp, uLONG milliseconds) { Entry(stamp).paint += milliseconds; }

void VFormDurations::AddResize(uLONG stamp, uLONG milliseconds) { Entry(stamp).resize += milliseconds; }

// --- a form's records --------------------------------------------------------------------------

VFormDurations& VFormPaintRecord::Form() {
  if (!fForm) fForm = nexa::VRefPtr<VFormDurations>::Adopt(new VFormDurations);
  return *fForm;
}

VFormDurations* VFormPaintRecord::GetObjectDurations(const VObjectRecord* record) const {
  const auto found = fObjects.find(record);
  return found == fObjects.end() ? nullptr : found->second.Get();
}

void VFormPaintRecord::RecordFormPaint(uLONG stamp, uLONG milliseconds) {
  fStamp = stamp;
  Form().AddPaint(stamp, milliseconds);
}

void VFormPaintRecord::RecordFormResize(uLONG stamp, uLONG milliseconds) { Form().AddResize(stamp, milliseconds); }

void VFormPaintRecord::RecordObjectPaint(const VFormRecord* definition, const VObjectRecord* record, uLONG stamp,
                                         uLONG milliseconds) {
  // The records of another definition are gone, or will be: their figures go first.
  if (definition != fDefinition) {
    fObjects.clear();
    fDefinition = definition;
  }
  fStamp = stamp;
  auto& durations = fObjects[record];
  if (!durations) durations = nexa::VRefPtr<VFormDurations>::Adopt(new VFormDurations);
  durations->AddPaint(stamp, milliseconds);
}

// --- timing ------------------------------------------------------------------------------------

uLONG ElapsedMilliseconds(uLONG8 startMicroseconds) {
  const uLONG8 now = nexa::VSystem::GetMicroseconds();
  return now > startMicroseconds ? uLONG((now - startMicroseconds) / 1000) : 0;
}

StFormPaintTimer::StFormPaintTimer(VFormContext& form) {
  if (!VFormDurations::IsRecording()) return;
  fForm = &form;
  if (gPaintDepth++ == 0) ++gPaintStamp;
  fStart = nexa::VSystem::GetMicroseconds();
}

StFormPaintTimer::~StFormPaintTimer() {
  if (!fForm) return;
  fForm->GetOrMakePaintRecord().RecordFormPaint(gPaintStamp, ElapsedMilliseconds(fStart));
  --gPaintDepth;
}
