// The program's dialogs as plug-ins reach them: a form of the program's dialog database opened on
// a record whose variables were set first, run step by step and answered by the responder when
// nobody is at the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <cstdio>
#include <fstream>
#include <functional>
#include <cstring>
#include <vector>

#include "app/base/VQzDialogResponder.h"
#include "database/VDBTableContext.h"
#include "database/VQueryLines.h"
#include "database/VQzDatabase_dialQz.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "listbox/VFormObject_ListBox.h"
#include "lists/view/VTreeView.h"
#include "platform/fundus/VFilePath.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"
#include "forms/VFormContext.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/objects/controls/VFormObject_TextEdit.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winlook/XWinSystem.h"
#include "plugins/host/IQzPluginDialogService.h"
#include "plugins/host/PluginHostCallbacks.h"
#include "plugins/host/PluginHostToolboxServices.h"
#include "ui/dialogs/PluginDialogService.h"

using namespace nexa;

namespace {

const char* kChartsStructure = R"(<base name="Charts" uuid="5A1E0C0DE0000000000000000000D1C9">
  <table name="Sales"><field name="quarter" type="10" limiting_length="10"/></table>
</base>)";

const int32_t kZeroRect[4] = {0, 0, 0, 0};

class PluginDialogs : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kChartsStructure, {});
    dialogs = CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB");
    ASSERT_TRUE(dialogs);
    SetDialogDatabase(dialogs.Get());
    present = false;
  }
  void TearDown() override {
    SetDialogDatabase(nullptr);
    dialogs = nullptr;
    CloseSession();
  }
  static QzDialogAnswer Answer(const std::string& hit, std::vector<std::pair<std::string, VString>> values = {}) {
    QzDialogAnswer a;
    a.hit = hit;
    a.values = std::move(values);
    return a;
  }
  // The picture of the record's variable as pixels; null when it has none.
  VRefPtr<VDrawSurface> PictureOf(int32_t record, const char* variable) {
    VPicture shown;
    VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(service.GetContext(record), 1, VString(variable), 5))
        ->GetPicture(shown);
    VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(shown.RetainPictDataForDisplay());
    return data ? VRefPtr<VDrawSurface>::Adopt(data->CreateBitmap()) : VRefPtr<VDrawSurface>();
  }
  IQzPluginDialogService& service = *GetProgramPluginDialogService();
  VRefPtr<VQzDatabase> dialogs;
};

TEST_F(PluginDialogs, StepsReportTheObjectActedOnAndValidationKeepsTheValues) {
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  responder.Push(Answer("SerGap", {{"vCatVal", VString("40")}}));
  responder.Push(Answer("bOK"));
  const int32_t record = service.NewRecord();
  ASSERT_NE(record, 0);
  service.SetLong(record, VString("vCatVal"), 25);
  const int32_t dialog = service.OpenForm(record, VString("ct_3DColumnOptions"), VString("Options"), kZeroRect, 5);
  ASSERT_EQ(dialog, record);
  VString hit;
  bool cancelled = true;
  std::vector<std::string> heard;
  const IQzPluginDialogService::EventHandler handler = [&](const VString& object, int16_t code) {
    heard.push_back(object.ToUTF8() + ":" + std::to_string(code));
  };
  EXPECT_FALSE(service.RunStep(dialog, handler, hit, cancelled));
  EXPECT_EQ(hit.ToUTF8(), "SerGap");
  // The value entered is a change of data, then the object acted on is clicked.
  EXPECT_EQ(heard, (std::vector<std::string>{"vCatVal:20", "SerGap:4"}));
  ASSERT_FALSE(responder.GetRequests().empty());
  EXPECT_EQ(responder.GetRequests()[0].form, "ct_3DColumnOptions");
  EXPECT_EQ(responder.GetRequests()[0].Text("vCatVal").ToUTF8(), "25");
  EXPECT_EQ(responder.GetRequests()[0].defaultChoice, "bCancel");
  EXPECT_TRUE(service.RunStep(dialog, nullptr, hit, cancelled));
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(service.GetLong(dialog, VString("vCatVal")), 40);
  service.Close(dialog);
  // The record is gone with its dialog.
  EXPECT_TRUE(service.RunStep(dialog, nullptr, hit, cancelled));
  EXPECT_TRUE(cancelled);
}

TEST_F(PluginDialogs, NoAnswerCancelsAndAValueBelowTheEntryMinimumIsRefused) {
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  responder.Push(Answer("vCatVal", {{"vCatVal", VString("5")}, {"vSerVal", VString("7")}}));
  const int32_t dialog = service.OpenForm(service.NewRecord(), VString("ct_3DColumnOptions"), VString(), kZeroRect, 5);
  ASSERT_NE(dialog, 0);
  service.SetLong(dialog, VString("vCatVal"), 30);
  service.SetLong(dialog, VString("vSerVal"), 50);
  service.SetEntryMinimum(dialog, VString("vCatVal"), true, 10);
  VString hit;
  bool cancelled = false;
  EXPECT_FALSE(service.RunStep(dialog, nullptr, hit, cancelled));
  EXPECT_EQ(service.GetLong(dialog, VString("vCatVal")), 30);
  EXPECT_EQ(service.GetLong(dialog, VString("vSerVal")), 7);
  // The script used up: the default choice cancels.
  EXPECT_TRUE(service.RunStep(dialog, nullptr, hit, cancelled));
  EXPECT_TRUE(cancelled);
  service.Close(dialog);
  // An unknown form opens nothing; the record stays until it is closed.
  const int32_t record = service.NewRecord();
  EXPECT_EQ(service.OpenForm(record, VString("ct_NoSuchForm"), VString(), kZeroRect, 5), 0);
  service.Close(record);
}

