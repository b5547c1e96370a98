#include "forms/VFormDurations.h"

#include "forms/VFormContext.h"
#include "platform/fundus/VSystem.h"

using nexa::uLONG;
using nexa::uLONG8;

namespace {

uLONG gPaintStamp = 0;
nexa::sLONG gPaintDepth = 0;

uLONG ToMilliseconds(uLONG8 microseconds) { return uLONG(microseconds / 1000); }

}  // namespace

nexa::sLONG VFormDurations::sWatchers = 0;

void VFormDurations::Watch(bool start) { sWatchers += start ? 1 : -1; }

bool VFormDurations::IsTiming() { return gPaintDepth > 0; }

uLONG VFormDurations::GetCurrentStamp() { return gPaintStamp; }

bool VFormDurations::GetFigures(uLONG stamp, Figures* out) const {
  for (const Slot& slot : fSlots) {
    if (slot.stamp == 0 || slot.stamp != stamp) continue;
    if (out) {
      out->paint = ToMilliseconds(slot.figures.paint);
      out->resize = ToMilliseconds(slot.figures.resize);
    }
    return true;
  }
  return false;
}

VFormDurations::Microseconds& VFormDurations::Entry(uLONG stamp) {
  for (Slot& slot : fSlots)
    if (slot.stamp == stamp) return slot.figures;
  // The older slot gives way.
  Slot& older = fSlots[0].stamp <= fSlots[1].stamp ? fSlots[0] : fSlots[1];
  older.stamp = stamp;
  older.figures = Microseconds();
  return older.figures;
}

void VFormDurations::AddPaint(uLONG stamp, uLONG8 microseconds) { Entry(stamp).paint += microseconds; }

void VFormDurations::AddResize(uLONG stamp, uLONG8 microseconds) { Entry(stamp).resize += microseconds; }

// --- a form's records --------------------------------------------------------------------------

VFormDurations& VFormPaintRecord::Form() {
  if (!fForm) fForm = nexa::VRefPtr<VFormDurations>::Adopt(new VFormDurations);
  return *fForm;
}

VFormDurations* VFormPaintRecord::GetObjectDurations(const VObjectRecord* record) const {
  const auto found = fObjects.find(record);
  return found == fObjects.end() ? nullptr : found->second.Get();
}

void VFormPaintRecord::RecordFormPaint(uLONG stamp, uLONG8 microseconds) {
  fStamp = stamp;
  Form().AddPaint(stamp, microseconds);
  Form().AddResize(stamp, fPendingResize);
  fPendingResize = 0;
}

void VFormPaintRecord::RecordObjectPaint(const VFormRecord* definition, const VObjectRecord* record, uLONG stamp,
                                         uLONG8 microseconds) {
  // The records of another definition are gone, or will be: their figures go first.
  if (definition != fDefinition) {
    fObjects.clear();
    fDefinition = definition;
  }
  fStamp = stamp;
  auto& durations = fObjects[record];
  if (!durations) durations = nexa::VRefPtr<VFormDurations>::Adopt(new VFormDurations);
  durations->AddPaint(stamp, microseconds);
}

// --- timing ------------------------------------------------------------------------------------

VFormStopwatch::VFormStopwatch() : fStart(nexa::VSystem::GetMicroseconds()) {}

uLONG8 VFormStopwatch::GetElapsed() const {
  const uLONG8 now = nexa::VSystem::GetMicroseconds();
  return now > fStart ? now - fStart : 0;
}

StFormPaintTimer::StFormPaintTimer(VFormContext& form) {
  if (!VFormDurations::IsRecording()) return;
  fForm = &form;
  if (gPaintDepth++ == 0) ++gPaintStamp;
  fWatch = VFormStopwatch();
}

StFormPaintTimer::~StFormPaintTimer() {
  if (!fForm) return;
  fForm->GetOrMakePaintRecord().RecordFormPaint(gPaintStamp, fWatch.GetElapsed());
  --gPaintDepth;
}
