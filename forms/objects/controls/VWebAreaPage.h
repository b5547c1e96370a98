#pragma once
// What a web area shows without a browser engine: the pages of its folder (or content a method
// gives), read as text blocks a user sees (headings, paragraphs, buttons, links), with their
// scripts running on the program's JavaScript engine, a history to go back and forth in, filters
// that refuse URLs, and the notifications a browser gives (loading began, ended, failed, a URL
// filtered). Pages call the project methods published to them through the bridge object "$qz".
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "forms/objects/controls/WebAreaURL.h"
#include "platform/fundus/VString.h"

namespace nexa {
class VJSGlobalContext;
}

// The bridge's host: which methods a page may call, and the calls it made.
class IWebAreaBridgeHost {
 public:
  // Every published method's name, for the property names of "$qz".
  virtual std::vector<nexa::VString> GetPublishedMethods() = 0;
  virtual bool IsPublishedMethod(const nexa::VString& name) = 0;

 protected:
  ~IWebAreaBridgeHost() = default;
};

class VWebAreaPage {
 public:
  // The notifications, by the form event each becomes.
  enum : nexa::sLONG {
    kBeginLoading = 47, kProgress = 48, kEndLoading = 49, kLoadError = 50, kFiltered = 51, kOpenedOutside = 52
  };
  // The preference of the context menu (the others are kept for the methods that ask).
  enum : nexa::sLONG { kPreferenceContextMenu = 4 };
  struct Notification {
    nexa::sLONG code = 0;
    nexa::VString url;
    nexa::VString text;
    nexa::sLONG errorCode = 0;
  };
  // A call of a project method a page made: its arguments as JSON text (an array), and the page's
  // function that waits for the result (0: none).
  struct MethodCall {
    nexa::VString method;
    nexa::VString arguments;
    nexa::sLONG callback = 0;
  };
  struct Block {
    enum Kind { kText, kHeading, kButton, kLink } kind = kText;
    nexa::VString id;
    nexa::VString text;
    nexa::VString action;  // the script of a button, the URL of a link
  };

  VWebAreaPage(std::string folder, IWebAreaBridgeHost* host);
  ~VWebAreaPage();
  VWebAreaPage(const VWebAreaPage&) = delete;
  VWebAreaPage& operator=(const VWebAreaPage&) = delete;

  const std::string& GetFolder() const { return fFolder; }
  // Loads the URL (relative to the folder, or a file URL inside it; "about:blank"); a URL the
  // filters refuse, or outside the folder, or missing, is not loaded and is told. True when loaded.
  bool OpenURL(const nexa::VString& url);
  // A text that is no URL: told as a load error ("bad request", 400); the page stays.
  void ReportBadURL(const nexa::VString& text) { Notify(kLoadError, text, nexa::VString("bad request"), 400); }
  // A page given as text; the base URL names it.
  void SetContent(const nexa::VString& html, const nexa::VString& baseURL);
  bool CanGoBack() const { return fHistoryIndex > 0; }
  bool CanGoForward() const { return fHistoryIndex + 1 < fHistory.size(); }
  bool GoBack();
  bool GoForward();
  bool Reload();
  // A page is read at once: nothing is ever left loading, and there is nothing to stop.
  bool IsLoading() const { return false; }
  void StopLoading() {}
  nexa::VString GetCurrentURL() const;
  const nexa::VString& GetTitle() const { return fTitle; }
  // The text a user reads on the page, a line per block.
  nexa::VString GetPageText();
  // The history: back (kind 0) or forward (kind 1) URLs, nearest first; their pages' titles.
  std::vector<nexa::VString> GetHistory(nexa::sLONG kind) const;
  std::vector<nexa::VString> GetHistoryTitles(nexa::sLONG kind) const;
  // The first page of the history shown again; the history forgotten but for the page shown.
  bool GoHome();
  void ForgetHistory();

  void SetFilters(std::vector<WebAreaFilter> filters) { fFilters = std::move(filters); }
  const std::vector<WebAreaFilter>& GetFilters() const { return fFilters; }
  // The links of the pages that go outside: a link whose last matching pattern allows it is
  // not opened in the area but told (opened outside); no browser is started from here.
  void SetSecondFilters(std::vector<WebAreaFilter> filters) { fSecondFilters = std::move(filters); }
  const std::vector<WebAreaFilter>& GetSecondFilters() const { return fSecondFilters; }
  void SetPreference(nexa::sLONG number, bool on);
  bool GetPreference(nexa::sLONG number) const;
  const nexa::VString& GetLastFilteredURL() const { return fLastFiltered; }
  void GetLastError(nexa::VString& outURL, nexa::VString& outText, nexa::sLONG& outCode) const;

  // Runs a script in the page; its value as text (JSON for objects), or false with the error.
  bool ExecuteScript(const nexa::VString& script, nexa::VString& outResult);
  // Calls a function of the page (a name, or names joined by dots) with the arguments of a JSON
  // array; its value as JSON text (empty for undefined). False for a name that is no name, a
  // function missing or failing (the error in the result).
  bool CallFunction(const nexa::VString& name, const nexa::VString& arguments, nexa::VString& outResult);
  // The blocks with their current texts (scripts may have changed them).
  std::vector<Block> GetBlocks();
  // A button or link of the page pressed: its script runs, its URL opens.
  void Activate(size_t block);

  // What happened since the last take, oldest first.
  std::vector<Notification> TakeNotifications();
  std::vector<MethodCall> TakeMethodCalls();
  // The result of a method call goes to the page's function waiting for it (JSON text; empty for
  // none, which the function gets as undefined).
  void DeliverResult(nexa::sLONG callback, const nexa::VString& json);

 private:
  bool Load(const nexa::VString& url, bool addToHistory);
  void Show(const std::string& html, const nexa::VString& url);
  void Notify(nexa::sLONG code, const nexa::VString& url, const nexa::VString& text = nexa::VString(),
              nexa::sLONG errorCode = 0);
  void StartScripts();

  std::string fFolder;
  IWebAreaBridgeHost* fHost;  // not owned
  std::vector<nexa::VString> fHistory;
  std::vector<nexa::VString> fHistoryTitles;  // beside fHistory
  size_t fHistoryIndex = 0;
  nexa::VString fContentURL;  // the page shown when it came as content
  nexa::VString fTitle;
  std::vector<Block> fBlocks;
  std::vector<std::string> fScripts;
  nexa::VJSGlobalContext* fScript = nullptr;  // retained; one per page shown
  std::vector<WebAreaFilter> fFilters;
  std::vector<WebAreaFilter> fSecondFilters;
  std::vector<std::pair<nexa::sLONG, bool>> fPreferences;
  nexa::VString fLastFiltered;
  nexa::VString fErrorURL, fErrorText;
  nexa::sLONG fErrorCode = 0;
  std::deque<Notification> fNotifications;
  std::deque<MethodCall> fCalls;
};
