// The browser engine's library: WebKitGTK behind VWebEngineView. Only its two entry points are
// visible outside it.
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "platform/webengine/WebEngineModule.h"

namespace nexa {

namespace {

const QzWebEngineHost* gHost = nullptr;
XErrorHandler gGdkErrorHandler = nullptr;

// A window that went away meanwhile (the view's parent closed while GTK still had requests for
// the view's window in flight) is no reason to end the program, which GDK's own handler does.
// Every other error goes to GDK's handler.
int IgnoreGoneWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
  return gGdkErrorHandler ? gGdkErrorHandler(display, error) : 0;
}

std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

// File URLs as the engine sees them: the same path under the program's own scheme, whose loads
// the program answers (a page of it cannot reach file: URLs, which are local to the engine).
const char* const kLocalScheme = "qzarea";
const std::string kFilePrefix = "file://";
const std::string kLocalPrefix = std::string(kLocalScheme) + "://";

std::string ToEngineURL(const std::string& url) {
  return url.rfind(kFilePrefix, 0) == 0 ? kLocalPrefix + url.substr(kFilePrefix.size()) : url;
}
std::string FromEngineURL(const std::string& url) {
  return url.rfind(kLocalPrefix, 0) == 0 ? kFilePrefix + url.substr(kLocalPrefix.size()) : url;
}
std::string FromEngineURL(const char* url) { return FromEngineURL(Text(url)); }

void ServeLocalFile(WebKitURISchemeRequest* request, gpointer);
// The view a web view belongs to, kept on the web view for the loads of the program's scheme.
const char* const kViewKey = "qz-view";

// The engine's thread: it opens GTK on the display and runs GTK's main loop until the program ends.
class EngineThread {
 public:
  static EngineThread& Get() {
    static EngineThread* engine = new EngineThread();  // left to the end of the program
    return *engine;
  }

  bool IsOpen() const { return fOpen; }
  // The engine's context of the views, made on the engine's thread and kept to the end: the
  // engine's default one would be released at exit, off its thread, which the engine refuses.
  WebKitWebContext* GetContext() {
    if (!fContext) {
      fContext = webkit_web_context_new();
      webkit_web_context_register_uri_scheme(fContext, kLocalScheme, ServeLocalFile, nullptr, nullptr);
      // Only the scheme's own pages show what it serves: a page of elsewhere reads no local file.
      webkit_security_manager_register_uri_scheme_as_display_isolated(
          webkit_web_context_get_security_manager(fContext), kLocalScheme);
    }
    return fContext;
  }
  bool IsCurrent() const { return std::this_thread::get_id() == fThreadID; }

  // Runs the work on the engine's thread and waits for it (at once when called from there).
  void Run(const std::function<void()>& work) {
    if (!fOpen) return;
    if (IsCurrent()) {
      work();
      return;
    }
    struct Job {
      const std::function<void()>* work;
      std::mutex mutex;
      std::condition_variable done;
      bool finished = false;
    } job;
    job.work = &work;
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_HIGH);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
          auto* j = static_cast<Job*>(data);
          (*j->work)();
          std::lock_guard<std::mutex> lock(j->mutex);
          j->finished = true;
          j->done.notify_all();
          return G_SOURCE_REMOVE;
        },
        &job, nullptr);
    g_source_attach(source, nullptr);
    g_source_unref(source);
    std::unique_lock<std::mutex> lock(job.mutex);
    // The program's other processes run while this one waits.
    gHost->wait(lock, job.done, [&job] { return job.finished; }, -1);
  }

  // Waits at most timeoutMs for done() (which the engine's thread makes true, notifying changed).
  bool Wait(std::mutex& mutex, std::condition_variable& changed, const std::function<bool()>& done, sLONG timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex);
    return gHost->wait(lock, changed, done, timeoutMs);
  }

 private:
  EngineThread() {
    const char* display = getenv("DISPLAY");
    if (!display || !*display) return;
    // The engine's compositing needs a GPU the program may not have (a virtual display); pages
    // are drawn by the processor.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    std::mutex mutex;
    std::condition_variable started;
    bool answered = false;
    std::thread thread([&] {
      const bool open = gtk_init_check(nullptr, nullptr);
      // Xlib's handler is the process's: set once GDK has set its own.
      if (open) gGdkErrorHandler = XSetErrorHandler(IgnoreGoneWindows);
      GMainLoop* loop = open ? g_main_loop_new(nullptr, FALSE) : nullptr;
      {
        std::lock_guard<std::mutex> lock(mutex);
        fOpen = open;
        fThreadID = std::this_thread::get_id();
        answered = true;
        started.notify_all();
      }
      if (loop) g_main_loop_run(loop);
    });
    std::unique_lock<std::mutex> lock(mutex);
    started.wait(lock, [&] { return answered; });
    // The loop runs for as long as the program does; the thread ends with it.
    thread.detach();
  }

  std::thread::id fThreadID;
  bool fOpen = false;
  WebKitWebContext* fContext = nullptr;
};


