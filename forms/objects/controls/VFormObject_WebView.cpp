#include "forms/objects/controls/VFormObject_WebView.h"

#include <algorithm>

#include "database/VQzDatabase.h"
#include "design/VMethodList.h"
#include "forms/VFormContext.h"
#include "forms/VScriptRef.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueCellJSON.h"
#include "platform/fundus/VJSONImporter.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VJSONWriter.h"
#include "platform/fundus/VValueBag.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/winsys/VX11WindowServer.h"

using namespace nexa;

namespace {

// The first value of the properties bag; empty without one.
VString BagString(const VValueBag* bag, const char* key) {
  VString out;
  if (bag) bag->GetString(VString(key), out);
  return out;
}

}  // namespace

VFormObject_WebView::VFormObject_WebView(VFormContext* context, VObjectRecord* record, sLONG page, VDataSource* source)
    : VFormObject(context, record, page) {
  fWantsIdle = true;
  VComponentAreaRecord* area = GetAreaRecord();
  VDataSource* bound = source ? source : NewNamedSource(area ? area->variableName : VString(), VT_TEXT);
  if (source) source->Retain();
  if (bound) {
    SetDataSource(bound, 0);
    bound->Release();
  }
  const VValueBag* bag = area ? area->settings.Get() : nullptr;
  sLONG integrated = 0;
  bool access = true;
  if (bag) {
    bag->GetLong(VString("useIntegratedWebkit"), integrated);
    bag->GetBool(VString("allowMethodAccess"), access);
  }
  fMethodAccess = integrated != 0 && access;
  fURLSource = NewNamedSource(BagString(bag, "url"), VT_TEXT);
  fProgressSource = NewNamedSource(BagString(bag, "progression"), VT_REAL);
}

VFormObject_WebView::~VFormObject_WebView() {
  // The engine's view goes while the form's window is still there.
  fPage.reset();
  if (fURLSource) fURLSource->Release();
  if (fProgressSource) fProgressSource->Release();
}

VComponentAreaRecord* VFormObject_WebView::GetAreaRecord() const { return dynamic_cast<VComponentAreaRecord*>(GetRecord()); }

VDataSource* VFormObject_WebView::NewNamedSource(const VString& name, uint8_t dynamicType) const {
  VFormContext* context = GetFormContext();
  if (name.IsEmpty() || !context) return NewDynamicVariableSource(context, dynamicType, false);
  VString bare = name;
  bool interprocess = false;
  if (bare.GetLength() >= 2 && bare[0] == u'<' && bare[1] == u'>') {
    bare = bare.GetSubString(3, bare.GetLength() - 2);
    interprocess = true;
  }
  return new VDataSource_variable(context->GetLanguageContext(), uint8_t(interprocess ? 2 : 1), bare,
                                  kDataSourceConvert);
}

VScriptRef* VFormObject_WebView::GetScriptRef() {
  VComponentAreaRecord* area = GetAreaRecord();
  if (!fScriptRef && area && area->methodID != 0)
    fScriptRef = std::make_unique<VScriptRef>(GetContextDatabase(), area->variableName, area->methodID,
                                              uLONG(area->eventMask), uLONG(area->eventMask >> 32));
  return fScriptRef.get();
}

bool VFormObject_WebView::GetEventMask(uint64_t* outMask, sLONG) const {
  VComponentAreaRecord* area = GetAreaRecord();
  if (outMask) *outMask = area ? area->eventMask : 0;
  return area && area->methodID != 0;
}

bool VFormObject_WebView::SetEventMask(uint64_t mask, sLONG) {
  VComponentAreaRecord* area = GetAreaRecord();
  if (!area || area->methodID == 0) return false;
  area->eventMask = mask;
  if (VScriptRef* ref = GetScriptRef()) ref->SetEventMask(uLONG(mask), uLONG(mask >> 32));
  return true;
}

void VFormObject_WebView::Loaded(sLONG) {
  if (fPage || !fLive) return;
  // The browser engine serves the two web engine names; any other name has none here.
  VComponentAreaRecord* area = GetAreaRecord();
  const std::string name = area ? area->kindName.ToUTF8() : std::string();
  // Pages show on a display only: headless, the engine is not loaded.
  IWindowServer* server = GetWindowServer();
  if ((!name.empty() && name != "!webv" && name != "!webk") || !server || server->GetKind() != EWindowServerKind::X11) {
    fLive = false;
    return;
  }
  VQzDatabase* database = GetContextDatabase();
  // What the engine reports ends the window server's wait, so that the form delivers it soon.
  fPage = VWebAreaPage::Create(database ? database->GetResourcesFolder() : std::string(), fMethodAccess ? this : nullptr,
                               [server] { server->Wake(); });
  if (!fPage) {
    fLive = false;
    return;
  }
  if (VDataSource* value = GetDataSource()) value->SetString(VString());
}

