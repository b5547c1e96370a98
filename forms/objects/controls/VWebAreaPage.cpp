#include "forms/objects/controls/VWebAreaPage.h"

#include <algorithm>
#include <atomic>

#include "platform/fundus/VJSONImporter.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/webengine/VWebEngineView.h"

using namespace nexa;

namespace {

// The name of the engine's message handler the bridge posts to.
const char* const kBridgeName = "qzBridge";

// The page's side of the bridge, put in every page before its own scripts: "$qz" is read-only
// and cannot be deleted; its properties are the published methods, each a function that posts
// its call (the last argument, when a function, gets the result later) and answers null at
// once. The handler is taken before the page's scripts can replace it.
const char* const kBridgeScript = R"js(
(function (names) {
  var handler = window.webkit.messageHandlers.qzBridge;
  var bridge = {};
  names.forEach(function (name) {
    Object.defineProperty(bridge, name, { enumerable: true, value: function () {
      var args = Array.prototype.slice.call(arguments), callback = null;
      if (args.length && typeof args[args.length - 1] === 'function') callback = args.pop();
      for (var i = 0; i < args.length; ++i)
        if (typeof args[i] === 'function') throw new TypeError('A function cannot be passed to ' + name + '.');
      handler.postMessage({ method: name, arguments: JSON.stringify(args) }).then(function (json) {
        if (callback) callback(json === '' ? undefined : JSON.parse(json));
      }, function () {});
      return null;
    } });
  });
  Object.defineProperty(window, '$qz', { value: Object.freeze(bridge), writable: false, configurable: false });
})()js";

std::string JSONQuote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buffer[8];
          snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += char(c);
        }
    }
  }
  return out + "\"";
}

VString V(const std::string& text) {
  VString out;
  out.FromUTF8(text);
  return out;
}

bool IsFileURL(const std::string& url) { return url.rfind("file:", 0) == 0; }

// A URL with no scheme names a file of the folder.
bool HasScheme(const std::string& url) {
  const size_t colon = url.find(':');
  const size_t slash = url.find('/');
  return colon != std::string::npos && colon > 0 && (slash == std::string::npos || colon < slash);
}

}  // namespace

namespace {
std::atomic<int> gLivePages{0};
}

VWebAreaPage::VWebAreaPage(std::string folder, IWebAreaBridgeHost* host) : fFolder(std::move(folder)), fHost(host) {
  ++gLivePages;
}

VWebAreaPage::~VWebAreaPage() { --gLivePages; }

bool VWebAreaPage::AnyIsOpen() { return gLivePages.load() > 0; }

std::unique_ptr<VWebAreaPage> VWebAreaPage::Create(std::string folder, IWebAreaBridgeHost* host,
                                                 std::function<void()> wake) {
  if (!VWebEngineView::IsAvailable()) return nullptr;
  std::unique_ptr<VWebAreaPage> page(new VWebAreaPage(std::move(folder), host));
  page->fWake = std::move(wake);
  VWebAreaPage* self = page.get();
  VWebEngineView::Callbacks callbacks;
  callbacks.decide = [self](const std::string& url, VWebEngineView::ENavigation kind) {
    if (kind == VWebEngineView::ENavigation::NewWindow) {
      // No second window: a page's new window opens in the area, once the area allows it.
      std::lock_guard<std::recursive_mutex> lock(self->fMutex);
      if (!self->Refuses(url, true)) self->fNewWindowURL = url;
      return false;
    }
    return !self->Refuses(url, kind == VWebEngineView::ENavigation::Link);
  };
  callbacks.load = [self](VWebEngineView::ELoad load, const std::string& url, const std::string& error, sLONG code) {
    std::lock_guard<std::recursive_mutex> lock(self->fMutex);
    switch (load) {
      case VWebEngineView::ELoad::Started:
        self->fLoadingURL = V(url);
        self->fHiddenForward = false;  // the pages ahead are the engine's again
        self->Notify(kBeginLoading, V(url));
        break;
      case VWebEngineView::ELoad::Finished:
        self->Notify(kEndLoading, V(url));
        break;
      case VWebEngineView::ELoad::Failed:
        self->Notify(kLoadError, V(url), V(error), code);
        break;
    }
  };
  // Every file a page reads (its images, scripts, styles, frames) comes from the area's folder
  // or not at all.
  callbacks.localFile = [self](const std::string& url) { return MapWebAreaURLToFile(V(url), self->fFolder); };
  callbacks.progress = [self](double progress) {
    std::lock_guard<std::recursive_mutex> lock(self->fMutex);
    self->Notify(kProgress, self->fLoadingURL, VString(), sLONG(progress * 100 + 0.5));
  };
  std::string script;
  if (host) {
    callbacks.message = [self](const std::string& json, sLONG reply) { self->Received(json, reply); };
    std::string names = "[";
    for (const VString& name : host->GetPublishedMethods())
      names += (names.size() > 1 ? "," : "") + JSONQuote(name.ToUTF8());
    script = kBridgeScript + names + "]);";
  }
  page->fView = VWebEngineView::Create(std::move(callbacks), host ? kBridgeName : "", script);
  if (!page->fView) return nullptr;
  return page;
}

