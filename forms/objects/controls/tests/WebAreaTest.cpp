// Web areas without a browser engine: the URL a method gives made into one the area can open, the
// local files it may read (never out of its folder), its filters, and pages whose scripts call the
// published methods through "$qz", with their history and notifications.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "forms/objects/controls/VFormObject_WebView.h"
#include "forms/objects/controls/VWebAreaPage.h"
#include "forms/objects/controls/WebAreaURL.h"
#include "forms/objects/controls/tests/FormControlsFixture.h"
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

// A host that publishes Greet and Add.
struct Host : IWebAreaBridgeHost {
  std::vector<VString> GetPublishedMethods() override { return {V("Greet"), V("Add")}; }
  bool IsPublishedMethod(const VString& name) override { return name == V("Greet") || name == V("Add"); }
};

class WebAreaPages : public WebAreaFolder {
 protected:
  std::string Run(VWebAreaPage& page, const char* script) {
    VString result;
    page.ExecuteScript(V(script), result);
    return result.ToUTF8();
  }
  Host host;
};

TEST_F(WebAreaPages, ScriptsCallOnlyThePublishedMethodsAndGetTheirResults) {
  VWebAreaPage page(folder, &host);
  page.SetContent(V("<p id='out'>none</p>"), V("about:blank"));
  // The names listed are the published ones; "$qz" cannot be replaced or deleted.
  EXPECT_EQ(Run(page, "Object.keys($qz).join(',')"), "Greet,Add");
  EXPECT_EQ(Run(page, "$qz = 1; delete $qz; typeof $qz"), "object");
  EXPECT_EQ(Run(page, "typeof $qz.Secret"), "undefined");
  EXPECT_EQ(Run(page, "$qz.Greet === $qz.Greet"), "false");  // a new method object each time
  // A call is queued with its arguments; a last function waits for the result.
  EXPECT_EQ(Run(page, "String($qz.Add(1, 'two', {three: 3}))"), "null");
  Run(page, "$qz.Greet(function (r) { document.getElementById('out').textContent = 'got ' + r; })");
  Run(page, "$qz.Greet('x', function (r) { document.getElementById('out').textContent += '/' + typeof r; })");
  // A function elsewhere than last, and the host's own entry with a name not published: refused.
  EXPECT_NE(Run(page, "try { $qz.Add(function () {}, 1); 'sent' } catch (e) { e.message }"), "sent");
  EXPECT_EQ(Run(page, "__qzCall('Secret', '[]', 0)"), "0");
  std::vector<VWebAreaPage::MethodCall> calls = page.TakeMethodCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].method.ToUTF8(), "Add");
  EXPECT_EQ(calls[0].arguments.ToUTF8(), "[1,\"two\",{\"three\":3}]");
  EXPECT_EQ(calls[0].callback, 0);
  EXPECT_EQ(calls[1].arguments.ToUTF8(), "[]");
  EXPECT_GT(calls[1].callback, 0);
  page.DeliverResult(calls[1].callback, V("\"Hello\""));
  EXPECT_EQ(page.GetPageText().ToUTF8(), "got Hello");
  // A method that returned nothing: the function gets undefined.
  page.DeliverResult(calls[2].callback, VString());
  EXPECT_EQ(page.GetPageText().ToUTF8(), "got Hello/undefined");
  EXPECT_TRUE(page.TakeMethodCalls().empty());
}

