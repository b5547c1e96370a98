// Web areas: the URL a method gives made into one the area can open, the local files it may read
// (never out of its folder), its filters; under X11 the browser engine's pages, whose scripts call
// the published methods through "$qz", with their history and notifications; headless, areas
// without an engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/winsys/VX11WindowServer.h"

#include "forms/objects/controls/VFormObject_WebView.h"
#include "forms/objects/controls/VWebAreaPage.h"
#include "forms/objects/controls/WebAreaURL.h"
#include "forms/objects/controls/tests/FormControlsFixture.h"
#include "plugins/host/PluginHostToolboxObjects.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

VString V(const char* text) {
  VString out;
  out.FromUTF8(text);
  return out;
}

TEST(WebAreaURL, TextsBecomeURLsOrAreRejected) {
  struct Case {
    const char* text;
    bool checks;  // checkFile and checkRFC, as the open URL command asks
    bool ok;
    const char* url;
  };
  const Case cases[] = {
      {"www.example.com", false, true, "http://www.example.com"},
      {"www.examplecom", false, false, ""},  // no further dot
      {"www.x", false, false, ""},          // shorter than 7
      {"mail.example.org", false, true, "http://mail.example.org"},
      {"mail.x", false, false, ""},
      {"http://example.com", true, true, "http://example.com/"},  // a path is added with the checks
      {"http://example.com", false, true, "http://example.com"},
      {"file://C:/pages/a.html", false, true, "file:///C:/pages/a.html"},  // a drive letter's third slash
      {"file:/x/y.html", false, false, ""},  // without the two slashes
      {"file://a", false, false, ""},        // shorter than 10
      {"\\\\server\\share\\a.html", false, true, "file://server/share/a.html"},
      {"site/page.html", true, true, "site/page.html"},  // no scheme, no such file: unchanged
      {"http://exa mple.com/", true, false, ""},        // not a URL of the standard
      {"about:blank", true, true, "about:blank"},
  };
  for (const Case& c : cases) {
    VString text = V(c.text);
    EXPECT_EQ(NormalizeWebAreaURL(text, true, c.checks, c.checks), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(text.ToUTF8(), c.url) << c.text;
    }
  }
}

class WebAreaFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("webarea-" + std::to_string(::getpid()));
    fs::create_directories(root / "site" / "inner");
    fs::create_directories(root / "other");
    Write(root / "site" / "a.html", "<p>A</p>");
    Write(root / "site" / "inner" / "b.html", "<p>B</p>");
    Write(root / "other" / "secret.txt", "secret");
    fs::create_symlink(root / "other" / "secret.txt", root / "site" / "link.txt");
    folder = (root / "site").string();
  }
  void TearDown() override { fs::remove_all(root); }
  static void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

  fs::path root;
  std::string folder;
};

TEST_F(WebAreaFolder, OnlyFilesInsideTheFolderAreRead) {
  struct Case {
    std::string url;
    std::string file;  // relative to the folder; empty: refused
  };
  const std::string inside = "file://" + (root / "site" / "inner" / "b.html").string();
  const std::string outside = "file://" + (root / "other" / "secret.txt").string();
  const Case cases[] = {
      {"a.html", "a.html"},
      {"inner/b.html", "inner/b.html"},
      {"inner/../a.html", "a.html"},
      {"inner/%2E%2E/a.html", "a.html"},
      {"a.html?x=1#top", "a.html"},
      {inside, "inner/b.html"},
      {"../other/secret.txt", ""},
      {"inner/../../other/secret.txt", ""},
      {"%2E%2E/other/secret.txt", ""},
      {outside, ""},
      {"link.txt", ""},  // a link that leads out
      {"", ""},          // the folder itself is no page
      {"http://example.com/a.html", ""},
  };
  for (const Case& c : cases) {
    const std::string mapped = MapWebAreaURLToFile(V(c.url.c_str()), folder);
    const std::string expected = c.file.empty() ? std::string() : fs::weakly_canonical(root / "site" / c.file).string();
    EXPECT_EQ(mapped, expected) << c.url;
  }
  EXPECT_EQ(MapWebAreaURLToFile(V("a.html"), std::string()), "");
}

