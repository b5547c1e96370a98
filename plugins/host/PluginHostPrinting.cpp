#include "plugins/host/PluginHostPrinting.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "database/VQzDatabase.h"
#include "legacy/compat/MacCharset.h"
#include "platform/vuzorere/MacMemory.h"
#include "plugins/host/PluginHostRecords.h"
#include "plugins/host/PluginHostResources.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "resources/VResourceChain.h"

using namespace nexa;

namespace {

const HostPrintServices* gHpServices = nullptr;
const HostQuickReportServices* gHpReports = nullptr;
const HostLegacyPrintJob* gHpLegacyJob = nullptr;

constexpr int16_t kHpDone = 1, kHpRefused = -1, kHpUnavailable = 0, kHpNoContainer = -4, kHpNoMemory = -108;
// A legacy text handle holds at most this many bytes.
constexpr nexa::sLONG kHpLegacyTextLimit = 32000;
constexpr int32_t kHpJobTag = 0x504A4F42;  // 'PJOB'

void HpClearValues(QzHostCallBlock& b, bool first) {
  if (first) b.long1 = 0;
  b.long2 = b.long3 = b.long4 = 0;
}

VString HpStringOf(const QzHostCallBlock& b, const QzHostCallBlockUni* u) {
  VString text;
  if (u) {
    for (size_t i = 0; i < 256 && u->string[i]; ++i) text.AppendUniChar(u->string[i]);
  } else {
    MacStringToVString(b.string + 1, std::min<sLONG>(b.string[0], QZ_HOST_STRING_SIZE - 1), text);
  }
  return text;
}

template <typename T>
QzHandle HpHandleOf(const std::vector<T>& values) {
  if (values.empty()) return nullptr;
  vuzorere::Handle handle = vuzorere::NewHandle(vuzorere::Size(values.size() * sizeof(T)));
  if (handle) std::memcpy(*handle, values.data(), values.size() * sizeof(T));
  return handle;
}

// Nobody here can grant the job: answered as held by the caller, which both an exclusive and a
// shared request take as refused (a holder reported as another process would grant an
// exclusive request).
void HpRefuseLegacyJob(QzHostCallBlock& b) {
  b.longValue = 0;
  b.long1 = -1;
  b.flag = 1;
}

}  // namespace

void SetHostPrintServices(const HostPrintServices* services) { gHpServices = services; }
void SetHostQuickReportServices(const HostQuickReportServices* services) { gHpReports = services; }
void SetHostLegacyPrintJob(const HostLegacyPrintJob* job) { gHpLegacyJob = job; }

