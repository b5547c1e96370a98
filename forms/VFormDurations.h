#pragma once
// How long a form took to paint and to resize, and how long each of its objects took to paint,
// per paint stamp. A stamp is taken from one program-wide count raised by every paint of a form's
// window: the subforms drawn inside it share it. Figures are recorded only while something
// watches them (the debugger's paint durations), so an unwatched paint costs one test; drawing
// outside a window's paint (pictures, printing) records nothing.
#include <unordered_map>

#include "platform/fundus/Kernel.h"
#include "platform/fundus/VObject.h"

class VFormContext;
class VFormRecord;
class VObjectRecord;

class VFormDurations : public nexa::VRefCountable {
 public:
  struct Figures {
    nexa::uLONG paint = 0;   // milliseconds
    nexa::uLONG resize = 0;  // milliseconds
  };
  // False when nothing was recorded for the stamp. Kept in microseconds: many draws shorter than
  // a millisecond still add up.
  bool GetFigures(nexa::uLONG stamp, Figures* out) const;
  void AddPaint(nexa::uLONG stamp, nexa::uLONG8 microseconds);
  void AddResize(nexa::uLONG stamp, nexa::uLONG8 microseconds);

  // A count: each watcher takes one while it lives.
  static void Watch(bool start);
  static bool IsRecording() { return sWatchers > 0; }
  // Whether a window's paint is being timed now (what its objects draw is recorded).
  static bool IsTiming();
  // The stamp of the paint under way, else of the last one.
  static nexa::uLONG GetCurrentStamp();

 private:
  struct Microseconds {
    nexa::uLONG8 paint = 0, resize = 0;
  };
  Microseconds& Entry(nexa::uLONG stamp);

  // The last two stamps: the figures of the paint shown stay while the next one is recorded.
  struct Slot {
    nexa::uLONG stamp = 0;
    Microseconds figures;
  };
  Slot fSlots[2];
  static nexa::sLONG sWatchers;
};

// The durations a form context keeps: its own and its objects' (objects have paint figures only).
class VFormPaintRecord {
 public:
  // The stamp of the form's last paint (0 before any recorded).
  nexa::uLONG GetPaintStamp() const { return fStamp; }
  VFormDurations* GetFormDurations() const { return fForm.Get(); }
  // Null when the object never painted while recorded.
  VFormDurations* GetObjectDurations(const VObjectRecord* record) const;

  // The resizes made since the form's last paint go to its next one.
  void RecordFormPaint(nexa::uLONG stamp, nexa::uLONG8 microseconds);
  void RecordFormResize(nexa::uLONG8 microseconds) { fPendingResize += microseconds; }
  // The definition the objects belong to: a new one forgets the figures of the old objects.
  void RecordObjectPaint(const VFormRecord* definition, const VObjectRecord* record, nexa::uLONG stamp,
                         nexa::uLONG8 microseconds);

 private:
  VFormDurations& Form();

  nexa::uLONG fStamp = 0;
  nexa::uLONG8 fPendingResize = 0;
  nexa::VRefPtr<VFormDurations> fForm;
  const VFormRecord* fDefinition = nullptr;
  std::unordered_map<const VObjectRecord*, nexa::VRefPtr<VFormDurations>> fObjects;
};

// Microseconds since it was made, on the program's clock.
class VFormStopwatch {
 public:
  VFormStopwatch();
  nexa::uLONG8 GetElapsed() const;

 private:
  nexa::uLONG8 fStart;
};

// Times one paint of a form's window while recording: the outermost one takes a new stamp.
class StFormPaintTimer {
 public:
  explicit StFormPaintTimer(VFormContext& form);
  ~StFormPaintTimer();
  StFormPaintTimer(const StFormPaintTimer&) = delete;
  StFormPaintTimer& operator=(const StFormPaintTimer&) = delete;

 private:
  VFormContext* fForm = nullptr;  // null while not recording
  VFormStopwatch fWatch;
};
