#include "plugins/host/PluginHostAreas.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/base/VQzToolbar.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBTableContext.h"
#include "language/interpreter/calcblock.h"
#include "legacy/compat/MacCharset.h"
#include "legacy/compat/VDragDropSettings.h"
#include "plugins/host/PluginChangeNotifiers.h"
#include "plugins/host/PluginHostRecords.h"
#include "plugins/host/PluginParameters.h"
#include "plugins/host/VQzPluginArea.h"
#include "runtime/QzProcessAPI.h"

using nexa::VString;

namespace {

constexpr int16_t kAreaBadTable = 4001, kAreaBadField = 4003, kAreaRefused = -1;
// The most types a list of drag settings takes from a plug-in.
constexpr int32_t kMostTypes = 10000;
// The toolbox's host requests: shortcuts a view does not take pass on to the form (answer 2),
// whether an area takes a drag, and the screen query (the design tool bar, which 179 would show or
// hide).
constexpr int16_t kPassesShortcuts = 535, kAcceptsDrag = 544, kShortcutsPassOn = 2;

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

// 540-543, 546, 597: the drag-and-drop settings of an area of the calling form, named in long1
// (546 and 597: in the handle).
void* CallingForm(calcblock* calc) { return calc ? calc->GetFormContext() : nullptr; }

VDragDropSettings* DragSettingsOf(int32_t reference, calcblock* calc, bool make) {
  const auto& find = ObjectActions().dragSettings;
  void* form = CallingForm(calc);
  return find && form ? find(reference, form, make) : nullptr;
}

std::vector<VString>* TypeList(VDragDropSettings& settings, int32_t list) {
  if (list == 1) return &settings.dragKinds;
  if (list == 2) return &settings.dropKinds;
  return nullptr;
}

// 540: the list takes the texts of the plug-in's array, in order (empty ones left out).
void FillTypeList(QzHostCallBlock& b, calcblock* calc) {
  b.error = kAreaRefused;
  const auto* array = static_cast<const QzArray*>(b.handle);
  if (!array || array->type != QZ_ARRAY_TEXT || b.long2 < 1 || b.long2 > 2) return;
  if (array->count < 0 || array->count > kMostTypes || (array->count > 0 && !array->elements)) return;
  VDragDropSettings* settings = DragSettingsOf(b.long1, calc, true);
  if (!settings) return;
  std::vector<VString>& list = *TypeList(*settings, b.long2);
  list.clear();
  const auto* texts = static_cast<const QzUniText*>(array->elements);
  for (int32_t i = 0; i < array->count; ++i) {
    VString text;
    UniToText(texts[i], text, 255);
    if (!text.IsEmpty()) list.push_back(text);
  }
  b.error = 0;
}

// 541: a new text array of the list into the plug-in's array block (its elements and texts are
// the plug-in's to free); the block is left alone when the array cannot be made.
void ReadTypeList(QzHostCallBlock& b, calcblock* calc) {
  b.error = kAreaRefused;
  auto* array = static_cast<QzArray*>(b.handle);
  VDragDropSettings* settings = array ? DragSettingsOf(b.long1, calc, false) : nullptr;
  const std::vector<VString>* list = settings ? TypeList(*settings, b.long2) : nullptr;
  if (!list) return;
  auto* texts = static_cast<QzUniText*>(std::calloc(std::max<size_t>(list->size(), 1), sizeof(QzUniText)));
  if (!texts) return;
  for (size_t i = 0; i < list->size(); ++i) {
    VString text = (*list)[i];
    if (text.GetLength() > 255) text.Truncate(255);
    if (!AnswerUniText(texts[i], text)) {
      QzArray made{QZ_ARRAY_TEXT, int32_t(i), texts};
      FreeArray(made);
      return;
    }
  }
  *array = QzArray{QZ_ARRAY_TEXT, int32_t(list->size()), texts};
  b.error = 0;
}

bool DragSettingsSelector(int16_t s, QzHostCallBlock& b, calcblock* calc) {
  switch (s) {
    case 540: FillTypeList(b, calc); return true;
    case 541: ReadTypeList(b, calc); return true;
    case 542: {
      VDragDropSettings* settings = DragSettingsOf(b.long1, calc, true);
      if (settings) settings->acceptedContent = b.long2;
      b.error = settings ? 0 : kAreaRefused;
      return true;
    }
    case 543: {
      VDragDropSettings* settings = DragSettingsOf(b.long1, calc, false);
      if (settings) b.long2 = settings->acceptedContent;
      b.error = settings ? 0 : kAreaRefused;
      return true;
    }
    case 546: {
      // Draggable, automatic drag, droppable, automatic drop: the language's order.
      const VDragDropSettings* settings = DragSettingsOf(AreaReference(b), calc, false);
      b.long1 = settings && settings->draggable;
      b.long2 = settings && settings->automaticDrag;
      b.long3 = settings && settings->droppable;
      b.long4 = settings && settings->automaticDrop;
      b.error = settings ? 0 : kAreaRefused;
      return true;
    }
    case 597: {
      const auto& set = ObjectActions().setOption;
      void* form = CallingForm(calc);
      b.error = set && form && set(AreaReference(b), form, b.flag != 0) ? 0 : kAreaRefused;
      return true;
    }
    default: return false;
  }
}

// 180: a drag from the area whose press the plug-in is handling, carrying the text of the
// variable area (Mac characters) and the plug-in's value (its content bits) in longValue; the
// drop's effect comes back in param3.
void StartAreaDrag(QzHostCallBlock& b, calcblock* calc) {
  b.error = kAreaRefused;
  const auto& start = ObjectActions().startDrag;
  void* form = CallingForm(calc);
  if (!start || !form) return;
  VString text;
  MacStringToVString(b.variableArea + 1, b.variableArea[0], text);
  const int32_t effect = start(form, text, b.longValue);
  if (effect < 0) return;
  b.param3 = effect & 3;
  b.error = 0;
}

}  // namespace

bool DispatchAreaSelector(int16_t s, QzHostCallBlock* block, calcblock* calc) {
  QzHostCallBlock& b = *block;
  switch (s) {
    case 180: StartAreaDrag(b, calc); return true;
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
    case QZ_HOST_SCREEN_INFO:
      // The design tool bar: shown (long1), its height (long2).
      b.flag = 0;
      b.longValue = 0;
      b.long1 = GetDesignToolbar()->IsVisible() ? 1 : 0;
      b.long2 = GetDesignToolbar()->GetHeight();
      return true;
    case QZ_HOST_TOOLBAR_SHOW:
      // Shown, hidden or toggled: taken, and the tool bar is left as it is.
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
    default: return DragSettingsSelector(s, b, calc);
  }
}

void SetPluginAreaObjectActions(const PluginAreaObjectActions& actions) { ObjectActions() = actions; }
const PluginAreaObjectActions& GetPluginAreaObjectActions() { return ObjectActions(); }
