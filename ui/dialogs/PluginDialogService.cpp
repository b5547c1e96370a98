#include "ui/dialogs/PluginDialogService.h"

#include "database/VQueryLines.h"
#include "database/VQuerySettings.h"
#include "ui/dialogs/QueryEditorDialog.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/base/VQzDialogResponder.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/VFormContext.h"
#include "forms/input/InputForms.h"
#include "forms/objects/FormObjectEvents.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/controls/VFormObject_Plugin.h"
#include "forms/objects/controls/VFormObject_TextEdit.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "legacy/compat/VDragContext.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFilePath.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VPicture.h"
#include "platform/winlook/XWinSystem.h"
#include "plugins/host/IQzPluginDialogService.h"
#include "runtime/DateRecord.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzFileDialog.h"
#include "ui/dialogs/DialogEventWatcher.h"
#include "ui/dialogs/FormulaEditorDialog.h"
#include "ui/dialogs/IQzDialogDelegate.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

constexpr sLONG kConvertAndChange = 5;
constexpr int32_t kFirstId = 0x44470001;

VRefPtr<VDataSource_variable> Variable(VDBLanguageContext* context, const VString& name) {
  return VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(context, 1, name, kConvertAndChange));
}

bool IsArrayType(uint8_t type) { return IsArrayValueType(type); }

VActiveObjectRecord* ActiveOf(VObjectRecord* r) {
  return r && r->kind == kRecordActive ? static_cast<VActiveObjectRecord*>(r) : nullptr;
}

std::u16string Key(const VString& name) { return std::u16string(name.GetCPointer(), size_t(name.GetLength())); }

// Hears the presses, moves and releases on a form's preview pictures before the form's own
// observer does (the picture reports a press held on it only to the observer).
class PreviewMouseWatcher final : public DialogEventWatcher {
 public:
  PreviewMouseWatcher(IFormDialogObserver* next, std::function<void(sLONG, VObjectRecord*)> heard)
      : DialogEventWatcher(next), fHeard(std::move(heard)) {}
  void FormEventDelivered(sLONG code, VObjectRecord* object) override {
    fHeard(code, object);
    DialogEventWatcher::FormEventDelivered(code, object);
  }

 private:
  std::function<void(sLONG, VObjectRecord*)> fHeard;
};

// One dialog of a plug-in: its variables' process, the dialog once its form is open, what waits
// for the form (object settings made before it opened), the step's outcome and the preview areas.
struct PluginDialog final : IQzDialogDelegate {
  PluginDialog() = default;
  PluginDialog(const PluginDialog&) = delete;
  PluginDialog& operator=(const PluginDialog&) = delete;
  ~PluginDialog() {
    CloseForm();
    if (context) {
      context->ClearContextChain();
      context->Release();
    }
  }
  // The record's own variables: a context of the program's dialogs, so that a plug-in's dialog
  // never touches the variables of the process that asked for it.
  VDBLanguageContext* context = nullptr;
  // The dialog database of its forms when not the program's (a plug-in's own).
  VRefPtr<VQzDatabase> forms;
  VQzDialog* dialog = nullptr;
  std::vector<std::function<void(VQzDialog&)>> waiting;
  std::map<std::u16string, double> minimums;
  std::map<std::u16string, double> maximums;
  std::map<std::u16string, QzDialogAreaProc> areas;
  // A legacy dialog's external areas, by area object name.
  std::map<std::u16string, IQzPluginDialogService::LegacyAreaProc> legacyAreas;
  int updateDepth = 0;
  // The step under way: the object acted on and the plug-in's handler of form events.
  VString hit;
  const IQzPluginDialogService::EventHandler* handler = nullptr;
  // Left open (modeless): the caller's handler of each event, the form events of the event under
  // way, kept until the caller takes them, and whether it took that event's outcome already.
  IQzPluginDialogService::ModelessHandler modeless;
  std::vector<std::pair<VString, int16_t>> heard;
  bool eventUnderway = false;
  bool eventTaken = false;
  VString clicked;  // the object clicked during the event under way
  std::unique_ptr<PreviewMouseWatcher> watcher;
  VString pressed;  // the preview area pressed, until its release
  // The drop being told (event 16): the object dropped on, the object dragged from and whether
  // that one is of this dialog's form. Only while the plug-in hears of it.
  struct Drop {
    bool underway = false, sameDialog = false;
    VString target, source;
  } drop;

  void ObjectClicked(VQzDialog*, sLONG, const VString& name) override { hit = name; }
  // The form event under way tells a double-click (13) from a click (4).
  void HandleMouseEvent(VQzDialog*, VFormObject* object, VMouseEvent*) override {
    Tell(object, watcher && watcher->GetCode() == kFormEventDoubleClick ? 13 : 4);
  }
  void ObjectDrop(VQzDialog*, VFormObject* object, VMouseEvent*) override {
    if (!object) return;
    drop = Drop{};
    drop.underway = true;
    object->GetName(drop.target);
    FindDragSource();
    Tell(object, 16);
    drop = Drop{};
  }
  void ObjectDataChanged(VQzDialog*, VFormObject* object) override { Tell(object, 20); }