class VWebKitView : public VWebEngineView {
 public:
  VWebKitView(Callbacks callbacks, const std::string& bridgeName, const std::string& bridgeScript)
      : fCallbacks(std::move(callbacks)) {
    fContent = webkit_user_content_manager_new();
    if (!bridgeName.empty()) {
      g_signal_connect(fContent, ("script-message-with-reply-received::" + bridgeName).c_str(),
                       G_CALLBACK(OnMessage), this);
      webkit_user_content_manager_register_script_message_handler_with_reply(fContent, bridgeName.c_str(), nullptr);
      WebKitUserScript* script =
          webkit_user_script_new(bridgeScript.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(fContent, script);
      webkit_user_script_unref(script);
    }
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // A page of a folder reads no other file, and no page of elsewhere reads the folder's.
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    fView = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", EngineThread::Get().GetContext(),
                                         "user-content-manager", fContent, "settings", settings, nullptr));
    g_object_unref(settings);
    g_object_ref_sink(fView);
    g_object_set_data(G_OBJECT(fView), kViewKey, this);
    g_signal_connect(fView, "decide-policy", G_CALLBACK(OnDecide), this);
    g_signal_connect(fView, "load-changed", G_CALLBACK(OnLoadChanged), this);
    g_signal_connect(fView, "load-failed", G_CALLBACK(OnLoadFailed), this);
    g_signal_connect(fView, "notify::estimated-load-progress", G_CALLBACK(OnProgress), this);
    g_signal_connect(fView, "context-menu", G_CALLBACK(OnContextMenu), this);
    g_signal_connect(fView, "button-press-event", G_CALLBACK(OnButtonPress), this);
    // A window of its own, without decoration or window manager, until it has a parent.
    fWindow = gtk_window_new(GTK_WINDOW_POPUP);
    // Kept to the end, and known gone when GTK destroys it: its parent may be closed first.
    g_object_ref(fWindow);
    g_signal_connect(fWindow, "destroy", G_CALLBACK(OnWindowDestroyed), this);
    gtk_container_add(GTK_CONTAINER(fWindow), GTK_WIDGET(fView));
    gtk_window_resize(GTK_WINDOW(fWindow), 100, 100);
    gtk_widget_show(GTK_WIDGET(fView));
    gtk_widget_realize(fWindow);
  }

  ~VWebKitView() override {
    Engine().Run([this] {
      g_signal_handlers_disconnect_by_data(fView, this);
      g_signal_handlers_disconnect_by_data(fContent, this);
      // A load still asked of the view finds no one to answer it.
      g_object_set_data(G_OBJECT(fView), kViewKey, nullptr);
      if (fReopenSource) g_source_remove(fReopenSource);
      for (auto& [id, reply] : fReplies) {
        webkit_script_message_reply_return_error_message(reply.reply, "The page was closed.");
        webkit_script_message_reply_unref(reply.reply);
        g_object_unref(reply.context);
      }
      if (!fGone) {
        // Back to the screen first: the parent may go before the engine is done with its window.
        Unparent();
        GdkDisplay* display = gtk_widget_get_display(fWindow);
        gdk_x11_display_error_trap_push(display);
        g_signal_handlers_disconnect_by_data(fWindow, this);
        gtk_widget_destroy(fWindow);
        gdk_display_sync(display);
        gdk_x11_display_error_trap_pop_ignored(display);
      }
      g_object_unref(fWindow);
      g_object_unref(fView);
      g_object_unref(fContent);
    });
  }

  void SetParent(uLONG8 xWindow, sLONG x, sLONG y, sLONG width, sLONG height) override {
    Live([&] { DoSetParent(xWindow, x, y, width, height); });
  }

  void SetBounds(sLONG x, sLONG y, sLONG width, sLONG height) override {
    Live([&] { DoSetBounds(x, y, width, height); });
  }

  void Show(bool show) override {
    Live([&] {
      if (show == fShown) return;
      fShown = show;
      if (show)
        gtk_widget_show(fWindow);
      else
        gtk_widget_hide(fWindow);
    });
  }

  uLONG8 GetNativeWindow() const override {
    uLONG8 window = 0;
    Live([&] { window = gdk_x11_window_get_xid(gtk_widget_get_window(fWindow)); });
    return window;
  }

  void LoadURL(const std::string& url) override {
    Live([&] { webkit_web_view_load_uri(fView, ToEngineURL(url).c_str()); });
  }
  void LoadHTML(const std::string& html, const std::string& baseURL) override {
    const std::string base = ToEngineURL(baseURL);
    Live([&] { webkit_web_view_load_html(fView, html.c_str(), base.empty() ? nullptr : base.c_str()); });
  }
  void GoBack() override { Live([&] { webkit_web_view_go_back(fView); }); }
  void GoForward() override { Live([&] { webkit_web_view_go_forward(fView); }); }
  void Reload() override { Live([&] { webkit_web_view_reload(fView); }); }
  void StopLoading() override { Live([&] { webkit_web_view_stop_loading(fView); }); }
  bool CanGoBack() const override { return Query([&] { return webkit_web_view_can_go_back(fView) != 0; }); }
  bool CanGoForward() const override { return Query([&] { return webkit_web_view_can_go_forward(fView) != 0; }); }
  bool IsLoading() const override { return Query([&] { return webkit_web_view_is_loading(fView) != 0; }); }
  std::string GetURL() const override { return Query([&] { return FromEngineURL(webkit_web_view_get_uri(fView)); }); }
  std::string GetTitle() const override { return Query([&] { return Text(webkit_web_view_get_title(fView)); }); }

  std::vector<HistoryItem> GetHistory(sLONG kind) const override {
    return Query([&] {
      WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(fView);
      GList* items = kind == 0 ? webkit_back_forward_list_get_back_list(list)
                               : webkit_back_forward_list_get_forward_list(list);
      std::vector<HistoryItem> out;
      for (GList* i = items; i; i = i->next) {
        auto* item = WEBKIT_BACK_FORWARD_LIST_ITEM(i->data);
        out.push_back({FromEngineURL(webkit_back_forward_list_item_get_uri(item)),
                       Text(webkit_back_forward_list_item_get_title(item))});
      }
      g_list_free(items);
      // The engine lists the pages behind nearest first, those ahead farthest first.
      if (kind != 0) std::reverse(out.begin(), out.end());
      return out;
    });
  }

  bool GoToHistoryItem(sLONG kind, size_t index) override {
    return Query([&] {
      WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(fView);
      WebKitBackForwardListItem* item =
          webkit_back_forward_list_get_nth_item(list, kind == 0 ? -int(index) - 1 : int(index) + 1);
      if (!item) return false;
      webkit_web_view_go_to_back_forward_list_item(fView, item);
      return true;
    });
  }

  void SetContextMenuEnabled(bool enabled) override {
    Live([&] { fContextMenu = enabled; });
  }

  bool Evaluate(const std::string& script, std::string& outResult, sLONG timeoutMs) override {
    // Shared with the engine's answer, which may come after the time is up.
    struct Wait {
      std::mutex mutex;
      std::condition_variable changed;
      bool done = false, ok = false;
      std::string result;
    };
    auto wait = std::make_shared<Wait>();
    Live([&] {
      webkit_web_view_evaluate_javascript(
          fView, script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr,
          [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<Wait>> owner(static_cast<std::shared_ptr<Wait>*>(data));
            Wait& w = **owner;
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            std::string text;
            if (!value) {
              text = error ? Text(error->message) : std::string();
              if (error) g_error_free(error);
            } else if (jsc_value_is_string(value)) {
              char* chars = jsc_value_to_string(value);
              text = Text(chars);
              g_free(chars);
            } else if (!jsc_value_is_undefined(value)) {
              char* json = jsc_value_to_json(value, 0);
              text = Text(json);
              g_free(json);
            }
            if (value) g_object_unref(value);
            std::lock_guard<std::mutex> lock(w.mutex);
            w.ok = value != nullptr;
            w.result = std::move(text);
            w.done = true;
            w.changed.notify_all();
          },
          new std::shared_ptr<Wait>(wait));
    });
    if (!Engine().Wait(wait->mutex, wait->changed, [&] { return wait->done; }, timeoutMs)) {
      outResult = "The page did not answer in time.";
      return false;
    }
    std::lock_guard<std::mutex> lock(wait->mutex);
    outResult = wait->result;
    return wait->ok;
  }

  void Reply(sLONG id, const std::string& text, bool refused) override {
    Live([&] {
      auto it = fReplies.find(id);
      if (it == fReplies.end()) return;
      WebKitScriptMessageReply* reply = it->second.reply;
      if (refused) {
        webkit_script_message_reply_return_error_message(reply, text.c_str());
      } else {
        JSCValue* value = jsc_value_new_string(it->second.context, text.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
      }
      webkit_script_message_reply_unref(reply);
      g_object_unref(it->second.context);
      fReplies.erase(it);
    });
  }

 private:
  // The work done on the engine's thread, unless the view is gone with the window it was in.
  void Live(const std::function<void()>& work) const {
    Engine().Run([&] {
      if (!fGone) work();
    });
  }
  template <typename F>
  auto Query(F work) const -> decltype(work()) {
    decltype(work()) answer{};
    Live([&] { answer = work(); });
    return answer;
  }

  static void OnWindowDestroyed(GtkWidget*, gpointer data) {
    auto* self = static_cast<VWebKitView*>(data);
    self->fGone = true;
    self->fParent = 0;
  }

  struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
  };

  static EngineThread& Engine() { return EngineThread::Get(); }

  void DoSetParent(uLONG8 xWindow, sLONG x, sLONG y, sLONG width, sLONG height) {
    if (xWindow == fParent) {
      DoSetBounds(x, y, width, height);
      return;
    }
    if (!xWindow) {
      Unparent();
      return;
    }
    Unparent();
    GdkWindow* window = gtk_widget_get_window(fWindow);
    GdkDisplay* display = gtk_widget_get_display(fWindow);
    GdkWindow* parent = gdk_x11_window_foreign_new_for_display(display, Window(xWindow));
    if (!parent) return;
    gdk_x11_display_error_trap_push(display);
    gdk_window_reparent(window, parent, int(x), int(y));
    gdk_display_sync(display);
    const bool failed = gdk_x11_display_error_trap_pop(display) != 0;
    g_object_unref(parent);
    if (failed) return;
    fParent = xWindow;
    fBounds[0] = -1;
    DoSetBounds(x, y, width, height);
  }

  void DoSetBounds(sLONG x, sLONG y, sLONG width, sLONG height) {
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    const sLONG bounds[4] = {x, y, width, height};
    if (std::equal(bounds, bounds + 4, fBounds)) return;
    std::copy(bounds, bounds + 4, fBounds);
    gtk_widget_set_size_request(GTK_WIDGET(fView), int(width), int(height));
    gtk_window_resize(GTK_WINDOW(fWindow), int(width), int(height));
    gdk_window_move_resize(gtk_widget_get_window(fWindow), int(x), int(y), int(width), int(height));
  }


  // The parent may already be gone (its window closed first): what fails on it is ignored.
  void Unparent() {
    if (!fParent) return;
    GdkWindow* window = gtk_widget_get_window(fWindow);
    GdkDisplay* display = gtk_widget_get_display(fWindow);
    gdk_x11_display_error_trap_push(display);
    gtk_widget_hide(fWindow);
    fShown = false;
    gdk_window_reparent(window, gdk_screen_get_root_window(gtk_widget_get_screen(fWindow)), 0, 0);
    gdk_display_sync(display);
    gdk_x11_display_error_trap_pop_ignored(display);
    fParent = 0;
  }

  static gboolean OnDecide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                           gpointer data) {
    auto* self = static_cast<VWebKitView*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE || !self->fCallbacks.decide) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    ENavigation kind = ENavigation::Other;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      kind = ENavigation::NewWindow;
    else if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED)
      kind = ENavigation::Link;
    const std::string url = Text(webkit_uri_request_get_uri(request));
    const bool allowed = self->fCallbacks.decide(FromEngineURL(url), kind) && kind != ENavigation::NewWindow;
    // A file: URL is never the engine's to open (the page would be one of files, reaching the
    // others): allowed, it is opened again under the program's scheme.
    if (allowed && url.rfind(kFilePrefix, 0) == 0) {
      webkit_policy_decision_ignore(decision);
      self->fReopenURL = ToEngineURL(url);
      if (!self->fReopenSource) self->fReopenSource = g_idle_add(Reopen, self);
      return TRUE;
    }
    if (allowed)
      webkit_policy_decision_use(decision);
    else
      webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  static gboolean Reopen(gpointer data) {
    auto* self = static_cast<VWebKitView*>(data);
    self->fReopenSource = 0;
    if (!self->fGone) webkit_web_view_load_uri(self->fView, self->fReopenURL.c_str());
    return G_SOURCE_REMOVE;
  }

  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<VWebKitView*>(data);
    if (!self->fCallbacks.load) return;
    if (event == WEBKIT_LOAD_STARTED) {
      self->fFailed = false;
      self->fCallbacks.load(ELoad::Started, FromEngineURL(webkit_web_view_get_uri(view)), std::string(), 0);
    } else if (event == WEBKIT_LOAD_FINISHED && !self->fFailed) {
      self->fCallbacks.load(ELoad::Finished, FromEngineURL(webkit_web_view_get_uri(view)), std::string(), 0);
    }
  }

  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    auto* self = static_cast<VWebKitView*>(data);
    self->fFailed = true;
    // A load replaced by another, or refused by the decision above, is no error of the page's.
    if (error && (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                  g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)))
      return TRUE;
    if (self->fCallbacks.load)
      self->fCallbacks.load(ELoad::Failed, FromEngineURL(uri), error ? Text(error->message) : std::string(),
                            error ? sLONG(error->code) : 0);
    return TRUE;
  }

  static void OnProgress(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* self = static_cast<VWebKitView*>(data);
    if (self->fCallbacks.progress) self->fCallbacks.progress(webkit_web_view_get_estimated_load_progress(view));
  }

  // A click in the page gives it the keyboard: the program's window, its parent, is no socket
  // that would hand keys on (a click in the program's window takes the keyboard back).
  static gboolean OnButtonPress(GtkWidget* widget, GdkEvent*, gpointer data) {
    auto* self = static_cast<VWebKitView*>(data);
    if (!self->fParent) return FALSE;
    GdkDisplay* display = gtk_widget_get_display(widget);
    gdk_x11_display_error_trap_push(display);
    XSetInputFocus(gdk_x11_display_get_xdisplay(display), gdk_x11_window_get_xid(gtk_widget_get_window(self->fWindow)),
                   RevertToParent, CurrentTime);
    gdk_x11_display_error_trap_pop_ignored(display);
    gtk_widget_grab_focus(widget);
    return FALSE;
  }

  static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer data) {
    return !static_cast<VWebKitView*>(data)->fContextMenu;
  }

  static gboolean OnMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                            gpointer data) {
    auto* self = static_cast<VWebKitView*>(data);
    char* json = jsc_value_to_json(value, 0);
    const std::string text = Text(json);
    g_free(json);
    if (!self->fCallbacks.message) {
      webkit_script_message_reply_return_error_message(reply, "Nothing answers this page.");
      return TRUE;
    }
    const sLONG id = ++self->fNextReply;
    self->fReplies[id] = {webkit_script_message_reply_ref(reply),
                          JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))};
    self->fCallbacks.message(text, id);
    return TRUE;
  }

  Callbacks fCallbacks;
  WebKitUserContentManager* fContent = nullptr;
  WebKitWebView* fView = nullptr;
  GtkWidget* fWindow = nullptr;
  uLONG8 fParent = 0;
  sLONG fBounds[4] = {-1, -1, -1, -1};
  bool fShown = false;
  bool fGone = false;  // GTK destroyed the window (its parent was closed): nothing more is shown
  bool fFailed = false;
  bool fContextMenu = true;
  sLONG fNextReply = 0;
  std::map<sLONG, PendingReply> fReplies;
  std::string fReopenURL;  // a file: URL allowed, to be opened under the program's scheme
  guint fReopenSource = 0;

 public:
  // The file of a load of the program's scheme, empty when refused.
  std::string LocalFileFor(const std::string& engineURL) const {
    return fCallbacks.localFile ? fCallbacks.localFile(FromEngineURL(engineURL)) : std::string();
  }
};