TEST(WebAreaURL, TheLastMatchingFilterDecides) {
  const std::vector<WebAreaFilter> filters = {{V("*"), false}, {V("*.example.com/*"), true}, {V("*/private/*"), false}};
  EXPECT_TRUE(IsWebAreaURLAllowed(V("http://www.example.com/a"), filters));
  EXPECT_FALSE(IsWebAreaURLAllowed(V("http://www.example.com/private/a"), filters));
  EXPECT_FALSE(IsWebAreaURLAllowed(V("http://elsewhere.org/"), filters));
  EXPECT_TRUE(IsWebAreaURLAllowed(V("http://elsewhere.org/"), {}));
}

// The pages of the browser engine, on a private X server (scripts/with-xvfb sets QZ_X11_TESTS);
// skipped elsewhere. The engine works on its own thread: each step waits for what it must see,
// never for a time.
struct Host : IWebAreaBridgeHost {
  std::vector<VString> GetPublishedMethods() override { return {V("Greet"), V("Add")}; }
  bool IsPublishedMethod(const VString& name) override { return name == V("Greet") || name == V("Add"); }
};

class X11WebAreaPages : public WebAreaFolder {
 protected:
  void SetUp() override {
    const char* enabled = std::getenv("QZ_X11_TESTS");
    if (!enabled || std::string(enabled) != "1") GTEST_SKIP() << "no private X server (run through scripts/with-xvfb)";
    WebAreaFolder::SetUp();
    page = VWebAreaPage::Create(folder, &host, [] {});
    ASSERT_NE(page, nullptr) << "the browser engine did not open on the display";
  }
  void TearDown() override {
    page.reset();
    WebAreaFolder::TearDown();
  }
  std::string Run(const char* script) {
    VString result;
    page->ExecuteScript(V(script), result);
    return result.ToUTF8();
  }
  // Takes the notifications until one with the code (and the URL's ending, when given) came;
  // false after 30 seconds.
  bool WaitFor(sLONG code, const std::string& ending = std::string()) {
    for (int turn = 0; turn < 3000; ++turn) {
      for (const VWebAreaPage::Notification& n : page->TakeNotifications()) {
        told.push_back(n);
        const std::string url = n.url.ToUTF8();
        if (n.code == code && (ending.empty() || (url.size() >= ending.size() &&
                                                  url.compare(url.size() - ending.size(), ending.size(), ending) == 0)))
          return true;
      }
      usleep(10000);
    }
    return false;
  }
  static bool Eventually(const std::function<bool()>& done) {
    for (int turn = 0; turn < 3000; ++turn) {
      if (done()) return true;
      usleep(10000);
    }
    return false;
  }
  bool WaitForScript(const char* script, const std::string& answer) {
    return Eventually([&] { return Run(script) == answer; });
  }
  std::vector<VWebAreaPage::MethodCall> WaitForCalls(size_t count) {
    std::vector<VWebAreaPage::MethodCall> calls;
    for (int turn = 0; turn < 3000 && calls.size() < count; ++turn) {
      for (auto& call : page->TakeMethodCalls()) calls.push_back(call);
      if (calls.size() < count) usleep(10000);
    }
    return calls;
  }
  std::vector<sLONG> Codes() const {
    std::vector<sLONG> codes;
    for (const auto& n : told)
      if (n.code != VWebAreaPage::kProgress) codes.push_back(n.code);
    return codes;
  }
  Host host;
  std::unique_ptr<VWebAreaPage> page;
  std::vector<VWebAreaPage::Notification> told;
};