  void Tell(VFormObject* object, int16_t code) {
    if (!object) return;
    const bool listening = handler && *handler;
    if (!listening && !modeless) return;
    VString name;
    object->GetName(name);
    // A modeless form runs its event before its caller hears of it.
    if (listening)
      (*handler)(name, code);
    else
      heard.emplace_back(name, code);
    if (modeless && code == kFormEventClick) clicked = name;
  }

  // The form object the drag carries: of this dialog's form, else of another open form.
  void FindDragSource() {
    const VDragContext* context = VDragContext::GetCurrent();
    const VScrap* scrap = context ? context->GetScrap() : nullptr;
    if (!scrap) return;
    saisierec* own = dialog ? dialog->GetFormController() : nullptr;
    if (const VObjectRecord* r = own ? FindDraggedObjectRecord(scrap, own->GetFormContext()) : nullptr) {
      drop.sameDialog = true;
      drop.source = r->name;
      return;
    }
    for (saisierec* controller : GetAllOpenControllers())
      if (const VObjectRecord* r = controller != own ? FindDraggedObjectRecord(scrap, controller->GetFormContext()) : nullptr) {
        drop.source = r->name;
        return;
      }
  }

  // Closes the window; the variables stay. The dialog may outlive this record (a modeless event
  // holds it): it tells nothing more.
  void CloseForm() {
    modeless = nullptr;
    heard.clear();
    pressed.Clear();
    if (!dialog) return;
    if (watcher) watcher->Remove(dialog->GetFormController());
    watcher.reset();
    dialog->SetModelessEventHook(nullptr);
    dialog->ForgetDelegate();
    VQzDialog::CloseAndReleaseDialog(&dialog);
  }
};

class ProgramPluginDialogs final : public IQzPluginDialogService {
 public:
  ~ProgramPluginDialogs() override {
    // At exit the forms' machinery and the dialogs' database have gone before this service: what
    // a plug-in left open is dropped without touching its window or its variables (CloseAll, at
    // the program's end, closed them).
    for (auto& [id, d] : fDialogs) {
      d->dialog = nullptr;
      d->context = nullptr;
    }
  }

  int32_t NewRecord() override { return NewRecordOn(nullptr); }

  // Every record, and the window of each still open, one at a time: a close may reach the service
  // again.
  void CloseAll() {
    while (!fDialogs.empty()) Close(fDialogs.begin()->first);
  }

  int32_t NewRecordOn(VQzDatabase* own) override {
    VQzDatabase* dialogs = own ? own : GetDialogDatabase();
    VDBLanguageContext* context = dialogs ? dialogs->NewProcessContext(nullptr, nullptr) : nullptr;
    if (!context) return 0;
    const int32_t id = fNext++;
    auto entry = std::make_unique<PluginDialog>();
    entry->context = context;
    entry->forms = VRefPtr<VQzDatabase>(own);
    fDialogs[id] = std::move(entry);
    return id;
  }

  int32_t OpenForm(int32_t id, const VString& form, const VString& title, const int32_t*, int16_t kind) override {
    const bool made = id == 0;
    if (made) id = NewRecord();
    PluginDialog* d = Find(id);
    if (!d || d->dialog) return 0;
    VQzDialog* dialog =
        NewDialogFromFormInContext(d->forms ? d->forms.Get() : GetDialogDatabase(), d->context, form, d, false);
    if (!dialog) {
      // A record made here would never be known to the caller.
      if (made) Close(id);
      return 0;
    }
    d->dialog = dialog;
    if (!title.IsEmpty() && kind != 1) dialog->SetTitle(title);
    // A form's own size and place: the rectangle the plug-in gives is all zero.
    dialog->OpenWindow(kind == 1 ? 3 : 1, 0);
    if (saisierec* controller = dialog->GetFormController()) {
      d->watcher = std::make_unique<PreviewMouseWatcher>(
          controller->dialogObserver, [d](sLONG code, VObjectRecord* object) { PreviewMouse(*d, code, object); });
      d->watcher->Install(controller);
    }
    for (auto& settle : d->waiting) settle(*dialog);
    d->waiting.clear();
    RefreshAreas(*d);
    for (const auto& [name, proc] : d->legacyAreas) StartLegacyArea(id, VString(name.data(), sLONG(name.size())), proc);
    return id;
  }

  void Close(int32_t id) override {
    auto found = fDialogs.find(id);
    if (found == fDialogs.end()) return;
    std::unique_ptr<PluginDialog> d = std::move(found->second);
    fDialogs.erase(found);
  }

  bool BeginModeless(int32_t id, ModelessHandler handler) override {
    PluginDialog* d = Find(id);
    if (!d || !d->dialog || !handler) return false;
    d->modeless = std::move(handler);
    d->dialog->SetModelessEventHook([this, id](VQzEvent* event) { return ModelessEvent(id, event); });
    return true;
  }

