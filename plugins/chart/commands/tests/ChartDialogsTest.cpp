// The option dialogs through the host's dialog services: a host whose forms keep their variables
// by name and whose steps play what a user does.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <algorithm>
#include <string>
#include <vector>

#include "plugins/chart/area/ChartPrint.h"
#include "plugins/chart/commands/ChartCommandKit.h"
#include "plugins/chart/commands/ChartMenus.h"
#include "plugins/chart/commands/tests/ChartCommandsFixture.h"
#include "plugins/chart/dialogs/ChartDialogs.h"
#include "plugins/chart/dialogs/ChartGraphCreation.h"
#include "plugins/chart/dialogs/ChartStrings.h"
#include "plugins/chart/document/ChartFile.h"
#include "plugins/chart/render/Chart3D.h"
#include "plugins/chart/render/ChartGraphs.h"

namespace {

// One form at a time: its variables, what the plug-in asked of its objects and the user's steps
// (each acts on the variables and names the object acted on; "bOK" validates, "bCancel" cancels).
struct FakeForms {
  std::string form, title;
  std::map<std::string, int32_t> longs;
  std::map<std::string, double> reals;
  std::map<std::string, std::string> texts;
  std::map<std::string, std::vector<std::string>> arrays;
  std::map<std::string, double> minimums;
  std::map<std::string, bool> enterable, enabled;
  std::deque<std::function<std::string(FakeForms&)>> steps;
  std::vector<std::string> alerts;
  int32_t confirmAnswer = 2;
  std::string chosenPath;  // the file dialogs' answer; empty: cancelled
  std::string clipboard;   // the text on the clipboard
  std::map<std::string, std::string> files;  // the application's folder
  QzDialogEventProc proc = nullptr;  // the step's event procedure
  std::map<std::string, QzDialogAreaProc> areas;
  std::vector<std::string> redraws;
  // The plug-in's procedure told of a form event on an object.
  void Tell(const std::string& object, int16_t code) {
    uint8_t name[32];
    name[0] = uint8_t(object.size());
    std::memcpy(name + 1, object.data(), object.size());
    if (proc) proc(7, 0, name, code, 0);
  }
  // The drop being told: the object dropped on, the one dragged from and whether of this dialog.
  struct {
    bool underway = false, same = false;
    std::string target, source;
  } drop;
  void Drop(const std::string& source, const std::string& target, bool same = true) {
    drop = {true, same, target, source};
    Tell(target, 16);
    drop = {};
  }
  std::vector<std::string> fileDialogs;
  bool closed = false;
  bool dying = false;  // the process is being ended (414)

  static std::string Name(const QzHostCallBlock* b) { return std::string(reinterpret_cast<const char*>(b->name + 1), b->name[0]); }
  static std::string Text(const QzHostCallBlock* b) {
    return std::string(reinterpret_cast<const char*>(b->variableArea + 1), b->variableArea[0]);
  }
  static void PutText(QzHostCallBlock* b, const std::string& t) {
    b->variableArea[0] = uint8_t(t.size());
    std::memcpy(b->variableArea + 1, t.data(), t.size());
  }
  static double Real(const QzHostCallBlock* b) {
    double v = 0;
    std::memcpy(&v, b->real, sizeof v);
    return v;
  }