TEST_F(X11WebAreaPages, ScriptsCallOnlyThePublishedMethodsAndGetTheirResults) {
  Write(root / "site" / "a.html", "<p id='out'>none</p>");
  ASSERT_TRUE(page->OpenURL(V("a.html")));
  ASSERT_TRUE(WaitFor(VWebAreaPage::kEndLoading));
  // The names listed are the published ones; "$qz" cannot be replaced or deleted.
  EXPECT_EQ(Run("Object.keys($qz).join(',')"), "Greet,Add");
  EXPECT_EQ(Run("$qz = 1; delete window.$qz; typeof $qz"), "object");
  EXPECT_EQ(Run("typeof $qz.Secret"), "undefined");
  // A call is posted with its arguments; a last function waits for the result.
  EXPECT_EQ(Run("String($qz.Add(1, 'two', {three: 3}))"), "null");
  Run("$qz.Greet(function (r) { document.getElementById('out').textContent = 'got ' + r; })");
  Run("$qz.Greet('x', function (r) { document.getElementById('out').textContent += '/' + typeof r; })");
  // A function elsewhere than last is refused in the page; the handler's own entry, naming a
  // method not published, reaches the area, which refuses it.
  EXPECT_NE(Run("try { $qz.Add(function () {}, 1); 'sent' } catch (e) { e.message }"), "sent");
  Run("window.webkit.messageHandlers.qzBridge.postMessage({method: 'Secret', arguments: '[]'})"
      ".then(function () { window.told = 'ran'; }, function (e) { window.told = e.message; })");
  std::vector<VWebAreaPage::MethodCall> calls = WaitForCalls(4);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].method.ToUTF8(), "Add");
  EXPECT_EQ(calls[0].arguments.ToUTF8(), "[1,\"two\",{\"three\":3}]");
  EXPECT_EQ(calls[1].arguments.ToUTF8(), "[]");
  EXPECT_EQ(calls[3].method.ToUTF8(), "Secret");
  page->DeliverResult(calls[1].callback, V("\"Hello\""));
  EXPECT_TRUE(WaitForScript("document.getElementById('out').textContent", "got Hello"));
  // A method that returned nothing: the function gets undefined.
  page->DeliverResult(calls[2].callback, VString());
  EXPECT_TRUE(WaitForScript("document.getElementById('out').textContent", "got Hello/undefined"));
  page->DeliverResult(calls[3].callback, V("The method Secret is not published to this page."), true);
  EXPECT_TRUE(WaitForScript("String(window.told)", "The method Secret is not published to this page."));
  page->DeliverResult(calls[0].callback, VString());
  EXPECT_TRUE(page->TakeMethodCalls().empty());
}

TEST_F(X11WebAreaPages, PagesLoadIntoAHistoryAndNothingOutOfTheFolderOpens) {
  Write(root / "site" / "a.html",
        "<html><head><title>First &amp; best</title></head><body><p id='n'>one</p>"
        "<a id='next' href='inner/b.html'>next</a><a id='out' href='../other/secret.txt'>out</a>"
        "<script>document.getElementById('n').textContent += '!'</script></body></html>");
  Write(root / "site" / "inner" / "b.html", "<title>Bee</title><p>B</p>");
  ASSERT_TRUE(page->OpenURL(V("a.html")));
  ASSERT_TRUE(WaitFor(VWebAreaPage::kEndLoading, "/a.html"));
  EXPECT_EQ(Codes(), (std::vector<sLONG>{47, 49}));
  EXPECT_TRUE(Eventually([&] { return page->GetTitle().ToUTF8() == "First & best"; }));
  EXPECT_EQ(page->GetPageText().ToUTF8(), "one!\n\nnextout");
  // A link of the page opens the page beside it; back and forward go through the history.
  Run("document.getElementById('next').click()");
  ASSERT_TRUE(WaitFor(VWebAreaPage::kEndLoading, "/inner/b.html"));
  EXPECT_EQ(page->GetHistory(0).size(), 1u);
  EXPECT_EQ(page->GetHistoryTitles(0), std::vector<VString>{V("First & best")});
  Write(root / "site" / "c.html", "<title>Sea</title><p>C</p>");
  ASSERT_TRUE(page->OpenURL(V("c.html")));
  ASSERT_TRUE(WaitFor(VWebAreaPage::kEndLoading, "/c.html"));
  // Nearest first, both ways.
  EXPECT_EQ(page->GetHistoryTitles(0), (std::vector<VString>{V("Bee"), V("First & best")}));
  ASSERT_TRUE(page->GoHome());
  ASSERT_TRUE(WaitFor(VWebAreaPage::kEndLoading, "/a.html"));
  EXPECT_FALSE(page->CanGoBack());
  EXPECT_EQ(page->GetHistoryTitles(1), (std::vector<VString>{V("Bee"), V("Sea")}));
  // Two pages ahead in one step (as the history's menu goes), then back.
  ASSERT_TRUE(page->GoToHistory(1, 1));
  ASSERT_TRUE(WaitFor(VWebAreaPage::kEndLoading, "/c.html"));
  EXPECT_FALSE(page->GoToHistory(1, 0)) << "nothing ahead";
  ASSERT_TRUE(page->GoToHistory(0, 1));
  ASSERT_TRUE(WaitFor(VWebAreaPage::kEndLoading, "/a.html"));
  told.clear();
  // Out of the folder given by a method, as a path or a file URL, or a link of the page going
  // there: never opened, the page stays, and it is told. A script's jump to a file URL is refused
  // by the engine itself (the page is no page of files): the page stays, untold.
  const std::string outside = WebAreaFileURL((root / "other" / "secret.txt").string());
  EXPECT_FALSE(page->OpenURL(V("../other/secret.txt")));
  EXPECT_FALSE(page->OpenURL(V(outside.c_str())));
  EXPECT_FALSE(page->OpenURL(V("link.txt")));  // a link to a file outside
  for (const auto& n : page->TakeNotifications()) told.push_back(n);
  EXPECT_EQ(Codes(), (std::vector<sLONG>{50, 50, 50}));
  Run("document.getElementById('out').click()");
  ASSERT_TRUE(WaitFor(VWebAreaPage::kLoadError, "/other/secret.txt"));
  Run(("location.href = '" + outside + "'").c_str());
  EXPECT_EQ(Codes(), (std::vector<sLONG>{50, 50, 50, 50}));
  for (const auto& n : told) EXPECT_EQ(n.errorCode, 403) << n.url.ToUTF8();
  EXPECT_EQ(page->GetPageText().ToUTF8(), "one!\n\nnextout");
  // Filtered: not loaded, told as 51.
  told.clear();
  page->SetFilters({{V("*inner*"), false}});
  EXPECT_FALSE(page->OpenURL(V("inner/b.html")));
  for (const auto& n : page->TakeNotifications()) told.push_back(n);
  EXPECT_EQ(Codes(), (std::vector<sLONG>{51}));
  Run("document.getElementById('next').click()");
  ASSERT_TRUE(WaitFor(VWebAreaPage::kFiltered));
  ASSERT_EQ(Codes(), (std::vector<sLONG>{51, 51}));
  EXPECT_TRUE(page->GetCurrentURL().EndsWith(V("/a.html")));
  EXPECT_TRUE(page->GetLastFilteredURL().EndsWith(V("/inner/b.html")));
  // The history forgotten but for the page shown.
  page->ForgetHistory();
  EXPECT_FALSE(page->CanGoBack());
  EXPECT_FALSE(page->CanGoForward());
  EXPECT_TRUE(page->GetHistory(1).empty());
}