// A plug-in's array becomes the variable whole, of its kind; an array of a kind the interface
// does not carry leaves the variable as it was. A plug-in's picture becomes a picture variable.
TEST_F(PluginDialogs, APluginsArrayOrPictureBecomesTheVariable) {
  IQzPluginDialogService* previous = SetPluginDialogService(&service);
  const int32_t record = service.NewRecord();
  ASSERT_NE(record, 0);
  const VString list("vList");
  // A host service with a handle on a variable of the record, as a plug-in calls it: its error.
  auto call = [record](int16_t selector, const char* variable, void* handle) {
    QzHostCallBlock b{};
    b.long1 = record;
    b.name[0] = uint8_t(std::strlen(variable));
    std::memcpy(b.name + 1, variable, b.name[0]);
    b.handle = handle;
    PluginHostCallback(int16_t(-selector), &b);
    return b.error;
  };
  auto set = [&call](QzArray array) { return call(206, "vList", &array); };
  int32_t longs[] = {3, 4, 5};
  EXPECT_EQ(set({QZ_ARRAY_LONGINT, 3, longs}), 0);
  EXPECT_EQ(service.GetArraySize(record, list), 3);
  EXPECT_EQ(service.GetArrayLong(record, list, 2), 4);
  double reals[] = {1.5, 2.5};
  EXPECT_EQ(set({QZ_ARRAY_REAL, 2, reals}), 0);
  EXPECT_EQ(service.GetArraySize(record, list), 2);
  auto variable = VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(service.GetContext(record), 1, list, 0));
  VDataSource_array array(variable.Get());
  double second = 0;
  array.GetRealElement(2, &second);
  EXPECT_EQ(second, 2.5);
  EXPECT_EQ(set({0, 3, longs}), -1);
  EXPECT_EQ(service.GetArraySize(record, list), 2);
  // A picture the plug-in hands over, here an encoded image: a red 6 x 4 PNG.
  VRefPtr<VDrawSurface> red = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(6, 4));
  ASSERT_TRUE(red);
  uBYTE* pixels = red->GetPixelsForWrite();
  for (sLONG y = 0; y < 4; ++y)
    for (sLONG x = 0; x < 6; ++x) {
      const uint32_t argb = 0xFFFF0000u;
      std::memcpy(pixels + size_t(y) * size_t(red->GetStride()) + size_t(x) * 4, &argb, 4);
    }
  red->MarkDirty();
  const std::string path = ::testing::TempDir() + "qzdialogpicture.png";
  ASSERT_EQ(red->WritePNG(VFilePath(VString(path.c_str()))), VE_OK);
  std::ifstream in(path, std::ios::binary);
  std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  QzBlock image{png.data(), int64_t(png.size())};
  EXPECT_EQ(call(213, "vPict", &image), 0);
  VRefPtr<VDrawSurface> bitmap = PictureOf(record, "vPict");
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->GetPixelWidth(), 6);
  EXPECT_EQ(bitmap->GetPixelHeight(), 4);
  EXPECT_EQ(bitmap->GetPixelColor(3, 2).GetRed(), 255);
  service.Close(record);
  SetPluginDialogService(previous);
}

TEST_F(PluginDialogs, ArraysAreListsWhoseNumberIsTheSelectedElement) {
  const int32_t dialog = service.OpenForm(service.NewRecord(), VString("ct_Legend"), VString("Legend"), kZeroRect, 5);
  ASSERT_NE(dialog, 0);
  const VString list("vList");
  service.ClearArray(dialog, list, true);
  for (const char* name : {"North", "South", "West"}) service.SetArrayText(dialog, list, 1000, VString(name));
  service.SetArrayText(dialog, list, 2, VString("Sud"));
  EXPECT_EQ(service.GetArraySize(dialog, list), 3);
  EXPECT_EQ(service.GetLong(dialog, list), 0);
  service.SetLong(dialog, list, 2);
  EXPECT_EQ(service.GetLong(dialog, list), 2);
  EXPECT_EQ(service.GetText(dialog, list).ToUTF8(), "Sud");
  EXPECT_EQ(service.GetArrayText(dialog, list, 3).ToUTF8(), "West");
  service.DeleteArrayElements(dialog, list, 1, 2);
  EXPECT_EQ(service.GetArraySize(dialog, list), 1);
  service.SetReal(dialog, VString("vTitle"), 0);
  service.SetText(dialog, VString("vTitle"), VString("Entries"));
  EXPECT_EQ(service.GetText(dialog, VString("vTitle")).ToUTF8(), "Entries");
  service.Close(dialog);
}

// Objects are shown and hidden by a name alike (the wildcard matches any run) or by the exact
// name; a hidden object is no choice of the person at the dialog.
// A record's variable takes a copy of a value cell; the cell stays the caller's.
TEST_F(PluginDialogs, AVariableTakesACopyOfAValueCell) {
  const int32_t record = service.NewRecord();
  ASSERT_NE(record, 0);
  ValueCell number{};
  number.type = VT_LONGINT;
  number.u.longint = 42;
  service.SetValue(record, VString("vCount"), number);
  EXPECT_EQ(service.GetLong(record, VString("vCount")), 42);
  ValueCell text{};
  StringToTextCell(VString("Grüße"), &text);
  service.SetValue(record, VString("vTitle"), text);
  EXPECT_EQ(service.GetText(record, VString("vTitle")).ToUTF8(), "Grüße");
  ClearValueCell(&text);
  EXPECT_EQ(service.GetText(record, VString("vTitle")).ToUTF8(), "Grüße") << "a copy of its own";
  service.Close(record);
}

// Pictures go into a record's picture variable and into the elements of a picture array that are
// there; an element past the end changes nothing.
TEST_F(PluginDialogs, PicturesGoIntoVariablesAndTheElementsThatAreThere) {
  const int32_t record = service.NewRecord();
  ASSERT_NE(record, 0);
  VDBLanguageContext* context = service.GetContext(record);
  ASSERT_NE(context, nullptr);
  const auto bytesOf = [](const VPicture& p) { return p.IsEmpty() ? std::string("empty") : std::string("picture"); };
  VPicture picture;
  const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  picture.FromPtr(png, sizeof png);
  service.SetPicture(record, VString("vPhoto"), picture);
  auto photo = VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(context, 1, VString("vPhoto"), 0));
  VPicture read;
  photo->GetPicture(read);
  EXPECT_EQ(bytesOf(read), bytesOf(picture));
  // A picture array of two empty elements: the second takes the picture, a third is not made.
  auto album = VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(context, 1, VString("aAlbum"), 0));
  {
    VDataSource_array array(album.Get());
    ASSERT_EQ(array.EnsureArrayKind(VT_ARRAY_PICTURE, 0), 0);
    ASSERT_EQ(array.InsertElements(1, 2), 0);
    array.Commit();
  }
  service.SetArrayPicture(record, VString("aAlbum"), 2, picture);
  service.SetArrayPicture(record, VString("aAlbum"), 3, picture);
  EXPECT_EQ(service.GetArraySize(record, VString("aAlbum")), 2);
  VDataSource_array array(album.Get());
  ValueCell first{}, second{};
  bool owned1 = false, owned2 = false;
  ASSERT_EQ(array.GetElementCell(1, &first, &owned1), 0);
  ASSERT_EQ(array.GetElementCell(2, &second, &owned2), 0);
  EXPECT_TRUE(!first.u.picture || first.u.picture->IsEmpty());
  ASSERT_NE(second.u.picture, nullptr);
  EXPECT_EQ(bytesOf(*second.u.picture), bytesOf(picture));
  if (owned1) ClearValueCell(&first);
  if (owned2) ClearValueCell(&second);
  service.Close(record);
}