  void Answer(int16_t s, QzHostCallBlock* b) {
    if (s == QZ_HOST_FILE_DIALOG) {
      fileDialogs.push_back(std::string(b->param1 ? "save " : "open ") + Name(b));
      auto* out = static_cast<QzBlock*>(b->handle);
      b->flag = !chosenPath.empty();
      if (b->flag) {
        out->data = std::malloc(chosenPath.size());
        std::memcpy(out->data, chosenPath.data(), chosenPath.size());
        out->size = int64_t(chosenPath.size());
      }
      return;
    }
    if (s == QZ_HOST_CLIPBOARD && b->param1 == QZ_CLIPBOARD_GET && b->long1 == QZ_CLIPBOARD_KIND('T', 'E', 'X', 'T')) {
      auto* out = static_cast<QzBlock*>(b->handle);
      b->error = clipboard.empty() ? int16_t(1) : int16_t(0);
      if (!clipboard.empty()) {
        out->data = std::malloc(clipboard.size());
        std::memcpy(out->data, clipboard.data(), clipboard.size());
        out->size = int64_t(clipboard.size());
      }
      return;
    }
    // One table, Sales: a quarter (text), two reals and a date.
    static const std::pair<const char*, int32_t> kFields[] = {{"quarter", 0}, {"north", 1}, {"south", 1}, {"day", 4}};
    auto putName = [b](const std::string& n) {
      b->name[0] = uint8_t(n.size());
      std::memcpy(b->name + 1, n.data(), n.size());
    };
    if (s == 127) return void(b->flag = files.count(Name(b)) != 0);
    if (s == 101) {
      const auto* data = static_cast<const QzBlock*>(b->handle);
      files[Name(b)] = std::string(static_cast<const char*>(data->data), size_t(data->size));
      return;
    }
    if (s == 9) return void(b->long1 = 1);
    if (s == 10) return void(b->long1 = b->param1 == 1 ? 4 : 0);
    if (s == 11 && b->param1 == 1) return void(putName("Sales"));
    if (s == 12 && b->param1 == 1 && b->param2 >= 1 && b->param2 <= 4) {
      b->long1 = kFields[b->param2 - 1].second;
      b->long4 = 0;
      return void(putName(kFields[b->param2 - 1].first));
    }
    if (s == 414) return void(b->flag = dying);
    if (s < 200 || s > 252) {
      b->error = -1;
      return;
    }
    const std::string name = Name(b);
    switch (s) {
      case 200: b->long1 = 7; return;
      case 201: form = name, title = Text(b), b->long1 = 7; return;
      case 202: closed = true; return;
      case 203: {
        proc = b->long4 == QZ_DIALOG_PROC_TAG ? reinterpret_cast<QzDialogEventProc>(b->handle) : nullptr;
        std::string hit = steps.empty() ? "bCancel" : steps.front()(*this);
        if (!steps.empty()) steps.pop_front();
        static const std::set<std::string> kEnding = {"bOK", "bCancel", "vOk", "vOK", "vCancel", "vDiscard"};
        // The answer's layout: accepted at offset 8, finished at 9; both while the process dies.
        auto* raw = reinterpret_cast<uint8_t*>(b);
        raw[9] = kEnding.count(hit) != 0 || dying;
        raw[8] = (raw[9] && hit != "bCancel" && hit != "vCancel") || dying;
        b->name[0] = uint8_t(hit.size());
        std::memcpy(b->name + 1, hit.data(), hit.size());
        return;
      }
      case 207:
        b->longValue = longs[name];
        return;
      case 208: longs[name] = b->longValue; return;
      case 209: std::memcpy(b->real, &reals[name], sizeof(double)); return;
      case 210: reals[name] = Real(b); return;
      case 211: {
        auto a = arrays.find(name);
        if (a != arrays.end()) {
          const int32_t k = longs[name];
          PutText(b, k >= 1 && size_t(k) <= a->second.size() ? a->second[size_t(k - 1)] : "");
        } else {
          PutText(b, texts[name]);
        }
        return;
      }
      case 212: texts[name] = Text(b); return;
      case 214: {
        const std::string text = Text(b);
        const size_t at = name.find('@');
        b->flag = at == std::string::npos ? text == name : text.compare(0, at, name, 0, at) == 0;
        return;
      }
      case 218: {
        const auto& a = arrays[name];
        PutText(b, b->long2 >= 1 && size_t(b->long2) <= a.size() ? a[size_t(b->long2 - 1)] : "");
        return;
      }
      case 228: arrays[name].clear(), longs[name] = 0; return;
      case 239: arrays[name].clear(), longs[name] = 0; return;
      case 240:
      case 229: {
        auto& a = arrays[name];
        const std::string value = s == 240 ? std::to_string(b->longValue) : Text(b);
        if (b->long2 >= 1 && size_t(b->long2) <= a.size()) a[size_t(b->long2 - 1)] = value;
        else a.push_back(value);
        return;
      }
      case 219: {
        const auto& a = arrays[name];
        b->longValue = b->long2 >= 1 && size_t(b->long2) <= a.size() ? std::atoi(a[size_t(b->long2 - 1)].c_str()) : 0;
        return;
      }
      case 242: b->longValue = int32_t(arrays[name].size()); return;
      case 243: {
        auto& a = arrays[name];
        if (b->long2 >= 1 && size_t(b->long2) <= a.size())
          a.erase(a.begin() + (b->long2 - 1), a.begin() + std::min<size_t>(a.size(), size_t(b->long2 - 1 + b->long3)));
        return;
      }
      case 204: enabled[name] = b->flag != 0; return;
      case 237:
        if (!drop.underway) return void(b->error = -1);
        b->flag = drop.same;
        b->name[0] = uint8_t(drop.target.size());
        std::memcpy(b->name + 1, drop.target.data(), drop.target.size());
        return PutText(b, drop.source);
      case 221: areas[name] = reinterpret_cast<QzDialogAreaProc>(b->handle); return;
      case 244: redraws.push_back(name); return;
      case 249: alerts.push_back(Text(b)); return;
      case 250: alerts.push_back(Text(b)), b->longValue = confirmAnswer; return;
      case 251: enterable[name] = b->flag != 0; return;
      case 252:
        if (b->flag) minimums[name] = Real(b);
        else minimums.erase(name);
        return;
      default: return;  // enabling, visibility, updates: nothing the tests read
    }
  }
};

class ChartDialogs : public ChartCommands {
 public:
  void SetUp() override {
    ChartCommands::SetUp();
    fHost.services = [this](int16_t s, QzHostCallBlock* b) { forms.Answer(s, b); };
  }
  // A graph of the type, selected alone in a new area.
  int32_t SelectedGraph(int type = 2) {
    area = NewArea();
    const int32_t id = ColumnChart(area, type);
    FindArea(area)->selection = {id};
    graph = Graph(area, id);
    return id;
  }
  void Menu(int32_t command) {
    Call c;
    c.L(area).L(command);
    Run(19, c);
  }
  // The file opened in a new area holds the document.
  bool ReopensEqual(const std::string& path, const ChartDocument& document) {
    const int32_t reopened = NewArea();
    Call open;
    open.L(reopened).S(path).I(0);
    return Code(2, open) == 0 && *FindArea(reopened)->document == document;
  }
  FakeForms forms;
  int32_t area = 0;
  GraphRecord* graph = nullptr;
};

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Accept(FakeForms&) { return "bOK"; }

TEST_F(ChartDialogs, CancellingChangesNeitherGraphNorDocumentNorUndo) {
  SelectedGraph();
  ChartArea& a = *FindArea(area);
  a.edit.undoKind = 4;
  a.modified = false;
  const GraphRecord before = *graph;
  for (int32_t command : {4006, 14002}) {
    forms.steps = {[](FakeForms& f) {
                     f.longs["vrb6"] = 1;
                     f.reals["vEdMin"] = -3;
                     return std::string("vrb6");
                   },
                   [](FakeForms&) { return std::string("bCancel"); }};
    Menu(command);
    EXPECT_TRUE(forms.closed);
    forms.closed = false;
  }
  EXPECT_TRUE(*graph == before);
  EXPECT_FALSE(a.modified);
  EXPECT_EQ(a.edit.undoKind, 4);
}

TEST_F(ChartDialogs, ADyingProcessChangesNothingThoughItsLastStepReadsAccepted) {
  SelectedGraph();
  ChartArea& a = *FindArea(area);
  a.modified = false;
  const GraphRecord before = *graph;
  forms.dying = true;
  forms.steps = {[](FakeForms& f) {
    f.longs["vrb6"] = 1;
    f.reals["vEdMin"] = -3;
    return std::string("bOK");
  }};
  Menu(4006);
  EXPECT_TRUE(forms.closed);
  EXPECT_TRUE(*graph == before);
  EXPECT_FALSE(a.modified);
}

TEST_F(ChartDialogs, LogarithmicAxisNeverTakesTheLogarithmOfZero) {
  SelectedGraph();
  ChartArea& a = *FindArea(area);
  a.edit.undoKind = 4;
  forms.steps = {[](FakeForms& f) {
                   f.longs["vLog"] = 1;
                   f.reals["vEdMin"] = 0;
                   return std::string("vLog");
                 },
                 [](FakeForms& f) {
                   // The rule shows the floor and the form refuses less.
                   EXPECT_EQ(f.reals["vEdMin"], 0.0001);
                   EXPECT_EQ(f.minimums["vEdMin"], 0.0001);
                   f.longs["vChMin"] = 0;
                   f.longs["vChMax"] = 0;
                   f.reals["vEdMax"] = 1000;
                   return std::string("bOK");
                 }};
  Menu(14002);
  EXPECT_EQ(forms.form, "ct_2DAxisValues");
  const AxisScale s = GetAxisScale(*graph);
  EXPECT_EQ(s.scaleMode, kScaleLog);
  EXPECT_FALSE(s.autoMinimum);
  EXPECT_DOUBLE_EQ(s.axisMinimum, -4);
  EXPECT_DOUBLE_EQ(s.axisMaximum, 3);
  EXPECT_TRUE(a.modified);
  EXPECT_EQ(a.edit.undoKind, kUndoNone);
}

TEST_F(ChartDialogs, OrientationItemsAndStepFields) {
  // Item 6 stores 5, item 3 stores 3, item 4 stores 2.
  for (auto [item, code] : {std::pair{6, 5}, {3, 3}, {4, 2}}) {
    SelectedGraph();
    forms.steps = {[item = item](FakeForms& f) {
                     f.longs["vLiOrient"] = item;
                     return std::string("bOK");
                   }};
    Menu(14002);
    EXPECT_EQ(graph->rec[532 + 26 + 1], code) << "item " << item;
  }
  // Typing into a step field clears its automatic box; the step is stored once it is off.
  SelectedGraph();
  forms.steps = {[](FakeForms& f) {
                   EXPECT_EQ(f.longs["vChMinor"], 1);
                   f.reals["vEdMinor"] = 2.5;
                   return std::string("vEdMinor");
                 },
                 [](FakeForms& f) {
                   EXPECT_EQ(f.longs["vChMinor"], 0);
                   return std::string("bOK");
                 }};
  Menu(14002);
  const AxisScale s = GetAxisScale(*graph);
  EXPECT_FALSE(s.autoMinorStep);
  EXPECT_DOUBLE_EQ(s.minorStep, 2.5);
}

TEST_F(ChartDialogs, LegendPlacesAndNames) {
  struct Case {
    int place;
    uint8_t side, align, column;
  };
  for (const Case c : {Case{6, 3, 4, 1}, Case{1, 2, 1, 0}}) {
    SelectedGraph();
    forms.steps = {[c](FakeForms& f) {
                     f.longs["vrb" + std::to_string(c.place)] = 1;
                     return "vrb" + std::to_string(c.place);
                   },
                   [](FakeForms& f) {
                     EXPECT_EQ(f.longs["vDisplay"], 1);
                     f.longs["vList"] = 2;
                     return std::string("vList");
                   },
                   [](FakeForms& f) {
                     EXPECT_EQ(f.texts["vTitle"], "S");
                     f.texts["vTitle"] = "South";
                     return std::string("vChange");
                   },
                   Accept};
    Menu(4006);
    EXPECT_EQ(forms.form, "ct_Legend");
    EXPECT_EQ(graph->rec[230], c.side);
    EXPECT_EQ(graph->rec[231], c.align);
    EXPECT_EQ(graph->rec[227], c.column);
    EXPECT_EQ(graph->rec[226], 1);
    ASSERT_GE(graph->legendItems.size(), 2u);
    EXPECT_EQ(BlockText(graph->legendItems[1].name), "South");
  }
}

TEST_F(ChartDialogs, ColumnOptionsOfA3DChart) {
  SelectedGraph(100);
  forms.steps = {[](FakeForms& f) {
                   EXPECT_EQ(f.longs.count("vCatVal"), 1u);
                   f.longs["vCatVal"] = 40;
                   f.longs["SerGap"] = 1;
                   return std::string("bOK");
                 }};
  Menu(4010);
  EXPECT_EQ(forms.form, "ct_3DColumnOptions");
  EXPECT_EQ(forms.title, ChartString(14507, 10));
  const std::vector<int16_t> o = GetTypeOptions3D(*graph);
  ASSERT_GE(o.size(), 6u);
  EXPECT_EQ(o[3], 40);
  EXPECT_EQ(o[2], 1);
}

TEST(ChartDialogTexts, NumberFormatsAndAlerts) {
  uint8_t date = 9, time = 9;
  NumberFormatCodes(ChartString(14511, 20), date, time);
  EXPECT_EQ(date, 2);
  EXPECT_EQ(time, 0);
  NumberFormatCodes(ChartString(14511, 26), date, time);
  EXPECT_EQ(date, 0);
  EXPECT_EQ(time, 2);
  // The same text in another case is no predefined format.
  std::string other = ChartString(14511, 20);
  for (char& ch : other) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  NumberFormatCodes(other, date, time);
  EXPECT_EQ(date, 0);
  EXPECT_EQ(NumberFormatItem(other), 1);
  EXPECT_EQ(NumberFormatItem(ChartString(14511, 3)), 4);
  EXPECT_EQ(ErrorAlertText(-48), ChartString(14520, 5));
  EXPECT_EQ(ErrorAlertText(-200), ChartString(14520, 1) + " -200");
  EXPECT_EQ(ErrorAlertText(30), ChartString(14521, 30));
  EXPECT_EQ(ErrorAlertText(1003), ChartErrorText(1003));  // a damaged document says so
  EXPECT_EQ(ChartMenuItems(14546).size(), 6u);
}

TEST_F(ChartDialogs, ConfirmationDismissedAnswersTwo) {
  forms.confirmAnswer = 2;
  EXPECT_EQ(AskConfirmation(1), 2);
  forms.confirmAnswer = 1;
  EXPECT_EQ(AskConfirmation(1), 1);
  EXPECT_EQ(ShowErrorAlert(-48), 2);
  ASSERT_EQ(forms.alerts.size(), 3u);
  EXPECT_EQ(forms.alerts.back(), ChartString(14520, 5));
}

TEST_F(ChartDialogs, SaveWithoutAFileSavesAsAndAFailedWriteKeepsTheOldFile) {
  SelectedGraph();
  ChartArea& a = *FindArea(area);
  a.modified = true;
  const std::string folder = std::filesystem::temp_directory_path() / ("chartsave" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  forms.chosenPath = folder + "/Sales.QCT";
  Menu(1003);  // save, with no file yet
  ASSERT_EQ(forms.fileDialogs.size(), 1u);
  EXPECT_EQ(forms.fileDialogs[0], "save Untitled");
  EXPECT_EQ(a.path, forms.chosenPath);
  EXPECT_FALSE(a.modified);
  EXPECT_TRUE(ReopensEqual(forms.chosenPath, *a.document));
  // Saved again in place, with no dialog.
  Menu(1003);
  EXPECT_EQ(forms.fileDialogs.size(), 1u);
  // A save as whose write fails keeps the old file, the document's file and its changes.
  const std::string old = FileBytes(forms.chosenPath);
  a.modified = true;
  forms.chosenPath = folder + "/missing/Sales.QCT";
  Menu(1005);
  EXPECT_EQ(a.path, folder + "/Sales.QCT");
  EXPECT_TRUE(a.modified);
  ASSERT_EQ(forms.alerts.size(), 1u);
  EXPECT_EQ(FileBytes(folder + "/Sales.QCT"), old);
  // A cancelled dialog says nothing.
  forms.chosenPath.clear();
  Menu(1005);
  EXPECT_EQ(forms.alerts.size(), 1u);
  std::filesystem::remove_all(folder);
}

// New and Open replace the document only once its changes are saved or given up: cancelled, it
// stays as it was; an opened document is as saved. Import adds a picture file's picture to the
// document shown, and takes no chart document for a picture.
TEST_F(ChartDialogs, NewOpenAndImportFromTheFileMenu) {
  SelectedGraph();
  ChartArea& a = *FindArea(area);
  a.document->rec[doc::kDocPref2] = 1;  // ask before changes are lost
  const std::string folder = std::filesystem::temp_directory_path() / ("chartopen" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  forms.chosenPath = folder + "/Sales.QCT";
  Menu(1004);  // saved as
  a.modified = true;
  forms.steps = {[](FakeForms&) { return std::string("vCancel"); }};
  Menu(1001);
  EXPECT_EQ(forms.form, "ct_SaveChanges");
  EXPECT_EQ(a.document->objects.size(), 1u);
  EXPECT_TRUE(a.modified);
  forms.steps = {[](FakeForms&) { return std::string("vDiscard"); }};
  Menu(1001);
  EXPECT_TRUE(a.document->objects.empty());
  EXPECT_FALSE(a.modified);
  EXPECT_TRUE(a.path.empty());
  // Open: nothing to ask about a document without changes; the file chosen comes back as saved.
  forms.form.clear();
  Menu(1002);
  EXPECT_EQ(forms.form, "");
  EXPECT_EQ(a.document->objects.size(), 1u);
  EXPECT_TRUE(ReopensEqual(folder + "/Sales.QCT", *a.document));
  EXPECT_FALSE(a.modified);
  EXPECT_EQ(forms.fileDialogs.back(), "open ");
  // Import: a chart document is no picture; a PICT file's picture is added.
  Menu(1013);
  ASSERT_FALSE(forms.alerts.empty());
  EXPECT_EQ(forms.alerts.back(), ChartString(14521, 17));
  EXPECT_EQ(a.document->objects.size(), 1u);
  vuzorere::QDPicture picture;
  picture.frame = {0, 0, 20, 30};
  const std::vector<uint8_t> bytes = picture.Serialize();
  std::string pict(512, '\0');
  pict.append(bytes.begin(), bytes.end());
  forms.chosenPath = folder + "/Square.pict";
  std::ofstream(forms.chosenPath, std::ios::binary) << pict;
  Menu(1013);
  ASSERT_EQ(a.document->objects.size(), 2u);
  EXPECT_EQ(a.document->objects.back()->Kind(), kPicture);
  EXPECT_TRUE(a.modified);
  std::filesystem::remove_all(folder);
}

// The file system refuses the save part way through its bytes (the process may write no more
// than half the old file's size): the old file stays whole, the document keeps its file and its
// changes, and no part-written file is left beside it.
TEST_F(ChartDialogs, ASaveWhoseWriteFailsMidwayKeepsTheOldFile) {
  SelectedGraph();
  ChartArea& a = *FindArea(area);
  const std::string folder = std::filesystem::temp_directory_path() / ("chartmidway" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  forms.chosenPath = folder + "/Sales.QCT";
  a.modified = true;
  Menu(1004);
  ASSERT_FALSE(a.modified);
  const std::string old = FileBytes(forms.chosenPath);
  ASSERT_GT(old.size(), 64u);
  ColumnChart(area, 2);  // a change that makes the new file longer than the old one
  a.modified = true;
  struct rlimit was {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit cut = was;
  cut.rlim_cur = rlim_t(old.size() / 2);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
  Menu(1003);  // saved in place: the write stops with half of it on disk
  setrlimit(RLIMIT_FSIZE, &was);
  std::signal(SIGXFSZ, oldSignal);
  EXPECT_EQ(forms.fileDialogs.size(), 1u);
  ASSERT_EQ(forms.alerts.size(), 1u);
  EXPECT_EQ(a.path, forms.chosenPath);
  EXPECT_TRUE(a.modified);
  EXPECT_EQ(FileBytes(forms.chosenPath), old);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"Sales.QCT"});
  // With room again the same save writes the new document, which reads back equal.
  Menu(1003);
  EXPECT_FALSE(a.modified);
  EXPECT_TRUE(ReopensEqual(forms.chosenPath, *a.document));
  std::filesystem::remove_all(folder);
}

// Asked for, printing shows its progress in a window titled with the document's name: the name,
// or, printing once per record, the record printed of how many; the window goes at the end.
TEST_F(ChartDialogs, PrintingShowsItsProgressWhenAskedFor) {
  SelectedGraph();
  FakePrinter printer;
  std::vector<std::string> shown;
  fHost.services = [&](int16_t s, QzHostCallBlock* b) {
    if (printer.Answer(s, b)) return;
    if (s == 6) return void(b->long1 = 2);  // two records selected
    if (s == 8 || s == 3) return;            // the first, the next
    forms.Answer(s, b);
    if (s == 212 && FakeForms::Name(b) == "vText") shown.push_back(FakeForms::Text(b));
  };
  Call quiet;
  quiet.L(area).I(0).I(0);
  ASSERT_EQ(Code(56, quiet), 0);
  EXPECT_TRUE(forms.form.empty());
  Call print;
  print.L(area).I(1).I(0);
  ASSERT_EQ(Code(56, print), 0);
  EXPECT_EQ(printer.pages.size(), 2u);
  EXPECT_EQ(forms.form, "ct_PrintProgress");
  EXPECT_EQ(forms.title, ChartString(14512, 1));
  EXPECT_EQ(shown, std::vector<std::string>{"Printing " + ChartString(14512, 1)});
  EXPECT_TRUE(forms.closed);
  shown.clear();
  forms.closed = false;
  FindArea(area)->areaName = "Sales";
  Call merge;
  merge.L(area).I(1).I(1).I(0);
  ASSERT_EQ(Code(57, merge), 0);
  EXPECT_EQ(forms.title, "Sales");
  EXPECT_EQ(shown, (std::vector<std::string>{"Printing Sales", "Printing record 1 of 2", "Printing record 2 of 2"}));
  EXPECT_TRUE(forms.closed);
}

// The File menu prints through the program's print job form: the copies typed there are printed,
// a cancelled form prints nothing and says nothing; printing once per record first asks for the
// table in the merge dialog. Without a page setup nothing is asked.
TEST_F(ChartDialogs, TheFileMenuPrintsWhatThePrintJobFormAsks) {
  SelectedGraph();
  FakePrinter printer;
  std::vector<std::string> opened;
  fHost.services = [&](int16_t s, QzHostCallBlock* b) {
    if (printer.Answer(s, b)) return;
    if (s == 6) return void(b->long1 = 3);  // three records selected
    if (s == 8 || s == 3) return;            // the first, the next
    if (s == 201) opened.push_back(FakeForms::Name(b));
    forms.Answer(s, b);
  };
  auto copies = [](const char* n) {
    return [n](FakeForms& f) {
      EXPECT_EQ(f.texts["vCopies"], "1");
      f.texts["vCopies"] = n;
      return std::string("bOK");
    };
  };
  forms.steps = {copies("2")};
  Menu(1009);
  EXPECT_EQ(opened, (std::vector<std::string>{"PrintJob", "ct_PrintProgress"}));
  EXPECT_EQ(printer.pages.size(), 2u);
  // Cancelled, or typed as no number of copies: nothing, or the one copy.
  opened.clear();
  forms.steps = {[](FakeForms&) { return std::string("bCancel"); }};
  Menu(1009);
  EXPECT_EQ(opened, std::vector<std::string>{"PrintJob"});
  EXPECT_EQ(printer.pages.size(), 2u);
  EXPECT_TRUE(forms.alerts.empty());
  forms.steps = {copies("none")};
  Menu(1009);
  EXPECT_EQ(printer.pages.size(), 3u);
  // Once per record of the table chosen in the merge dialog.
  opened.clear();
  forms.steps = {[](FakeForms& f) {
                   f.longs["vList"] = 1;
                   return std::string("vList");
                 },
                 Accept, copies("1")};
  Menu(1010);
  EXPECT_EQ(opened, (std::vector<std::string>{"ct_MergeSelection", "PrintJob", "ct_PrintProgress"}));
  EXPECT_EQ(printer.pages.size(), 6u);
  opened.clear();
  FindArea(area)->document->hasPrintRecord = false;
  Menu(1009);
  Menu(1010);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(printer.pages.size(), 6u);
}

// Page setup through the program's form: the document's letter page with its quarter-inch
// margins opens as such; A4 across with margins of 10 mm gives pages of 785 x 538 points.
// Margins that leave no page change nothing.
TEST_F(ChartDialogs, PageSetupSizesThePagesPrinted) {
  SelectedGraph();
  forms.steps = {[](FakeForms& f) {
    EXPECT_EQ(f.texts["vPaper"], "Letter");
    EXPECT_EQ(f.texts["vOrientation"], "1");
    EXPECT_EQ(f.texts["vMarginLeft"], "6");
    f.texts["vPaper"] = "A4";
    f.texts["vOrientation"] = "2";
    for (const char* m : {"vMarginTop", "vMarginLeft", "vMarginBottom", "vMarginRight"}) f.texts[m] = "10";
    return std::string("bOK");
  }};
  Menu(1008);
  EXPECT_EQ(forms.form, "PageSetup");
  EXPECT_EQ(PrintPageSize(*FindArea(area)->document), std::make_pair(785.0, 538.0));
  EXPECT_TRUE(FindArea(area)->modified);
  forms.steps = {[](FakeForms& f) {
    EXPECT_EQ(f.texts["vPaper"], "A4");
    EXPECT_EQ(f.texts["vOrientation"], "2");
    f.texts["vOrientation"] = "1";  // 595 points across, less 2 x 100 mm
    f.texts["vMarginLeft"] = "100";
    f.texts["vMarginRight"] = "100";
    return std::string("bOK");
  }};
  Menu(1008);
  EXPECT_EQ(PrintPageSize(*FindArea(area)->document), std::make_pair(785.0, 538.0));
}

TEST_F(ChartDialogs, ExportingNothingIsToldAndWritesNothing) {
  SelectedGraph();
  FindArea(area)->selection.clear();
  forms.chosenPath = "/nonexistent/never.pict";
  Menu(1014);  // the selection as a picture
  ASSERT_EQ(forms.alerts.size(), 1u);
  EXPECT_EQ(forms.alerts[0], ChartString(14521, 15));
  const int32_t empty = NewArea();
  area = empty;
  Menu(1015);  // the whole drawing, which is empty
  ASSERT_EQ(forms.alerts.size(), 2u);
  EXPECT_EQ(forms.alerts[1], ChartString(14521, 16));
  EXPECT_TRUE(forms.fileDialogs.empty());
}

}  // namespace

namespace {

TEST_F(ChartDialogs, PieLabelsAndTips) {
  // A pie's labels at position 7 open with item 3; item 2 stores 4.
  SelectedGraph(6);
  graph->rec[378] = 7;
  forms.steps = {[](FakeForms& f) {
                   EXPECT_EQ(f.longs["vPosition"], 3);
                   EXPECT_EQ(f.arrays["vPosition"].size(), 4u);
                   f.longs["vPosition"] = 2;
                   return std::string("bOK");
                 }};
  Menu(4009);
  EXPECT_EQ(forms.form, "ct_Values");
  EXPECT_EQ(graph->rec[378], 4);
  // A column chart at the pie's own position opens with no item.
  SelectedGraph();
  graph->rec[378] = 7;
  forms.steps = {[](FakeForms& f) {
                   EXPECT_EQ(f.longs["vPosition"], 0);
                   return std::string("bCancel");
                 }};
  Menu(4009);
  EXPECT_EQ(graph->rec[378], 7);
  // Every tip shown opens ticked (a box holds 1, not the option's bit), the value's choices
  // enabled with it; OK as it opened keeps them all. Only the category: the value's choices off.
  for (uint8_t shown : {uint8_t(7), uint8_t(1)}) {
    SelectedGraph();
    graph->rec[130] = shown;
    forms.steps = {[shown](FakeForms& f) {
      EXPECT_EQ(f.longs["vCat"], shown & 1);
      EXPECT_EQ(f.longs["vSer"], shown >> 1 & 1);
      EXPECT_EQ(f.longs["vVal"], shown >> 2 & 1);
      EXPECT_EQ(f.enabled["vFormat"], (shown & 4) != 0);
      return std::string("bOK");
    }};
    Menu(4017);
    EXPECT_EQ(graph->rec[130], shown);
  }
  // Tips with only the series name store flags 2; clearing the value's box disables its choices.
  SelectedGraph();
  graph->rec[130] = 7;
  forms.steps = {[](FakeForms& f) {
                   f.longs["vCat"] = 0;
                   f.longs["vVal"] = 0;
                   return std::string("vVal");
                 },
                 [](FakeForms& f) {
                   EXPECT_FALSE(f.enterable["vName"]);
                   return std::string("bOK");
                 }};
  Menu(4017);
  EXPECT_EQ(forms.form, "ct_Tips");
  EXPECT_EQ(graph->rec[130], 2);
}

}  // namespace

namespace {

TEST_F(ChartDialogs, GridLinesTitlesAndTheCategoryAxis) {
  // A hidden major grid leaves "vMajor" as the form has it; the shown minor one opens checked.
  SelectedGraph();
  graph->rec[460 + 36 + 18] = 0;
  graph->rec[460 + 36] = 1;
  forms.steps = {[](FakeForms& f) {
                   EXPECT_EQ(f.longs.count("vMajor"), 0u);
                   EXPECT_EQ(f.longs["vMinor"], 1);
                   f.longs["vMajor"] = 1;
                   f.longs["vMinor"] = 0;
                   return std::string("bOK");
                 }};
  Menu(15002);  // grid lines of the value axis
  EXPECT_EQ(forms.form, "ct_GridLines");
  EXPECT_EQ(graph->rec[460 + 36 + 18], 1);
  EXPECT_EQ(graph->rec[460 + 36], 0);
  // The value axis's title: its text, place 2 and the quarter turn of item 4.
  forms.steps = {[](FakeForms& f) {
                   f.texts["vName"] = "Tons";
                   f.longs["vPos"] = 3;
                   f.longs["vOrient"] = 4;
                   return std::string("bOK");
                 }};
  Menu(16002);
  EXPECT_EQ(forms.form, "ct_Titles");
  EXPECT_EQ(graph->rec[584 + 30], 2);
  EXPECT_EQ(graph->rec[584 + 30 + 1], 2);
  EXPECT_EQ(BlockText(graph->partBlocks.at(6)), "Tons");
  // Typing an interval clears its automatic box.
  graph->rec[128] = 1;
  forms.steps = {[](FakeForms& f) {
                   EXPECT_EQ(f.longs["vChFreq"], 1);
                   f.longs["vFreq"] = 2;
                   return std::string("vFreq");
                 },
                 Accept};
  Menu(14001);
  EXPECT_EQ(forms.form, "ct_2DAxisCategory");
  EXPECT_EQ(graph->rec[128], 0);
  EXPECT_EQ(graph->rec[126], 2);
  EXPECT_EQ(graph->rec[400 + 29], 5);
}

}  // namespace

namespace {

TEST_F(ChartDialogs, The3DViewPreviewFollowsItsRulers) {
  SelectedGraph(100);
  std::vector<uint32_t> pixels(200 * 120, 0x00FFFFFFu);
  forms.steps = {[&](FakeForms& f) {
                   EXPECT_EQ(f.areas.count("us1"), 1u);
                   f.longs["rulh"] = 60;
                   f.Tell("rulh", 4);
                   EXPECT_EQ(f.longs["vHoriz"], 60);
                   EXPECT_EQ(f.redraws, std::vector<std::string>{"us1"});
                   // The preview draws a sample of the graph's type into the area's offscreen.
                   QzAreaOffscreen offscreen{pixels.data(), 200, 200, 120};
                   QzAreaEvent update{};
                   update.what = QZ_AREA_UPDATE;
                   update.picture = &offscreen;
                   const int16_t rect[4] = {0, 0, 120, 200};
                   f.areas["us1"](0, 0, rect, &update);
                   EXPECT_NE(update.message, QZ_DIALOG_NOT_HANDLED);
                   QzAreaEvent click{};
                   click.what = QZ_AREA_MOUSE_DOWN;
                   f.areas["us1"](0, 0, rect, &click);
                   EXPECT_EQ(click.message, QZ_DIALOG_NOT_HANDLED);
                   // Typing an elevation moves its ruler.
                   f.longs["vVert"] = 25;
                   f.Tell("vVert", 20);
                   EXPECT_EQ(f.longs["rulv"], 25);
                   return std::string("bOK");
                 }};
  Menu(4008);
  EXPECT_EQ(forms.form, "ct_3DView");
  EXPECT_EQ(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0xFFFFFF; }) > 500,
            true);
  EXPECT_EQ(GetAt<int32_t>(graph->rec.data(), graph3d::kRotation), 60 * 65536);
  EXPECT_EQ(GetAt<int32_t>(graph->rec.data(), graph3d::kElevation), 25 * 65536);
}

TEST_F(ChartDialogs, ValueDialogsShowWholePoints) {
  // A radius of 1.4 points opens as 1; validating 3 stores 3072.
  int32_t radius = 1434;
  forms.steps = {[](FakeForms& f) {
                   EXPECT_EQ(f.longs["vRound"], 1);
                   f.longs["vRound"] = 3;
                   f.Tell("vRound", 20);
                   EXPECT_EQ(f.redraws.back(), "us1");
                   return std::string("bOK");
                 }};
  EXPECT_TRUE(RunRoundCornersDialog(radius));
  EXPECT_EQ(radius, 3072);
  // A line width of a quarter point opens as 0, and 0 is kept.
  int32_t width = 256;
  forms.steps = {[](FakeForms& f) {
                   EXPECT_EQ(f.longs["vWidth"], 0);
                   return std::string("bOK");
                 }};
  EXPECT_TRUE(RunLineWidthDialog(width));
  EXPECT_EQ(width, 0);
  // Cancelled, the width stays.
  width = 2048;
  forms.steps = {[](FakeForms& f) {
                   f.longs["vWidth"] = 9;
                   return std::string("bCancel");
                 }};
  EXPECT_FALSE(RunLineWidthDialog(width));
  EXPECT_EQ(width, 2048);
  // Format 20 of the list is date format 2, format 26 time format 2.
  for (auto [k, date, time] : {std::tuple{20, 2, 0}, {26, 0, 2}}) {
    uint8_t dateFormat = 9, timeFormat = 9;
    std::string format;
    forms.steps = {[k = k](FakeForms& f) {
                     EXPECT_EQ(f.arrays["vList"].size(), 29u);
                     f.longs["vList"] = k;
                     return std::string("vList");
                   },
                   Accept};
    EXPECT_TRUE(RunFieldFormatDialog(dateFormat, timeFormat, format));
    EXPECT_EQ(dateFormat, date);
    EXPECT_EQ(timeFormat, time);
    EXPECT_EQ(format, ChartString(14511, k));
  }
}

}  // namespace

