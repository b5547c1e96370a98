#pragma once
#include <deque>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus_ipc/IStreamable.h"

class VObjectController;

// The shared counter of monitor ids: a server numbers 1, 2, 3..., a client -1, -2, -3..., so
// that the ids of both sides never meet.
nexa::sLONG NextMonitorActionID();
// What the counter asks of the current database: -1 none, 1 served here, 0 a remote connection.
using MonitorDatabaseModeQuery = nexa::sLONG (*)();
void SetMonitorDatabaseModeQuery(MonitorDatabaseModeQuery query);
// Back to an undecided counter at 0 (tests).
void ResetMonitorActionIDs();

// One point of a figure's history: elapsed milliseconds of the monitor data and the value.
struct VHistoryPoint {
  nexa::uLONG time = 0;
  float value = 0.0f;
  bool operator==(const VHistoryPoint&) const = default;
};
using VHistorySeries = std::deque<VHistoryPoint>;

// Writes the newest points after `since` (all for 0), at most 65535 of them: a 16-bit count
// cannot say more.
nexa::VError WriteHistorySeries(nexa::VStream* stream, const VHistorySeries& series, nexa::uLONG since);
// Brings a kept copy up to date from what WriteHistorySeries wrote; false (the copy unchanged)
// when the counts ask for more points than the stream still holds or do not add up.
bool ReadHistorySeries(nexa::VStream* stream, VHistorySeries& series);

// One stage of the history schedule: while the history spans up to spanEnd, the value is
// gathered every updateInterval.
class VHistoryUpdateInfos : public nexa::VObject {
 public:
  VHistoryUpdateInfos(nexa::sLONG interval, nexa::uLONG spanStart, nexa::uLONG spanEnd)
      : fUpdateInterval(interval), fSpanStart(spanStart), fSpanEnd(spanEnd) {}
  nexa::sLONG fUpdateInterval;
  nexa::uLONG fSpanStart;
  nexa::uLONG fSpanEnd;
};

// The reading and writing of a figure's values and their gathering, declared at once in its class.
#define QZ_MONITOR_VALUE_OVERRIDES                                \
  nexa::VError ReadValues(nexa::VStream* stream) override;        \
  nexa::VError WriteValues(nexa::VStream* stream) const override; \
  bool Compute(nexa::uLONG elapsed) override

// The kind of value, its text, number and time, as a figure that gives them all tells them;
// declared at once in its class.
#define QZ_MONITOR_TEXT_FIGURE_OVERRIDES                       \
  nexa::sLONG GetValueType() const override;                   \
  nexa::VString& GetString(nexa::VString& out) const override; \
  nexa::sLONG GetLong() const override;                        \
  void GetTime(nexa::VTime& out) const override

// One figure of the monitor: when to gather it, the data version of its last change, its
// history for the graphs and its link to a value of the same row.
class VValueController : public nexa::VRefCountable, public nexa::IStreamable {
 public:
  VValueController();
  explicit VValueController(const nexa::VString& name);

  virtual void Reset() {}
  bool Update(nexa::uLONG elapsed, nexa::sLONG8 version);
  virtual nexa::sLONG GetKind() const = 0;
  // 0 text, 1 real, 2 long, 3 picture, 4 duration, 5 date and time, 6 longs, 7 reals, -1 none.
  virtual nexa::sLONG GetValueType() const = 0;
  virtual nexa::VString& GetString(nexa::VString& out) const { return out; }
  virtual nexa::sLONG GetLong() const { return -1; }
  virtual nexa::Real GetReal() const { return -1.0; }
  virtual void GetTime(nexa::VTime& /*out*/) const {}
  virtual void GetLongs(std::vector<nexa::sLONG>& /*out*/) const {}
  virtual void GetReals(std::vector<nexa::Real>& /*out*/) const {}
  virtual void AddLong(nexa::sLONG /*amount*/) {}
  virtual void AddReal(nexa::Real /*amount*/) {}
  void ResetHistory(bool automatic);
  virtual nexa::Real GetMin() const { return 0.0; }
  virtual nexa::Real GetMax() const { return -1.0; }
  virtual void GetUnit(nexa::VString& /*out*/) const {}
  virtual nexa::VError ReadValues(nexa::VStream* stream) = 0;
  virtual nexa::VError WriteValues(nexa::VStream* stream) const = 0;
  // Gathers the live figure; true when what the window shows changed.
  virtual bool Compute(nexa::uLONG /*elapsed*/) { return false; }
  // Where the histories end: a point added between two marks moves it.
  struct HistoryMark {
    size_t primary;
    nexa::uLONG primaryEnd;
    size_t secondary;
    nexa::uLONG secondaryEnd;
    bool operator==(const HistoryMark&) const = default;
  };
  HistoryMark MarkHistory() const;