void VWebAreaPage::Place(uLONG8 xWindow, const VRect& bounds, bool shown) {
  std::string opened;
  {
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    opened.swap(fNewWindowURL);
  }
  if (!opened.empty()) fView->LoadURL(opened);
  // Asked at every idle turn: the engine is asked only when something changed.
  if (fPlaced && fPlacedWindow == xWindow && fPlacedBounds == bounds && fPlacedShown == shown) return;
  fPlaced = true;
  fPlacedWindow = xWindow;
  fPlacedBounds = bounds;
  fPlacedShown = shown;
  if (!xWindow) {
    fView->SetParent(0, 0, 0, 0, 0);
    return;
  }
  fView->SetParent(xWindow, sLONG(bounds.GetX()), sLONG(bounds.GetY()), sLONG(bounds.GetWidth()),
                   sLONG(bounds.GetHeight()));
  fView->Show(shown);
}

uLONG8 VWebAreaPage::GetNativeWindow() const { return fView->GetNativeWindow(); }

void VWebAreaPage::Notify(sLONG code, const VString& url, const VString& text, sLONG errorCode) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  Notification n;
  n.code = code;
  n.url = url;
  n.text = text;
  n.errorCode = errorCode;
  fNotifications.push_back(n);
  if (code == kLoadError) {
    fErrorURL = url;
    fErrorText = text;
    fErrorCode = errorCode;
  }
  if (code == kFiltered || code == kOpenedOutside) fLastFiltered = url;
  if (fWake) fWake();
}

bool VWebAreaPage::Refuses(const std::string& url, bool link) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  const VString text = V(url);
  if (link && !fSecondFilters.empty()) {
    // A link the second filters send outside is told, not opened here.
    std::vector<WebAreaFilter> outside = fSecondFilters;
    for (WebAreaFilter& filter : outside) filter.allow = !filter.allow;
    if (!IsWebAreaURLAllowed(text, outside)) {
      Notify(kOpenedOutside, text);
      return true;
    }
  }
  if (!IsWebAreaURLAllowed(text, fFilters)) {
    Notify(kFiltered, text);
    return true;
  }
  // A local file only from the area's folder: a page's link, a script or a frame may not reach
  // any other.
  if (IsFileURL(url) && MapWebAreaURLToFile(text, fFolder).empty()) {
    Notify(kLoadError, text, VString("The page is not in the area's folder."), 403);
    return true;
  }
  return false;
}

bool VWebAreaPage::OpenURL(const VString& url) {
  std::string text = url.ToUTF8();
  if (!HasScheme(text)) {
    const std::string path = MapWebAreaURLToFile(url, fFolder);
    if (path.empty()) {
      Notify(kLoadError, url, VString("The page is not in the area's folder."), 403);
      return false;
    }
    text = WebAreaFileURL(path);
  }
  // Checked before the engine sees it, and again as it navigates.
  if (Refuses(text, false)) return false;
  fView->LoadURL(text);
  return true;
}

void VWebAreaPage::SetContent(const VString& html, const VString& baseURL) {
  std::string base = baseURL.ToUTF8();
  if (!base.empty() && !HasScheme(base)) {
    const std::string path = MapWebAreaURLToFile(baseURL, fFolder);
    base = path.empty() ? std::string() : WebAreaFileURL(path);
  }
  // A base outside the folder would let the content's links reach beside it.
  if (IsFileURL(base) && MapWebAreaURLToFile(V(base), fFolder).empty()) base.clear();
  fView->LoadHTML(html.ToUTF8(), base.empty() ? std::string("about:blank") : base);
}

size_t VWebAreaPage::VisibleBack() const {
  const size_t back = fView->GetHistory(0).size();
  return back > fHiddenBack ? back - fHiddenBack : 0;
}

bool VWebAreaPage::CanGoBack() const { return VisibleBack() > 0; }
bool VWebAreaPage::CanGoForward() const { return !fHiddenForward && fView->CanGoForward(); }

bool VWebAreaPage::GoBack() {
  if (!CanGoBack()) return false;
  fView->GoBack();
  return true;
}

bool VWebAreaPage::GoForward() {
  if (!CanGoForward()) return false;
  fView->GoForward();
  return true;
}

bool VWebAreaPage::GoToHistory(sLONG kind, size_t index) {
  return index < GetHistory(kind).size() && fView->GoToHistoryItem(kind, index);
}

bool VWebAreaPage::GoHome() {
  const size_t back = VisibleBack();
  return back > 0 && GoToHistory(0, back - 1);
}

void VWebAreaPage::ForgetHistory() {
  fHiddenBack = fView->GetHistory(0).size();
  fHiddenForward = true;
}

bool VWebAreaPage::Reload() {
  if (fView->GetURL().empty()) return false;
  fView->Reload();
  return true;
}