namespace {

TEST_F(ChartDialogs, AutoSaveOffersWhatWasNotTried) {
  SelectedGraph();
  ChartArea& a = *FindArea(area);
  a.autoSavePending = true;
  std::vector<int> modes;
  const FieldStore failing = [&](ChartArea&, int mode) {
    modes.push_back(mode);
    return int16_t(-34);
  };
  // Bound to table 0: never stored, still pending, nothing asked.
  a.boundTable = 0;
  a.boundField = 2;
  EXPECT_FALSE(AutoSave(a, failing));
  EXPECT_TRUE(modes.empty());
  EXPECT_TRUE(a.autoSavePending);
  // The picture fails: data only and a file are offered, the first chosen; the data fails too:
  // only the file is left, and cancelling ends it.
  a.boundTable = 2;
  a.autoSaveMode = 1;
  forms.steps = {[&](FakeForms& f) {
                   EXPECT_EQ(f.form, "ct_AutoSaveError");
                   EXPECT_EQ(f.longs["vData"], 1);
                   f.longs["vPict"] = 0;
                   return std::string("bOK");
                 },
                 [&](FakeForms& f) {
                   EXPECT_EQ(f.longs["vFile"], 1);
                   EXPECT_EQ(f.longs["vData"], 0);
                   return std::string("bCancel");
                 }};
  EXPECT_FALSE(AutoSave(a, failing));
  EXPECT_EQ(modes, (std::vector<int>{1, 2}));
  EXPECT_TRUE(a.autoSavePending);
  // Declined, the same document is tried again without asking (the form's end follows the focus
  // loss); a change asks anew.
  forms.steps.clear();
  const int opened = fHost.asked[-201];
  EXPECT_FALSE(AutoSave(a, failing));
  EXPECT_EQ(fHost.asked[-201], opened);
  EXPECT_EQ(modes, (std::vector<int>{1, 2, 1}));
  EXPECT_TRUE(a.autoSavePending);
  Modified(a);
  forms.steps = {[&](FakeForms& f) {
    EXPECT_EQ(f.form, "ct_AutoSaveError");
    return std::string("bCancel");
  }};
  EXPECT_FALSE(AutoSave(a, failing));
  EXPECT_EQ(fHost.asked[-201], opened + 1);
  EXPECT_EQ(modes, (std::vector<int>{1, 2, 1, 1}));
  // A store that succeeds ends the pending save.
  const FieldStore working = [&](ChartArea&, int mode) {
    modes.push_back(mode);
    return int16_t(0);
  };
  a.autoSaveMode = 0;
  EXPECT_TRUE(AutoSave(a, working));
  EXPECT_EQ(modes.back(), 3);
  EXPECT_FALSE(a.autoSavePending);
  EXPECT_FALSE(AutoSave(a, working));  // nothing changed since
}

// "The document in a file" keeps the document in the file chosen, named with the documents'
// extension when the name given has none; the field is not asked about again for it (Done after
// the focus loss asks nothing).
TEST_F(ChartDialogs, AutoSaveIntoAFileKeepsTheDocumentThere) {
  SelectedGraph();
  ChartArea& a = *FindArea(area);
  a.boundTable = 2;
  a.boundField = 2;
  a.autoSaveMode = 1;
  Modified(a);
  const FieldStore failing = [](ChartArea&, int) { return int16_t(-34); };
  const std::string folder = std::filesystem::temp_directory_path() / ("chartkeep" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  forms.chosenPath = folder + "/vChart";
  forms.steps = {[](FakeForms& f) {
    f.longs["vPict"] = 0;
    f.longs["vData"] = 0;
    f.longs["vFile"] = 1;
    return std::string("bOK");
  }};
  EXPECT_FALSE(AutoSave(a, failing));
  EXPECT_EQ(forms.fileDialogs.size(), 1u);
  EXPECT_TRUE(ReopensEqual(folder + "/vChart.QCT", *a.document));
  EXPECT_FALSE(std::filesystem::exists(folder + "/vChart"));
  const int opened = fHost.asked[-201];
  forms.steps.clear();
  AutoSave(a, failing);
  EXPECT_EQ(fHost.asked[-201], opened);
  EXPECT_EQ(forms.fileDialogs.size(), 1u);
  std::filesystem::remove_all(folder);
}

TEST_F(ChartDialogs, CancellingTheCloseOfAModifiedStandaloneAreaAnswers122) {
  FormArea standalone{*this};
  QzAreaEvent e{};
  e.what = QZ_AREA_CREATE;
  e.when = UINT32_MAX;  // a window of its own
  QzAreaEventBlock block{&e, standalone.rect.data(), standalone.name.data(), &standalone.slot};
  ChartEntry(1, &block, &fData, &fResult);
  ChartArea* a = FindArea(standalone.Reference());
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->standalone);
  a->document->rec[doc::kDocPref2] = 1;
  Modified(*a);
  forms.steps = {[](FakeForms&) { return std::string("vCancel"); }};
  EXPECT_EQ(standalone.Send(QZ_AREA_CLOSE).message, QZ_AREA_REFUSES_CLOSE);
  EXPECT_EQ(forms.form, "ct_SaveChanges");
  EXPECT_NE(FindArea(standalone.Reference()), nullptr);
  // Discarding closes it; so does the host's close that leaves no choice to cancel.
  forms.steps = {[](FakeForms&) { return std::string("vDiscard"); }};
  standalone.Send(QZ_AREA_CLOSE);
  EXPECT_EQ(standalone.slot, nullptr);
}

TEST_F(ChartDialogs, SaveChangesAnswers) {
  for (auto [button, answer] : {std::pair{"vOk", 1}, {"vCancel", 2}, {"vDiscard", 3}}) {
    forms.steps = {[button = std::string(button)](FakeForms& f) {
      EXPECT_NE(f.texts["vMessage"].find("\"Sales\"?"), std::string::npos);
      return button;
    }};
    EXPECT_EQ(RunSaveChangesDialog("Sales", true), answer) << button;
  }
  EXPECT_EQ(forms.form, "ct_SaveChanges");
  EXPECT_EQ(forms.title, "");
}

}  // namespace

