#pragma once
// A browser view of WebKitGTK, shown as a child of one of the program's X windows. The engine
// runs on a thread of its own, which runs GTK's main loop: pages load and scripts run while
// methods do, and the engine's code never runs on the stack of a language process (the engine
// checks that it runs on its thread's own stack). Every call below waits for the engine's thread
// to have done it, letting the program's other processes run meanwhile; the callbacks are called
// on the engine's thread and must only record what they are told.
//
// Without a display (or in a build without the engine) IsAvailable answers false and Create
// answers null.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"

namespace nexa {

class VWebEngineView {
 public:
  enum class ELoad { Started, Finished, Failed };
  enum class ENavigation { Link, NewWindow, Other };
  struct Callbacks {
    // A navigation the engine is about to make (a link, a form, a script, a frame): false refuses it.
    std::function<bool(const std::string& url, ENavigation kind)> decide;
    // Failed comes with the engine's error text and code; Finished does not follow it.
    std::function<void(ELoad load, const std::string& url, const std::string& error, sLONG code)> load;
    std::function<void(double progress)> progress;
    // The page's bridge called: the JSON text it sent, and the number that Reply answers (every
    // message must be answered).
    std::function<void(const std::string& json, sLONG reply)> message;
    // The file a file: URL is read from, or empty when it is refused. The engine never opens a
    // file itself: file: URLs reach it as a scheme of the program's own, so that every file a page
    // shows, runs or styles itself with (not only the pages it goes to) is asked for here; a page
    // of that scheme cannot reach file: URLs, nor can a page of elsewhere reach that scheme.
    // Without it no file is shown.
    std::function<std::string(const std::string& url)> localFile;
  };
  struct HistoryItem {
    std::string url, title;
  };

  // Whether pages can be shown: the engine is built in and GTK opened the display.
  static bool IsAvailable();
  // A view in a window of its own, not yet shown. With a bridge name, pages may post JSON
  // messages to window.webkit.messageHandlers[name] and get a promise of the reply; the script is
  // put in every page before its own scripts run.
  static std::unique_ptr<VWebEngineView> Create(Callbacks callbacks, const std::string& bridgeName,
                                                const std::string& bridgeScript);
  virtual ~VWebEngineView() = default;

  // The view becomes a child of the X window at the rectangle (the window's pixels); 0 takes it
  // out (it goes back to a window of its own, hidden).
  virtual void SetParent(uLONG8 xWindow, sLONG x, sLONG y, sLONG width, sLONG height) = 0;
  virtual void SetBounds(sLONG x, sLONG y, sLONG width, sLONG height) = 0;
  virtual void Show(bool show) = 0;
  // The X window of the view's own window (for tests and input).
  virtual uLONG8 GetNativeWindow() const = 0;

  virtual void LoadURL(const std::string& url) = 0;
  virtual void LoadHTML(const std::string& html, const std::string& baseURL) = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual void Reload() = 0;
  virtual void StopLoading() = 0;
  virtual bool CanGoBack() const = 0;
  virtual bool CanGoForward() const = 0;
  virtual bool IsLoading() const = 0;
  virtual std::string GetURL() const = 0;
  virtual std::string GetTitle() const = 0;
  // kind 0: the pages behind, nearest first; 1: those ahead.
  virtual std::vector<HistoryItem> GetHistory(sLONG kind) const = 0;
  // Goes to the history's item of that kind and index (as GetHistory lists them).
  virtual bool GoToHistoryItem(sLONG kind, size_t index) = 0;
  virtual void SetContextMenuEnabled(bool enabled) = 0;

  // Runs a script in the page and waits for its value: a string as it is, anything else as JSON
  // (empty for undefined). False, with the error's text, when it throws or the time is up.
  virtual bool Evaluate(const std::string& script, std::string& outResult, sLONG timeoutMs) = 0;
  // The answer to a message: JSON text the page's promise gets parsed (empty: undefined), or with
  // refused the error it is rejected with.
  virtual void Reply(sLONG reply, const std::string& jsonOrError, bool refused) = 0;
};

}  // namespace nexa