  bool TakeModelessEvent(int32_t id, const EventHandler& handler, VString& hit, bool& finished,
                         bool& cancelled) override {
    hit.Clear();
    finished = cancelled = false;
    PluginDialog* d = Find(id);
    if (!d || !d->dialog || !d->eventUnderway || d->eventTaken) return false;
    d->eventTaken = true;
    VQzDialog& dialog = *d->dialog;
    // The handler may close the dialog: what it heard is taken first.
    std::vector<std::pair<VString, int16_t>> heard;
    heard.swap(d->heard);
    for (const auto& [name, code] : heard) {
      if (handler) handler(name, code);
      if (Find(id) != d || !d->dialog) return true;
    }
    if (saisierec* controller = dialog.GetFormController()) {
      hit = controller->currentObjectName;
      controller->currentObjectName.Clear();
      controller->currentHitObject = nullptr;
    }
    // An object whose click runs no method is hit all the same.
    if (hit.IsEmpty()) hit = d->clicked;
    finished = dialog.IsFinished();
    cancelled = dialog.IsCancelled();
    // The caller decides the end: until it closes the form, the form takes the next events.
    if (finished) dialog.ResetResult();
    return true;
  }

  void EndModeless(int32_t id) override {
    if (PluginDialog* d = Find(id)) d->CloseForm();
  }

  void EndModelessKeepingWindow(int32_t id) override {
    PluginDialog* d = Find(id);
    if (!d || !d->dialog) return;
    d->modeless = nullptr;
    d->heard.clear();
    d->dialog->SetModelessEventHook(nullptr);
  }

  void GotoObject(int32_t id, const VString& name) override {
    WithForm(id, [=](VQzDialog& d) { d.GotoObject(name); });
  }

  bool RunStep(int32_t id, const EventHandler& handler, VString& hit, bool& cancelled) override {
    hit.Clear();
    cancelled = true;
    PluginDialog* d = Find(id);
    if (!d || !d->dialog) return true;
    VQzDialog& dialog = *d->dialog;
    d->hit.Clear();
    d->handler = &handler;
    bool finished = false;
    if (IsFormUserPresent()) {
      dialog.RunModalStep();
      finished = dialog.IsFinished();
      hit = d->hit;
    } else {
      finished = AnswerStep(*d, hit);
    }
    d->handler = nullptr;
    cancelled = finished && !dialog.IsAccepted();
    if (!finished) RefreshAreas(*d);
    return finished;
  }

  int32_t GetLong(int32_t id, const VString& name) override {
    VDBLanguageContext* context = ContextOf(id);
    if (!context) return 0;
    VRefPtr<VDataSource_variable> v = Variable(context, name);
    if (IsArrayType(v->GetValueType(nullptr))) return VDataSource_array(v.Get()).GetSelectedElement();
    sLONG value = 0;
    v->GetLong(&value);
    return value;
  }

  void SetLong(int32_t id, const VString& name, int32_t value) override {
    VDBLanguageContext* context = ContextOf(id);
    if (!context) return;
    VRefPtr<VDataSource_variable> v = Variable(context, name);
    if (IsArrayType(v->GetValueType(nullptr))) {
      VDataSource_array array(v.Get());
      array.SetSelectedElement(sWORD(value));
      array.Commit();
    } else {
      v->SetLong(value);
    }
    Changed(id);
  }

  double GetReal(int32_t id, const VString& name) override {
    double value = 0;
    if (VDBLanguageContext* context = ContextOf(id)) Variable(context, name)->GetReal(&value);
    return value;
  }

  void SetReal(int32_t id, const VString& name, double value) override {
    if (VDBLanguageContext* context = ContextOf(id)) Variable(context, name)->SetReal(value);
    Changed(id);
  }

  VString GetText(int32_t id, const VString& name) override {
    VString text;
    VDBLanguageContext* context = ContextOf(id);
    if (!context) return text;
    VRefPtr<VDataSource_variable> v = Variable(context, name);
    if (IsArrayType(v->GetValueType(nullptr))) {
      VDataSource_array array(v.Get());
      const sWORD selected = array.GetSelectedElement();
      if (selected > 0) array.GetTextElement(selected, text);
      return text;
    }
    v->GetString(text);
    return text;
  }

  void SetText(int32_t id, const VString& name, const VString& value) override {
    if (VDBLanguageContext* context = ContextOf(id)) Variable(context, name)->SetString(value);
    Changed(id);
  }

  QzDate GetDate(int32_t id, const VString& name) override {
    DateRecord date{0, 0, 0};
    if (VDBLanguageContext* context = ContextOf(id)) Variable(context, name)->GetDate(&date);
    return QzDate{date.day, date.month, date.year};
  }

  void SetDate(int32_t id, const VString& name, const QzDate& value) override {
    if (VDBLanguageContext* context = ContextOf(id)) Variable(context, name)->SetDate({value.day, value.month, value.year});
    Changed(id);
  }