// A plug-in fills a list of its dialog with the tables and their fields; the item of a table and
// field it selects is shown selected and read back, as is an item selected by its position.
TEST_F(PluginDialogs, AListOfTablesAndFieldsShowsTheItemAPluginSelects) {
  InstallTreeViewServices();  // the form's list shows in its view
  IQzPluginDialogService* previous = SetPluginDialogService(&service);
  const int32_t dialog = service.OpenForm(service.NewRecord(), VString("Order By"), VString(), kZeroRect, 5);
  ASSERT_NE(dialog, 0);
  const auto call = [&](int16_t selector, QzHostCallBlock& b) {
    b.long1 = dialog;
    std::strcpy(reinterpret_cast<char*>(b.string), "tFields");
    PluginHostCallback(int16_t(-selector), &b);
    return b.error;
  };
  QzHostCallBlock fill{};
  EXPECT_EQ(call(235, fill), 0);
  EXPECT_GT(service.GetLong(dialog, VString("tFields")), 0);
  ASSERT_NE(service.GetFormContext(dialog), nullptr);
  // A step of the dialog shows the list.
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  responder.Push(Answer("tFields"));
  VString hit;
  bool cancelled = false;
  service.RunStep(dialog, nullptr, hit, cancelled);
  QzHostCallBlock count{};
  EXPECT_EQ(call(517, count), 0);
  EXPECT_EQ(count.long2, 1) << "the one table of the structure";
  QzHostCallBlock select{};
  select.param1 = 1;
  select.param2 = 1;
  EXPECT_EQ(call(263, select), 0);
  QzHostCallBlock read{};
  EXPECT_EQ(call(238, read), 0);
  EXPECT_EQ(read.param1, 1);
  EXPECT_EQ(read.param2, 1);
  QzHostCallBlock missing{};
  missing.param1 = 1;
  missing.param2 = 7;
  EXPECT_EQ(call(263, missing), 4003);
  QzHostCallBlock first{};
  first.long2 = 1;
  EXPECT_EQ(call(529, first), 0);
  QzHostCallBlock position{};
  EXPECT_EQ(call(528, position), 0);
  EXPECT_EQ(position.long2, 1);
  QzHostCallBlock table{};
  EXPECT_EQ(call(238, table), 0);
  EXPECT_EQ(table.param1, 1);
  EXPECT_EQ(table.param2, 0) << "the table's own item";
  service.Close(dialog);
  SetPluginDialogService(previous);
}

TEST_F(PluginDialogs, ObjectsAreHiddenByANameAlikeOrExactly) {
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  const int32_t dialog = service.OpenForm(service.NewRecord(), VString("ct_ChartType"), VString(), kZeroRect, 5);
  ASSERT_NE(dialog, 0);
  const auto choices = [&] {
    VString hit;
    bool cancelled = false;
    responder.Push(Answer("type1"));
    service.RunStep(dialog, nullptr, hit, cancelled);
    std::string out;
    // The types' pictures beside the buttons are not what is hidden here.
    for (const std::string& c : responder.GetRequests().back().choices)
      if (c.rfind("vPict", 0) != 0) out += c + " ";
    return out;
  };
  const std::string all = "type1 type2 type3 type4 type5 type6 type7 bCancel bOK ";
  struct Case {
    const char* name;
    bool exact;
    bool visible;
    std::string choices;
  } cases[] = {
      {"type@", true, false, all},  // no object is named so
      {"type3", true, false, "type1 type2 type4 type5 type6 type7 bCancel bOK "},
      {"type@", false, false, "bCancel bOK "},
      {"type@", false, true, all},
      {"TYPE2", true, false, "type1 type3 type4 type5 type6 type7 bCancel bOK "},
  };
  for (const Case& c : cases) {
    service.SetVisibleMatching(dialog, VString(c.name), c.exact, c.visible);
    EXPECT_EQ(choices(), c.choices) << c.name << " exact " << c.exact;
    service.SetVisibleMatching(dialog, VString("type@"), false, true);
  }
  service.Close(dialog);
}

// A hidden object is offered for nothing: no entry, no default, and an answer naming it is no hit
// of it.
TEST_F(PluginDialogs, AHiddenObjectIsNeitherEnteredNorTheDefaultNorActedOn) {
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  const int32_t dialog = service.OpenForm(service.NewRecord(), VString("ct_ChartType"), VString(), kZeroRect, 5);
  ASSERT_NE(dialog, 0);
  service.SetVisibleMatching(dialog, VString("type3"), true, false);
  service.SetVisibleMatching(dialog, VString("bCancel"), true, false);
  std::vector<std::string> heard;
  const IQzPluginDialogService::EventHandler handler = [&](const VString& name, int16_t event) {
    if (event == 4) heard.push_back(name.ToUTF8());
  };
  VString hit;
  bool cancelled = false;
  responder.Push(Answer("type3"));
  service.RunStep(dialog, handler, hit, cancelled);
  const QzDialogRequest& request = responder.GetRequests().back();
  for (const auto& [name, text] : request.texts) EXPECT_NE(name, "type3");
  EXPECT_TRUE(request.defaultChoice.empty()) << request.defaultChoice;
  EXPECT_TRUE(heard.empty());
  service.Close(dialog);
}

// A longint element at index 0 or past the end is appended; at the count it replaces the last.
TEST_F(PluginDialogs, ALongintElementOutsideTheArrayIsAppended) {
  const int32_t record = service.NewRecord();
  const VString list("vNumbers");
  service.ClearArray(record, list, false);
  for (const auto& [index, value] : std::vector<std::pair<int32_t, int32_t>>{{0, 10}, {0, 20}, {2, 25}, {9, 30}, {-1, 40}})
    service.SetArrayLong(record, list, index, value);
  ASSERT_EQ(service.GetArraySize(record, list), 4);
  std::vector<int32_t> values;
  for (int32_t i = 1; i <= 4; ++i) values.push_back(service.GetArrayLong(record, list, i));
  EXPECT_EQ(values, (std::vector<int32_t>{10, 25, 30, 40}));
  service.Close(record);
}

