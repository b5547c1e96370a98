#pragma once
// Read-only figures of the running system: the execution cycle of the inspected level, the free
// and lowest free stack, memory figures, the time spent in network calls and in the scheduler
// while monitoring, the built-in web server's figures, and the language processes and semaphores.
// Read afresh at every drawing; saved in watch lists by kind (and index) alone.
#include "design/debugger/watch/AWatch.h"

// A node of one of the kinds above made with its default index (null for other kinds).
AWatch* NewInformationWatch(nexa::sLONG kind, nexa::sLONG index = 0);

class AWatchFigure : public AWatch {
 public:
  using AWatch::AWatch;
  nexa::sWORD GetIconID() const override { return 877; }
};

class AWatchExecutionCycle final : public AWatchFigure {
 public:
  AWatchExecutionCycle() : AWatchFigure(kWatchExecutionCycle) {}
  AWatch* Clone() const override { return new AWatchExecutionCycle; }
  void GetNameText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  void GetValueText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
};

class AWatchStackSpace final : public AWatchFigure {
 public:
  AWatchStackSpace() : AWatchFigure(kWatchStackSpace) {}
  AWatch* Clone() const override { return new AWatchStackSpace; }
  void GetNameText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  void GetValueText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
};

class AWatchMinStackSpace final : public AWatchFigure {
 public:
  AWatchMinStackSpace() : AWatchFigure(kWatchMinStackSpace) {}
  AWatch* Clone() const override { return new AWatchMinStackSpace; }
  void GetNameText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  void GetValueText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
};

// Figures 16 (free physical memory), 56 (physical memory), 58 (the program's) and 59 (virtual
// memory used).
class AWatchMemory final : public AWatchFigure {
 public:
  explicit AWatchMemory(nexa::sLONG figure) : AWatchFigure(figure) {}
  AWatch* Clone() const override { return new AWatchMemory(GetKind()); }
  void GetNameText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  void GetValueText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
};

class AWatchCacheMemory final : public AWatchFigure {
 public:
  AWatchCacheMemory() : AWatchFigure(kWatchCacheMemory) {}
  AWatch* Clone() const override { return new AWatchCacheMemory; }
  void GetNameText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
};

class AWatchMemoryLoad final : public AWatchFigure {
 public:
  AWatchMemoryLoad() : AWatchFigure(kWatchMemoryLoad) {}
  AWatch* Clone() const override { return new AWatchMemoryLoad; }
  void GetNameText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  void GetValueText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
};

// The timing counters of the network calls (31) and of the scheduler's parts (6), kept while
// monitoring is on: a time counter and a call counter each.
struct WatchTimingCounter {
  nexa::uLONG time = 0;
  nexa::uLONG calls = 0;
};
constexpr nexa::sLONG kWatchNetworkCalls = 31;
constexpr nexa::sLONG kWatchSchedulerParts = 6;
WatchTimingCounter* GetNetworkCallCounters();
WatchTimingCounter* GetSchedulerPartCounters();
// "-" for 0 and 0, else time / 3000 as "### ##0 ms/s", then " (" calls / 3 " calls)".
void TimingCounterText(const WatchTimingCounter& counter, nexa::VString& out);

// A timing counter of one index (a network call or a scheduler part).
class AWatchTiming : public AWatchFigure {
 public:
  AWatchTiming(nexa::sLONG kind, nexa::sLONG index) : AWatchFigure(kind), fIndex(index) {}
  bool IsSameWatch(AWatch& other, AWatchContext&) override;
  nexa::VError ReadFromStream(nexa::VStream& stream, nexa::sLONG flags) override;
  nexa::VError WriteToStream(nexa::VStream& stream) const override;

 protected:
  nexa::sLONG fIndex;
};

class AWatchTimeInComm final : public AWatchTiming {
 public:
  explicit AWatchTimeInComm(nexa::sLONG index) : AWatchTiming(kWatchTimeInComm, index) {}
  AWatch* Clone() const override { return new AWatchTimeInComm(fIndex); }
  void GetNameText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  void GetValueText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
};

class AWatchSchedulerTime final : public AWatchTiming {
 public:
  explicit AWatchSchedulerTime(nexa::sLONG index) : AWatchTiming(kWatchSchedulerTime, index) {}
  AWatch* Clone() const override { return new AWatchSchedulerTime(fIndex); }
  void GetNameText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  void GetValueText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
};

// The web server's figures (kinds 25, 48-51): "-" while the server is not running.
class AWatchWebFigure final : public AWatchFigure {
 public:
  explicit AWatchWebFigure(nexa::sLONG kind) : AWatchFigure(kind) {}
  AWatch* Clone() const override { return new AWatchWebFigure(GetKind()); }
  void GetNameText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  void GetValueText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;

 private:
  nexa::uLONG fPreviousTicks = 0;
  nexa::uLONG fPreviousHits = 0;
};

class AWatchProcess final : public AWatch {
 public:
  explicit AWatchProcess(nexa::sLONG number) : AWatch(kWatchProcess), fNumber(number) {}
  AWatch* Clone() const override { return new AWatchProcess(fNumber); }
  bool IsSameWatch(AWatch& other, AWatchContext&) override;
  void GetNameText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  void GetValueText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  nexa::sWORD GetIconID() const override { return 874; }
  nexa::VError ReadFromStream(nexa::VStream& stream, nexa::sLONG flags) override;
  nexa::VError WriteToStream(nexa::VStream& stream) const override;

 private:
  nexa::sLONG fNumber;
};

class AWatchProcesses final : public AWatchCategory {
 public:
  AWatchProcesses() : AWatchCategory(kCategoryProcesses) {}
  AWatch* Clone() const override { return new AWatchProcesses; }
  void FillChildrenOnExpand(AWatchContext& ctx, nexa::sLONG row) override;
  bool Refresh(AWatchContext& ctx, nexa::sLONG row, nexa::sLONG mode, const WatchRowDescription& queried) override;
  nexa::sWORD GetIconID() const override { return 874; }

 private:
  nexa::sLONG fCount = 0;
};

class AWatchSemaphore final : public AWatch {
 public:
  AWatchSemaphore(nexa::sLONG scope, const nexa::VString& name)
      : AWatch(kWatchSemaphore), fScope(scope), fName(name) {}
  AWatch* Clone() const override { return new AWatchSemaphore(fScope, fName); }
  bool IsSameWatch(AWatch& other, AWatchContext&) override;
  void GetNameText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  void GetValueText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  nexa::sWORD GetIconID() const override { return 868; }
  nexa::VError ReadFromStream(nexa::VStream& stream, nexa::sLONG flags) override;
  nexa::VError WriteToStream(nexa::VStream& stream) const override;

 private:
  nexa::sLONG fScope;
  nexa::VString fName;
};

class AWatchSemaphores final : public AWatchCategory {
 public:
  AWatchSemaphores() : AWatchCategory(kCategorySemaphores) {}
  AWatch* Clone() const override { return new AWatchSemaphores; }
  void FillChildrenOnExpand(AWatchContext& ctx, nexa::sLONG row) override;
  bool Refresh(AWatchContext& ctx, nexa::sLONG row, nexa::sLONG mode, const WatchRowDescription& queried) override;
  nexa::sWORD GetIconID() const override { return 868; }

 private:
  nexa::sLONG fCount = 0;
};