bool DispatchPrintSelector(int16_t selector, QzHostCallBlock* block, QzHostCallBlockUni* unicode) {
  QzHostCallBlock& b = *block;
  const HostPrintServices* p = gHpServices;
  switch (selector) {
    case 120:
      if (!p || !p->claimIfFree) {
        b.error = -1;
        return true;
      }
      b.long1 = p->claimIfFree();
      return true;
    case 130: {
      const int32_t first = b.long1, second = b.long2;
      b.handle = nullptr;
      HpClearValues(b, true);
      QzHandle record = p && p->currentRecord ? p->currentRecord() : nullptr;
      if (!record) return true;
      b.handle = record;
      if (!(first == -2 && second == -2) && p->pageSize) p->pageSize(&b.long1, &b.long2);
      return true;
    }
    case 581:
      HpClearValues(b, true);
      b.handle = nullptr;
      if (!p || !p->currentRecord || !p->currentRecord()) {
        b.error = kHpUnavailable;
        return true;
      }
      b.handle = p->newSettingsBlock ? p->newSettingsBlock() : nullptr;
      b.error = b.handle ? kHpDone : kHpRefused;
      return true;
    case 582: {
      const bool validate = b.long1 > 0;
      HpClearValues(b, false);
      if (!p || !p->installSettingsBlock) {
        b.error = kHpUnavailable;
        return true;
      }
      b.error = b.handle && p->installSettingsBlock(b.handle, validate) ? kHpDone : kHpRefused;
      return true;
    }
    case 584:
      HpClearValues(b, false);
      b.error = b.handle && p && p->swapSettingsBlock && p->swapSettingsBlock(b.handle) ? kHpDone : kHpRefused;
      return true;
    case 563: {
      VString name;
      if (p && p->currentPrinter && p->currentPrinter(name)) {
        PluginAnswerString(b, unicode, name);
        b.error = 0;
      } else {
        b.error = kHpRefused;
      }
      return true;
    }
    case 564:
      b.error = p && p->selectPrinter && p->selectPrinter(HpStringOf(b, unicode)) ? 0 : kHpRefused;
      return true;
    case 556: {
      // One claim answered for both of its callers. A plug-in reads +272 the holder, +276 1 when
      // printing was opened for the call (it gives it back with 557) and +284 'PJOB' while its
      // process's job runs (its pages join it); the legacy toolbox reads longValue 'PJOB' when printing was
      // opened for it and the flag when the holder is the caller.
      b.longValue = b.long1 = b.long2 = b.long4 = 0;
      b.flag = 0;
      if (!p || !p->openSession) {
        if (gHpLegacyJob && gHpLegacyJob->acquire) {
          gHpLegacyJob->acquire(true, b);
        } else {
          HpRefuseLegacyJob(b);
          b.error = kHpRefused;
        }
        return true;
      }
      int32_t holder = 0;
      const int32_t opened = p->openSession(&holder);
      b.long1 = holder;
      b.long2 = opened == 1 ? 1 : 0;
      b.long4 = opened == 2 ? kHpJobTag : 0;
      b.longValue = opened == 1 ? kHpJobTag : 0;
      // The holder is the caller when it held the session or runs the job; a refusal is answered
      // the same way, since a holder reported as another process grants the toolbox's request.
      b.flag = opened == 1 ? 0 : 1;
      if (opened < 0) b.error = kHpRefused;
      return true;
    }
    case 558:
      b.longValue = b.long1 = 0;
      b.flag = 0;
      if (gHpLegacyJob && gHpLegacyJob->acquire) gHpLegacyJob->acquire(false, b);
      else HpRefuseLegacyJob(b);
      return true;
    case 580:
      // The page's picture at +266, its size at +272.
      b.error = b.handle && b.long1 > 0 && p && p->printPage ? p->printPage(b.handle, size_t(b.long1)) : kHpRefused;
      return true;
    case 608:
      b.handle = nullptr;
      b.error = kHpRefused;
      if (gHpLegacyJob && gHpLegacyJob->pageContext) gHpLegacyJob->pageContext(b);
      return true;
    case 554:
      return true;
    case 105:
    case 557:
      if (p && p->releaseSession) p->releaseSession(selector == 557);
      return true;
    case 526:
      b.handle = gHpReports && gHpReports->newBuilder ? gHpReports->newBuilder(b.param1) : nullptr;
      return true;
    case 520: {
      const void* data = b.handle;
      b.handle = gHpReports && gHpReports->newBuilderFromReport && data && b.long1 > 0
                     ? gHpReports->newBuilderFromReport(data, b.long1)
                     : nullptr;
      return true;
    }
    case 426:
      b.long4 = p && p->printingResFile ? p->printingResFile() : 0;
      return true;
    case 521:
      if (!b.handle) return true;
      if (!gHpReports || !gHpReports->disposeBuilder || !gHpReports->disposeBuilder(b.handle)) b.error = kHpRefused;
      else b.handle = nullptr;
      return true;
    case 522: {
      // The text comes in the text handle: the 32-bit field the handle would go to holds no address here.
      b.textHandle = nullptr;
      VString text;
      if (!gHpReports || !gHpReports->builderText) {
        b.error = kHpRefused;
        return true;
      }
      if ((b.error = gHpReports->builderText(b.handle, b.param1, text)) != 0) return true;
      std::string bytes;
      VStringToMacBytes(text, bytes, kHpLegacyTextLimit);
      if (!(b.textHandle = NewPluginBlock(bytes.data(), bytes.size()))) b.error = kHpNoMemory;
      return true;
    }
    case 530: {
      VString title;
      MacStringToVString(b.name + 1, std::min<sLONG>(b.name[0], QZ_HOST_NAME_SIZE - 1), title);
      const bool done = gHpReports && gHpReports->builderSetting &&
                        gHpReports->builderSetting(b.handle, b.long1, b.long2, b.long3, b.long4, title);
      if (!done) b.error = kHpRefused;
      return true;
    }
    case 527:
      if (gHpReports && gHpReports->addFieldColumn && b.handle)
        gHpReports->addFieldColumn(b.handle, b.param1, b.param2, b.flag != 0);
      return true;
    case 347: {
      // The host database's main container and the first file of its resource chain.
      VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
      CPseudoResManager* manager = database ? database->GetPseudoResourceManager() : nullptr;
      CPseudoResContainer* main = manager ? manager->GetMainContainer() : nullptr;
      const sLONG store = main ? manager->GetStoreNumber(main) : -1;
      b.param1 = int16_t(store < -1 || store > 32767 ? -1 : store);
      VResourceChain* chain = database ? database->GetResourceChain() : nullptr;
      b.param2 = chain ? chain->GetFirstFileRef() : 0;
      return true;
    }
    case 324:
    case 326: {
      b.handle = nullptr;
      CPseudoResContainer* container = PluginResourceContainer(b.param1);
      if (!container) {
        b.error = kHpNoContainer;
        return true;
      }
      b.error = 0;
      if (selector == 326) {
        const std::vector<OsType> types = container->GetResourceTypes();
        b.handle = HpHandleOf(std::vector<uint32_t>(types.begin(), types.end()));
      } else {
        std::vector<int16_t> ids;
        for (const sLONG id : container->GetResourceIDs(OsType(uint32_t(b.long1))))
          if (id >= -32768 && id <= 32767) ids.push_back(int16_t(id));
        b.handle = HpHandleOf(ids);
      }
      return true;
    }
    default: return false;
  }
}