// The page's functions called by name with JSON arguments; a text that is no name is refused
// before it reaches the script (it would run as code). Links the second filters send outside
// are told (event 52) and not opened; content given as text shows.
TEST_F(X11WebAreaPages, FunctionsByNameOnlyOutsideLinksAndContent) {
  page->SetContent(V("<p id='n'>x</p><a id='out' href='http://example.com/x'>out</a>"
                     "<script>var shop = { total: function (a, b) { return {sum: a + b}; } };"
                     "function mark(t) { document.getElementById('n').textContent = t; }</script>"),
                   VString());
  ASSERT_TRUE(WaitFor(VWebAreaPage::kEndLoading));
  VString result;
  EXPECT_TRUE(page->CallFunction(V("shop.total"), V("[2, 3]"), result));
  EXPECT_EQ(result.ToUTF8(), "{\"sum\":5}");
  EXPECT_TRUE(page->CallFunction(V("mark"), V("[\"seen\"]"), result));
  EXPECT_EQ(result.ToUTF8(), "");  // undefined
  for (const char* bad : {"mark('owned'); mark", "mark(", "", "shop.", "1st", "a b"}) {
    EXPECT_FALSE(page->CallFunction(V(bad), V("[]"), result)) << bad;
    EXPECT_EQ(Run("document.getElementById('n').textContent"), "seen") << bad;
  }
  EXPECT_FALSE(page->CallFunction(V("nothing"), V("[]"), result));
  EXPECT_FALSE(page->CallFunction(V("shop"), V("[]"), result));  // not a function
  EXPECT_FALSE(page->ExecuteScript(V("throw new Error('no')"), result));
  told.clear();
  page->SetSecondFilters({{V("http://*"), true}});
  Run("document.getElementById('out').click()");
  ASSERT_TRUE(WaitFor(VWebAreaPage::kOpenedOutside));
  EXPECT_EQ(told.back().url.ToUTF8(), "http://example.com/x");
  EXPECT_EQ(page->GetLastFilteredURL().ToUTF8(), "http://example.com/x");
  EXPECT_EQ(page->GetCurrentURL().ToUTF8(), "about:blank");
  EXPECT_FALSE(page->GetPreference(VWebAreaPage::kPreferenceContextMenu));
  page->SetPreference(VWebAreaPage::kPreferenceContextMenu, true);
  page->SetPreference(7, false);
  EXPECT_TRUE(page->GetPreference(VWebAreaPage::kPreferenceContextMenu));
  EXPECT_FALSE(page->GetPreference(7));
}