void ServeLocalFile(WebKitURISchemeRequest* request, gpointer) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  auto* owner = view ? static_cast<VWebKitView*>(g_object_get_data(G_OBJECT(view), kViewKey)) : nullptr;
  const std::string path = owner ? owner->LocalFileFor(Text(webkit_uri_scheme_request_get_uri(request))) : std::string();
  gchar* contents = nullptr;
  gsize length = 0;
  if (path.empty() || !g_file_get_contents(path.c_str(), &contents, &length, nullptr)) {
    GError* error = g_error_new_literal(G_IO_ERROR, path.empty() ? G_IO_ERROR_PERMISSION_DENIED : G_IO_ERROR_NOT_FOUND,
                                        path.empty() ? "The file is not in the area's folder." : "The file cannot be read.");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(path.c_str(), reinterpret_cast<const guchar*>(contents), length, &uncertain);
  gchar* mime = type ? g_content_type_get_mime_type(type) : nullptr;
  GInputStream* stream = g_memory_input_stream_new_from_data(contents, gssize(length), g_free);
  webkit_uri_scheme_request_finish(request, stream, gint64(length), mime ? mime : "application/octet-stream");
  g_object_unref(stream);
  g_free(mime);
  g_free(type);
}

}  // namespace

}  // namespace nexa

bool QzWebEngineOpen(const QzWebEngineHost* host) {
  if (!host || !host->wait) return false;
  nexa::gHost = host;
  return nexa::EngineThread::Get().IsOpen();
}

nexa::VWebEngineView* QzWebEngineCreate(
    nexa::VWebEngineView::Callbacks* callbacks, const std::string* bridgeName, const std::string* bridgeScript) {
  if (!nexa::gHost || !nexa::EngineThread::Get().IsOpen()) return nullptr;
  nexa::VWebEngineView* view = nullptr;
  nexa::EngineThread::Get().Run(
      [&] { view = new nexa::VWebKitView(std::move(*callbacks), *bridgeName, *bridgeScript); });
  return view;
}
