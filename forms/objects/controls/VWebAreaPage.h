#pragma once
// The page of a web area, shown by the browser engine (platform/webengine) in a child of the
// form's window. It keeps what the area adds to the engine: the folder its local pages come from
// (a file outside it is never opened, whatever way the URL comes), the filters that refuse URLs,
// the notifications a form hears (loading began, went on, ended, failed, a URL filtered or sent
// outside), and the bridge object "$qz" through which a page calls the project methods published
// to it. The engine reports on its own thread into queues only (and wakes the program); the area
// delivers them in the form's process.
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "forms/objects/controls/WebAreaURL.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VRect.h"

namespace nexa {
class VWebEngineView;
}

// The bridge's host: which methods a page may call.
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
  // How long a method waits for the page to answer a script.
  static constexpr nexa::sLONG kScriptTimeoutMs = 10000;
  struct Notification {
    nexa::sLONG code = 0;
    nexa::VString url;
    nexa::VString text;
    nexa::sLONG errorCode = 0;  // the percentage of kProgress
  };
  // A call of a project method a page made: its arguments as JSON text (an array), and the
  // number the result goes back under.
  struct MethodCall {
    nexa::VString method;
    nexa::VString arguments;
    nexa::sLONG callback = 0;
  };

  // Null when no engine can show pages here (no display, a build without it). With a host, the
  // pages get the bridge. wake is called (on the engine's thread) when something was queued.
  static std::unique_ptr<VWebAreaPage> Create(std::string folder, IWebAreaBridgeHost* host, std::function<void()> wake);
  ~VWebAreaPage();
  VWebAreaPage(const VWebAreaPage&) = delete;
  VWebAreaPage& operator=(const VWebAreaPage&) = delete;

  const std::string& GetFolder() const { return fFolder; }
  // The page shown in the X window at the rectangle (the window's pixels); 0 takes it away.
  void Place(nexa::uLONG8 xWindow, const nexa::VRect& bounds, bool shown);
  nexa::uLONG8 GetNativeWindow() const;

  // Opens the URL (relative to the folder, a file URL inside it, or another scheme); a URL the
  // filters refuse, or a file outside the folder, is not handed to the engine and is told. True
  // when the engine was asked to load it.
  bool OpenURL(const nexa::VString& url);
  // A text that is no URL: told as a load error ("bad request", 400); the page stays.
  void ReportBadURL(const nexa::VString& text) { Notify(kLoadError, text, nexa::VString("bad request"), 400); }
  // A page given as text; the base URL names it (a file base outside the folder is not taken).
  void SetContent(const nexa::VString& html, const nexa::VString& baseURL);
  bool CanGoBack() const;
  bool CanGoForward() const;
  bool GoBack();
  bool GoForward();
  bool Reload();
  bool IsLoading() const;
  // Whether a page is open anywhere: its engine loads and runs its scripts on its own.
  static bool AnyIsOpen();
  void StopLoading();
  nexa::VString GetCurrentURL() const;
  nexa::VString GetTitle() const;
  // The text a user reads on the page.
  nexa::VString GetPageText();
  // The history: back (kind 0) or forward (kind 1) URLs, nearest first; their pages' titles.
  std::vector<nexa::VString> GetHistory(nexa::sLONG kind) const;
  std::vector<nexa::VString> GetHistoryTitles(nexa::sLONG kind) const;
  // The page of the history at the index of GetHistory's list of that kind, in one step.
  bool GoToHistory(nexa::sLONG kind, size_t index);
  // The first page of the history shown again; the history forgotten but for the page shown.
  bool GoHome();
  void ForgetHistory();

  void SetFilters(std::vector<WebAreaFilter> filters);
  std::vector<WebAreaFilter> GetFilters() const;
  // The links of the pages that go outside: a link whose last matching pattern allows it is
  // not opened in the area but told (opened outside); no browser is started from here.
  void SetSecondFilters(std::vector<WebAreaFilter> filters);
  std::vector<WebAreaFilter> GetSecondFilters() const;
  void SetPreference(nexa::sLONG number, bool on);
  bool GetPreference(nexa::sLONG number) const;
  nexa::VString GetLastFilteredURL() const;
  void GetLastError(nexa::VString& outURL, nexa::VString& outText, nexa::sLONG& outCode) const;

  // Runs a script in the page; its value as text (JSON for objects), or false with the error.
  bool ExecuteScript(const nexa::VString& script, nexa::VString& outResult);
  // Calls a function of the page (a name, or names joined by dots) with the arguments of a JSON
  // array; its value as JSON text (empty for undefined). False for a name that is no name, a
  // function missing or failing (the error in the result).
  bool CallFunction(const nexa::VString& name, const nexa::VString& arguments, nexa::VString& outResult);

  // What happened since the last take, oldest first. The calls are as the page made them: the
  // area runs only those it publishes and refuses the others (DeliverResult with failed).
  std::vector<Notification> TakeNotifications();
  std::vector<MethodCall> TakeMethodCalls();
  // The result of a method call goes to the page's function waiting for it (JSON text; empty for
  // none, which the function gets as undefined); a call refused or failed gets the error text.
  void DeliverResult(nexa::sLONG callback, const nexa::VString& json, bool failed = false);

 private:
  VWebAreaPage(std::string folder, IWebAreaBridgeHost* host);
  // Why the area does not open a URL: a notification, or none when it may.
  bool Refuses(const std::string& url, bool link);
  void Notify(nexa::sLONG code, const nexa::VString& url, const nexa::VString& text = nexa::VString(),
              nexa::sLONG errorCode = 0);
  void Received(const std::string& json, nexa::sLONG reply);
  size_t VisibleBack() const;
  std::vector<nexa::VString> History(nexa::sLONG kind, bool titles) const;

  // Guards what the engine's thread reaches (the filters, the queues, the last error and URLs);
  // never held while the engine is asked something, which would wait for that thread.
  mutable std::recursive_mutex fMutex;
  const std::string fFolder;
  [[maybe_unused]] IWebAreaBridgeHost* fHost;  // not owned
  std::function<void()> fWake;
  std::unique_ptr<nexa::VWebEngineView> fView;
  std::vector<WebAreaFilter> fFilters;
  std::vector<WebAreaFilter> fSecondFilters;
  std::vector<std::pair<nexa::sLONG, bool>> fPreferences;
  nexa::VString fLastFiltered;
  nexa::VString fErrorURL, fErrorText;
  nexa::sLONG fErrorCode = 0;
  nexa::VString fLoadingURL;
  std::deque<Notification> fNotifications;
  std::deque<MethodCall> fCalls;
  // The history forgotten: the oldest pages behind that stay hidden, and the pages ahead until
  // the next page loads (the engine cannot drop its own).
  size_t fHiddenBack = 0;
  std::atomic<bool> fHiddenForward = false;
  std::string fNewWindowURL;  // a page's new window, opened in the area at the next turn
  bool fPlaced = false;
  nexa::uLONG8 fPlacedWindow = 0;
  nexa::VRect fPlacedBounds;
  bool fPlacedShown = false;
};