// What a page of the folder loads for itself comes from the folder too: its own image, script
// and style load; an image or a script named by a file URL elsewhere, or by a path climbing out
// with escaped slashes, loads nothing; content given as text reaches none of the folder's files.
TEST_F(X11WebAreaPages, APageReadsItsOwnFilesAndNoOther) {
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='7' height='5'></svg>";
  Write(root / "site" / "pic.svg", svg);
  Write(root / "other" / "pic.svg", svg);
  Write(root / "site" / "own.js", "window.ownScript = 'ran';");
  Write(root / "other" / "out.js", "window.outScript = (window.outScript || '') + 'ran';");
  Write(root / "site" / "own.css", "#n { color: rgb(1, 2, 3); }");
  const std::string other = "file://" + (root / "other").string();
  Write(root / "site" / "sub.html",
        "<html><head><link rel='stylesheet' href='own.css'></head><body><p id='n'>x</p>"
        "<img id='own' src='pic.svg'><img id='abs' src='" + other + "/pic.svg'>"
        "<img id='climb' src='inner/..%2F..%2Fother%2Fpic.svg'><img id='etc' src='file:///etc/hostname'>"
        "<script src='own.js'></script><script src='" + other + "/out.js'></script>"
        "<script src='inner/..%2F..%2Fother/out.js'></script></body></html>");
  const char* const widths = "['own', 'abs', 'climb', 'etc'].map(function (id) {"
                             " var i = document.getElementById(id); return i.complete + ':' + i.naturalWidth; }).join()";
  for (const std::string& url : {std::string("sub.html"), WebAreaFileURL((root / "site" / "sub.html").string())}) {
    told.clear();
    ASSERT_TRUE(page->OpenURL(V(url.c_str())));
    ASSERT_TRUE(WaitFor(VWebAreaPage::kEndLoading, "/sub.html")) << url;
    EXPECT_TRUE(WaitForScript(widths, "true:7,true:0,true:0,true:0")) << url << ": " << Run(widths);
    EXPECT_EQ(Run("String(window.ownScript) + ',' + String(window.outScript)"), "ran,undefined") << url;
    EXPECT_EQ(Run("getComputedStyle(document.getElementById('n')).color"), "rgb(1, 2, 3)") << url;
    // Methods still see the page's file URL.
    EXPECT_EQ(page->GetCurrentURL().ToUTF8(), WebAreaFileURL((root / "site" / "sub.html").string()));
  }
  // A page beside it, reached by a link, reads the folder's files by its own relative paths.
  Write(root / "site" / "inner" / "b.html", "<img id='own' src='../pic.svg'>");
  Run("location.href = 'inner/b.html'");
  ASSERT_TRUE(WaitFor(VWebAreaPage::kEndLoading, "/inner/b.html"));
  EXPECT_TRUE(WaitForScript("document.getElementById('own').naturalWidth", "7"));
  // Content given as text, without a base, names the folder's image under any scheme: nothing.
  const std::string engineURL = "qzarea://" + (root / "site" / "pic.svg").string();
  page->SetContent(V(("<img id='a' src='" + engineURL + "'><img id='b' src='" +
                      WebAreaFileURL((root / "site" / "pic.svg").string()) + "'>").c_str()),
                   VString());
  ASSERT_TRUE(WaitFor(VWebAreaPage::kEndLoading, "about:blank"));
  EXPECT_TRUE(WaitForScript("['a', 'b'].map(function (id) { var i = document.getElementById(id);"
                            " return i.complete + ':' + i.naturalWidth; }).join()",
                            "true:0,true:0"));
}