void VFormObject_WebView::Attach(sLONG) {
  fDetached = false;
  PlaceView();
}

void VFormObject_WebView::Detach(sLONG) {
  fDetached = true;
  if (fPage) fPage->Place(0, VRect(), false);
}

void VFormObject_WebView::HiddenChanged(bool, bool) { PlaceView(); }

void VFormObject_WebView::PlaceView() {
  if (!fPage) return;
  saisierec* controller = GetInputController();
  auto* x11 = dynamic_cast<VX11WindowServer*>(GetWindowServer());
  const uLONG8 window = controller && x11 && !fDetached ? x11->GetNativeWindow(WindowID(controller->GetNativeWindow())) : 0;
  VRect bounds;
  GetWindowBounds(bounds);
  bounds.NormalizeToInt();
  fPage->Place(window, bounds, !IsHidden());
}

// --- URLs and content ---------------------------------------------------------------------------------

bool VFormObject_WebView::Update(bool force) {
  Loaded(0);
  if (!fPage) return false;
  const uLONG stamp = fURLSource ? fURLSource->GetStamp() : 0;
  if (!force && stamp == fURLStamp) return false;
  fURLStamp = stamp;
  VString text;
  if (fURLSource) fURLSource->GetString(text);
  if (text.IsEmpty()) return true;
  VString url = text;
  if (NormalizeWebAreaURL(url, true, false, false))
    fPage->OpenURL(url);
  else
    fPage->ReportBadURL(text);
  if (url != text && fURLSource) {
    fURLSource->SetString(url);
    fURLStamp = fURLSource->GetStamp();
  }
  Invalidate(true, false);
  return true;
}

void VFormObject_WebView::OpenURL(const VString& text) {
  Loaded(0);
  if (!fPage) return;
  VString url = text;
  if (!NormalizeWebAreaURL(url, true, true, true)) {
    fPage->ReportBadURL(text);
    return;
  }
  if (!fPage->OpenURL(url)) return;
  if (fURLSource) {
    fURLSource->SetString(url);
    fURLStamp = fURLSource->GetStamp();
  }
  Invalidate(true, false);
}

void VFormObject_WebView::SetContent(const VString& html, const VString& baseURL) {
  Loaded(0);
  if (!fPage) return;
  fPage->SetContent(html, baseURL);
  if (fURLSource) fURLStamp = fURLSource->GetStamp();
  Invalidate(true, false);
}

void VFormObject_WebView::GetLastError(VString& outURL, VString& outText, sLONG& outCode) const {
  if (fCurrentEvent && fCurrentEvent->code == VWebAreaPage::kLoadError) {
    outURL = fCurrentEvent->url;
    outText = fCurrentEvent->text;
    outCode = fCurrentEvent->errorCode;
    return;
  }
  outURL.Clear();
  outText.Clear();
  outCode = 0;
  if (fPage) fPage->GetLastError(outURL, outText, outCode);
}

VString VFormObject_WebView::GetLastFilteredURL() const {
  if (fCurrentEvent && (fCurrentEvent->code == VWebAreaPage::kFiltered || fCurrentEvent->code == VWebAreaPage::kOpenedOutside))
    return fCurrentEvent->url;
  return fPage ? fPage->GetLastFilteredURL() : VString();
}

// --- delivery ------------------------------------------------------------------------------------------

void VFormObject_WebView::Idle() {
  if (!fPage) return;
  PlaceView();
  Update(false);
  ProcessPendingEvents();
}

void VFormObject_WebView::ProcessPendingEvents() {
  if (!fPage || fDelivering) return;
  fDelivering = true;
  saisierec* controller = GetInputController();
  for (int round = 0; round < 100; ++round) {
    std::vector<VWebAreaPage::Notification> events = fPage->TakeNotifications();
    std::vector<VWebAreaPage::MethodCall> calls = fPage->TakeMethodCalls();
    if (events.empty() && calls.empty()) break;
    for (const VWebAreaPage::Notification& event : events) {
      if (event.code == VWebAreaPage::kBeginLoading && fURLSource) {
        VString shown;
        fURLSource->GetString(shown);
        if (shown != event.url) {
          fURLSource->SetString(event.url);
          fURLStamp = fURLSource->GetStamp();
        }
      }
      if (event.code == VWebAreaPage::kProgress && fProgressSource) fProgressSource->SetReal(event.errorCode);
      fCurrentEvent = &event;
      RaiseEvent(event.code, 0, true, true);
      fCurrentEvent = nullptr;
    }
    for (const VWebAreaPage::MethodCall& call : calls) RunMethodCall(call);
    if (controller) controller->needsUpdate = true;
  }
  fDelivering = false;
  Invalidate(true, false);
}