  void ClearArray(int32_t id, const VString& name, bool text) override {
    WithArray(id, name, text ? VT_ARRAY_TEXT : VT_ARRAY_LONGINT, [](VDataSource_array& a) {
      a.DeleteElements(1, a.GetCount());
      a.SetSelectedElement(0);
    });
  }

  void SetArrayText(int32_t id, const VString& name, int32_t index, const VString& value) override {
    WithArray(id, name, VT_ARRAY_TEXT, [&](VDataSource_array& a) {
      if (index >= 1 && index <= a.GetCount()) a.SetTextElement(index, value);
      else a.AppendText(value);
    });
  }

  void SetArrayLong(int32_t id, const VString& name, int32_t index, int32_t value) override {
    WithArray(id, name, VT_ARRAY_LONGINT, [&](VDataSource_array& a) {
      if (index >= 1 && index <= a.GetCount()) a.SetLongElement(index, value);
      else a.AppendLong(value);
    });
  }

  VString GetArrayText(int32_t id, const VString& name, int32_t index) override {
    VString text;
    if (VDBLanguageContext* context = ContextOf(id)) {
      VRefPtr<VDataSource_variable> v = Variable(context, name);
      VDataSource_array array(v.Get());
      if (IsArrayType(v->GetValueType(nullptr)) && index >= 1 && index <= array.GetCount()) array.GetTextElement(index, text);
    }
    return text;
  }

  int32_t GetArrayLong(int32_t id, const VString& name, int32_t index) override {
    sLONG value = 0;
    if (VDBLanguageContext* context = ContextOf(id)) {
      VRefPtr<VDataSource_variable> v = Variable(context, name);
      VDataSource_array array(v.Get());
      if (IsArrayType(v->GetValueType(nullptr)) && index >= 1 && index <= array.GetCount()) array.GetLongElement(index, &value);
    }
    return value;
  }

  int32_t GetArraySize(int32_t id, const VString& name) override {
    VDBLanguageContext* context = ContextOf(id);
    if (!context) return 0;
    VRefPtr<VDataSource_variable> v = Variable(context, name);
    return IsArrayType(v->GetValueType(nullptr)) ? VDataSource_array(v.Get()).GetCount() : 0;
  }

  void DeleteArrayElements(int32_t id, const VString& name, int32_t position, int32_t count) override {
    VDBLanguageContext* context = ContextOf(id);
    if (!context || count <= 0 || position < 1) return;
    VRefPtr<VDataSource_variable> v = Variable(context, name);
    if (!IsArrayType(v->GetValueType(nullptr))) return;
    VDataSource_array array(v.Get());
    array.DeleteElements(position, count);
    array.Commit();
    Changed(id);
  }

  void SetValue(int32_t id, const VString& name, const ValueCell& value) override {
    VDBLanguageContext* context = ContextOf(id);
    if (!context) return;
    Variable(context, name)->SetValue(const_cast<ValueCell*>(&value), 0);  // copied, never taken
    Changed(id);
  }

  void SetPicture(int32_t id, const VString& name, const VPicture& picture) override {
    if (VDBLanguageContext* context = ContextOf(id)) Variable(context, name)->SetPicture(picture);
    Changed(id);
  }

  void SetArrayPicture(int32_t id, const VString& name, int32_t index, const VPicture& picture) override {
    WithArray(id, name, VT_ARRAY_PICTURE, [&](VDataSource_array& a) {
      if (index < 1 || index > a.GetCount()) return;
      ValueCell cell{};
      cell.type = VT_PICTURE;
      cell.u.picture = const_cast<VPicture*>(&picture);  // copied into the element, never taken
      a.SetElementCell(index, &cell, 0);
    });
  }

  void SetObjectsText(int32_t id, const VString& name, bool byObjectName, const VString& text) override {
    WithForm(id, [=](VQzDialog& d) {
      d.SetObjectTitle(name, !byObjectName, text);
      d.RefreshIfChanged();
    });
  }

  void SetObjectsTip(int32_t id, const VString& name, const VString& text) override {
    WithForm(id, [=](VQzDialog& d) { d.SetObjectTip(name, text); });
  }

  void SetObjectValue(int32_t id, const VString& name, int32_t value) override {
    WithForm(id, [=](VQzDialog& d) {
      if (d.SetObjectValue(name, value)) d.RefreshIfChanged();
    });
  }

  VFormContext* GetFormContext(int32_t id) override {
    PluginDialog* d = Find(id);
    saisierec* controller = d && d->dialog ? d->dialog->GetFormController() : nullptr;
    return controller ? controller->GetFormContext() : nullptr;
  }

  // The current object while its text is being typed in.
  VFormObject_TextEdit* EditingObject(int32_t id) {
    PluginDialog* d = Find(id);
    saisierec* controller = d && d->dialog ? d->dialog->GetFormController() : nullptr;
    VObjectRecord* current = controller ? controller->GetCurrentObject() : nullptr;
    auto* edit = dynamic_cast<VFormObject_TextEdit*>(current ? GetRecordFormObject(current) : nullptr);
    return edit && edit->IsEditing() ? edit : nullptr;
  }

