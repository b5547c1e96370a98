// The web areas of the form a method runs for, designated as form objects: the URL opened, the
// history gone through, the page given as content, its title and text, its scripts run, the
// filters that refuse URLs, and the error or filtered URL of the last notification.
#include "commands/CommandHandlers.h"
#include "commands/CommandParameters.h"
#include "commands/FormObjectDesignation.h"
#include "forms/objects/controls/VFormObject_WebView.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

namespace {

// The first web area designated; null (and nothing done) otherwise.
VFormObject_WebView* WebArea(const FormObjectDesignation& objects) {
  VFormObject_WebView* area = nullptr;
  objects.ForEach([&](VFormObject& object) {
    if (!area) area = dynamic_cast<VFormObject_WebView*>(&object);
  });
  if (area) area->Loaded(0);
  return area;
}

}  // namespace

// 1020: the text opened as a URL.
void Command_1020(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VString url;
  GetTextParameter(call, objects.Next(), url);
  if (GetPendingLanguageErrorCode() != 0) return;
  if (VFormObject_WebView* area = WebArea(objects)) area->OpenURL(url);
}

// 1021 to 1023: back, forward, reload.
void Command_1021(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  if (VFormObject_WebView* area = WebArea(objects)) area->GetPage()->GoBack();
}

void Command_1022(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  if (VFormObject_WebView* area = WebArea(objects)) area->GetPage()->GoForward();
}

void Command_1023(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  if (VFormObject_WebView* area = WebArea(objects)) area->GetPage()->Reload();
}

// 1025: the URL shown.
void Command_1025(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject_WebView* area = WebArea(objects);
  SetTextResult(call, area ? area->GetPage()->GetCurrentURL() : VString());
}

// 1026, 1027: whether there is a page to go back (forward) to.
void Command_1026(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject_WebView* area = WebArea(objects);
  SetBooleanResult(call, area && area->GetPage()->CanGoBack());
}

void Command_1027(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject_WebView* area = WebArea(objects);
  SetBooleanResult(call, area && area->GetPage()->CanGoForward());
}

// 1029: a script run in the page; its value as text (a script error gives its message).
void Command_1029(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VString script, result;
  GetTextParameter(call, objects.Next(), script);
  if (GetPendingLanguageErrorCode() != 0) return;
  if (VFormObject_WebView* area = WebArea(objects)) area->GetPage()->ExecuteScript(script, result);
  SetTextResult(call, result);
}

// 1030, 1031: the filters, as an array of patterns and one of Booleans (true allows).
void Command_1030(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  std::vector<VString> patterns, allows;
  GetTextArrayParameter(call, n, patterns);
  GetTextArrayParameter(call, n + 1, allows);
  if (GetPendingLanguageErrorCode() != 0) return;
  std::vector<WebAreaFilter> filters;
  for (size_t i = 0; i < patterns.size(); ++i) {
    WebAreaFilter filter;
    filter.pattern = patterns[i];
    const std::string allow = i < allows.size() ? allows[i].ToUTF8() : std::string();
    filter.allow = allow == "True" || allow == "true" || allow == "1";
    filters.push_back(filter);
  }
  if (VFormObject_WebView* area = WebArea(objects)) area->GetPage()->SetFilters(std::move(filters));
}

void Command_1031(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  std::vector<VString> patterns, allows;
  if (VFormObject_WebView* area = WebArea(objects))
    for (const WebAreaFilter& filter : area->GetPage()->GetFilters()) {
      patterns.push_back(filter.pattern);
      allows.push_back(VString(filter.allow ? "True" : "False"));
    }
  SetTextArrayParameter(call, n, patterns);
  SetTextArrayParameter(call, n + 1, allows);
}

// 1034: the URL, text and code of the last error (of the event being handled, during event 50).
void Command_1034(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  VString url, text;
  sLONG code = 0;
  if (VFormObject_WebView* area = WebArea(objects)) area->GetLastError(url, text, code);
  SetTextParameter(call, n, url);
  SetTextParameter(call, n + 1, text);
  SetLongParameter(call, n + 2, code);
}

// 1035: the URL the filters refused last.
void Command_1035(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject_WebView* area = WebArea(objects);
  SetTextResult(call, area ? area->GetLastFilteredURL() : VString());
}

// 1036, 1038: the page's title and the text a user reads on it.
void Command_1036(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject_WebView* area = WebArea(objects);
  SetTextResult(call, area ? area->GetPage()->GetTitle() : VString());
}

void Command_1038(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject_WebView* area = WebArea(objects);
  SetTextResult(call, area ? area->GetPage()->GetPageText() : VString());
}

// 1037: a page given as text, with the URL that names it.
void Command_1037(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  VString html, base;
  GetTextParameter(call, n, html);
  GetTextParameter(call, n + 1, base);
  if (GetPendingLanguageErrorCode() != 0) return;
  if (VFormObject_WebView* area = WebArea(objects)) area->SetContent(html, base);
}