std::vector<VString> VFormObject_WebView::GetPublishedMethods() {
  std::vector<VString> names;
  VQzDatabase* database = fMethodAccess ? GetContextDatabase() : nullptr;
  VMethodList* list = database ? database->GetMethodList() : nullptr;
  for (sLONG i = 1; list && i <= list->CountMethods(); ++i) {
    const uBYTE* record = list->GetRecordAt(i);
    VString name;
    if (record && record[kMethodRecordPublishedWeb] && list->GetMethodNameById(list->GetIdAt(i), name))
      names.push_back(name);
  }
  return names;
}

bool VFormObject_WebView::IsPublishedMethod(const VString& name) {
  VQzDatabase* database = fMethodAccess ? GetContextDatabase() : nullptr;
  if (!database || name.IsEmpty()) return false;
  VQzDatabase* owner = nullptr;
  const sLONG id = database->FindProjectMethod(name, &owner);
  VMethodList* list = id && owner ? owner->GetMethodList() : nullptr;
  const uBYTE* record = list ? list->GetRecordById(id) : nullptr;
  return record && record[kMethodRecordPublishedWeb] != 0;
}

void VFormObject_WebView::RunMethodCall(const VWebAreaPage::MethodCall& call) {
  VFormContext* form = GetFormContext();
  VQzDatabase* database = GetContextDatabase();
  // Only methods the application published to the web: a page's script is outside input.
  // The page's promise is answered either way: a call refused or failed calls no function.
  auto refuse = [&](const char* why) {
    VString refusal("The method ");
    refusal += call.method;
    refusal += VString(why);
    fPage->DeliverResult(call.callback, refusal, true);
  };
  if (!form || !database || !IsPublishedMethod(call.method)) {
    refuse(" is not published to this page.");
    return;
  }
  VJSONValue arguments;
  if (VJSONImporter::ParseString(call.arguments, arguments) != VE_OK || !arguments.IsArray()) {
    refuse(" was given arguments that are not JSON.");
    return;
  }
  const VJSONArray* list = arguments.GetArray();
  const sLONG count = list ? list->GetCount() : 0;
  std::vector<ValueCell> cells(size_t(count) + 1);
  for (ValueCell& cell : cells) cell.type = VT_UNDEFINED;
  bool converted = true;
  for (sLONG i = 0; i < count && converted; ++i) {
    bool taken = false;
    converted = JSONValueToValueCell(list->GetNth(i), &cells[size_t(i) + 1], false, &taken) == 0;
  }
  sWORD status = -1;
  if (converted) {
    VDBLanguageContext* language = form->GetLanguageContext();
    // Errors of a page's call are the page's: the method runs as any project method does.
    status = database->RunProjectMethodByName(language, call.method, count, cells.data());
  }
  if (status != 0) {
    refuse(" failed.");
  } else if (call.callback > 0) {
    VString json;
    VJSONValue result;
    if (cells[0].type != VT_UNDEFINED && ValueCellToJSONValue(&cells[0], result, false) == 0) {
      VJSONWriter writer;
      if (writer.StringifyValue(result, json) != VE_OK) json.Clear();
    }
    fPage->DeliverResult(call.callback, json);
  }
  for (ValueCell& cell : cells) ClearValueCell(&cell);
}

// --- drawing ------------------------------------------------------------------------------------------

void VFormObject_WebView::Draw(VGraphicContext* gc, sLONG) {
  if (!gc || IsHidden()) return;
  Update(false);
  PlaceView();
  VRect bounds;
  GetWindowBounds(bounds);
  // The engine's view covers the area on the display; what is drawn here shows around and
  // under it (and alone where there is no engine).
  gc->SaveContext();
  gc->SaveClip();
  gc->ClipRect(bounds);
  gc->SetFillColor(VColor(255, 255, 255));
  gc->FillRect(bounds);
  if (!fLive) DrawNoEngine(gc, bounds);
  gc->RestoreClip();
  if (GetBorderStyle() != 0) {
    DrawPlainFrame(gc, bounds);
  }
  gc->RestoreContext();
}

void VFormObject_WebView::DrawNoEngine(VGraphicContext* gc, const VRect& bounds) {
  // A no-entry sign in the middle: a red ring crossed by a bar.
  const GReal size = std::min<GReal>(32, std::min(bounds.GetWidth(), bounds.GetHeight()) - 4);
  if (size < 8) return;
  VRect sign(bounds.GetX() + (bounds.GetWidth() - size) / 2, bounds.GetY() + (bounds.GetHeight() - size) / 2, size, size);
  gc->SetFillColor(VColor(200, 30, 30));
  gc->FillOval(sign);
  VRect inner = sign;
  inner.Inset(size / 8, size / 8);
  gc->SetFillColor(VColor(255, 255, 255));
  gc->FillOval(inner);
  gc->SetFillColor(VColor(200, 30, 30));
  gc->FillRect(VRect(inner.GetX(), sign.GetY() + size * 7 / 16, inner.GetWidth(), size / 8));
}