  VString GetEditingText(int32_t id) override {
    VString text;
    if (VFormObject_TextEdit* edit = EditingObject(id)) edit->GetText(text, false);
    return text;
  }

  void SelectEditingRange(int32_t id, int32_t start, int32_t end) override {
    if (VFormObject_TextEdit* edit = EditingObject(id)) edit->SetSelection(start, end);
  }

  void SetEnabled(int32_t id, const VString& name, bool enabled) override {
    WithForm(id, [=](VQzDialog& d) { d.SetObjectEnabled(name, true, enabled); });
  }

  void SetVisible(int32_t id, const VString& name, bool visible) override {
    WithForm(id, [=](VQzDialog& d) { d.SetObjectVisible(name, true, visible); });
  }

  void SetVisibleMatching(int32_t id, const VString& name, bool exact, bool visible) override {
    WithForm(id, [=](VQzDialog& d) {
      saisierec* controller = d.GetFormController();
      VFormContext* form = controller ? controller->GetFormContext() : nullptr;
      if (!form) return;
      for (VFormObjectIterator i(form); i.GetCurrent(); i.Next()) {
        VObjectRecord* r = i.GetCurrent();
        const VActiveObjectRecord* active = ActiveOf(r);
        const bool named = exact ? r->name.EqualToString(name) : r->name.EqualToString_Like(name);
        if (!named && !(active && active->variableName.EqualToString(name))) continue;
        if (auto* object = dynamic_cast<VFormObject*>(r->object)) object->SetHidden(!visible, true);
      }
      d.MarkVariablesChanged();
      d.RefreshIfChanged();
    });
  }

  void SetEnterable(int32_t id, const VString& name, bool enterable) override {
    WithForm(id, [=](VQzDialog& d) {
      saisierec* controller = d.GetFormController();
      VFormContext* form = controller ? controller->GetFormContext() : nullptr;
      if (!form) return;
      for (VFormObjectIterator i(form); i.GetCurrent(); i.Next())
        if (VActiveObjectRecord* active = ActiveOf(i.GetCurrent()); active && active->variableName.EqualToString(name))
          active->notEnterableByte = enterable ? 0 : 1;
      d.MarkVariablesChanged();
      d.RefreshIfChanged();
    });
  }

  void SetEntryMinimum(int32_t id, const VString& name, bool hasMinimum, double minimum) override {
    PluginDialog* d = Find(id);
    if (!d) return;
    if (hasMinimum) d->minimums[Key(name)] = minimum;
    else d->minimums.erase(Key(name));
  }

  void SetEntryMaximum(int32_t id, const VString& name, bool hasMaximum, double maximum) override {
    PluginDialog* d = Find(id);
    if (!d) return;
    if (hasMaximum) d->maximums[Key(name)] = maximum;
    else d->maximums.erase(Key(name));
  }

  void Redraw(int32_t id, const VString& name) override {
    PluginDialog* d = Find(id);
    if (!d) return;
    if (d->areas.count(Key(name))) RefreshArea(*d, name);
    else if (d->dialog) d->dialog->MarkVariablesChanged();
    if (d->dialog && d->updateDepth == 0) d->dialog->RefreshIfChanged();
  }

  int32_t GetPage(int32_t id) override {
    PluginDialog* d = Find(id);
    return d && d->dialog ? d->dialog->GetCurrentPage() : 0;
  }

  void BeginUpdate(int32_t id) override {
    if (PluginDialog* d = Find(id)) ++d->updateDepth;
  }

  void EndUpdate(int32_t id) override {
    PluginDialog* d = Find(id);
    if (!d || d->updateDepth == 0) return;
    if (--d->updateDepth == 0 && d->dialog) {
      d->dialog->MarkVariablesChanged();
      d->dialog->RefreshIfChanged();
    }
  }

  bool GetDropInfo(int32_t id, bool& sameDialog, VString& target, VString& source) override {
    PluginDialog* d = Find(id);
    const bool dropping = d && d->drop.underway;
    sameDialog = dropping && d->drop.sameDialog;
    target = dropping ? d->drop.target : VString();
    source = dropping ? d->drop.source : VString();
    return dropping;
  }

  void InstallAreaProc(int32_t id, const VString& area, QzDialogAreaProc proc) override {
    PluginDialog* d = Find(id);
    if (!d) return;
    if (proc) d->areas[Key(area)] = proc;
    else d->areas.erase(Key(area));
    if (d->dialog) RefreshArea(*d, area);
  }

  void DeclareLegacyArea(int32_t id, const VString& area, LegacyAreaProc proc) override {
    PluginDialog* d = Find(id);
    if (!d || !proc) return;
    d->legacyAreas[Key(area)] = proc;
    if (d->dialog) StartLegacyArea(id, area, proc);
  }

