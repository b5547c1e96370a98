#include "plugins/host/PluginHostAreas.h"

#include <memory>

#include "database/VDBQzTableProxy.h"
#include "database/VDBTableContext.h"
#include "language/interpreter/calcblock.h"
#include "plugins/host/PluginChangeNotifiers.h"
#include "plugins/host/PluginHostRecords.h"
#include "plugins/host/VQzPluginArea.h"
#include "runtime/QzProcessAPI.h"

namespace {

constexpr int16_t kAreaBadTable = 4001, kAreaBadField = 4003;
// The toolbox's host requests: shortcuts a view does not take pass on to the form (answer 2),
// whether an area takes a drag, and the screen query (no menu bar of ours over the screen).
constexpr int16_t kPassesShortcuts = 535, kAcceptsDrag = 544, kScreenInfo = 178, kShortcutsPassOn = 2;

// Set from another library's static initializer: made at its first use, so that its own
// initialization can never come after (and wipe) the actions set into it.
PluginAreaObjectActions& ObjectActions() {
  static PluginAreaObjectActions actions;
  return actions;
}

int32_t AreaReference(const QzHostCallBlock& b) { return int32_t(reinterpret_cast<intptr_t>(b.handle)); }

// The area of the reference on the calling block's form; null for an area of another form.
VQzPluginArea* AreaOfCall(const QzHostCallBlock& b, calcblock* calc) {
  VQzPluginArea* area = VQzPluginArea::Find(AreaReference(b));
  void* form = calc ? calc->GetFormContext() : nullptr;
  return area && area->GetFormContext() == form ? area : nullptr;
}

// 500-502: the notifier is made first, attached when the area is found (dropped otherwise);
// the cookie at the second long, the process it belongs to at the third.
void AttachNotifier(int16_t s, QzHostCallBlock& b, calcblock* calc) {
  std::unique_ptr<PlugInNotifier> notifier;
  if (s == 500) {
    notifier = std::make_unique<PlugInVarChangeNotifier>(calc ? calc->GetLanguageContext() : nullptr, b.long2, b.long3,
                                                         b.name, b.flag != 0);
  } else {
    VDBTableContext* table = PluginTableContext(calc, b.param1);
    if (!table) {
      b.error = kAreaBadTable;
      return;
    }
    if (s == 501) {
      VDBQzTableProxy* proxy = table->GetTableProxy();
      const VDBQzTableProxy::FieldSlot* slot = proxy ? proxy->GetSlot(b.param2) : nullptr;
      if (!slot || !slot->field) {
        b.error = kAreaBadField;
        return;
      }
      notifier = std::make_unique<PlugInFieldChangeNotifier>(b.long2, b.long3, table, b.param2);
    } else {
      notifier = std::make_unique<PlugInSelChangeNotifier>(b.long2, b.long3, table);
    }
  }
  if (VQzPluginArea* area = AreaOfCall(b, calc)) area->MakeNotifiers(b.long1).Add(std::move(notifier));
}

}  // namespace

bool DispatchAreaSelector(int16_t s, QzHostCallBlock* block, calcblock* calc) {
  QzHostCallBlock& b = *block;
  switch (s) {
    case 500:
    case 501:
    case 502: AttachNotifier(s, b, calc); return true;
    case 503:
    case 539: {
      VQzPluginArea* area = AreaOfCall(b, calc);
      VPlugInNotifierList* list = area ? area->GetNotifiers() : nullptr;
      if (!list) return true;
      if (s == 539) {
        list->RefreshByCookie(b.long1, CurrentProcessNumber());
        return true;
      }
      list->RemoveByCookie(b.long1);
      if (list->Count() == 0) area->DropNotifiers();
      return true;
    }
    case 714:
    case 716: {
      // The whole area: the form gives no finer invalidation. References are each plug-in's own, so
      // an area of either kind may hold it: both are drawn again rather than one missed.
      const bool now = s == 716 || b.long1 == 1;
      if (ObjectActions().redraw) ObjectActions().redraw(AreaReference(b), now);
      if (VQzPluginArea* area = AreaOfCall(b, calc)) area->Redraw(now);
      return true;
    }
    case kPassesShortcuts: b.longValue = kShortcutsPassOn; return true;
    case kAcceptsDrag:
      b.longValue = ObjectActions().acceptsDrag && ObjectActions().acceptsDrag(AreaReference(b)) ? 1 : 0;
      return true;
    case kScreenInfo:
      b.flag = 0;
      b.longValue = 0;
      return true;
    case 715: {
      // The area's size as a rectangle from (0, 0): top, left, bottom, right in the four longs.
      b.long1 = b.long2 = b.long3 = b.long4 = 0;
      if (VQzPluginArea* area = AreaOfCall(b, calc)) {
        const auto& r = area->GetRect();
        b.long3 = r[2] - r[0];
        b.long4 = r[3] - r[1];
      }
      return true;
    }
    default: return false;
  }
}

void SetPluginAreaObjectActions(const PluginAreaObjectActions& actions) { ObjectActions() = actions; }
const PluginAreaObjectActions& GetPluginAreaObjectActions() { return ObjectActions(); }
