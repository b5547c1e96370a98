#pragma once
// Watch nodes: what one row of a debugger watch pane stands for. A node names itself, shows its
// current value (read afresh at every drawing), says whether its value or name may be edited,
// writes an edited value back, makes its child rows when opened, and saves itself into a watch
// list. Rows own the nodes they show through a reference count; nodes made for one request die
// with it. Categories are the headings of the pane; indexables are the values an element index
// reaches into (variables, parameters, array elements).
#include <vector>

#include "design/debugger/watch/ATreeView_Mac.h"
#include "platform/fundus/Kernel.h"
#include "platform/fundus/VString.h"

namespace nexa {
class VStream;
}
class AWatchContext;
struct ValueCell;

// Watch kinds: the numbers saved watch lists keep.
enum AWatchKind : nexa::sLONG {
  kWatchCategory = 1,
  kWatchInterprocessVariable = 2,
  kWatchProcessVariable = 3,
  kWatchLocalVariable = 4,
  kWatchParameter = 5,
  kWatchSet = 6,
  kWatchSemaphore = 7,
  kWatchFile = 8,
  kWatchField = 9,
  kWatchExpression = 10,
  kWatchProcess = 11,
  kWatchNamedSelection = 12,
  kWatchExecutionCycle = 13,
  kWatchStackSpace = 14,
  kWatchMinStackSpace = 15,
  kWatchFreeMemory = 16,
  kWatchInTransaction = 17,
  kWatchSelf = 18,
  kWatchConstant = 19,
  kWatchConstantGroup = 20,
  kWatchDefaultTable = 21,
  kWatchAutoAller = 22,
  kWatchAutoRetour = 23,
  kWatchTriggerLevel = 24,
  kWatchWebFileToSend = 25,
  kWatchSearchDestination = 26,
  kWatchSearchLimit = 27,
  kWatchMemoryLoad = 28,
  kWatchTimeInComm = 46,
  kWatchSchedulerTime = 47,
  kWatchWebCache = 48,
  kWatchWebElapsed = 49,
  kWatchWebNumHits = 50,
  kWatchWebRunningTasks = 51,
  kWatchVObject = 54,
  kWatchCacheMemory = 55,
  kWatchPhysicalMemory = 56,
  kWatchApplicationMemory = 58,
  kWatchVirtualMemory = 59,
  kWatchFormObjectPaintDuration = 60,
  kWatchJSONObjectProperty = 61,
  kWatchJSONArrayValue = 62,
};

// Category ids.
enum AWatchCategoryID : nexa::sLONG {
  kCategoryLineObjects = 1,
  kCategoryVariables = 2,
  kCategoryInterprocess = 3,
  kCategoryProcess = 4,
  kCategoryLocals = 5,
  kCategoryParameters = 6,
  kCategoryFields = 7,
  kCategorySemaphores = 8,
  kCategorySets = 9,
  kCategoryProcesses = 10,
  kCategoryNamedSelections = 11,
  kCategoryInformation = 12,
  kCategoryConstants = 13,
  kCategoryEmptyInformation = 25,
  kCategoryCommunicationTimes = 26,
  kCategorySchedulerTimes = 27,
  kCategoryWebServer = 28,
  kCategoryVObjects = 30,
  kCategoryPaintDurations = 31,
};

// Display options of a pane (passed to names and values as masks).
enum : uint8_t {
  kWatchShowIcons = 0x01,
  kWatchShowNumbers = 0x02,
  kWatchShowTypes = 0x04,
  kWatchWritable = 0x08,
  kWatchSortFields = 0x10,
  kWatchShowHexa = 0x20,
  kWatchValueRequest = 0x40,
};

// Short texts (names and values) hold at most this many characters, the capacity less one.
constexpr nexa::sWORD kWatchTextCapacity = 256;

// What a watch of its own kind gives (a copy, whether it is the same as another, its name and
// value, setting that value), declared at once in its class.
#define QZ_WATCH_OVERRIDES                                                        \
  AWatch* Clone() const override;                                                 \
  bool IsSameWatch(AWatch& other, AWatchContext& ctx) override;                   \
  void GetBaseName(nexa::VString& out, AWatchContext& ctx) override;              \
  void GetValueCell(ValueCell* out, bool* outOwned, AWatchContext& ctx) override; \
  bool SetValue(const nexa::VString& text, AWatchContext& ctx) override

class AWatch {
 public:
  explicit AWatch(nexa::sLONG kind) : fKind(kind) {}
  virtual ~AWatch() = default;
  AWatch(const AWatch&) = delete;
  AWatch& operator=(const AWatch&) = delete;

  nexa::sLONG GetKind() const { return fKind; }
  nexa::sLONG GetRefCount() const { return fRefCount; }
  void TakeReference() { ++fRefCount; }
  // Deletes the node when no reference is left.
  void DropReference() {
    if (--fRefCount <= 0) delete this;
  }
  void SetRefCount(nexa::sLONG count) { fRefCount = count; }