// The page shows in a window of the program at the place it is given, follows it when it moves,
// and goes when hidden: read back from the screen. The window closed first, the page outlives it.
TEST_F(X11WebAreaPages, ThePageShowsInsideItsWindowWhereItIsPlaced) {
  std::string problem;
  std::unique_ptr<VX11WindowServer> server = VX11WindowServer::Open(std::string(), &problem);
  ASSERT_NE(server, nullptr) << problem;
  const WindowID window = server->CreateWindow(EWindowKind::Document, VRect(0, 0, 300, 200), V("Page"), 0);
  server->ShowWindow(window, true);
  ASSERT_TRUE(server->WaitUntilMapped(window, 10000));
  const uLONG8 native = server->GetNativeWindow(window);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window root = DefaultRootWindow(display);
  // Where the window shows (a window manager may have placed it).
  int left = 0, top = 0;
  Window child = 0;
  XTranslateCoordinates(display, Window(native), root, 0, 0, &left, &top, &child);
  auto pixel = [&](int x, int y) {
    XImage* image = XGetImage(display, root, left + x, top + y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long value = image ? XGetPixel(image, 0, 0) & 0xFFFFFF : 0;
    if (image) XDestroyImage(image);
    return value;
  };
  auto shows = [&](int x, int y, unsigned long value) {
    return Eventually([&] {
      server->Present(window);
      server->ProcessPendingXEvents();
      return pixel(x, y) == value;
    });
  };
  page->SetContent(V("<body style='margin: 0; background: #ff0000'></body>"), VString());
  ASSERT_TRUE(WaitFor(VWebAreaPage::kEndLoading));
  page->Place(native, VRect(20, 30, 100, 80), true);
  EXPECT_TRUE(shows(60, 70, 0xFF0000)) << "the page inside the window, at its place";
  EXPECT_EQ(pixel(10, 70), 0xFFFFFFu) << "the window beside it";
  page->Place(native, VRect(150, 30, 100, 80), true);
  EXPECT_TRUE(shows(200, 70, 0xFF0000)) << "moved";
  EXPECT_TRUE(shows(60, 70, 0xFFFFFF)) << "gone from where it was";
  page->Place(native, VRect(150, 30, 100, 80), false);
  EXPECT_TRUE(shows(200, 70, 0xFFFFFF)) << "hidden";
  page->Place(native, VRect(150, 30, 100, 80), true);
  EXPECT_TRUE(shows(200, 70, 0xFF0000)) << "shown again";
  // The window closed while the page is in it: the page is still there to be asked and closed.
  server->DestroyWindow(window);
  server->Sync();
  VString title;
  EXPECT_TRUE(page->ExecuteScript(V("'still ' + document.body.style.background.length"), title));
  page.reset();
  XCloseDisplay(display);
}

}  // namespace

// The monitor's graph lives beside the web areas: both are areas of a component of the program.
#include "forms/VFormContext.h"
#include "forms/objects/controls/VFormObject_MonitorGraph.h"
#include "forms/records/VFormRecords.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

namespace {

TEST(MonitorGraph, TheSeriesIsALineOverItsScaleInTheGraphsColour) {
  VFormContext form(nullptr, nullptr, nullptr, 0);
  std::unique_ptr<VComponentAreaRecord> record(NewComponentAreaRecord());
  record->bounds = LegacyRect{10, 10, 60, 110};
  struct Case {
    sLONG kind;
    std::vector<double> values;
    double scale;
    VColor ink;
  };
  // Half way up the graph (y 35 of 10 to 60), where it runs flat: on the scale given, or on the
  // largest value when none is.
  const Case cases[] = {
      {1, {5, 5}, 10, VColor(0, 90, 200)},
      {2, {5, 5, 10}, 0, VColor(200, 90, 0)},
      {1, {10, 10}, 20, VColor(0, 90, 200)},
  };
  for (const Case& c : cases) {
    VFormObject_MonitorGraph graph(&form, record.get(), 0);
    graph.SetGraphKind(c.kind);
    graph.SetSeries(c.values, c.scale);
    auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(120, 70));
    auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    gc->BeginUsingContext();
    graph.Draw(gc.Get(), 1);
    gc->EndUsingContext();
    EXPECT_EQ(surface->GetPixelColor(30, 34), c.ink) << c.kind;
    EXPECT_EQ(surface->GetPixelColor(30, 35), c.ink) << c.kind;
    EXPECT_EQ(surface->GetPixelColor(30, 20), VColor(255, 255, 255)) << c.kind;
    EXPECT_EQ(surface->GetPixelColor(5, 5).GetAlpha(), 0) << "nothing drawn outside the graph";
  }
  // A figure at its top or at 0 runs inside the frame (y 10 and 59), not under it.
  for (auto [value, y] : {std::pair{10.0, 13}, std::pair{0.0, 56}}) {
    VFormObject_MonitorGraph graph(&form, record.get(), 0);
    graph.SetGraphKind(1);
    graph.SetSeries({value, value}, 10);
    auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(120, 70));
    auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    gc->BeginUsingContext();
    graph.Draw(gc.Get(), 1);
    gc->EndUsingContext();
    EXPECT_EQ(surface->GetPixelColor(30, y), VColor(0, 90, 200)) << value;
  }
}

}  // namespace