namespace {

// What a picture area draws into an offscreen of 40 x 20: the pixels of the dialog's colour
// (magenta) and the others.
std::pair<int, int> PictureColours(FakeForms& f, const std::string& name) {
  std::vector<uint32_t> pixels(40 * 20, 0x00FFFFFFu);
  QzAreaOffscreen offscreen{pixels.data(), 40, 40, 20};
  QzAreaEvent update{};
  update.what = QZ_AREA_UPDATE;
  update.picture = &offscreen;
  const int16_t rect[4] = {0, 0, 20, 40};
  if (!f.areas.count(name)) return {0, 0};
  f.areas[name](0, 0, rect, &update);
  const int face = int(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFFFFFFu) == 0xFF00FFu; }));
  return {face, int(pixels.size()) - face};
}

TEST_F(ChartDialogs, ChartTypeOfAGraphsKind) {
  SelectedGraph();
  forms.steps = {[](FakeForms& f) {
                   // Each type's button has its picture: a small graph of the type on the
                   // dialog's colour.
                   for (int n = 1; n <= 7; ++n) {
                     const auto [face, drawn] = PictureColours(f, "vPict" + std::to_string(n));
                     EXPECT_GT(face, 0) << n;
                     if (n != 7) {
                       EXPECT_GT(drawn, 20) << n;  // a picture chart has no pictures yet
                     }
                   }
                   EXPECT_EQ(f.longs["type1"], 1);
                   f.longs["type3"] = 1;
                   return std::string("type3");
                 },
                 Accept};
  Menu(4001);
  EXPECT_EQ(forms.form, "ct_ChartType");
  EXPECT_EQ(graph->Type(), 4);
  // A 3D graph has no seventh type: the button leaves the type.
  SelectedGraph(100);
  forms.steps = {[](FakeForms& f) {
                   EXPECT_GT(PictureColours(f, "vPict1").second, 20);
                   EXPECT_EQ(PictureColours(f, "vPict7"), std::make_pair(40 * 20, 0)) << "no seventh type";
                   return std::string("type7");
                 },
                 Accept};
  Menu(4001);
  EXPECT_EQ(graph->Type(), 100);
}