TEST_F(WebAreaPages, PagesLoadIntoAHistoryAndTellWhatHappened) {
  VWebAreaPage page(folder, &host);
  Write(root / "site" / "a.html",
        "<html><head><title>First &amp; best</title></head><body><h1>A</h1><p id='n'>one</p>"
        "<button onclick=\"document.getElementById('n').textContent = 'two'\">Go</button>"
        "<a href='inner/b.html'>next</a><script>document.getElementById('n').textContent += '!'</script></body></html>");
  ASSERT_TRUE(page.OpenURL(V("a.html")));
  EXPECT_EQ(page.GetTitle().ToUTF8(), "First & best");
  EXPECT_EQ(page.GetPageText().ToUTF8(), "A\none!\nGo\nnext");
  std::vector<VWebAreaPage::Block> blocks = page.GetBlocks();
  ASSERT_EQ(blocks.size(), 4u);
  page.Activate(2);  // the button
  EXPECT_EQ(page.GetBlocks()[1].text.ToUTF8(), "two");
  std::vector<sLONG> codes;
  for (const auto& n : page.TakeNotifications()) codes.push_back(n.code);
  EXPECT_EQ(codes, (std::vector<sLONG>{47, 48, 49}));
  // The link opens the page beside it; back and forward go through the history.
  page.Activate(3);
  EXPECT_EQ(page.GetPageText().ToUTF8(), "B");
  EXPECT_TRUE(page.CanGoBack());
  EXPECT_TRUE(page.GoBack());
  EXPECT_EQ(page.GetCurrentURL().ToUTF8(), "a.html");
  EXPECT_TRUE(page.CanGoForward());
  EXPECT_EQ(page.GetHistory(1).size(), 1u);
  page.TakeNotifications();
  // Out of the folder, missing, or filtered: not loaded, the page stays, and it is told.
  EXPECT_FALSE(page.OpenURL(V("../other/secret.txt")));
  EXPECT_FALSE(page.OpenURL(V("missing.html")));
  page.SetFilters({{V("*inner*"), false}});
  EXPECT_FALSE(page.OpenURL(V("inner/b.html")));
  EXPECT_EQ(page.GetCurrentURL().ToUTF8(), "a.html");
  std::vector<VWebAreaPage::Notification> told = page.TakeNotifications();
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0].code, 50);
  EXPECT_EQ(told[0].errorCode, 403);
  EXPECT_EQ(told[1].errorCode, 404);
  EXPECT_EQ(told[2].code, 51);
  EXPECT_EQ(page.GetLastFilteredURL().ToUTF8(), "inner/b.html");
  VString url, text;
  sLONG code = 0;
  page.GetLastError(url, text, code);
  EXPECT_EQ(url.ToUTF8(), "missing.html");
  EXPECT_EQ(code, 404);
}

// The page's functions called by name with JSON arguments; a text that is no name is refused
// before it reaches the script (it would run as code).
TEST_F(WebAreaPages, FunctionsAreCalledByNameOnly) {
  VWebAreaPage page(folder, &host);
  page.SetContent(V("<p id='n'>x</p><script>var shop = { total: function (a, b) { return {sum: a + b}; } };"
                    "function mark(t) { document.getElementById('n').textContent = t; }</script>"),
                  V("about:blank"));
  VString result;
  EXPECT_TRUE(page.CallFunction(V("shop.total"), V("[2, 3]"), result));
  EXPECT_EQ(result.ToUTF8(), "{\"sum\":5}");
  EXPECT_TRUE(page.CallFunction(V("mark"), V("[\"seen\"]"), result));
  EXPECT_EQ(result.ToUTF8(), "");  // undefined
  EXPECT_EQ(page.GetPageText().ToUTF8(), "seen");
  for (const char* bad : {"mark('owned'); mark", "mark(", "", "shop.", "1st", "a b"}) {
    EXPECT_FALSE(page.CallFunction(V(bad), V("[]"), result)) << bad;
    EXPECT_EQ(page.GetPageText().ToUTF8(), "seen") << bad;
  }
  EXPECT_FALSE(page.CallFunction(V("nothing"), V("[]"), result));
  EXPECT_FALSE(page.CallFunction(V("shop"), V("[]"), result));  // not a function
}