// Left open, the form runs each event of its window and its caller hears it afterwards, once: the
// form events, the object hit, whether the form finished. A finished form takes further events
// until its caller closes the window.
TEST_F(PluginDialogs, AFormLeftOpenReportsEachEventOnceAndStaysUntilItsCallerEndsIt) {
  present = true;
  const int32_t dialog = service.OpenForm(0, VString("xp_Confirm"), VString("Sure?"), kZeroRect, 0);
  ASSERT_NE(dialog, 0);
  EXPECT_FALSE(service.BeginModeless(dialog, nullptr));
  std::vector<std::string> heard;
  bool endOnFinish = false;
  const IQzPluginDialogService::EventHandler events = [&](const VString& object, int16_t code) {
    heard.push_back(object.ToUTF8() + ":" + std::to_string(code));
  };
  ASSERT_TRUE(service.BeginModeless(dialog, [&](void* event) {
    VString hit;
    bool finished = false, cancelled = false;
    EXPECT_NE(event, nullptr);
    if (!service.TakeModelessEvent(dialog, events, hit, finished, cancelled)) return heard.push_back("untaken");
    VString again;
    bool finishedAgain = false, cancelledAgain = false;
    if (service.TakeModelessEvent(dialog, events, again, finishedAgain, cancelledAgain)) heard.push_back("taken twice");
    if (hit.IsEmpty()) return;
    heard.push_back(hit.ToUTF8() + (finished ? (cancelled ? " cancelled" : " accepted") : ""));
    if (finished && endOnFinish) service.EndModeless(dialog);
  }));
  VString hit;
  bool finished = false, cancelled = false;
  EXPECT_FALSE(service.TakeModelessEvent(dialog, events, hit, finished, cancelled)) << "no event under way";
  auto click = [&](sLONG top, sLONG left, sLONG bottom, sLONG right) {
    server.InjectClick(Front(), (left + right) / 2, (top + bottom) / 2);
    while (VApplication::ProcessWindowEvents(0)) {
    }
  };
  click(72, 188, 94, 273);  // bCancel
  EXPECT_EQ(heard, (std::vector<std::string>{"bCancel:4", "bCancel cancelled"}));
  EXPECT_NE(service.GetWindowReference(dialog), 0) << "the caller did not end it";
  heard.clear();
  endOnFinish = true;
  click(72, 283, 94, 368);  // bOK
  EXPECT_EQ(heard, (std::vector<std::string>{"bOK:4", "bOK accepted"}));
  EXPECT_EQ(service.GetWindowReference(dialog), 0);
  // The record outlives its window.
  service.SetLong(dialog, VString("vCount"), 3);
  EXPECT_EQ(service.GetLong(dialog, VString("vCount")), 3);
  service.Close(dialog);
}

// A caller that forgets the record while it hears an event: the dialog goes at once, whole.
TEST_F(PluginDialogs, AFormLeftOpenMayBeForgottenWhileItsEventIsHeard) {
  present = true;
  const int32_t dialog = service.OpenForm(0, VString("xp_Confirm"), VString(), kZeroRect, 0);
  ASSERT_NE(dialog, 0);
  int calls = 0;
  ASSERT_TRUE(service.BeginModeless(dialog, [&](void*) {
    ++calls;
    service.Close(dialog);
  }));
  server.InjectClick(Front(), (283 + 368) / 2, (72 + 94) / 2);
  while (VApplication::ProcessWindowEvents(0)) {
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(service.GetWindowReference(dialog), 0);
  EXPECT_FALSE(service.BeginModeless(dialog, [](void*) {}));
}

// What a preview area's procedure heard, and what it draws: its offscreen's top-left quarter red,
// its bottom rows magenta.
std::vector<std::array<int, 3>> gPreviewHeard;
void RedQuarterPreview(int32_t, int32_t, const int16_t*, QzAreaEvent* event) {
  if (event->what == QZ_AREA_UPDATE) {
    const auto* off = static_cast<const QzAreaOffscreen*>(event->picture);
    for (int32_t y = 0; y < off->height / 2; ++y)
      for (int32_t x = 0; x < off->width / 2; ++x) off->pixels[size_t(y) * size_t(off->rowPixels) + size_t(x)] = 0x00FF0000u;
    for (int32_t y = off->height - 10; y < off->height; ++y)
      for (int32_t x = 0; x < off->width; ++x) off->pixels[size_t(y) * size_t(off->rowPixels) + size_t(x)] = 0x00FF00FFu;
    return;
  }
  gPreviewHeard.push_back({int(event->what), int(event->whereV), int(event->whereH)});
}

// A preview area shows what its procedure drew as the picture of its variable, and a drag on it
// reaches the procedure as a press, the moves and the release, at their points in the window; the
// plug-in hears a click on it as event 4, a double-click as 13.
TEST_F(PluginDialogs, APreviewAreaShowsItsDrawingAndHearsADragOnIt) {
  present = true;
  gPreviewHeard.clear();
  const int32_t record = service.NewRecord();
  service.InstallAreaProc(record, VString("us1"), RedQuarterPreview);
  const int32_t dialog = service.OpenForm(record, VString("ct_Preferences"), VString("Preferences"), kZeroRect, 5);
  ASSERT_EQ(dialog, record);
  // The host's copy: the area (10, 10, 130, 190) is 180 x 120, red in its top-left quarter, and
  // the look's button face where the procedure drew magenta.
  VRefPtr<VDrawSurface> bitmap = PictureOf(dialog, "us1");
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->GetPixelWidth(), 180);
  EXPECT_EQ(bitmap->GetPixelHeight(), 120);
  const VColor inside = bitmap->GetPixelColor(20, 20), outside = bitmap->GetPixelColor(150, 100);
  EXPECT_EQ(std::vector<int>({inside.GetRed(), inside.GetGreen(), inside.GetBlue()}), std::vector<int>({255, 0, 0}));
  EXPECT_EQ(std::vector<int>({outside.GetRed(), outside.GetGreen(), outside.GetBlue()}),
            std::vector<int>({255, 255, 255}));
  const VColor face = XWinSystem::GetSysColor(COLOR_BTNFACE), faced = bitmap->GetPixelColor(100, 115);
  EXPECT_NE(std::vector<int>({face.GetRed(), face.GetGreen(), face.GetBlue()}), std::vector<int>({255, 0, 255}));
  EXPECT_EQ(std::vector<int>({faced.GetRed(), faced.GetGreen(), faced.GetBlue()}),
            std::vector<int>({face.GetRed(), face.GetGreen(), face.GetBlue()}));
  actions = {[&] { server.InjectMouseButton(Front(), 30, 30, kWSButtonLeft, true, 0); },
             [&] { server.InjectMouseMove(Front(), 60, 50); },
             [&] { server.InjectMouseMove(Front(), 100, 80); },
             [&] { server.InjectMouseButton(Front(), 100, 80, kWSButtonLeft, false, 0); },
             [&] { server.InjectClick(Front(), 100, 80, kWSButtonLeft, 2); },
             [&] { server.InjectClick(Front(), (165 + 245) / 2, (198 + 220) / 2); }};  // bCancel
  VString hit;
  bool cancelled = false;
  // The plug-in hears a click as 4, a double-click as 13.
  std::vector<std::string> heard;
  const IQzPluginDialogService::EventHandler handler = [&](const VString& object, int16_t code) {
    heard.push_back(object.ToUTF8() + ":" + std::to_string(code));
  };
  for (int step = 0; step < 20 && !service.RunStep(dialog, handler, hit, cancelled); ++step) {
  }
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(heard, (std::vector<std::string>{"us1:4", "us1:4", "us1:13", "bCancel:4"}));
  // The drag: up to its release.
  const auto release = std::find_if(gPreviewHeard.begin(), gPreviewHeard.end(),
                                    [](const auto& e) { return e[0] == QZ_AREA_MOUSE_UP; });
  ASSERT_NE(release, gPreviewHeard.end());
  gPreviewHeard.erase(release + 1, gPreviewHeard.end());
  ASSERT_GE(gPreviewHeard.size(), 2u);
  EXPECT_EQ(gPreviewHeard.front(), (std::array<int, 3>{QZ_AREA_MOUSE_DOWN, 30, 30}));
  EXPECT_EQ(gPreviewHeard.back(), (std::array<int, 3>{QZ_AREA_MOUSE_UP, 80, 100}));
  for (size_t i = 1; i + 1 < gPreviewHeard.size(); ++i) EXPECT_EQ(gPreviewHeard[i][0], QZ_AREA_MOUSE_OVER);
  EXPECT_TRUE(std::any_of(gPreviewHeard.begin(), gPreviewHeard.end(),
                          [](const auto& e) { return e == std::array<int, 3>{QZ_AREA_MOUSE_OVER, 50, 60}; }));
  service.Close(dialog);
}

}  // namespace