  // IStreamable: the base block, then the concrete fields.
  nexa::VError ReadFromStream(nexa::VStream* stream, nexa::sLONG param = 0) override;
  nexa::VError WriteToStream(nexa::VStream* stream, nexa::sLONG param = 0) const override;
  // The history block alone, written from a since time (the deltas of the monitor data).
  nexa::VError WriteHistory(nexa::VStream* stream, nexa::uLONG since) const;
  bool ReadHistory(nexa::VStream* stream);

  void SetUpdateInterval(nexa::sLONG ms) { fUpdateInterval = ms; }
  nexa::sLONG GetUpdateInterval() const { return fUpdateInterval; }
  bool IsUpdateDue(nexa::uLONG elapsed) const;
  void Invalidate(bool force);
  void ClearValued() { fValued = false; fChangePending = false; }
  bool IsValued() const { return fValued; }
  void SetChangePending() { fChangePending = true; }
  bool IsChangePending() const { return fChangePending; }
  void ClearChangePending() { fChangePending = false; }
  nexa::sLONG GetId() const { return fId; }
  nexa::sLONG8 GetVersion() const { return fVersion; }
  void GetName(nexa::VString& out) const { out = fName; }
  const nexa::VString& GetName() const { return fName; }
  void SetName(const nexa::VString& name);
  void SetHasUpdateFlag(bool flag);
  bool HasUpdateFlag() const { return fHasUpdateFlag; }
  void BuildUpdateFlagName();
  const nexa::VString& GetUpdateFlagName() const { return fUpdateFlagName; }
  const nexa::VString& GetQualifiedName() const;
  const nexa::VString& GetTimeName() const;
  const nexa::VString& GetDateName() const;
  void SetOwner(VObjectController* owner) { fOwner = owner; }
  VObjectController* GetOwner() const { return fOwner; }
  bool IsOwnerMergedMaster() const;
  void SetSourceController(VValueController* source);
  VValueController* GetSourceController() const { return fSource; }

  void SetHistoryWindow(nexa::uLONG ms);
  nexa::uLONG GetHistoryWindow() const { return fHistoryWindow; }
  void EnableHistory(nexa::uLONG ms);
  void RestartHistory();
  void DisableHistory(bool clear);
  bool IsHistoryEnabled() const { return fHistoryEnabled; }
  void ClearHistory();
  void AddHistoryPoint(nexa::uLONG elapsed, nexa::Real value, bool secondary, bool adjustStage);
  void AdvanceHistoryStage();
  void CopyHistory(VHistorySeries& out) const;
  const VHistorySeries& GetPrimarySeries() const { return fPrimary; }
  const VHistorySeries& GetSecondarySeries() const { return fSecondary; }
  nexa::sLONG GetCurrentStage() const { return fCurrentStage; }

  void SetLinkedValueID(nexa::sLONG id);
  void SetLinkedValue(VValueController* value);
  VValueController* GetLinkedValue() const { return fLinked; }
  void ResolveLinkedValue();
  void DetachLinkedValue();
  void MarkLinkChanged() { fLinkChanged = true; }
  bool IsLinkChanged() const { return fLinkChanged; }
  void ClearLinkChanged() { fLinkChanged = false; }
  nexa::sLONG GetLinkedValueID() const { return fLinkedId; }
  // The data controller's reading of a delta: the version under which the value stands.
  void SetVersion(nexa::sLONG8 version) { fVersion = version; }

 protected:
  ~VValueController() override;
  void SetIdFromStream(nexa::sLONG id) { fId = id; }

 private:
  void DropLinkedValue();

  VValueController* fSource = nullptr;
  nexa::sLONG fUpdateInterval = -1;
  bool fHistoryEnabled = false;
  std::vector<VHistoryUpdateInfos> fStages;
  nexa::sLONG fStageCount = 0;
  nexa::sLONG fCurrentStage = 0;
  bool fChangePending = false;
  nexa::VString fName;
  mutable nexa::VString fQualifiedName;
  nexa::VString fUpdateFlagName;
  mutable nexa::VString fTimeName;
  mutable nexa::VString fDateName;
  nexa::sLONG fId = 0;
  nexa::uLONG fNextUpdateTime = 0;
  bool fValued = false;
  bool fHasUpdateFlag = false;
  nexa::uLONG fHistoryWindow = 0;
  nexa::uLONG fHistoryStart = 0;
  VHistorySeries fPrimary;
  VHistorySeries fSecondary;
  nexa::sLONG8 fVersion = 0;
  VObjectController* fOwner = nullptr;
  VValueController* fLinked = nullptr;
  nexa::sLONG fLinkedId = 0;
  bool fLinkChanged = false;
};

// A new controller of that value kind (one reference), or null for an unknown kind.
VValueController* NewValueController(nexa::sLONG kind);