// The host's Unicode services: the titles objects were given (340, by object name).
struct TitleRecorder {
  static inline std::map<std::string, std::string> titles;
  static int32_t Entry(int16_t selector, QzHostCallBlockUni* block) {
    if (selector != -340 || !block->legacy.flag) return 0;
    auto text = [](const uint16_t* units) {
      std::string out;
      for (; *units; ++units) out += char(*units);
      return out;
    };
    titles[text(block->string)] = text(block->name);
    return 0;
  }
};

// Each type's button reads its type in the graph's kind; a type the data cannot show is told
// and the graph keeps its own.
TEST_F(ChartDialogs, ChartTypeButtonsNameTheirKindsTypesAndARefusedTypeIsTold) {
  Globals()->hostUnicode = &TitleRecorder::Entry;
  area = NewArea();
  Array categories(std::vector<std::string>{"Q1", "Q2", "Q3"});
  Array names(std::vector<std::string>{"Sales"});
  Array values(std::vector<double>{12, 30, 21});
  Call c;
  c.L(area).I(100).I(2).Y(&categories.a).Y(&names.a).Y(&values.a).ResultL();
  Run(27, c);
  const int32_t id = c.Long(6);
  ASSERT_NE(id, -32000);
  Call select;
  select.L(area).L(id).I(1);
  ASSERT_EQ(Code(75, select), 0);
  graph = Graph(area, id);
  TitleRecorder::titles.clear();
  forms.steps = {[](FakeForms& f) {
                   f.longs["type4"] = 1;
                   return std::string("type4");
                 },
                 Accept};
  Menu(4001);
  const std::map<std::string, std::string> deep = {{"type1", "3D column"},  {"type2", "3D area"},
                                                   {"type3", "3D line"},    {"type4", "3D surface"},
                                                   {"type5", "3D triangle"}, {"type6", "3D spike"}};
  EXPECT_EQ(TitleRecorder::titles, deep);
  EXPECT_EQ(graph->Type(), 100);
  ASSERT_EQ(forms.alerts.size(), 1u);
  EXPECT_EQ(forms.alerts[0], ChartString(14521, 29));
  // So is the 3D type menu's surface item.
  Call surface;
  surface.L(area).L(13004);
  EXPECT_EQ(Code(19, surface), 29);
  EXPECT_EQ(graph->Type(), 100);
  EXPECT_EQ(forms.alerts.size(), 2u);
  // A flat graph's buttons read the flat types; line stands for both of its types.
  SelectedGraph();
  TitleRecorder::titles.clear();
  forms.steps = {[](FakeForms&) { return std::string("bCancel"); }};
  Menu(4001);
  const std::map<std::string, std::string> flat = {{"type1", "Column"}, {"type2", "Pie"},   {"type3", "Line"},
                                                   {"type4", "Area"},   {"type5", "XY"},    {"type6", "Polar"},
                                                   {"type7", "Picture"}};
  EXPECT_EQ(TitleRecorder::titles, flat);
  Globals()->hostUnicode = nullptr;
}

}  // namespace