  virtual bool IsCategory() const { return false; }
  virtual bool CanEditValue(AWatchContext&) { return false; }
  virtual bool CanEditName() const { return false; }
  virtual bool HasChildren(AWatchContext&) { return false; }
  virtual void SetIndex(nexa::sLONG) {}
  virtual void SetSecondIndex(nexa::sLONG) {}
  virtual bool IsSameWatch(AWatch& other, AWatchContext&) { return other.GetKind() == fKind; }
  // A copy of the same class and identity, no reference; null when it cannot be made.
  virtual AWatch* Clone() const = 0;
  // Short texts: cut to capacity - 1 characters.
  virtual void GetNameText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options);
  virtual void GetValueText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options);
  virtual void GetName(nexa::VString& out, AWatchContext& ctx, uint8_t options);
  virtual void GetValue(nexa::VString& out, AWatchContext& ctx, uint8_t options);
  // The text cut to 255 characters, then SetValueText: whether the value was written.
  virtual bool SetValue(const nexa::VString& text, AWatchContext& ctx);
  virtual uint8_t GetValueType(AWatchContext& ctx, nexa::sWORD* outLength);
  virtual nexa::sLONG MakeRowToken(AWatchContext& ctx);
  virtual void DescribeRow(WatchRowDescription& row, AWatchContext& ctx);
  virtual void Collapse(AWatchContext&, nexa::sLONG) {}
  virtual void Expand(AWatchContext&, nexa::sLONG) {}
  virtual bool SetValueText(const nexa::VString&, AWatchContext&) { return false; }
  // Whether the refresh walk goes on into the row's children.
  virtual bool Refresh(AWatchContext&, nexa::sLONG, nexa::sLONG, const WatchRowDescription&) { return true; }
  virtual nexa::sWORD GetIconID() const { return 0; }
  virtual nexa::VError ReadFromStream(nexa::VStream&, nexa::sLONG) { return 0; }
  virtual nexa::VError WriteToStream(nexa::VStream&) const { return 0; }
  virtual bool GetObjectOption(nexa::sLONG) { return false; }
  virtual void SetObjectOption(nexa::sLONG) {}

 private:
  const nexa::sLONG fKind;
  nexa::sLONG fRefCount = 0;
};

// Holds one more reference on a node while it lives (a node taken with no reference yet is
// deleted with the ref).
class AWatchRef {
 public:
  AWatchRef() = default;
  ~AWatchRef() { Release(); }
  AWatchRef(const AWatchRef&) = delete;
  AWatchRef& operator=(const AWatchRef&) = delete;
  void Take(AWatch* watch) {
    if (watch) watch->TakeReference();
    Release();
    fWatch = watch;
  }
  void Release() {
    AWatch* watch = fWatch;
    fWatch = nullptr;
    if (watch) watch->DropReference();
  }
  AWatch* Get() const { return fWatch; }
  AWatch* operator->() const { return fWatch; }
  explicit operator bool() const { return fWatch != nullptr; }

 private:
  AWatch* fWatch = nullptr;
};

class AWatchCategory : public AWatch {
 public:
  explicit AWatchCategory(nexa::sLONG id) : AWatch(kWatchCategory), fCategoryID(id) {}
  nexa::sLONG GetCategoryID() const { return fCategoryID; }

  bool IsCategory() const override { return true; }
  bool IsSameWatch(AWatch& other, AWatchContext& ctx) override;
  void GetNameText(nexa::VString& out, nexa::sWORD capacity, AWatchContext& ctx, uint8_t options) override;
  void DescribeRow(WatchRowDescription& row, AWatchContext& ctx) override;
  void Collapse(AWatchContext& ctx, nexa::sLONG row) override;
  void Expand(AWatchContext& ctx, nexa::sLONG row) override { FillChildrenOnExpand(ctx, row); }
  bool Refresh(AWatchContext& ctx, nexa::sLONG row, nexa::sLONG mode, const WatchRowDescription& queried) override;
  // Once right after the category's row is inserted; then on every expansion.
  virtual void FillChildren(AWatchContext&, nexa::sLONG) {}
  virtual void FillChildrenOnExpand(AWatchContext&, nexa::sLONG) {}

 private:
  const nexa::sLONG fCategoryID;
};

// The general information, communication, scheduler and web server headings: their rows are made
// once, when the heading is inserted, and kept through collapsing.
class AWatchInfoCategory final : public AWatchCategory {
 public:
  using AWatchCategory::AWatchCategory;
  AWatch* Clone() const override { return new AWatchInfoCategory(GetCategoryID()); }
  void FillChildren(AWatchContext& ctx, nexa::sLONG row) override;
  void Collapse(AWatchContext&, nexa::sLONG) override {}
  void Expand(AWatchContext&, nexa::sLONG) override {}
  nexa::sWORD GetIconID() const override { return 877; }
};

// A row whose label is fixed when it is inserted (headings): its name, the node's icon, no value
// text, and these row flags.
void DescribeFixedLabelRow(AWatch& watch, WatchRowDescription& row, AWatchContext& ctx, uint8_t flags);

// The category node of an id (null for an id no category has).
AWatchCategory* NewWatchCategory(nexa::sLONG id);

// The program-wide monitoring flag: the scheduler and the network layer keep their timings and the
// standard list shows them while it is on.
bool IsWatchMonitoring();
void SetWatchMonitoring(bool on);