  int32_t GetAreaEventDialog() override { return fAreaEventDialog; }

  int64_t GetWindowReference(int32_t id) override {
    VWindow window = WindowOf(id);
    return window.IsNull() ? 0 : int64_t(window.GetNativeWindow());
  }

  void GotoPage(int32_t id, int32_t page) override {
    WithForm(id, [page](VQzDialog& d) { d.GotoPage(page); });
  }

  bool GetObjectRect(int32_t id, const VString& name, int32_t rect[4]) override {
    PluginDialog* d = Find(id);
    VFormObject* object = d && d->dialog ? d->dialog->FindObject(name) : nullptr;
    if (!object) return false;
    VRect bounds;
    object->GetDisplayBounds(bounds, 0);
    rect[0] = int32_t(bounds.GetTop()), rect[1] = int32_t(bounds.GetLeft());
    rect[2] = int32_t(bounds.GetBottom()), rect[3] = int32_t(bounds.GetRight());
    return true;
  }

  void ResizeWindow(int32_t id, int32_t width, int32_t height) override {
    VWindow window = WindowOf(id);
    if (window.IsNull()) return;
    VRect bounds = window.GetBounds();
    if (width >= 0) bounds.SetWidth(width);
    if (height >= 0) bounds.SetHeight(height);
    window.SetBounds(bounds);
  }

  VDBLanguageContext* GetContext(int32_t id) override { return ContextOf(id); }

  bool EditQuery(VDBQzTableProxy* table, VQueryLines& lines) override {
    VQuerySettings settings;
    settings.SetSearchIn(kSearchIn_Table);
    return RunQueryEditor(table, lines, settings, 0, 0);
  }

  void Alert(const VString& message) override { ShowAlert(message, QzWindowRef()); }
  bool Confirm(const VString& message) override { return AskConfirmation(QzWindowRef(), message); }
  bool EditFormula(VString& formula) override { return EditFormulaText(0, formula); }

  bool ChooseFile(bool save, const VString& proposedName, const VString& prompt, const VString& types,
                  VString& path) override {
    std::vector<VFilePath> chosen;
    // The dialog starts in the application's folder, where its documents live.
    VFilePath start;
    if (VQzDatabase* database = VQzDatabase::GetCurrentDatabase()) {
      const std::string folder = database->GetStructureFilePath().parent_path().string();
      if (!folder.empty()) start = VFilePath(VString((folder + "/").c_str()));
    }
    if (!ShowFileDialog(start, proposedName, types, prompt, save ? kFileDialogSave : 0, chosen, QzWindowRef()) ||
        chosen.empty())
      return false;
    path = chosen.front().GetPath();
    return true;
  }

 private:
  // After an event of the window of a dialog left open: its caller hears it, and decides its end.
  // The periodic call without an event tells nothing.
  bool ModelessEvent(int32_t id, VQzEvent* event) {
    PluginDialog* d = Find(id);
    if (!d || !d->modeless) return false;
    if (!event) return true;
    const ModelessHandler handler = d->modeless;
    d->eventUnderway = true;
    d->eventTaken = false;
    handler(event);
    // The caller may have closed the dialog, or forgotten its record.
    if (PluginDialog* still = Find(id); still == d) {
      d->eventUnderway = false;
      d->heard.clear();
      d->clicked.Clear();
      if (saisierec* controller = d->dialog ? d->dialog->GetFormController() : nullptr) {
        controller->currentObjectName.Clear();
        controller->currentHitObject = nullptr;
      }
    }
    return true;
  }

  // The plug-in area object of that name is served by the legacy function from now on; it starts
  // at once on the form shown. No such object: nothing starts.
  void StartLegacyArea(int32_t id, const VString& name, LegacyAreaProc proc) {
    PluginDialog* d = Find(id);
    auto* area = d && d->dialog ? dynamic_cast<VFormObject_Plugin*>(d->dialog->FindObject(name)) : nullptr;
    if (!area || area->HasAreaHandler()) return;
    area->SetAreaHandler([this, id, proc](void* const parameters[7]) {
      const auto* event = static_cast<const QzAreaCommandEvent*>(parameters[0]);
      // The function finds its dialog by the record of the area's window (261) meanwhile.
      const int32_t outer = fAreaEventDialog;
      fAreaEventDialog = id;
      proc(static_cast<int32_t*>(parameters[3]), static_cast<const uint8_t*>(parameters[2]),
           const_cast<void**>(parameters), int16_t(event ? event->what : 0));
      fAreaEventDialog = outer;
    });
    // One on a page not shown starts when the form shows its page.
    const sLONG page = area->GetPage();
    if (page != 0 && page != d->dialog->GetCurrentPage()) return;
    area->Attach(page);
    area->Invalidate(true, false);
  }

  PluginDialog* Find(int32_t id) {
    auto found = fDialogs.find(id);
    return found == fDialogs.end() ? nullptr : found->second.get();
  }

