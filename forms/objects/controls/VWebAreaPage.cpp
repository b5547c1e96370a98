#include "forms/objects/controls/VWebAreaPage.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/fundus/VValue.h"
#include "platform/scriptor/VJSGlobalContext.h"

using namespace nexa;

namespace {

// The page's side of the bridge and of its elements. "$qz" is read-only and cannot be deleted;
// its properties are the published methods, each a function that queues its call (the last
// argument, when a function, waits for the result) and answers null at once.
const char* const kPrelude = R"js(
var __qzBlocks = [], __qzElements = {}, __qzCallbacks = {}, __qzNext = 1;
var document = { title: '', getElementById: function (id) { return __qzElements[id] || null; } };
function __qzElement(index, id, text) {
  var e = { id: id, textContent: text };
  __qzBlocks[index] = e;
  if (id) __qzElements[id] = e;
}
function __qzDeliver(id, value) {
  var f = __qzCallbacks[id];
  delete __qzCallbacks[id];
  if (typeof f === 'function') f(value);
}
(function (global) {
  function method(name) {
    return function () {
      var args = Array.prototype.slice.call(arguments), id = 0;
      if (args.length && typeof args[args.length - 1] === 'function') { id = __qzNext++; __qzCallbacks[id] = args.pop(); }
      for (var i = 0; i < args.length; ++i)
        if (typeof args[i] === 'function') throw new TypeError('A function cannot be passed to ' + name + '.');
      if (__qzCall(name, JSON.stringify(args), id) !== '1') {
        delete __qzCallbacks[id];
        throw new Error('The method ' + name + ' is not published to this page.');
      }
      return null;
    };
  }
  // The names stand in the target too, so that every way of listing properties finds them.
  var names = {};
  JSON.parse(__qzNames()).forEach(function (n) {
    Object.defineProperty(names, n, { value: null, enumerable: true, configurable: true });
  });
  var bridge = new Proxy(names, {
    get: function (t, name) { return typeof name === 'string' && __qzHas(name) === '1' ? method(name) : undefined; },
    has: function (t, name) { return typeof name === 'string' && __qzHas(name) === '1'; },
    ownKeys: function () { return JSON.parse(__qzNames()); },
    set: function () { return false; },
    deleteProperty: function () { return false; }
  });
  Object.defineProperty(global, '$qz', { value: bridge, writable: false, configurable: false, enumerable: false });
})(this);
)js";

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

std::string Lower(std::string text) {
  for (char& c : text) c = char(tolower(uint8_t(c)));
  return text;
}

std::string DecodeEntities(const std::string& text) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&apos;", "'"}, {"&nbsp;", " "}};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&')
      for (auto [name, value] : kEntities)
        if (text.compare(i, strlen(name), name) == 0) {
          out += value;
          i += strlen(name);
          replaced = true;
          break;
        }
    if (!replaced) out += text[i++];
  }
  return out;
}

// Runs of white space become one space; none at the ends.
std::string Collapse(const std::string& text) {
  std::string out;
  bool space = false;
  for (unsigned char c : text) {
    if (isspace(c)) {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += char(c);
  }
  return out;
}

std::string Attribute(const std::string& tag, const char* name) {
  const std::string lower = Lower(tag);
  const std::string key = std::string(name) + "=";
  for (size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1)) {
    if (at > 0 && !isspace(uint8_t(lower[at - 1]))) continue;
    size_t start = at + key.size();
    if (start >= tag.size()) return std::string();
    const char quote = tag[start];
    if (quote == '"' || quote == '\'') {
      const size_t end = tag.find(quote, start + 1);
      return DecodeEntities(tag.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1));
    }
    const size_t end = tag.find_first_of(" \t\r\n>", start);
    return DecodeEntities(tag.substr(start, end == std::string::npos ? std::string::npos : end - start));
  }
  return std::string();
}

VString V(const std::string& text) {
  VString out;
  out.FromUTF8(text);
  return out;
}

}  // namespace

VWebAreaPage::VWebAreaPage(std::string folder, IWebAreaBridgeHost* host) : fFolder(std::move(folder)), fHost(host) {}