// A list of a form left open: its rectangle is found by its name, and a click on a row selects
// that row and is heard as the list's click.
TEST_F(PluginDialogs, AListOfAFormLeftOpenIsFoundByNameAndHearsItsClick) {
  InstallListBoxServices();
  present = true;
  const int32_t dialog = service.OpenForm(0, VString("ct_GraphCreation"), VString("Graph"), kZeroRect, 0);
  ASSERT_NE(dialog, 0);
  service.ClearArray(dialog, VString("vListT"), true);
  for (const char* table : {"Sales", "Stock", "Staff"}) service.SetArrayText(dialog, VString("vListT"), 1000, VString(table));
  int32_t rect[4] = {0, 0, 0, 0};
  ASSERT_TRUE(service.GetObjectRect(dialog, VString("vListT"), rect));
  EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{132, 10, 232, 150}));
  std::vector<std::string> heard;
  const IQzPluginDialogService::EventHandler events = [&](const VString& object, int16_t code) {
    heard.push_back(object.ToUTF8() + ":" + std::to_string(code));
  };
  ASSERT_TRUE(service.BeginModeless(dialog, [&](void*) {
    VString hit;
    bool finished = false, cancelled = false;
    service.TakeModelessEvent(dialog, events, hit, finished, cancelled);
  }));
  server.InjectClick(Front(), 40, 132 + 25);
  while (VApplication::ProcessWindowEvents(0)) {
  }
  EXPECT_NE(std::find(heard.begin(), heard.end(), "vListT:4"), heard.end()) << ::testing::PrintToString(heard);
  EXPECT_GT(service.GetLong(dialog, VString("vListT")), 0) << "a row is selected";
  service.Close(dialog);
}

// At the program's end the dialogs plug-ins left open are closed while their forms still can be.
TEST_F(PluginDialogs, TheProgramsEndClosesTheDialogsLeftOpen) {
  present = true;
  const int32_t dialog = service.OpenForm(0, VString("xp_Confirm"), VString("Sure?"), kZeroRect, 0);
  ASSERT_NE(dialog, 0);
  ASSERT_NE(service.GetWindowReference(dialog), 0);
  CloseProgramPluginDialogs();
  EXPECT_EQ(service.GetWindowReference(dialog), 0);
  service.SetLong(dialog, VString("vCount"), 3);
  EXPECT_EQ(service.GetLong(dialog, VString("vCount")), 0) << "the record went too";
}

// A host selector on a dialog, the object or variable name in string 1.
QzHostCallBlock DialogCall(int16_t selector, int32_t dialog, const char* name,
                           const std::function<void(QzHostCallBlock&)>& fill = nullptr) {
  QzHostCallBlock b{};
  b.long1 = dialog;
  b.name[0] = uint8_t(std::strlen(name));
  std::memcpy(b.name + 1, name, b.name[0]);
  if (fill) fill(b);
  PluginHostCallback(int16_t(-selector), &b);
  return b;
}