namespace {

std::string PickField(FakeForms& f, int k) {
  f.longs["vListF"] = k;
  f.Tell("vListF", 13);
  return std::string();
}

TEST_F(ChartDialogs, GraphCreationSlotsAndHints) {
  area = NewArea();
  // An XY chart: one pair of lists is incomplete with hint 21; two of equal length complete it.
  forms.steps = {[](FakeForms& f) {
                   // The twelve types' pictures, the last one a 3D spike chart.
                   for (const char* picture : {"vPict1", "vPict12"}) EXPECT_GT(PictureColours(f, picture).second, 20) << picture;
                   f.longs["typeE"] = 1;
                   return std::string("typeE");
                 },
                 [](FakeForms& f) { return PickField(f, 1); },  // the X slot
                 [](FakeForms& f) { return PickField(f, 2); },  // the X list
                 [](FakeForms& f) {
                   EXPECT_EQ(f.texts["vMessage"], ChartString(14512, 21));
                   EXPECT_FALSE(f.enabled["vOK"]);
                   return PickField(f, 3);  // the Y list, now as long
                 },
                 [](FakeForms& f) {
                   EXPECT_TRUE(f.enabled["vOK"]);
                   EXPECT_EQ(f.texts["vMessage"], "");
                   EXPECT_EQ(f.arrays["vXAxisLst"], std::vector<std::string>{"[Sales]north"});
                   // A text field is refused on a value list.
                   PickField(f, 1);
                   EXPECT_EQ(f.arrays["vYAxisLst"].size(), 1u);
                   return std::string("bCancel");
                 }};
  Call dialog;
  dialog.L(area).I(0).ResultL();
  Run(500, dialog);
  EXPECT_EQ(forms.form, "ct_GraphCreation");
  EXPECT_EQ(dialog.Long(2), 20);
  // Style 5 of a column chart becomes 1 on a line chart, and stays 1 back on columns.
  GraphCreationChoice choice;
  forms.steps = {[](FakeForms& f) {
                   f.longs["stylE"] = 1;
                   return std::string("stylE");
                 },
                 [](FakeForms&) { return std::string("typeB"); },
                 [](FakeForms& f) {
                   EXPECT_EQ(f.longs["stylE"], 0);
                   EXPECT_EQ(f.longs["stylA"], 1);
                   return std::string("typeA");
                 },
                 Accept};
  GraphCreationSource none;
  EXPECT_TRUE(RunGraphCreationDialog(none, choice));
  EXPECT_EQ(choice.type, 2);
  EXPECT_EQ(choice.style, 1);
  // The clipboard's table: turning "vClip" on lists its columns.
  forms.clipboard = "Quarter\tNorth\tSouth\rQ1\t5\t7\rQ2\t6\t8\r";
  forms.steps = {[](FakeForms& f) {
                   EXPECT_TRUE(f.enabled["vClip"]);
                   f.longs["vClip"] = 1;
                   return std::string("vClip");
                 },
                 [](FakeForms& f) {
                   EXPECT_EQ(f.arrays["vListF"], (std::vector<std::string>{"Quarter", "North", "South"}));
                   EXPECT_FALSE(f.enabled["vListT"]);
                   PickField(f, 1);
                   PickField(f, 2);
                   PickField(f, 3);
                   return std::string("bOK");
                 }};
  Call made;
  made.L(area).I(0).ResultL();
  Run(500, made);
  EXPECT_EQ(made.Long(2), 0);
  ASSERT_EQ(Document(area).objects.size(), 1u);
  EXPECT_EQ(Document(area).objects[0]->graph->SeriesCount(), 2);
}

TEST_F(ChartDialogs, GraphCreationFieldsGoWhereTheyAreDropped) {
  GraphCreationSource source;
  source.tables = {{1, "Sales"}};
  source.fields = [](int16_t) {
    return std::vector<GraphCreationSource::Field>{{1, 0, "quarter"}, {2, 1, "north"}, {3, 1, "south"}};
  };
  GraphCreationChoice choice;
  forms.steps = {[](FakeForms& f) {
                   // A click only selects a field.
                   f.longs["vListF"] = 2;
                   return std::string("vListF");
                 },
                 [](FakeForms& f) {
                   EXPECT_EQ(f.texts["vXAxis"], "");
                   EXPECT_TRUE(f.arrays["vListYAxis"].empty());
                   f.Drop("vListF", "vListYAxis");
                   f.longs["vListF"] = 1;
                   f.Drop("vListF", "vXAxis");
                   EXPECT_EQ(f.texts["vXAxis"], "[Sales]quarter");
                   EXPECT_EQ(f.arrays["vListYAxis"], std::vector<std::string>{"[Sales]north"});
                   // Nothing is placed by a drop from another object or another dialog, on what
                   // is no slot, nor a text field on a value slot.
                   f.longs["vListF"] = 3;
                   f.Drop("vListT", "vListYAxis");
                   f.Drop("vListF", "vListYAxis", false);
                   f.Drop("vListF", "vListF");
                   f.Drop("vListF", "vMessage");
                   f.longs["vListF"] = 1;
                   f.Drop("vListF", "vListYAxis");
                   EXPECT_EQ(f.arrays["vListYAxis"], std::vector<std::string>{"[Sales]north"});
                   EXPECT_EQ(f.arrays["vXAxisLst"].size() + f.arrays["vYAxisLst"].size(), 0u);
                   EXPECT_EQ(f.texts["vMessage"], "");
                   EXPECT_TRUE(f.enabled["vOK"]);
                   return std::string("bOK");
                 }};
  ASSERT_TRUE(RunGraphCreationDialog(source, choice));
  EXPECT_EQ(choice.xField, 1);
  EXPECT_EQ(choice.series, std::vector<int16_t>{2});
}

}  // namespace

namespace {

TEST_F(ChartDialogs, OptionsOfThe3DTypes) {
  // The 3D area: the series take 30 % as a thickness.
  SelectedGraph(102);
  forms.steps = {[](FakeForms& f) {
                   EXPECT_EQ(f.longs["vSerVal"], 75);
                   EXPECT_EQ(f.longs["vSerGap"], 1);
                   f.longs["vSerGap"] = 0;
                   f.longs["vSerWidth"] = 1;
                   f.longs["vSerVal"] = 30;
                   return std::string("bOK");
                 }};
  Menu(4010);
  EXPECT_EQ(forms.form, "ct_3DAreaOptions");
  EXPECT_EQ(GetTypeOptions3D(*graph), (std::vector<int16_t>{2, 0, 30}));
  // The spike: square markers.
  SelectedGraph(105);
  forms.steps = {[](FakeForms& f) {
                   EXPECT_EQ(f.longs["vOval"], 1);
                   f.longs["vOval"] = 0;
                   return std::string("bOK");
                 }};
  Menu(4010);
  EXPECT_EQ(GetTypeOptions3D(*graph), (std::vector<int16_t>{1, 1}));
}

}  // namespace

namespace {

TEST_F(ChartDialogs, ACopyBesideTheApplication) {
  SelectedGraph();
  ChartArea& a = *FindArea(area);
  a.areaName = "Sales";
  a.modified = true;
  Menu(1006);
  ASSERT_EQ(forms.files.count("Sales_.QCT"), 1u);
  // The same bytes as the document file.
  const Bytes stream = WriteChartStream(*a.document);
  EXPECT_EQ(forms.files["Sales_.QCT"], std::string(stream.begin(), stream.end()));
  EXPECT_TRUE(a.modified);  // a copy leaves the document's own state
  EXPECT_TRUE(a.path.empty());
  // There already: replaced only when the user agrees.
  forms.files["Sales_.QCT"] = "old";
  forms.confirmAnswer = 2;
  Menu(1006);
  EXPECT_EQ(forms.files["Sales_.QCT"], "old");
  forms.confirmAnswer = 1;
  Menu(1006);
  EXPECT_NE(forms.files["Sales_.QCT"], "old");
}

}  // namespace

