#include "design/debugger/watch/AWatch.h"

#include "design/debugger/watch/AWatchConstant.h"
#include "design/debugger/watch/AWatchContext.h"
#include "design/debugger/watch/AWatchDatabase.h"
#include "design/debugger/watch/AWatchExpression.h"
#include "design/debugger/watch/AWatchInformation.h"
#include "design/debugger/watch/AWatchPaintDurations.h"
#include "design/debugger/watch/AWatchVariable.h"
#include "design/debugger/watch/WatchTexts.h"
#include "language/interpreter/VDBLanguageContext.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr sLONG kCategoryLabelsList = 851;
bool gWatchMonitoring = false;

sLONG CategoryLabelItem(sLONG id) {
  if (id >= 1 && id <= 13) return id;
  switch (id) {
    case kCategoryEmptyInformation:
      return 14;
    case kCategoryCommunicationTimes:
      return 15;
    case kCategorySchedulerTimes:
      return 16;
    case kCategoryWebServer:
      return 17;
    default:
      return 0;
  }
}

}  // namespace

bool IsWatchMonitoring() { return gWatchMonitoring; }
void SetWatchMonitoring(bool on) { gWatchMonitoring = on; }

void AWatch::GetNameText(VString& out, sWORD, AWatchContext&, uint8_t) { out.Clear(); }
void AWatch::GetValueText(VString& out, sWORD, AWatchContext&, uint8_t) { out.Clear(); }

void AWatch::GetName(VString& out, AWatchContext& ctx, uint8_t options) {
  GetNameText(out, kWatchTextCapacity, ctx, options);
  CutToCapacity(out, kWatchTextCapacity);
}

void AWatch::GetValue(VString& out, AWatchContext& ctx, uint8_t options) {
  GetValueText(out, kWatchTextCapacity, ctx, options);
  CutToCapacity(out, kWatchTextCapacity);
}

bool AWatch::SetValue(const VString& text, AWatchContext& ctx) {
  VString cut(text);
  CutToCapacity(cut, kWatchTextCapacity);
  return SetValueText(cut, ctx);
}

uint8_t AWatch::GetValueType(AWatchContext&, sWORD* outLength) {
  if (outLength) *outLength = 0;
  return 5;
}

sLONG AWatch::MakeRowToken(AWatchContext&) {
  AWatch* copy = Clone();
  return copy ? MakeNodeToken(copy) : 0;
}

void AWatch::DescribeRow(WatchRowDescription& row, AWatchContext&) {
  row.label = nullptr;
  row.value = nullptr;
}

bool AWatchCategory::IsSameWatch(AWatch& other, AWatchContext&) {
  return other.GetKind() == GetKind() && other.IsCategory() &&
         static_cast<AWatchCategory&>(other).GetCategoryID() == fCategoryID;
}

void AWatchCategory::GetNameText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  const sLONG item = CategoryLabelItem(fCategoryID);
  out = item ? WatchListText(kCategoryLabelsList, item) : VString("??");
  CutToCapacity(out, capacity);
}

void DescribeFixedLabelRow(AWatch& watch, WatchRowDescription& row, AWatchContext& ctx, uint8_t flags) {
  if (row.label) watch.GetName(*row.label, ctx, 0);
  row.value = nullptr;
  row.collapsedIcon = row.expandedIcon = watch.GetIconID();
  row.flags |= flags;
}

void AWatchCategory::DescribeRow(WatchRowDescription& row, AWatchContext& ctx) {
  // The label is fixed: a heading never changes its text.
  DescribeFixedLabelRow(*this, row, ctx, 0x28);
}

void AWatchCategory::Collapse(AWatchContext& ctx, sLONG row) { ctx.RemoveChildren(row); }

bool AWatchCategory::Refresh(AWatchContext&, sLONG, sLONG, const WatchRowDescription& queried) {
  return (queried.flags & 0x02) != 0;
}

void AWatchInfoCategory::FillChildren(AWatchContext& ctx, sLONG row) {
  ATreeView_Mac* tree = ctx.GetTreeView();
  sLONG after = tree ? tree->GetRelatedItem(row, 10) : -1;
  auto add = [&](AWatch* watch) {
    if (!watch) return;
    const sLONG added = ctx.AddWatchRow(row, after, *watch);
    if (added >= 0) after = added;
    delete watch;
  };
  VDBLanguageContext* language = ctx.GetLanguageContext();
  const bool database = language && language->GetBaseContext();
  switch (GetCategoryID()) {
    case kCategoryInformation:
      add(new AWatchCacheMemory);
      if (database) add(NewDatabaseInformationWatch(kWatchDefaultTable));
      add(new AWatchExecutionCycle);
      if (database) add(NewDatabaseInformationWatch(kWatchInTransaction));
      add(new AWatchStackSpace);
      add(new AWatchMinStackSpace);
      for (sLONG figure : {kWatchPhysicalMemory, kWatchFreeMemory, kWatchApplicationMemory, kWatchVirtualMemory})
        add(new AWatchMemory(figure));
      if (database) {
        for (sLONG kind : {kWatchAutoAller, kWatchAutoRetour, kWatchSearchDestination, kWatchSearchLimit,
                           kWatchTriggerLevel})
          add(NewDatabaseInformationWatch(kind));
      }
      break;
    case kCategoryCommunicationTimes:
      if (IsWatchMonitoring())
        for (sLONG i = 0; i < kWatchNetworkCalls; ++i) add(new AWatchTimeInComm(i));
      break;
    case kCategorySchedulerTimes:
      if (IsWatchMonitoring())
        for (sLONG i = 0; i < kWatchSchedulerParts; ++i) add(new AWatchSchedulerTime(i));
      break;
    case kCategoryWebServer:
      for (sLONG kind : {kWatchWebFileToSend, kWatchWebCache, kWatchWebElapsed, kWatchWebNumHits,
                         kWatchWebRunningTasks})
        add(new AWatchWebFigure(kind));
      break;
    default:
      break;
  }
}

AWatchCategory* NewWatchCategory(sLONG id) {
  switch (id) {
    case kCategoryLineObjects:
      return new AWatchLineObjects;
    case kCategoryVariables:
      return new AWatchVariables;
    case kCategoryInterprocess:
      return new AWatchVarInterp;
    case kCategoryProcess:
      return new AWatchVarProcess;
    case kCategoryLocals:
      return new AWatchVarLocals;
    case kCategoryParameters:
      return new AWatchVarParam;
    case kCategoryFields:
      return new AWatchFields;
    case kCategorySemaphores:
      return new AWatchSemaphores;
    case kCategorySets:
      return new AWatchSets(false);
    case kCategoryProcesses:
      return new AWatchProcesses;
    case kCategoryNamedSelections:
      return new AWatchSets(true);
    case kCategoryConstants:
      return new AWatchConstants;
    case kCategoryInformation:
    case kCategoryEmptyInformation:
    case kCategoryCommunicationTimes:
    case kCategorySchedulerTimes:
    case kCategoryWebServer:
      return new AWatchInfoCategory(id);
    case kCategoryPaintDurations:
      return new AWatchFormObjectsPaintDurations;
    default:
      return nullptr;
  }
}