// Arrays of every kind a plug-in declares and fills in a record's variables, times, the
// variable's flag, number searches and pictures, each as the plug-in calls it; an unknown record
// answers an error and changes nothing.
TEST_F(PluginDialogs, TypedArraysTimesFlagsAndPicturesOfARecordsVariables) {
  IQzPluginDialogService* previous = SetPluginDialogService(&service);
  const int32_t record = service.NewRecord();
  ASSERT_NE(record, 0);
  VDBLanguageContext* context = service.GetContext(record);
  const auto call = DialogCall;
  auto at = [](int32_t index, const std::function<void(QzHostCallBlock&)>& value) {
    return [=](QzHostCallBlock& b) {
      b.long2 = index;
      value(b);
    };
  };
  auto real = [](double v) { return [v](QzHostCallBlock& b) { std::memcpy(b.real, &v, sizeof v); }; };
  auto date = [](int16_t day) { return [day](QzHostCallBlock& b) { QzDate d{day, 3, 2024}; std::memcpy(b.date, &d, sizeof d); }; };
  auto boolean = [](bool v) { return [v](QzHostCallBlock& b) { b.variableFlag = v; }; };
  // The array as text: its type, then its elements as the language writes them.
  auto shown = [context](const char* variable) {
    auto v = VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(context, 1, VString(variable), 0));
    VDataSource_array array(v.Get());
    std::string out = std::to_string(v->GetValueType(nullptr)) + ":";
    for (sLONG i = 1; i <= array.GetCount(); ++i) {
      ValueCell cell{};
      bool owned = false;
      array.GetElementCell(i, &cell, &owned);
      char text[40] = "?";
      if (cell.type == VT_REAL) std::snprintf(text, sizeof text, "%g", cell.u.real);
      if (cell.type == VT_DATE) std::snprintf(text, sizeof text, "%d/%d/%d", cell.u.date.day, cell.u.date.month, cell.u.date.year);
      if (cell.type == VT_BOOLEAN) std::snprintf(text, sizeof text, "%s", cell.u.boolean ? "yes" : "no");
      if (owned) ClearValueCell(&cell);
      out += std::string(" ") + text;
    }
    return out;
  };
  // A kind already there goes: the declaration is the plug-in's.
  service.ClearArray(record, VString("aReals"), true);
  service.SetArrayText(record, VString("aReals"), 0, VString("text"));
  struct Case {
    int16_t selector;
    const char* variable;
    std::function<void(QzHostCallBlock&)> fill;
    std::string after;
  };
  const std::vector<Case> cases = {
      {327, "aReals", nullptr, "14:"},
      {328, "aReals", at(0, real(1.5)), "14: 1.5"},
      {328, "aReals", at(0, real(2.5)), "14: 1.5 2.5"},
      {328, "aReals", at(1, real(-4)), "14: -4 2.5"},
      {328, "aReals", at(7, real(8)), "14: -4 2.5 8"},
      {587, "aDates", nullptr, "17:"},
      {588, "aDates", at(0, date(9)), "17: 9/3/2024"},
      {588, "aDates", at(1, date(12)), "17: 12/3/2024"},
      {589, "aFlags", nullptr, "22:"},
      {590, "aFlags", at(0, boolean(true)), "22: yes"},
      {590, "aFlags", at(0, boolean(false)), "22: yes no"},
      {590, "aFlags", at(1, boolean(false)), "22: no no"},
      {245, "aAlbum", nullptr, "19:"},
      // A real into an array of booleans is no element of it.
      {328, "aFlags", at(0, real(1)), "22: no no"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.selector) + " " + c.after);
    EXPECT_EQ(call(c.selector, record, c.variable, c.fill).error, 0);
    EXPECT_EQ(shown(c.variable), c.after);
  }
  // Booleans read back 1 or 0, and 0 outside the array or for another kind.
  call(590, record, "aFlags", at(2, boolean(true)));
  for (const auto& [variable, index, expected] : std::vector<std::tuple<const char*, int32_t, int32_t>>{
           {"aFlags", 2, 1}, {"aFlags", 1, 0}, {"aFlags", 3, 0}, {"aFlags", -1, 0}, {"aReals", 1, 0}})
    EXPECT_EQ(call(594, record, variable, at(index, [](QzHostCallBlock& b) { b.long3 = 7; })).long3, expected)
        << variable << index;
  // Numbers are found from a position on in arrays of numbers only.
  service.ClearArray(record, VString("aNumbers"), false);
  for (int32_t n : {5, 8, 5}) service.SetArrayLong(record, VString("aNumbers"), 0, n);
  auto find = [&](const char* variable, int32_t from, int32_t number) {
    return call(398, record, variable, at(from, [number](QzHostCallBlock& b) { b.longValue = number; })).long2;
  };
  EXPECT_EQ(find("aNumbers", 1, 5), 1);
  EXPECT_EQ(find("aNumbers", 2, 5), 3);
  EXPECT_EQ(find("aNumbers", 0, 8), 2);
  EXPECT_EQ(find("aNumbers", 4, 5), -1);
  EXPECT_EQ(find("aReals", 1, 8), 3);
  EXPECT_EQ(find("aDates", 1, 9), -1);
  // Times in seconds.
  EXPECT_EQ(call(338, record, "vWhen", [](QzHostCallBlock& b) { b.longValue = 3723; }).error, 0);
  EXPECT_EQ(call(339, record, "vWhen", nullptr).longValue, 3723);
  EXPECT_EQ(shown("vWhen"), "11:");
  // The variable's flag reads back the negation of what 204 gave; none for no variable.
  EXPECT_EQ(call(447, record, "vWhen", nullptr).flag, 1);
  call(204, record, "vWhen", [](QzHostCallBlock& b) { b.flag = 0; });
  EXPECT_EQ(call(447, record, "vWhen", nullptr).flag, 0);
  call(204, record, "vWhen", [](QzHostCallBlock& b) { b.flag = 1; });
  EXPECT_EQ(call(447, record, "vWhen", nullptr).flag, 1);
  EXPECT_EQ(call(447, record, "vNobody", [](QzHostCallBlock& b) { b.flag = 1; }).flag, 0);
  // 236 reads and keeps nothing.
  service.SetLong(record, VString("vCount"), 4);
  const QzHostCallBlock read = call(236, record, "vCount", [](QzHostCallBlock& b) { b.longValue = 99; });
  EXPECT_EQ(read.error, 0);
  EXPECT_EQ(read.longValue, 99);
  // Pictures: one the host handed out, none for a null one, an error for any other address.
  VPicture* given = HandOutPicture(new VPicture);
  const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  given->FromPtr(png, sizeof png);
  int notAPicture = 0;
  const auto handle = [](void* h) { return [h](QzHostCallBlock& b) { b.handle = h; }; };
  EXPECT_EQ(call(609, record, "aAlbum", at(0, handle(given))).error, 0);
  EXPECT_EQ(call(609, record, "aAlbum", at(0, handle(nullptr))).error, 0);
  EXPECT_EQ(call(609, record, "aAlbum", at(0, handle(&notAPicture))).error, -1);
  EXPECT_EQ(service.GetArraySize(record, VString("aAlbum")), 1);
  EXPECT_EQ(call(607, record, "vPhoto", handle(&notAPicture)).error, -1);
  EXPECT_EQ(call(607, record, "vPhoto", handle(nullptr)).error, 0);
  EXPECT_EQ(shown("vPhoto"), "5:");
  EXPECT_EQ(call(607, record, "vPhoto", handle(given)).error, 0);
  EXPECT_EQ(shown("vPhoto"), "10:");
  auto dispose = std::make_unique<QzHostCallBlockUni>();
  dispose->objects[0] = given;
  PluginEntryPoint(-620, dispose.get());
  // The picture library's pictures by number: as many elements as numbers, in a new array.
  const int16_t numbers[] = {1, 2, 3};
  EXPECT_EQ(call(247, record, "aAlbum", at(3, handle(const_cast<int16_t*>(numbers)))).error, 0);
  EXPECT_EQ(service.GetArraySize(record, VString("aAlbum")), 3);
  EXPECT_EQ(call(247, record, "aAlbum", at(2, handle(nullptr))).error, -1);
  EXPECT_EQ(service.GetArraySize(record, VString("aAlbum")), 3);
  // A record the service does not know: an error, nothing made.
  for (int16_t selector : {327, 328, 587, 588, 589, 590, 245, 338, 339, 247}) {
    SCOPED_TRACE(selector);
    EXPECT_EQ(call(selector, record + 1000, "aOther", at(1, handle(nullptr))).error, -1);
  }
  for (int16_t selector : {594, 398, 447, 236}) EXPECT_EQ(call(selector, record + 1000, "aOther", nullptr).error, 0);
  EXPECT_EQ(call(398, record + 1000, "aOther", at(1, [](QzHostCallBlock&) {})).long2, -1);
  service.Close(record);
  SetPluginDialogService(previous);
}