namespace {

TEST_F(ChartDialogs, PreferencesTakeSizesOfAtLeast72PointsAndWholePagesInThePreview) {
  SelectedGraph();
  forms.steps = {[](FakeForms& f) {
                   // Typing 10 shows 72.
                   f.longs["vWidth"] = 10;
                   f.Tell("vWidth", 20);
                   EXPECT_EQ(f.longs["vWidth"], 72);
                   // Dragged from the first page to the preview's third column and second row
                   // (cells 7 x 9 for a page taller than wide): 3 x 2 pages of 576 x 756, shown in
                   // the fields at the release. A move outside the area changes nothing.
                   const int16_t rect[4] = {100, 50, 220, 230};
                   auto mouse = [&](uint16_t what, int16_t h, int16_t v) {
                     QzAreaEvent e{};
                     e.what = what;
                     e.whereH = h;
                     e.whereV = v;
                     f.areas["us1"](0, 0, rect, &e);
                     return e.message;
                   };
                   EXPECT_EQ(mouse(QZ_AREA_MOUSE_OVER, 60, 110), QZ_DIALOG_NOT_HANDLED) << "no press yet";
                   f.redraws.clear();
                   mouse(QZ_AREA_MOUSE_DOWN, 52, 102);
                   mouse(QZ_AREA_MOUSE_OVER, 50 + 7 * 2 + 3, 100 + 9 + 4);
                   mouse(QZ_AREA_MOUSE_OVER, 240, 300);
                   EXPECT_EQ(f.redraws.size(), 2u);
                   EXPECT_EQ(f.longs["vWidth"], 72) << "the fields wait for the release";
                   mouse(QZ_AREA_MOUSE_UP, 240, 300);
                   EXPECT_EQ(f.longs["vWidth"], 3 * 576);
                   EXPECT_EQ(f.longs["vHeight"], 2 * 756);
                   f.longs["vList"] = 9;
                   return std::string("bOK");
                 }};
  Menu(2011);  // the Edit menu's preferences
  EXPECT_EQ(forms.form, "ct_Preferences");
  const auto e = Document(area).Extent();
  EXPECT_EQ(e[3] - e[1], 3 * 576 * 1024);
  EXPECT_EQ(e[0] - e[2], 2 * 756 * 1024);
  EXPECT_EQ(GetAt<int16_t>(Document(area).rec.data(), doc::kDefaultGraphType), 100);
}

}  // namespace

namespace {

TEST_F(ChartDialogs, DepthAndAlignment) {
  SelectedGraph();
  std::vector<uint32_t> pixels(100 * 80, 0);
  forms.steps = {[&](FakeForms& f) {
                   f.longs["vHoriz"] = -6;
                   f.longs["vVert"] = 4;
                   f.Tell("vHoriz", 20);
                   EXPECT_EQ(f.redraws.back(), "us1");
                   QzAreaOffscreen offscreen{pixels.data(), 100, 100, 80};
                   QzAreaEvent update{};
                   update.what = QZ_AREA_UPDATE;
                   update.picture = &offscreen;
                   const int16_t rect[4] = {0, 0, 80, 100};
                   f.areas["us1"](0, 0, rect, &update);
                   return std::string("bOK");
                 }};
  Menu(4008);  // a flat graph's view item is its depth
  EXPECT_EQ(forms.form, "ct_Depth");
  EXPECT_EQ(graph->I16(graph::kDepthH), -6);
  EXPECT_EQ(graph->I16(graph::kDepthV), 4);
  // The preview painted the area white and the boxes yellow and cyan.
  EXPECT_EQ(pixels[2] & 0xFFFFFF, 0xFFFFFFu);
  auto count = [&](uint32_t colour) {
    return std::count_if(pixels.begin(), pixels.end(), [colour](uint32_t p) { return (p & 0xFFFFFF) == colour; });
  };
  EXPECT_GT(count(0xFCF305), 100);
  EXPECT_GT(count(0x02ABEA), 100);
  // Validated without a choice: (0, 0); with two: theirs.
  int32_t h = 9, v = 9;
  forms.steps = {Accept};
  EXPECT_TRUE(RunAlignDialog(h, v));
  EXPECT_EQ(h, 0);
  EXPECT_EQ(v, 0);
  forms.steps = {[](FakeForms&) { return std::string("h2"); }, [](FakeForms&) { return std::string("v3"); }, Accept};
  EXPECT_TRUE(RunAlignDialog(h, v));
  EXPECT_EQ(h, 2);
  EXPECT_EQ(v, 3);
}

}  // namespace

namespace {

TEST_F(ChartDialogs, OptionsOfTheFlatTypes) {
  // Columns stacked in proportion: the overlap follows the stacking box.
  SelectedGraph();
  forms.steps = {[](FakeForms& f) {
                   f.longs["vStack"] = 1;
                   return std::string("vStack");
                 },
                 [](FakeForms& f) {
                   EXPECT_EQ(f.longs["vOver"], 100);
                   f.longs["vProp"] = 1;
                   f.longs["vGap"] = 140;
                   return std::string("bOK");
                 }};
  Menu(4010);
  EXPECT_EQ(forms.form, "ct_ColumnOptions");
  EXPECT_EQ(forms.title, "Column Options");
  EXPECT_EQ(GetTypeOptions(*graph), (std::vector<int16_t>{0, 2, 100, 100}));
  // A picture chart's form: the column's boxes, the pictures' alignment and fits in lists; its
  // vertical alignment, which the form has no box for, stays.
  SelectedGraph(3);
  forms.steps = {[](FakeForms& f) {
                   EXPECT_EQ(f.arrays["vLiAlign"], (std::vector<std::string>{"Left", "Centred", "Right"}));
                   EXPECT_EQ(f.arrays["vLiHoriz"], (std::vector<std::string>{"Natural size", "Stretched", "Tiled"}));
                   EXPECT_EQ(f.longs["vLiAlign"], 2);
                   EXPECT_EQ(f.longs["vLiHoriz"], 1);
                   EXPECT_EQ(f.longs["vLiVert"], 2);
                   EXPECT_EQ(f.longs["vGap"], 25);
                   EXPECT_FALSE(f.enabled["vProp"]);
                   f.longs["vStack"] = 1;
                   return std::string("vStack");
                 },
                 [](FakeForms& f) {
                   EXPECT_EQ(f.longs["vOver"], 100);
                   EXPECT_TRUE(f.enabled["vProp"]);
                   f.longs["vLiAlign"] = 3;
                   f.longs["vLiHoriz"] = 3;
                   f.longs["vLiVert"] = 1;
                   f.longs["vGap"] = 140;
                   return std::string("bOK");
                 }};
  Menu(4010);
  EXPECT_EQ(forms.form, "ct_PictureChartOptions");
  EXPECT_EQ(forms.title, "Picture Options");
  EXPECT_EQ(GetTypeOptions(*graph), (std::vector<int16_t>{0, 1, 100, 100, 2, 2, 2, 0}));
  // A line chart's first style makes it the points chart.
  SelectedGraph(4);
  forms.steps = {[](FakeForms&) { return std::string("vRb1"); }, Accept};
  Menu(4010);
  EXPECT_EQ(graph->Type(), 5);
  // An XY chart with neither points nor lines cannot be validated.
  SelectedGraph(8);
  forms.steps = {[](FakeForms&) { return std::string("pRB1"); },
                 [](FakeForms& f) {
                   EXPECT_FALSE(f.enabled["vOK"]);
                   return std::string("lRB2");
                 },
                 [](FakeForms& f) {
                   EXPECT_TRUE(f.enabled["vOK"]);
                   return std::string("vOK");
                 }};
  Menu(4010);
  EXPECT_EQ(forms.form, "CT_XYOptions");
  EXPECT_EQ(GetTypeOptions(*graph).at(0), 0);
  EXPECT_EQ(GetTypeOptions(*graph).at(1), 1);
}

}  // namespace

namespace {

TEST_F(ChartDialogs, AboutOpensPlainFromTheFirstMenu) {
  SelectedGraph();
  forms.steps = {Accept};
  Menu(50001);
  EXPECT_EQ(forms.form, "ct_About");
  EXPECT_EQ(forms.title, "");
  EXPECT_TRUE(forms.closed);
}

}  // namespace

namespace {

TEST_F(ChartDialogs, ChoosingAFieldAndAPublicationName) {
  GraphCreationSource source;
  source.tables = {{1, "Sales"}, {3, "Notes"}};
  source.fields = [](int16_t table) {
    std::vector<GraphCreationSource::Field> f;
    if (table == 1) f = {{1, 0, "quarter"}, {2, 3, "chart"}, {3, 30, "blob"}, {4, 1, "north"}};
    if (table == 3) f = {{1, 2, "text"}};
    return f;
  };
  int16_t table = 0, field = 0;
  forms.steps = {[](FakeForms& f) {
                   // Pictures refused: the picture and the BLOB are not listed.
                   EXPECT_EQ(f.arrays["vListFields"], (std::vector<std::string>{"quarter", "north"}));
                   EXPECT_FALSE(f.enabled["vOK"]);
                   f.longs["vListFields"] = 2;
                   return std::string("vListFields");
                 },
                 [](FakeForms& f) {
                   EXPECT_TRUE(f.enabled["vOK"]);
                   return std::string("vOK");
                 }};
  EXPECT_TRUE(RunChooseFieldDialog(source, false, table, field));
  EXPECT_EQ(table, 1);
  EXPECT_EQ(field, 4);
  // Another table's field.
  forms.steps = {[](FakeForms& f) {
                   f.longs["vListTables"] = 2;
                   return std::string("vListTables");
                 },
                 [](FakeForms& f) {
                   f.longs["vListFields"] = 1;
                   return std::string("vListFields");
                 },
                 [](FakeForms&) { return std::string("vOK"); }};
  EXPECT_TRUE(RunChooseFieldDialog(source, false, table, field));
  EXPECT_EQ(table, 3);
  EXPECT_EQ(field, 1);
  // A publication needs a name.
  std::string name = "old";
  forms.steps = {Accept};
  EXPECT_FALSE(RunPublishDialog(name));
  EXPECT_EQ(name, "old");
  forms.steps = {[](FakeForms& f) {
    f.texts["vName"] = "Quarterly sales";
    return std::string("bOK");
  }};
  EXPECT_TRUE(RunPublishDialog(name));
  EXPECT_EQ(name, "Quarterly sales");
}

}  // namespace