  // The window of a dialog running its form; null for none.
  VWindow WindowOf(int32_t id) {
    PluginDialog* d = Find(id);
    return d && d->dialog ? d->dialog->GetWindow() : VWindow();
  }

  VDBLanguageContext* ContextOf(int32_t id) {
    PluginDialog* d = Find(id);
    return d ? d->context : nullptr;
  }

  void Changed(int32_t id) {
    PluginDialog* d = Find(id);
    if (!d || !d->dialog) return;
    d->dialog->MarkVariablesChanged();
    if (d->updateDepth == 0) d->dialog->RefreshIfChanged();
  }

  template <class F>
  void WithArray(int32_t id, const VString& name, uint8_t kind, F&& action) {
    VDBLanguageContext* context = ContextOf(id);
    if (!context) return;
    VRefPtr<VDataSource_variable> v = Variable(context, name);
    VDataSource_array array(v.Get());
    if (!IsArrayType(v->GetValueType(nullptr))) array.EnsureArrayKind(kind, 0);
    action(array);
    array.Commit();
    Changed(id);
  }

  // Object settings wait for the form when it is not open yet.
  void WithForm(int32_t id, std::function<void(VQzDialog&)> action) {
    PluginDialog* d = Find(id);
    if (!d) return;
    if (d->dialog) action(*d->dialog);
    else d->waiting.push_back(std::move(action));
  }

  // Nobody at the screen: one answer of the responder. Its values are entered (a number below an
  // object's entry minimum is refused, as the form refuses it), and its hit is the object acted on;
  // a button that accepts or cancels ends the dialog.
  bool AnswerStep(PluginDialog& d, VString& hit) {
    VQzDialog& dialog = *d.dialog;
    saisierec* controller = dialog.GetFormController();
    VFormContext* form = controller ? controller->GetFormContext() : nullptr;
    QzDialogRequest request;
    request.form = dialog.GetFormName().ToUTF8();
    std::map<std::string, uint8_t> actions;
    if (form) {
      for (VFormObjectIterator i(form); i.GetCurrent(); i.Next()) {
        VActiveObjectRecord* active = ActiveOf(i.GetCurrent());
        if (!active || active->variableName.IsEmpty()) continue;
        // A hidden object cannot be acted on, entered or defaulted to, nor stand for a visible
        // one showing the same variable.
        const auto* object = dynamic_cast<VFormObject*>(active->object);
        if (object && object->IsHidden()) continue;
        const std::string variable = active->variableName.ToUTF8();
        if (actions.count(variable)) continue;
        actions[variable] = active->actionCode;
        request.choices.push_back(variable);
        if (active->actionCode == saisierec::kEndCancel && request.defaultChoice.empty()) request.defaultChoice = variable;
        if (active->actionCode != saisierec::kEndCancel && active->actionCode != saisierec::kEndAccept)
          request.texts.emplace_back(variable, dialog.ShownText(active->variableName));
      }
    }
    const QzDialogAnswer answer = RunHeadlessDialog(request);
    for (const auto& [name, value] : answer.values) {
      const VString variable(name.c_str());
      const double number = std::strtod(value.ToUTF8().c_str(), nullptr);
      auto minimum = d.minimums.find(Key(variable));
      if (minimum != d.minimums.end() && number < minimum->second) continue;
      auto maximum = d.maximums.find(Key(variable));
      if (maximum != d.maximums.end() && number > maximum->second) continue;
      VRefPtr<VDataSource_variable> v = Variable(d.context, variable);
      if (IsArrayType(v->GetValueType(nullptr))) {
        VDataSource_array array(v.Get());
        array.SetSelectedElement(sWORD(std::atoi(value.ToUTF8().c_str())));
        array.Commit();
      } else {
        dialog.SetVariableFromText(variable, value);
      }
      // The plug-in hears the entry as the form tells a change of data.
      if (d.handler && *d.handler) (*d.handler)(variable, 20);
    }
    dialog.MarkVariablesChanged();
    dialog.RefreshIfChanged();
    const auto action = actions.find(answer.hit);
    const uint8_t code = action == actions.end() ? uint8_t(saisierec::kEndCancel) : action->second;
    hit = VString(answer.hit.c_str());
    if (answer.cancelled || answer.hit.empty() || code == saisierec::kEndCancel) {
      dialog.Cancel();
      return true;
    }
    if (code == saisierec::kEndAccept) {
      dialog.Accept();
      return true;
    }
    if (d.handler && *d.handler) (*d.handler)(hit, 4);
    return false;
  }