// A modeless use ended by the plug-in keeps the window open and its events to itself; the focus
// moves to the object the plug-in names.
TEST_F(PluginDialogs, AFormLeftOpenKeepsItsWindowOnceItsCallerStopsHearingIt) {
  present = true;
  IQzPluginDialogService* previous = SetPluginDialogService(&service);
  auto call = [](int16_t selector, int32_t dialog, const char* name) {
    QzHostCallBlock b{};
    b.long1 = dialog;
    b.name[0] = uint8_t(std::strlen(name));
    std::memcpy(b.name + 1, name, b.name[0]);
    PluginHostCallback(int16_t(-selector), &b);
    return b.error;
  };
  const int32_t dialog = service.OpenForm(0, VString("xp_Confirm"), VString("Sure?"), kZeroRect, 0);
  ASSERT_NE(dialog, 0);
  int heard = 0;
  ASSERT_TRUE(service.BeginModeless(dialog, [&heard](void*) { ++heard; }));
  EXPECT_EQ(call(448, dialog, ""), 0);
  EXPECT_NE(service.GetWindowReference(dialog), 0);
  server.InjectClick(Front(), (188 + 273) / 2, (72 + 94) / 2);  // bCancel
  while (VApplication::ProcessWindowEvents(0)) {
  }
  EXPECT_EQ(heard, 0) << "the form ran its button alone";
  service.Close(dialog);
  // The focus on the entry of vCatVal: its text is the one being typed.
  const int32_t record = service.NewRecord();
  service.SetLong(record, VString("vCatVal"), 25);
  const int32_t options = service.OpenForm(record, VString("ct_3DColumnOptions"), VString(), kZeroRect, 5);
  ASSERT_NE(options, 0);
  EXPECT_EQ(call(416, options, "vCatVal"), 0);
  EXPECT_EQ(service.GetEditingText(options).ToUTF8(), "25");
  service.Close(options);
  EXPECT_EQ(call(416, options, "vCatVal"), 0) << "a dialog that is gone: nothing";
  EXPECT_EQ(call(448, options, ""), 0);
  SetPluginDialogService(previous);
}

namespace {

// The entry's upper bound refuses a value above it, as the lower bound one below it.
TEST_F(PluginDialogs, AValueAboveTheEntryMaximumIsRefused) {
  IQzPluginDialogService* previous = SetPluginDialogService(&service);
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  responder.Push(Answer("vCatVal", {{"vCatVal", VString("50")}}));
  responder.Push(Answer("vCatVal", {{"vCatVal", VString("35")}}));
  const int32_t dialog = service.OpenForm(service.NewRecord(), VString("ct_3DColumnOptions"), VString(), kZeroRect, 5);
  ASSERT_NE(dialog, 0);
  service.SetLong(dialog, VString("vCatVal"), 30);
  EXPECT_EQ(DialogCall(253, dialog, "vCatVal", [](QzHostCallBlock& b) {
              b.flag = 1;
              const double maximum = 40;
              std::memcpy(b.real, &maximum, sizeof maximum);
            }).error,
            0);
  VString hit;
  bool cancelled = false;
  service.RunStep(dialog, nullptr, hit, cancelled);
  EXPECT_EQ(service.GetLong(dialog, VString("vCatVal")), 30);
  service.RunStep(dialog, nullptr, hit, cancelled);
  EXPECT_EQ(service.GetLong(dialog, VString("vCatVal")), 35);
  service.Close(dialog);
  SetPluginDialogService(previous);
}

// The form's resizing by direction, its size limits, and a range selected in the text typed.
TEST_F(PluginDialogs, TheFormsResizingAndTheSelectionOfTheTextTyped) {
  present = true;
  IQzPluginDialogService* previous = SetPluginDialogService(&service);
  const int32_t record = service.NewRecord();
  service.SetLong(record, VString("vCatVal"), 2512);
  const int32_t dialog = service.OpenForm(record, VString("ct_3DColumnOptions"), VString(), kZeroRect, 5);
  ASSERT_NE(dialog, 0);
  VFormRecord* form = service.GetFormContext(dialog)->GetFormDefinition();
  ASSERT_NE(form, nullptr);
  form->resizable = 1;
  form->minWidth = 120;
  form->maxHeight = 900;
  const QzHostCallBlock limits = DialogCall(396, dialog, "");
  EXPECT_EQ(std::vector<int32_t>({limits.long1, limits.long2, limits.long3, limits.long4}),
            std::vector<int32_t>({120, form->maxWidth, form->minHeight, 900}));
  form->resizable = 0;
  const QzHostCallBlock fixed = DialogCall(396, dialog, "");
  EXPECT_EQ(std::vector<int32_t>({fixed.long1, fixed.long2, fixed.long3, fixed.long4}),
            std::vector<int32_t>({0, 32000, 0, 32000}));
  const QzHostCallBlock none = DialogCall(396, 0, "", [](QzHostCallBlock& b) { b.long2 = b.long3 = 7; });
  EXPECT_EQ(none.long1 | none.long2 | none.long3 | none.long4, 0);
  form->fixedWidth = form->fixedHeight = 0;
  DialogCall(394, dialog, "", [](QzHostCallBlock& b) { b.long2 = 0; });
  EXPECT_EQ(form->fixedWidth, 1);
  EXPECT_EQ(form->fixedHeight, 0);
  DialogCall(395, dialog, "", [](QzHostCallBlock& b) { b.long2 = 0; });
  DialogCall(394, dialog, "", [](QzHostCallBlock& b) { b.long2 = 1; });
  EXPECT_EQ(form->fixedWidth, 0);
  EXPECT_EQ(form->fixedHeight, 1);
  // The text typed in vCatVal, its second and third characters selected.
  DialogCall(416, dialog, "vCatVal");
  ASSERT_EQ(service.GetEditingText(dialog).ToUTF8(), "2512");
  EXPECT_EQ(DialogCall(428, dialog, "", [](QzHostCallBlock& b) {
              b.long2 = 1;
              b.long3 = 3;
            }).error,
            0);
  saisierec* controller = service.GetFormContext(dialog)->GetInputController();
  auto* edit = dynamic_cast<VFormObject_TextEdit*>(GetRecordFormObject(controller->GetCurrentObject()));
  ASSERT_NE(edit, nullptr);
  nexa::sLONG start = 0, end = 0;
  edit->GetSelection(&start, &end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 3);
  service.Close(dialog);
  EXPECT_EQ(DialogCall(428, dialog, "").error, 0) << "a dialog that is gone: nothing";
  SetPluginDialogService(previous);
}

}  // namespace

