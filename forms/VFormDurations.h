#pragma once
// How long a form and each of its objects took to paint and to resize, per paint stamp. A stamp
// is taken from one program-wide count raised by every paint of a form that is not inside
// another's (a window's update): the subforms drawn inside it share it. Figures are recorded only
// while something watches them (the debugger's paint durations), so an unwatched paint costs one
// test.
#include <memory>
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
  // False when nothing was recorded for the stamp.
  bool GetFigures(nexa::uLONG stamp, Figures* out) const;
  void AddPaint(nexa::uLONG stamp, nexa::uLONG milliseconds);
  void AddResize(nexa::uLONG stamp, nexa::uLONG milliseconds);

  // A count: each watcher takes one while it lives.
  static void Watch(bool start);
  static bool IsRecording() { return sWatchers > 0; }
  // The stamp of the paint under way, else of the last one.
  static nexa::uLONG GetCurrentStamp();
  // The stamp the next paint takes (during a paint, its own).
  static nexa::uLONG GetNextStamp();

 private:
  Figures& Entry(nexa::uLONG stamp);

  // The last two stamps: a resize is recorded for the paint it leads to, while the form still
  // shows the figures of the one before.
  struct Slot {
    nexa::uLONG stamp = 0;
    Figures figures;
  };
  Slot fSlots[2];
  static nexa::sLONG sWatchers;
};

// The durations a form context keeps: its own and its objects'.
class VFormPaintRecord {
 public:
  // The stamp of the form's last paint (0 before any recorded).
  nexa::uLONG GetPaintStamp() const { return fStamp; }
  VFormDurations* GetFormDurations() const { return fForm.Get(); }
  // Null when the object never painted while recorded.
  VFormDurations* GetObjectDurations(const VObjectRecord* record) const;

  void RecordFormPaint(nexa::uLONG stamp, nexa::uLONG milliseconds);
  void RecordFormResize(nexa::uLONG stamp, nexa::uLONG milliseconds);
  // The definition the objects belong to: a new one forgets the figures of the old objects.
  void RecordObjectPaint(const VFormRecord* definition, const VObjectRecord* record, nexa::uLONG stamp,
                         nexa::uLONG milliseconds);

 private:
  VFormDurations& Form();

  nexa::uLONG fStamp = 0;
  nexa::VRefPtr<VFormDurations> fForm;
  const VFormRecord* fDefinition = nullptr;
  std::unordered_map<const VObjectRecord*, nexa::VRefPtr<VFormDurations>> fObjects;
};

// Times one paint of a form while recording: the outermost one takes a new stamp.
class StFormPaintTimer {
 public:
  explicit StFormPaintTimer(VFormContext& form);
  ~StFormPaintTimer();
  StFormPaintTimer(const StFormPaintTimer&) = delete;
  StFormPaintTimer& operator=(const StFormPaintTimer&) = delete;

 private:
  VFormContext* fForm = nullptr;  // null while not recording
  nexa::uLONG8 fStart = 0;
};

// Milliseconds between two readings of the program's clock in microseconds.
nexa::uLONG ElapsedMilliseconds(nexa::uLONG8 startMicroseconds);