bool VWebAreaPage::IsLoading() const { return fView->IsLoading(); }
void VWebAreaPage::StopLoading() { fView->StopLoading(); }
VString VWebAreaPage::GetCurrentURL() const { return V(fView->GetURL()); }
VString VWebAreaPage::GetTitle() const { return V(fView->GetTitle()); }

VString VWebAreaPage::GetPageText() {
  VString text;
  if (!ExecuteScript(VString("document.body ? document.body.innerText : ''"), text)) text.Clear();
  return text;
}

// The pages of the engine's history the area shows: not those forgotten.
std::vector<VString> VWebAreaPage::History(sLONG kind, bool titles) const {
  std::vector<VString> out;
  if (kind == 0 ? VisibleBack() == 0 : !CanGoForward()) return out;
  for (const VWebEngineView::HistoryItem& item : fView->GetHistory(kind)) out.push_back(V(titles ? item.title : item.url));
  if (kind == 0) out.resize(std::min(out.size(), VisibleBack()));
  return out;
}

std::vector<VString> VWebAreaPage::GetHistory(sLONG kind) const { return History(kind, false); }
std::vector<VString> VWebAreaPage::GetHistoryTitles(sLONG kind) const { return History(kind, true); }

void VWebAreaPage::SetFilters(std::vector<WebAreaFilter> filters) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  fFilters = std::move(filters);
}

std::vector<WebAreaFilter> VWebAreaPage::GetFilters() const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  return fFilters;
}

void VWebAreaPage::SetSecondFilters(std::vector<WebAreaFilter> filters) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  fSecondFilters = std::move(filters);
}

std::vector<WebAreaFilter> VWebAreaPage::GetSecondFilters() const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  return fSecondFilters;
}

VString VWebAreaPage::GetLastFilteredURL() const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  return fLastFiltered;
}

void VWebAreaPage::SetPreference(sLONG number, bool on) {
  if (number == kPreferenceContextMenu) fView->SetContextMenuEnabled(on);
  for (auto& [n, value] : fPreferences)
    if (n == number) {
      value = on;
      return;
    }
  fPreferences.emplace_back(number, on);
}

bool VWebAreaPage::GetPreference(sLONG number) const {
  for (const auto& [n, value] : fPreferences)
    if (n == number) return value;
  return false;
}

void VWebAreaPage::GetLastError(VString& outURL, VString& outText, sLONG& outCode) const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  outURL = fErrorURL;
  outText = fErrorText;
  outCode = fErrorCode;
}

bool VWebAreaPage::ExecuteScript(const VString& script, VString& outResult) {
  std::string result;
  const bool ran = fView->Evaluate(script.ToUTF8(), result, kScriptTimeoutMs);
  outResult = V(result);
  return ran;
}

bool VWebAreaPage::CallFunction(const VString& name, const VString& arguments, VString& outResult) {
  outResult.Clear();
  // Only a name: the text is put into a script, and must not carry code of its own.
  const std::string text = name.ToUTF8();
  bool valid = !text.empty();
  for (size_t i = 0; valid && i < text.size(); ++i) {
    const unsigned char c = uint8_t(text[i]);
    const bool start = i == 0 || text[i - 1] == '.';
    valid = isalpha(c) || c == '_' || c == '$' || (!start && (isdigit(c) || c == '.'));
  }
  if (!valid || text.back() == '.') {
    outResult = VString("Not a function name.");
    return false;
  }
  const std::string args = arguments.IsEmpty() ? std::string("[]") : arguments.ToUTF8();
  return ExecuteScript(V("(function (f, a) { if (typeof f !== 'function') throw new TypeError('" + text +
                         " is not a function'); var r = f.apply(null, a); return r === undefined ? '' : JSON.stringify(r); })(" +
                         text + ", " + args + ")"),
                       outResult);
}

void VWebAreaPage::Received(const std::string& json, sLONG reply) {
  // Only queued: whether the method is published is the area's to say, in the form's process (a
  // page may post to the handler itself, naming any method).
  VJSONValue message;
  MethodCall call;
  if (VJSONImporter::ParseString(V(json), message) == VE_OK && message.IsObject()) {
    message.GetObject()->GetProperty(VString("method")).GetString(call.method);
    message.GetObject()->GetProperty(VString("arguments")).GetString(call.arguments);
  }
  if (call.arguments.IsEmpty()) call.arguments = VString("[]");
  call.callback = reply;
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  fCalls.push_back(call);
  if (fWake) fWake();
}

std::vector<VWebAreaPage::Notification> VWebAreaPage::TakeNotifications() {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  std::vector<Notification> out(fNotifications.begin(), fNotifications.end());
  fNotifications.clear();
  return out;
}

std::vector<VWebAreaPage::MethodCall> VWebAreaPage::TakeMethodCalls() {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  std::vector<MethodCall> out(fCalls.begin(), fCalls.end());
  fCalls.clear();
  return out;
}

void VWebAreaPage::DeliverResult(sLONG callback, const VString& json, bool failed) {
  if (callback > 0) fView->Reply(callback, json.ToUTF8(), failed);
}
