// The web areas of the form a method runs for, designated as form objects: the URL opened, the
// history gone through, the page given as content, its title and text, its scripts run, the
// filters that refuse URLs, and the error or filtered URL of the last notification.
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/FormObjectDesignation.h"
#include "forms/objects/controls/VFormObject_WebView.h"
#include "forms/input/InputForms.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueCellJSON.h"
#include "platform/fenestra/VContextualMenu.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VJSONImporter.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VJSONWriter.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VJSONArray;
using nexa::VJSONImporter;
using nexa::VJSONValue;
using nexa::VJSONWriter;
using nexa::VRefPtr;
using nexa::VString;

namespace {

// The first web area designated; null (and nothing done) otherwise.
VFormObject_WebView* WebArea(const FormObjectDesignation& objects) {
  VFormObject_WebView* area = nullptr;
  objects.ForEach([&](VFormObject& object) {
    if (!area) area = dynamic_cast<VFormObject_WebView*>(&object);
  });
  if (area) area->Loaded(0);
  // An area without an engine does nothing: each command answers its neutral value.
  return area && area->IsLive() ? area : nullptr;
}

// The item of the history the user chooses in a pop-up menu at the area, -1 for none (or nobody
// there to choose).
sLONG ChooseWebAreaHistoryItem(VFormObject_WebView& area, const std::vector<VString>& urls,
                               const std::vector<VString>& titles) {
  if (urls.empty() || !IsFormUserPresent()) return -1;
  nexa::VWindow window = nexa::VWindowMgr::Get()->GetFrontWindow();
  if (window.IsNull()) return -1;
  auto menu = VRefPtr<nexa::VMenu>::Adopt(new nexa::VMenu());
  for (size_t i = 0; i < urls.size(); ++i)
    menu->AppendItem(i < titles.size() && !titles[i].IsEmpty() ? titles[i] : urls[i]);
  nexa::VRect bounds;
  area.GetWindowBounds(bounds);
  auto popup = VRefPtr<nexa::VContextualMenu>::Adopt(new nexa::VContextualMenu(menu.Get()));
  if (!popup->Show(window, nexa::VPoint(bounds.GetX(), bounds.GetY())) || !popup->GetChosenItem()) return -1;
  return menu->IndexOf(popup->GetChosenItem());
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

// The filters of a pair of commands, as an array of patterns and one of Booleans (true allows).
void SetFiltersCommand(CommandCall& call, bool second) {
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
  if (VFormObject_WebView* area = WebArea(objects))
    second ? area->GetPage()->SetSecondFilters(std::move(filters)) : area->GetPage()->SetFilters(std::move(filters));
}

void GetFiltersCommand(CommandCall& call, bool second) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  std::vector<VString> patterns, allows;
  if (VFormObject_WebView* area = WebArea(objects))
    for (const WebAreaFilter& filter : second ? area->GetPage()->GetSecondFilters() : area->GetPage()->GetFilters()) {
      patterns.push_back(filter.pattern);
      allows.push_back(VString(filter.allow ? "True" : "False"));
    }
  SetTextArrayParameter(call, n, patterns);
  SetTextArrayParameter(call, n + 1, allows);
}

// 1030, 1031: the filters of every URL the area opens; 1032, 1033: those of the links its pages
// send outside.
void Command_1030(CommandCall& call, sLONG) { SetFiltersCommand(call, false); }
void Command_1031(CommandCall& call, sLONG) { GetFiltersCommand(call, false); }
void Command_1032(CommandCall& call, sLONG) { SetFiltersCommand(call, true); }
void Command_1033(CommandCall& call, sLONG) { GetFiltersCommand(call, true); }

// 1024, 1028: loading stopped; whether a page is loading.
void Command_1024(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  if (VFormObject_WebView* area = WebArea(objects)) area->GetPage()->StopLoading();
}

void Command_1028(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject_WebView* area = WebArea(objects);
  SetBooleanResult(call, area && area->GetPage()->IsLoading());
}

// 1039: back to the first page of the history; 1040: the history forgotten but for the page shown.
void Command_1039(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  if (VFormObject_WebView* area = WebArea(objects)) area->GetPage()->GoHome();
}

void Command_1040(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  if (VFormObject_WebView* area = WebArea(objects)) area->GetPage()->ForgetHistory();
}

// 1041, 1042: a preference of the area by number (4: its context menu).
void Command_1041(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const sLONG number = GetLongParameter(call, n);
  const bool on = GetBooleanParameter(call, n + 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  if (VFormObject_WebView* area = WebArea(objects)) area->GetPage()->SetPreference(number, on);
}

void Command_1042(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const sLONG number = GetLongParameter(call, n);
  if (GetPendingLanguageErrorCode() != 0) return;
  VFormObject_WebView* area = WebArea(objects);
  SetBooleanParameter(call, n + 1, area && area->GetPage()->GetPreference(number));
}

// 1043: a function of the page called with the values after the result variable, given as JSON;
// its value, read back from JSON, goes to the result variable (a script error: its message).
void Command_1043(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  VString name;
  GetTextParameter(call, n, name);
  VJSONArray* list = new VJSONArray();
  VJSONValue arguments(list);
  list->Release();
  for (sLONG i = n + 2; i <= call.parameterCount && GetPendingLanguageErrorCode() == 0; ++i) {
    ValueCell cell{};
    cell.type = VT_UNDEFINED;
    CopyParameterValue(call, i, &cell);
    VJSONValue value;
    if (ValueCellToJSONValue(&cell, value, false) != 0) RaiseCommandError(call.block, -2, 12);
    list->Push(value);
    ClearValueCell(&cell);
  }
  if (GetPendingLanguageErrorCode() != 0) return;
  VString json, result;
  VJSONWriter writer;
  writer.StringifyValue(arguments, json);
  VFormObject_WebView* area = WebArea(objects);
  const bool ran = area && area->GetPage()->CallFunction(name, json, result);
  ValueCell cell{};
  cell.type = VT_UNDEFINED;
  VJSONValue value;
  bool taken = false;
  if (!ran) {
    StringToTextCell(result, &cell);
  } else if (!result.IsEmpty() && VJSONImporter::ParseString(result, value) == nexa::VE_OK) {
    JSONValueToValueCell(value, &cell, false, &taken);
  }
  if (cell.type != VT_UNDEFINED) SetParameterValue(call, n + 1, &cell, cell.type);
  ClearValueCell(&cell);
}

// 1048: the URLs of the history behind (kind 0, the default) or ahead (1), nearest first, and
// their pages' titles.
void Command_1048(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const sLONG kind = call.parameterCount >= n + 1 ? GetLongParameter(call, n + 1) : 0;
  if (GetPendingLanguageErrorCode() != 0) return;
  VFormObject_WebView* area = WebArea(objects);
  SetTextArrayParameter(call, n, area ? area->GetPage()->GetHistory(kind) : std::vector<VString>());
  if (call.parameterCount >= n + 2)
    SetTextArrayParameter(call, n + 2, area ? area->GetPage()->GetHistoryTitles(kind) : std::vector<VString>());
}

// 1049: the history behind (kind 0) or ahead (1) in a pop-up menu at the area; the page chosen
// opens and its URL is the result (empty when none was chosen).
void Command_1049(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const sLONG kind = call.parameterCount >= n ? GetLongParameter(call, n) : 0;
  if (GetPendingLanguageErrorCode() != 0) return;
  VFormObject_WebView* area = WebArea(objects);
  VString chosen;
  if (area) {
    const std::vector<VString> urls = area->GetPage()->GetHistory(kind);
    const sLONG index = ChooseWebAreaHistoryItem(*area, urls, area->GetPage()->GetHistoryTitles(kind));
    if (index >= 0) {
      chosen = urls[size_t(index)];
      // In one step: the engine moves through its history only once a page has come.
      area->GetPage()->GoToHistory(kind, size_t(index));
    }
  }
  SetTextResult(call, chosen);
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