VWebAreaPage::~VWebAreaPage() {
  if (fScript) fScript->Release();
}

void VWebAreaPage::Notify(sLONG code, const VString& url, const VString& text, sLONG errorCode) {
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
  if (code == kFiltered) fLastFiltered = url;
}

bool VWebAreaPage::OpenURL(const VString& url) { return Load(url, true); }

bool VWebAreaPage::Load(const VString& url, bool addToHistory) {
  if (!IsWebAreaURLAllowed(url, fFilters)) {
    Notify(kFiltered, url);
    return false;
  }
  std::string html;
  if (url.ToUTF8() == "about:blank") {
    html.clear();
  } else {
    const std::string path = MapWebAreaURLToFile(url, fFolder);
    if (path.empty()) {
      // Outside the area's folder, or a scheme it cannot read: nothing is read.
      Notify(kLoadError, url, VString("The page is not in the area's folder."), 403);
      return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      Notify(kLoadError, url, VString("The page cannot be found."), 404);
      return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    html = text.str();
  }
  Notify(kBeginLoading, url);
  if (addToHistory) {
    if (!fHistory.empty()) fHistory.resize(fHistoryIndex + 1);
    fHistory.push_back(url);
    fHistoryIndex = fHistory.size() - 1;
  }
  fContentURL.Clear();
  Show(html, url);
  fHistoryTitles.resize(fHistory.size());
  fHistoryTitles[fHistoryIndex] = fTitle;
  Notification progress;
  progress.code = kProgress;
  progress.url = url;
  progress.errorCode = 100;
  fNotifications.push_back(progress);
  Notify(kEndLoading, url);
  return true;
}

void VWebAreaPage::SetContent(const VString& html, const VString& baseURL) {
  fContentURL = baseURL.IsEmpty() ? VString("about:blank") : baseURL;
  Notify(kBeginLoading, fContentURL);
  Show(html.ToUTF8(), fContentURL);
  Notify(kEndLoading, fContentURL);
}

bool VWebAreaPage::GoBack() {
  if (!CanGoBack()) return false;
  --fHistoryIndex;
  return Load(fHistory[fHistoryIndex], false);
}

bool VWebAreaPage::GoForward() {
  if (!CanGoForward()) return false;
  ++fHistoryIndex;
  return Load(fHistory[fHistoryIndex], false);
}

bool VWebAreaPage::GoHome() {
  if (fHistory.empty() || (fHistoryIndex == 0 && fContentURL.IsEmpty())) return false;
  fHistoryIndex = 0;
  return Load(fHistory[0], false);
}

void VWebAreaPage::ForgetHistory() {
  if (fHistory.empty()) return;
  const VString url = fHistory[fHistoryIndex];
  const VString title = fHistoryIndex < fHistoryTitles.size() ? fHistoryTitles[fHistoryIndex] : VString();
  fHistory.assign(1, url);
  fHistoryTitles.assign(1, title);
  fHistoryIndex = 0;
}

bool VWebAreaPage::Reload() { return !fHistory.empty() && fContentURL.IsEmpty() && Load(fHistory[fHistoryIndex], false); }

VString VWebAreaPage::GetCurrentURL() const {
  if (!fContentURL.IsEmpty()) return fContentURL;
  return fHistory.empty() ? VString() : fHistory[fHistoryIndex];
}

std::vector<VString> VWebAreaPage::GetHistory(sLONG kind) const {
  std::vector<VString> out;
  if (kind == 0)
    for (size_t i = fHistoryIndex; i-- > 0;) out.push_back(fHistory[i]);
  else
    for (size_t i = fHistoryIndex + 1; i < fHistory.size(); ++i) out.push_back(fHistory[i]);
  return out;
}

std::vector<VString> VWebAreaPage::GetHistoryTitles(sLONG kind) const {
  std::vector<VString> out;
  auto title = [this](size_t i) { return i < fHistoryTitles.size() ? fHistoryTitles[i] : VString(); };
  if (kind == 0)
    for (size_t i = fHistoryIndex; i-- > 0;) out.push_back(title(i));
  else
    for (size_t i = fHistoryIndex + 1; i < fHistory.size(); ++i) out.push_back(title(i));
  return out;
}

void VWebAreaPage::SetPreference(sLONG number, bool on) {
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
  outURL = fErrorURL;
  outText = fErrorText;
  outCode = fErrorCode;
}

void VWebAreaPage::Show(const std::string& html, const VString&) {
  fBlocks.clear();
  fScripts.clear();
  fTitle.Clear();
  Block current;
  std::string text;
  auto flush = [&](bool keepEmpty) {
    current.text = V(Collapse(DecodeEntities(text)));
    if (!current.text.IsEmpty() || (keepEmpty && !current.id.IsEmpty())) fBlocks.push_back(current);
    current = Block();
    text.clear();
  };
  size_t at = 0;
  while (at < html.size()) {
    const size_t open = html.find('<', at);
    text += html.substr(at, open == std::string::npos ? std::string::npos : open - at);
    if (open == std::string::npos) break;
    const size_t close = html.find('>', open);
    if (close == std::string::npos) break;
    const std::string tag = html.substr(open + 1, close - open - 1);
    at = close + 1;
    std::string name = Lower(tag.substr(0, tag.find_first_of(" \t\r\n/", tag[0] == '/' ? 1 : 0)));
    const bool closing = !name.empty() && name[0] == '/';
    if (closing) name.erase(0, 1);
    if (!closing && (name == "script" || name == "style" || name == "title")) {
      const size_t end = Lower(html).find("</" + name, at);
      const std::string inner = html.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (name == "script") fScripts.push_back(inner);
      if (name == "title") fTitle = V(Collapse(DecodeEntities(inner)));
      at = end == std::string::npos ? html.size() : html.find('>', end) + 1;
      continue;
    }
    const bool heading = name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
    const bool block = heading || name == "p" || name == "div" || name == "li" || name == "pre" || name == "br" ||
                       name == "button" || name == "a" || name == "tr" || name == "body";
    if (!block) continue;
    flush(closing);
    if (closing || name == "br" || name == "body") continue;
    current.id = V(Attribute(tag, "id"));
    if (heading) current.kind = Block::kHeading;
    if (name == "button") {
      current.kind = Block::kButton;
      current.action = V(Attribute(tag, "onclick"));
    } else if (name == "a") {
      current.kind = Block::kLink;
      current.action = V(Attribute(tag, "href"));
    }
  }
  flush(false);
  StartScripts();
}

void VWebAreaPage::StartScripts() {
  if (fScript) fScript->Release();
  fScript = VJSGlobalContext::Create();
  if (!fScript) return;
  IWebAreaBridgeHost* host = fHost;
  fScript->DefineFunction(VString("__qzHas"), [host](const std::vector<VString>& a) {
    return VString(host && !a.empty() && host->IsPublishedMethod(a[0]) ? "1" : "0");
  });
  fScript->DefineFunction(VString("__qzNames"), [host](const std::vector<VString>&) {
    std::string names = "[";
    if (host)
      for (const VString& name : host->GetPublishedMethods())
        names += (names.size() > 1 ? "," : "") + JSONQuote(name.ToUTF8());
    return V(names + "]");
  });
  fScript->DefineFunction(VString("__qzCall"), [this, host](const std::vector<VString>& a) {
    // Checked again here: a page may call this function itself.
    if (!host || a.size() < 3 || !host->IsPublishedMethod(a[0])) return VString("0");
    MethodCall call;
    call.method = a[0];
    call.arguments = a[1];
    call.callback = sLONG(std::stol(a[2].ToUTF8()));
    fCalls.push_back(call);
    return VString("1");
  });
  fScript->EvaluateScript(VString(kPrelude), nullptr, nullptr);
  std::string elements = "document.title = " + JSONQuote(fTitle.ToUTF8()) + ";\n";
  for (size_t i = 0; i < fBlocks.size(); ++i)
    elements += "__qzElement(" + std::to_string(i) + ", " + JSONQuote(fBlocks[i].id.ToUTF8()) + ", " +
                JSONQuote(fBlocks[i].text.ToUTF8()) + ");\n";
  fScript->EvaluateScript(V(elements), nullptr, nullptr);
  // A page's script that fails stops there, as in a browser; the page stays.
  for (const std::string& script : fScripts) fScript->EvaluateScript(V(script), nullptr, nullptr);
}

bool VWebAreaPage::ExecuteScript(const VString& script, VString& outResult) {
  outResult.Clear();
  if (!fScript) return false;
  VValueSingle* value = nullptr;
  VString exception;
  if (!fScript->EvaluateScript(script, nullptr, &value, &exception)) {
    outResult = exception;
    return false;
  }
  if (value) {
    value->GetString(outResult);
    delete value;
  }
  return true;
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
  VString answer;
  const bool ran =
      ExecuteScript(V("(function (f, a) { if (typeof f !== 'function') throw new TypeError('" + text +
                      " is not a function'); var r = f.apply(null, a); return r === undefined ? '' : JSON.stringify(r); })(" +
                      text + ", " + args + ")"),
                    answer);
  outResult = answer;
  return ran;
}

std::vector<VWebAreaPage::Block> VWebAreaPage::GetBlocks() {
  std::vector<Block> blocks = fBlocks;
  VString joined;
  if (fScript && !blocks.empty() &&
      ExecuteScript(VString("__qzBlocks.map(function (e) { return String(e.textContent); }).join('\\u0001')"), joined)) {
    std::u16string all = joined.ToU16();
    size_t index = 0, start = 0;
    for (size_t i = 0; i <= all.size() && index < blocks.size(); ++i)
      if (i == all.size() || all[i] == u'\u0001') {
        blocks[index++].text = VString(std::u16string_view(all).substr(start, i - start));
        start = i + 1;
      }
  }
  return blocks;
}

VString VWebAreaPage::GetPageText() {
  VString text;
  for (const Block& block : GetBlocks()) {
    if (!text.IsEmpty()) text.AppendCString("\n");
    text += block.text;
  }
  return text;
}

void VWebAreaPage::Activate(size_t index) {
  if (index >= fBlocks.size()) return;
  const Block block = fBlocks[index];
  VString ignored;
  if (block.kind == Block::kButton && !block.action.IsEmpty()) ExecuteScript(block.action, ignored);
  if (block.kind == Block::kLink && !block.action.IsEmpty()) {
    std::string target = block.action.ToUTF8();
    // A link relative to the page is relative to the folder the page is in.
    const std::string current = GetCurrentURL().ToUTF8();
    const size_t slash = current.rfind('/');
    if (target.find(':') == std::string::npos && slash != std::string::npos && current.rfind("file://", 0) == 0)
      target = current.substr(0, slash + 1) + target;
    // A link the second filters send outside is told, not opened here.
    std::vector<WebAreaFilter> outside = fSecondFilters;
    for (WebAreaFilter& filter : outside) filter.allow = !filter.allow;
    if (!outside.empty() && !IsWebAreaURLAllowed(V(target), outside)) {
      Notify(kOpenedOutside, V(target));
      fLastFiltered = V(target);
      return;
    }
    OpenURL(V(target));
  }
}

std::vector<VWebAreaPage::Notification> VWebAreaPage::TakeNotifications() {
  std::vector<Notification> out(fNotifications.begin(), fNotifications.end());
  fNotifications.clear();
  return out;
}

std::vector<VWebAreaPage::MethodCall> VWebAreaPage::TakeMethodCalls() {
  std::vector<MethodCall> out(fCalls.begin(), fCalls.end());
  fCalls.clear();
  return out;
}

void VWebAreaPage::DeliverResult(sLONG callback, const VString& json) {
  if (!fScript || callback <= 0) return;
  VString ignored;
  const std::string value = json.IsEmpty() ? std::string("undefined") : json.ToUTF8();
  ExecuteScript(V("__qzDeliver(" + std::to_string(callback) + ", " + value + ");"), ignored);
}