// Links the second filters send outside are told (event 52) and not opened; the history keeps
// its pages' titles, goes home and is forgotten but for the page shown; preferences are kept.
TEST_F(WebAreaPages, OutsideLinksHistoryTitlesAndPreferences) {
  VWebAreaPage page(folder, &host);
  Write(root / "site" / "a.html", "<title>Home</title><a href='inner/b.html'>in</a><a href='http://example.com/x'>out</a>");
  Write(root / "site" / "inner" / "b.html", "<title>Bee</title><p>B</p>");
  ASSERT_TRUE(page.OpenURL(V("a.html")));
  page.SetSecondFilters({{V("http://*"), true}});
  page.TakeNotifications();
  page.Activate(1);  // out
  EXPECT_EQ(page.GetCurrentURL().ToUTF8(), "a.html");
  std::vector<VWebAreaPage::Notification> told = page.TakeNotifications();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].code, 52);
  EXPECT_EQ(told[0].url.ToUTF8(), "http://example.com/x");
  EXPECT_EQ(page.GetLastFilteredURL().ToUTF8(), "http://example.com/x");
  page.Activate(0);  // in: not sent outside
  EXPECT_EQ(page.GetTitle().ToUTF8(), "Bee");
  EXPECT_EQ(page.GetHistory(0), std::vector<VString>{V("a.html")});
  EXPECT_EQ(page.GetHistoryTitles(0), std::vector<VString>{V("Home")});
  EXPECT_FALSE(page.IsLoading());
  EXPECT_TRUE(page.GoHome());
  EXPECT_EQ(page.GetTitle().ToUTF8(), "Home");
  EXPECT_EQ(page.GetHistoryTitles(1), std::vector<VString>{V("Bee")});
  page.ForgetHistory();
  EXPECT_FALSE(page.CanGoBack());
  EXPECT_FALSE(page.CanGoForward());
  EXPECT_EQ(page.GetCurrentURL().ToUTF8(), "a.html");
  EXPECT_FALSE(page.GetPreference(VWebAreaPage::kPreferenceContextMenu));
  page.SetPreference(VWebAreaPage::kPreferenceContextMenu, true);
  page.SetPreference(7, false);
  EXPECT_TRUE(page.GetPreference(VWebAreaPage::kPreferenceContextMenu));
  EXPECT_FALSE(page.GetPreference(7));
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

static auto* const gPictor = ::testing::AddGlobalTestEnvironment(new PictorTestEnvironment);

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
         "variable": "vNone"}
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
  for (VFormObject_WebView* area : {shown, kit, none}) area->Loaded(0);
  EXPECT_TRUE(shown->IsLive());
  EXPECT_TRUE(kit->IsLive());
  ASSERT_NE(shown->GetPage(), nullptr);
  EXPECT_FALSE(none->IsLive());
  EXPECT_EQ(none->GetPage(), nullptr);
  // Nothing opens, nothing is reported, the variables stay as they were.
  none->OpenURL(V("about:blank"));
  none->SetContent(V("<p>x</p>"), VString());
  EXPECT_FALSE(none->Update(true));
  none->ProcessPendingEvents();
  VString url, text;
  sLONG code = -1;
  none->GetLastError(url, text, code);
  EXPECT_TRUE(url.IsEmpty());
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(none->GetLastFilteredURL().IsEmpty());
  EXPECT_TRUE(none->GetPublishedMethods().empty()) << "no page, no bridge";
  // A second load keeps it without engine.
  none->Loaded(0);
  EXPECT_EQ(none->GetPage(), nullptr);
  // It shows a no-entry sign in its middle; the area with an engine shows its (empty) page.
  auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(320, 200));
  auto context = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
  none->Draw(context.Get(), 0);
  shown->Draw(context.Get(), 0);
  context->Flush();
  EXPECT_PIXEL(*surface, 80, 145, VColor(200, 30, 30));  // the bar
  EXPECT_PIXEL(*surface, 80, 131, VColor(200, 30, 30));  // the ring
  EXPECT_PIXEL(*surface, 80, 138, VColor(255, 255, 255));
  EXPECT_PIXEL(*surface, 80, 50, VColor(255, 255, 255));
}