  // A press on a preview area, the moves while its button stays down and the release reach its
  // procedure as mouse-down (1), moved (18) and mouse-up (2) at the point in the window; what it
  // redraws meanwhile shows at once.
  static void PreviewMouse(PluginDialog& d, sLONG code, VObjectRecord* object) {
    if (!object || !d.dialog) return;
    auto found = d.areas.find(Key(object->name));
    if (found == d.areas.end()) return;
    int16_t what = 0;
    if (code == kFormEventClick || code == kFormEventDoubleClick) {
      what = QZ_AREA_MOUSE_DOWN;
      d.pressed = object->name;
    } else if ((code == kFormEventMouseMove || code == kFormEventMouseUp) && d.pressed.EqualToString(object->name, true)) {
      // A move with the button up is the release another window took.
      const bool released = code == kFormEventMouseUp || !VEventMgr::IsButtonDown(1);
      what = released ? QZ_AREA_MOUSE_UP : QZ_AREA_MOUSE_OVER;
      if (released) d.pressed.Clear();
    } else {
      return;
    }
    auto* formObject = dynamic_cast<VFormObject*>(object->object);
    if (!formObject) return;
    VRect bounds;
    formObject->GetDisplayBounds(bounds, 0);
    const int16_t rect[4] = {int16_t(bounds.GetTop()), int16_t(bounds.GetLeft()), int16_t(bounds.GetBottom()),
                             int16_t(bounds.GetRight())};
    // The form keeps the point in the picture in Mousex and Mousey; the picture fills the area.
    sLONG x = 0, y = 0;
    Variable(d.context, VString("Mousex"))->GetLong(&x);
    Variable(d.context, VString("Mousey"))->GetLong(&y);
    QzAreaEvent event{};
    event.what = uint16_t(what);
    event.whereV = int16_t(std::clamp<sLONG>(rect[0] + y, INT16_MIN, INT16_MAX));
    event.whereH = int16_t(std::clamp<sLONG>(rect[1] + x, INT16_MIN, INT16_MAX));
    const QzDialogAreaProc proc = found->second;
    proc(0, 0, rect, &event);
  }

  void RefreshAreas(PluginDialog& d) {
    for (const auto& [name, proc] : d.areas) RefreshArea(d, VString(name.data(), sLONG(name.size())));
  }

  // A preview area: the procedure draws its update into an offscreen of the object's size,
  // shown as the picture of the area's variable.
  void RefreshArea(PluginDialog& d, const VString& name) {
    auto found = d.areas.find(Key(name));
    if (found == d.areas.end() || !d.dialog) return;
    VFormObject* object = d.dialog->FindObject(name);
    if (!object) return;
    VRect bounds;
    object->GetDisplayBounds(bounds, 0);
    const sLONG width = std::max<sLONG>(1, sLONG(bounds.GetWidth())), height = std::max<sLONG>(1, sLONG(bounds.GetHeight()));
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0x00FFFFFFu);
    QzAreaOffscreen offscreen{pixels.data(), width, width, height};
    const int16_t rect[4] = {int16_t(bounds.GetTop()), int16_t(bounds.GetLeft()), int16_t(bounds.GetBottom()),
                             int16_t(bounds.GetRight())};
    QzAreaEvent event{};
    event.what = QZ_AREA_UPDATE;
    event.picture = &offscreen;
    found->second(0, 0, rect, &event);
    if (event.message == QZ_DIALOG_NOT_HANDLED) return;
    VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(width, height));
    if (!surface) return;
    uBYTE* out = surface->GetPixelsForWrite();
    const sLONG stride = surface->GetStride();
    // Magenta stands for the look's button face, so that what is drawn sits on the dialog's colour.
    const VColor face = XWinSystem::GetSysColor(COLOR_BTNFACE);
    const uint32_t faceRGB = uint32_t(face.GetRed()) << 16 | uint32_t(face.GetGreen()) << 8 | uint32_t(face.GetBlue());
    for (sLONG y = 0; y < height; ++y)
      for (sLONG x = 0; x < width; ++x) {
        const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)] & 0x00FFFFFFu;
        uint32_t argb = 0xFF000000u | (p == 0x00FF00FFu ? faceRGB : p);
        std::memcpy(out + size_t(y) * size_t(stride) + size_t(x) * 4, &argb, 4);
      }
    surface->MarkDirty();
    // The picture travels as a PNG file of its own, read back as the variable's picture.
    char templ[] = "/tmp/qzpreviewXXXXXX";
    const int fd = mkstemp(templ);
    if (fd < 0) return;
    close(fd);
    const std::string png = std::string(templ) + ".png";
    std::rename(templ, png.c_str());
    VFilePath path{VString(png.c_str())};
    VPicture picture;
    if (surface->WritePNG(path) == VE_OK) {
      VFile file(path);
      picture.FromVFile(file);
      d.dialog->SetPictureVariable(name, picture);
    }
    std::remove(png.c_str());
  }

  std::map<int32_t, std::unique_ptr<PluginDialog>> fDialogs;
  int32_t fNext = kFirstId;
  int32_t fAreaEventDialog = 0;
};

}  // namespace

namespace {

ProgramPluginDialogs& Service() {
  static ProgramPluginDialogs service;
  return service;
}

}  // namespace

IQzPluginDialogService* GetProgramPluginDialogService() { return &Service(); }

void CloseProgramPluginDialogs() { Service().CloseAll(); }