namespace {

TEST_F(ChartDialogs, EndsInTheWrongOrderAndAStepOfZeroAreStoredAndDrawn) {
  SelectedGraph();
  forms.steps = {[](FakeForms& f) {
    f.longs["vChMin"] = 0;
    f.longs["vChMax"] = 0;
    f.longs["vChMajor"] = 0;
    f.reals["vEdMin"] = 50;
    f.reals["vEdMax"] = 10;
    f.reals["vEdMajor"] = 0;
    return std::string("bOK");
  }};
  Menu(14002);
  // The layout of the commit ran: the axis goes from 10 to 50, the step of 0 draws no ticks.
  const AxisScale s = GetAxisScale(*graph);
  EXPECT_DOUBLE_EQ(s.axisMinimum, 10);
  EXPECT_DOUBLE_EQ(s.axisMaximum, 50);
  EXPECT_EQ(s.majorStep, 0);
  EXPECT_TRUE(MajorTicks(s).empty());
  vuzorere::QDPort port;
  port.OpenPicture({0, 0, 300, 400});
  DrawGraph(port, *graph, 0, 0);
  EXPECT_NE(port.ClosePicture(), nullptr);
}

}  // namespace

namespace {

TEST_F(ChartDialogs, AnEmptyPathOrLinkNameAsksTheUser) {
  SelectedGraph();
  const std::string folder = std::filesystem::temp_directory_path() / ("chartask" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  forms.chosenPath = folder + "/Asked.QCT";
  Call save;
  save.L(area).S("").S("CTDC").I(0);
  EXPECT_EQ(Code(3, save), 0);
  ASSERT_EQ(forms.fileDialogs.size(), 1u);
  EXPECT_EQ(forms.fileDialogs[0].rfind("save ", 0), 0u);
  EXPECT_TRUE(std::filesystem::exists(forms.chosenPath));
  const int32_t other = NewArea();
  Call open;
  open.L(other).S("").I(0);
  EXPECT_EQ(Code(2, open), 0);
  EXPECT_TRUE(*FindArea(other)->document == Document(area));
  // Cancelled, each answers 20.
  forms.chosenPath.clear();
  EXPECT_EQ(Code(3, save), 20);
  EXPECT_EQ(Code(2, open), 20);
  std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

TEST_F(ChartDialogs, TheLinkChooserNeedsALinkChosen) {
  std::string name, format;
  const std::vector<std::pair<std::string, std::string>> links = {{"Sales", "PICT"}, {"Costs", "TEXT"}};
  forms.steps = {[](FakeForms& f) {
                   EXPECT_FALSE(f.enabled["vOK"]);
                   EXPECT_EQ(f.texts["vTitle"], ChartString(14507, 2));
                   return std::string("vOK");
                 }};
  EXPECT_FALSE(RunLinkChooser(links, 2, name, format));
  forms.steps = {[](FakeForms& f) {
                   f.longs["vList"] = 2;
                   return std::string("vList");
                 },
                 [](FakeForms& f) {
                   EXPECT_TRUE(f.enabled["vOK"]);
                   return std::string("vOK");
                 }};
  EXPECT_TRUE(RunLinkChooser(links, 2, name, format));
  EXPECT_EQ(name, "Costs");
  EXPECT_EQ(format, "TEXT");
}

}  // namespace

namespace {

TEST_F(ChartDialogs, MergeSelectionCountsTheChosenTablesRecords) {
  GraphCreationSource source;
  source.tables = {{1, "Sales"}, {2, "Empty"}};
  std::vector<std::string> asked;
  MergeHost host;
  host.count = [](int16_t table) { return table == 1 ? 12 : 0; };
  host.query = [&](int16_t table) { asked.push_back("query " + std::to_string(table)); };
  host.sort = [&](int16_t table) { asked.push_back("sort " + std::to_string(table)); };
  int16_t table = 0;
  forms.steps = {[](FakeForms& f) {
                   EXPECT_FALSE(f.enabled["vOK"]);
                   f.longs["vList"] = 2;
                   return std::string("vList");
                 },
                 [](FakeForms& f) {
                   // An empty selection: no sort, 0 in the message.
                   EXPECT_FALSE(f.enabled["vSort"]);
                   EXPECT_TRUE(f.enabled["vSearch"]);
                   EXPECT_NE(f.texts["vMessage"].find('0'), std::string::npos);
                   f.longs["vList"] = 1;
                   return std::string("vList");
                 },
                 [](FakeForms& f) {
                   EXPECT_TRUE(f.enabled["vSort"]);
                   EXPECT_NE(f.texts["vMessage"].find("12"), std::string::npos);
                   return std::string("vSearch");
                 },
                 [](FakeForms&) { return std::string("vOK"); }};
  EXPECT_TRUE(RunMergeSelectionDialog(source, host, table));
  EXPECT_EQ(table, 1);
  EXPECT_EQ(asked, std::vector<std::string>{"query 1"});
}

}  // namespace

namespace {

// Each dialog's window is titled after what it edits.
TEST(ChartDialogTitles, TheTitlesNumbersNameTheirDialogs) {
  const std::pair<int, const char*> kTitles[] = {
      {5, "Category Axis"}, {10, "3D Column Options"}, {15, "3D View"},  {16, "Align Objects"},
      {17, "Area Options"}, {18, "Chart Type"},        {19, "Column Options"}, {20, "Depth"},
      {21, "Field Format"}, {22, "Font Size"},         {24, "New Graph"}, {25, "Publish"},
      {26, "Legend"},       {27, "Line Options"},      {28, "Line Width"}, {29, "Merge"},
      {31, "Picture Options"}, {32, "Pie Options"},    {33, "Preferences"}, {34, "Rounded Corners"},
      {35, "Data Labels"},  {36, "Choose a Field"},    {40, "Horizontal Axis"}, {41, "XY Options"}, {42, "Tips"}};
  for (auto [index, title] : kTitles) EXPECT_EQ(ChartString(14507, index), title) << index;
}

}  // namespace

namespace {

// The Graph menu follows the selected graph: its type's menu mask enables Tips (the column
// chart's mask has its bit), the first item changes the type of a graph selected alone and makes
// a new one otherwise, and Rebuild from Source reads the data again once confirmed. The command
// state the language asks for is the menu's as it would show now.
TEST_F(ChartDialogs, TheGraphMenuFollowsTheSelectedGraph) {
  FormArea form{*this};
  form.Send(QZ_AREA_CREATE);
  const int32_t ref = form.Reference();
  const int32_t id = ColumnChart(ref);
  auto state = [&](int32_t command) {
    Call c;
    c.L(ref).L(command).I(0).I(0).S("");
    Run(20, c);
    return std::pair<int, std::string>{c.Word(3), c.Str(4)};
  };
  auto select = [&](int16_t how) {
    Call c;
    c.L(ref).L(id).I(how);
    ASSERT_EQ(Code(75, c), 0);
  };
  EXPECT_EQ(state(4017).first, 0);
  EXPECT_EQ(state(4001).second, "New Graph...");
  select(1);
  EXPECT_EQ(state(4017), (std::pair<int, std::string>{1, "Tips..."}));
  EXPECT_TRUE(IsMenuItemEnabled(*FindArea(ref), 5, 8));
  EXPECT_EQ(state(4001).second, "Chart Type...");
  EXPECT_EQ(state(4014), (std::pair<int, std::string>{1, "Rebuild from Source..."}));
  // Tips opens its dialog from the menu's command.
  forms.steps = {[](FakeForms&) { return std::string("bCancel"); }};
  Call tips;
  tips.L(ref).L(4017);
  Run(19, tips);
  EXPECT_EQ(forms.form, "ct_Tips");
  // Rebuild asks first: declined, nothing; confirmed, the graph is read again (from arrays it is
  // laid out again) and the document changed.
  FindArea(ref)->modified = false;
  forms.confirmAnswer = 2;
  Call rebuild;
  rebuild.L(ref).L(4014);
  EXPECT_EQ(Code(19, rebuild), 20);
  EXPECT_FALSE(FindArea(ref)->modified);
  forms.confirmAnswer = 1;
  EXPECT_EQ(Code(19, rebuild), 0);
  EXPECT_TRUE(FindArea(ref)->modified);
  // Ids past the Graph menu's eleven items name no item, like one past every menu's: neither
  // asked about nor run, whatever is selected.
  for (int32_t none : {4013, 4015, 4018, 4019, 4999}) {
    Call c;
    c.L(ref).L(none).I(0).I(0).S("");
    EXPECT_EQ(Code(20, c), 3) << none;
    EXPECT_EQ(c.Word(3), 0) << none;
    Call run;
    run.L(ref).L(none);
    EXPECT_EQ(Code(19, run), 3) << none;
  }
  // Deselected: Tips is off again.
  select(0);
  EXPECT_EQ(state(4017).first, 0);
  form.Send(QZ_AREA_CLOSE);
}

}  // namespace