namespace {

// An area whose name asks for an engine that is not here, beside the two that are.
class WebAreaEngines : public formtests::FormObjectsFixture {
 protected:
  void SetUp() override {
    Open(R"(<base name="Web" uuid="5A1E0C0DE0000000000000000000F0E1">
      <table name="Person"><field name="name" type="10"/></table></base>)",
         std::map<std::string, std::string>{{"forms/Areas.json", R"({
      "name": "Areas", "width": 320, "height": 200,
      "pages": [{"objects": [
        {"class": "webArea", "name": "wShown", "rect": [10, 10, 90, 150], "url": "vShownURL"},
        {"class": "pluginArea", "name": "wKit", "rect": [10, 160, 90, 310], "format": "!webk"},
        {"class": "pluginArea", "name": "wNone", "rect": [100, 10, 190, 150], "format": "!webx",
         "variable": "vNone"},
        {"class": "button", "name": "bPush", "rect": [150, 200, 180, 300], "variable": "bPush", "title": "Push"}
      ]}]})"}});
    ASSERT_NE(Load("Areas", false), nullptr);
  }
};

}  // namespace

TEST_F(WebAreaEngines, AnAreaWithoutEngineDoesNothingAndAnswersNeutralValues) {
  auto* shown = Object<VFormObject_WebView>("wShown");
  auto* kit = Object<VFormObject_WebView>("wKit");
  auto* none = Object<VFormObject_WebView>("wNone");
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(kit, nullptr);
  ASSERT_NE(none, nullptr) << "every web engine name makes a web area";
  // Headless there is no browser engine, whatever the name: no area is live.
  for (VFormObject_WebView* area : {shown, kit, none}) {
    area->Loaded(0);
    EXPECT_FALSE(area->IsLive());
    EXPECT_EQ(area->GetPage(), nullptr);
  }
  // Nothing opens, nothing is reported, the variables stay as they were.
  for (VFormObject_WebView* area : {shown, none}) {
    area->OpenURL(V("about:blank"));
    area->SetContent(V("<p>x</p>"), VString());
    EXPECT_FALSE(area->Update(true));
    area->ProcessPendingEvents();
    VString url, text;
    sLONG code = -1;
    area->GetLastError(url, text, code);
    EXPECT_TRUE(url.IsEmpty());
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(area->GetLastFilteredURL().IsEmpty());
  }
  EXPECT_TRUE(none->GetPublishedMethods().empty()) << "no page, no bridge";
  // A second load keeps it without engine.
  none->Loaded(0);
  EXPECT_EQ(none->GetPage(), nullptr);
  // Each shows a no-entry sign in its middle.
  auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(320, 200));
  auto context = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
  none->Draw(context.Get(), 0);
  shown->Draw(context.Get(), 0);
  context->Flush();
  EXPECT_PIXEL(*surface, 80, 145, VColor(200, 30, 30));  // the bar
  EXPECT_PIXEL(*surface, 80, 131, VColor(200, 30, 30));  // the ring
  EXPECT_PIXEL(*surface, 80, 138, VColor(255, 255, 255));
  EXPECT_PIXEL(*surface, 80, 50, VColor(200, 30, 30));  // the bar of the area of the web engine name
}

TEST_F(WebAreaEngines, TheToolboxAsksForTheNativeViewOfAWebAreaByName) {
  const auto& view = GetToolboxFormObjectActions().webAreaView;
  ASSERT_TRUE(view) << "the form objects install it";
  struct Case {
    const char* name;
    int16_t error;
  };
  // Headless no area shows a page: a web area answers no view, without an error.
  for (const Case& c : {Case{"wShown", 0}, Case{"wNone", 0}, Case{"bPush", -3}, Case{"wMissing", -2}, Case{"", -2}}) {
    void* native = &native;
    EXPECT_EQ(view(form.get(), V(c.name), &native), c.error) << c.name;
    EXPECT_EQ(native, nullptr) << c.name;
  }
}