namespace {

// The text a plug-in gives the controls named like a name beside their title is their tip; an
// empty text takes it away. A dialog that is not there takes nothing.
TEST_F(PluginDialogs, ControlsNamedAlikeKeepTheTextGivenBesideTheirTitle) {
  IQzPluginDialogService* previous = SetPluginDialogService(&service);
  const int32_t dialog = service.OpenForm(service.NewRecord(), VString("ct_ChartType"), VString(), kZeroRect, 5);
  ASSERT_NE(dialog, 0);
  const auto tips = [&] {
    std::string out;
    for (VFormObjectIterator i(service.GetFormContext(dialog)); i.GetCurrent(); i.Next()) {
      VObjectRecord* r = i.GetCurrent();
      auto* control = dynamic_cast<VFormObject_Control*>(GetRecordFormObject(r));
      VString tip;
      if (control) control->GetHelpTip(tip, 0);
      if (!tip.IsEmpty()) out += r->name.ToUTF8() + "=" + tip.ToUTF8() + " ";
    }
    return out;
  };
  const auto give = [&](int32_t to, const char* name, const char* text) {
    return DialogCall(329, to, name, [text](QzHostCallBlock& b) {
      b.variableArea[0] = uint8_t(std::strlen(text));
      std::memcpy(b.variableArea + 1, text, b.variableArea[0]);
    });
  };
  EXPECT_EQ(give(dialog, "type@", "Pick").error, 0);
  EXPECT_EQ(tips(), "type1=Pick type2=Pick type3=Pick type4=Pick type5=Pick type6=Pick type7=Pick ");
  EXPECT_EQ(give(dialog, "type2", "").error, 0);
  EXPECT_EQ(give(dialog, "bOK", "Done").error, 0);
  EXPECT_EQ(tips(), "type1=Pick type3=Pick type4=Pick type5=Pick type6=Pick type7=Pick bOK=Done ");
  EXPECT_EQ(give(dialog + 99, "type@", "Lost").error, 0);
  EXPECT_EQ(tips(), "type1=Pick type3=Pick type4=Pick type5=Pick type6=Pick type7=Pick bOK=Done ");
  service.Close(dialog);
  SetPluginDialogService(previous);
}

}  // namespace

namespace {

// The query editor on a table's own query: accepted, the query typed becomes the table's; the
// cancel, a table there is not and a query handle the host did not make change nothing.
TEST_F(PluginDialogs, ThePluginsQueryEditorKeepsTheQueryAcceptedAsTheTables) {
  IQzPluginDialogService* previous = SetPluginDialogService(&service);
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  const auto edit = [&](int16_t table, void* handle) {
    QzHostCallBlock b{};
    b.param1 = table;
    b.handle = handle;
    calcblock call(db->LanguageContext(), nullptr);
    HostCallFrame frame;
    frame.block = &b;
    frame.selector = 519;
    frame.calc = &call;
    DispatchEngineSelectorExtended(&frame, nullptr);
    return b.error;
  };
  const auto answer = [&](const char* query, const char* hit) {
    QzDialogAnswer a = Answer(hit, {{"C_QueryString", VString(query)}, {"C_QueryDestination", VString("1")}});
    responder.Push(a);
  };
  VQueryLines& stored = db->Table(1)->GetQueryLines(0);
  answer("[Sales]quarter=\"Q1\"", "bCancel");
  EXPECT_EQ(edit(1, nullptr), -1);
  EXPECT_EQ(stored.GetFormula(), nullptr);
  answer("[Sales]quarter=\"Q1\"", "bOK");
  EXPECT_EQ(edit(1, nullptr), 0);
  EXPECT_NE(stored.GetFormula(), nullptr);
  ASSERT_EQ(responder.GetRequests().size(), 2u);
  EXPECT_EQ(responder.GetRequests().back().form, "Query");
  int notAHandle = 0;
  EXPECT_EQ(edit(1, &notAHandle), -50);
  EXPECT_EQ(edit(9, nullptr), 4001);
  EXPECT_EQ(responder.GetRequests().size(), 2u);
  SetPluginDialogService(previous);
}

}  // namespace

namespace {

// A value handed to a dialog's control by the control's name becomes its value; a name no control
// has takes nothing.
TEST_F(PluginDialogs, AValueHandedToAControlByItsName) {
  IQzPluginDialogService* previous = SetPluginDialogService(&service);
  const int32_t record = service.NewRecord();
  const int32_t dialog = service.OpenForm(record, VString("ct_ChartType"), VString(), kZeroRect, 5);
  ASSERT_NE(dialog, 0);
  const auto hand = [&](const char* name, int32_t value) {
    return DialogCall(393, dialog, name, [value](QzHostCallBlock& b) { b.long2 = value; }).error;
  };
  EXPECT_EQ(hand("type3", 1), 0);
  EXPECT_EQ(service.GetLong(dialog, VString("type3")), 1);
  EXPECT_EQ(service.GetLong(dialog, VString("type2")), 0);
  EXPECT_EQ(hand("type3", 0), 0);
  EXPECT_EQ(service.GetLong(dialog, VString("type3")), 0);
  EXPECT_EQ(hand("noSuchObject", 1), 0);
  EXPECT_EQ(hand("type3", 1), 0);
  service.Close(dialog);
  EXPECT_EQ(hand("type3", 0), 0) << "a dialog that is gone: nothing";
  SetPluginDialogService(previous);
}

}  // namespace
