// The services of the Unicode call block that the legacy toolbox and plug-ins ask of the
// program: pictures kept for the caller, localized strings, work on the main task, memory
// blocks and pictures written to files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "commands/VQzCommandDispatcher.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "language/interpreter/CommandCall.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueCell.h"
#include "language/values/VariableReference.h"
#include "legacy/compat/VHunSpellCheckerClient.h"
#include "legacy/compat/VPictureQDBridge.h"
#include "legacy/toolbox/text/VSpellChecking.h"
#include "legacy/compat/VDragContext.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/events/VQzEvent.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/fundus/VTask.h"
#include "platform/fenestra/IDropable.h"
#include "platform/fenestra/VScrap.h"
#include "platform/pictor/VPictureData_Meta.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/vuzorere/MacMemory.h"
#include "legacy/compat/VDragDropSettings.h"
#include "plugins/host/PluginHostAreas.h"
#include "plugins/host/PluginHostCallbacks.h"
#include "plugins/host/PluginHostToolboxObjects.h"
#include "plugins/host/PluginHostToolboxServices.h"
#include "plugins/host/VQzPluginList.h"
#include "runtime/VQzLegacyGlobals.h"

namespace fs = std::filesystem;

namespace {

const uint8_t kPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
                        0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F,
                        0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8,
                        0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00,
                        0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

void PutUnits(uint16_t* units, const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) units[i] = uint16_t(text[i]);
  units[text.size()] = 0;
}

std::string PayloadText(const QzHostCallBlockUni& u) {
  return nexa::VString(std::u16string_view(reinterpret_cast<const char16_t*>(u.text.units), size_t(u.text.length)))
      .ToUTF8();
}

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ToolboxServices : public ::testing::Test {
 protected:
  void SetUp() override {
    db = std::make_unique<DatabaseCommandRunner>("<base name=\"Svc\"><table name=\"T\"><field name=\"a\" type=\"10\"/></table></base>");
    ASSERT_TRUE(db->IsOpen()) << db->Problems();
    char pattern[] = "/tmp/qztoolboxsvc-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    fFolder = pattern;
    fBlock = std::make_unique<QzHostCallBlockUni>();
  }
  void TearDown() override {
    Call(620);  // the picture of the slot, when one is left
    Call(614);
    db.reset();
    std::error_code ec;
    fs::remove_all(fFolder, ec);
  }
  int16_t Call(int16_t selector, void* form = nullptr) {
    calcblock call(db->LanguageContext(), form);
    HostCallFrame frame;
    frame.block = fBlock.get();
    frame.selector = selector;
    frame.calc = &call;
    fBlock->legacy.error = 0;
    DispatchEngineSelector(&frame);
    return fBlock->legacy.error;
  }
  // A picture of the 1x1 PNG in the slot.
  // The slot's picture: the test PNG, or the one given.
  void MakePicture(const nexa::VPicture* given = nullptr) {
    Call(620);
    nexa::VPicture png;
    png.FromData(kPng, sizeof kPng);
    std::vector<uint8_t> blob;
    ASSERT_EQ((given ? *given : png).SaveToBlob(blob), nexa::VE_OK);
    fBlock->objects[0] = nullptr;
    ASSERT_EQ(Call(645), 0);  // a new empty picture
    fBlock->objects[1] = blob.data();
    fBlock->legacy.long1 = int32_t(blob.size());
    ASSERT_EQ(Call(640), 0);
  }

  std::unique_ptr<DatabaseCommandRunner> db;
  std::unique_ptr<QzHostCallBlockUni> fBlock;
  fs::path fFolder;
};

TEST_F(ToolboxServices, PicturesLiveInTheSlotUntilDeleted) {
  MakePicture();
  void* first = fBlock->objects[0];
  ASSERT_TRUE(IsHandedOutPicture(first));
  ASSERT_EQ(Call(641), 0);
  EXPECT_EQ(fBlock->legacy.long1, 1);
  EXPECT_EQ(fBlock->legacy.long2, 1);
  // Flattened and read back into a deep copy: the same picture.
  ASSERT_EQ(Call(639), 0);
  auto* flat = static_cast<QzBlock*>(fBlock->legacy.handle);
  ASSERT_TRUE(flat && flat->size > 0);
  fBlock->legacy.long1 = 1;
  ASSERT_EQ(Call(654), 0);
  void* copy = fBlock->objects[0];
  EXPECT_NE(copy, first);
  EXPECT_TRUE(static_cast<nexa::VPicture*>(copy)->IsSamePictData(static_cast<nexa::VPicture*>(first)) ||
              static_cast<nexa::VPicture*>(copy)->GetData() == static_cast<nexa::VPicture*>(first)->GetData());
  std::free(flat->data);
  std::free(flat);
  Call(620);
  EXPECT_EQ(fBlock->objects[0], nullptr);
  EXPECT_FALSE(IsHandedOutPicture(copy));
  fBlock->objects[0] = first;
  Call(620);
  EXPECT_FALSE(IsHandedOutPicture(first));
}

TEST_F(ToolboxServices, LegacyPictureHandlesComeAndGo) {
  // A PNG holds no Mac picture data: no handle.
  MakePicture();
  fBlock->legacy.handle = reinterpret_cast<QzHandle>(1);
  EXPECT_EQ(Call(643), 0);
  EXPECT_EQ(fBlock->legacy.handle, nullptr);
  Call(620);
  // A picture made from a legacy handle gives the same bytes back in a new one.
  const char bytes[] = "\x00\x20\x00\x00\x00\x00\x00\x10\x00\x10\x00\x11\x02\xFF\x0C\x00\x00\xFF";
  vuzorere::Handle given = vuzorere::NewHandle(sizeof bytes - 1);
  std::memcpy(*given, bytes, sizeof bytes - 1);
  fBlock->legacy.handle = given;
  ASSERT_EQ(Call(644), 0);
  ASSERT_TRUE(IsHandedOutPicture(fBlock->objects[0]));
  ASSERT_EQ(Call(643), 0);
  auto back = static_cast<vuzorere::Handle>(fBlock->legacy.handle);
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back, given);
  ASSERT_EQ(vuzorere::GetHandleSize(back), vuzorere::Size(sizeof bytes - 1));
  EXPECT_EQ(std::memcmp(*back, bytes, sizeof bytes - 1), 0);
  vuzorere::DisposeHandle(back);
  vuzorere::DisposeHandle(given);
  Call(620);
  // No handle: an empty picture.
  fBlock->legacy.handle = nullptr;
  ASSERT_EQ(Call(644), 0);
  EXPECT_TRUE(static_cast<nexa::VPicture*>(fBlock->objects[0])->IsEmpty());
}

TEST_F(ToolboxServices, ASlotTheHostDidNotFillIsNoPicture) {
  nexa::VPicture own;
  fBlock->objects[0] = &own;  // not one the host handed out: never read nor deleted
  fBlock->legacy.long1 = 77;
  EXPECT_EQ(Call(641), 0);
  EXPECT_EQ(fBlock->legacy.long1, 77);
  EXPECT_EQ(Call(620), 0);
  EXPECT_EQ(fBlock->objects[0], &own);
  fBlock->objects[0] = nullptr;
  EXPECT_EQ(Call(620), 0);  // an empty slot: nothing
  // Bytes with a count below 0 are refused before anything is read.
  fBlock->objects[1] = const_cast<uint8_t*>(kPng);
  fBlock->legacy.long1 = -4;
  EXPECT_EQ(Call(617), -50);
  EXPECT_EQ(fBlock->objects[0], nullptr);
}

TEST_F(ToolboxServices, LocalizedStringsByKeyOrListAndTheKeyWhenMissing) {
  auto manager = nexa::VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager);
  manager->SetKeyedString(nexa::VString("greeting"), nexa::VString("Grüezi"));
  manager->SetIndexedString(900, 2, nexa::VString("second"));
  db->Database()->SetLocalizationManager(manager.Get());
  struct Case {
    int32_t list;
    int32_t index;
    std::u16string key;
    int16_t error;
    std::string text;
  } cases[] = {
      {0, 0, u"greeting", 0, "Grüezi"},
      {0, 0, u"unknown.key", -3, "unknown.key"},
      {900, 2, u"", 0, "second"},
      {900, 3, u"", -3, ""},
  };
  for (const Case& c : cases) {
    Call(614);
    PutUnits(fBlock->name, c.key);
    fBlock->legacy.long1 = 0;
    fBlock->legacy.long2 = c.list ? 0x53545223 : 0;  // 'STR#'
    fBlock->legacy.long3 = c.list;
    fBlock->legacy.long4 = c.index;
    EXPECT_EQ(Call(637), c.error) << std::string(c.key.begin(), c.key.end());
    EXPECT_EQ(PayloadText(*fBlock), c.text);
  }
  db->Database()->SetLocalizationManager(nullptr);
  Call(614);
  PutUnits(fBlock->name, u"greeting");
  fBlock->legacy.long2 = 0;
  EXPECT_EQ(Call(637), -2);
  // The plug-ins' legacy entry has none of these services.
  QzHostCallBlock legacy{};
  PluginHostCallback(-637, &legacy);
  EXPECT_EQ(legacy.error, -1);
}

TEST_F(ToolboxServices, TheTextOfATextCell) {
  ValueCell text{};
  StringToTextCell(nexa::VString("Grüße"), &text);
  fBlock->legacy.handle = &text;
  EXPECT_EQ(Call(615), 0);
  EXPECT_EQ(PayloadText(*fBlock), "Grüße");
  ValueCell number{};
  number.type = 9;
  number.u.longint = 12;
  fBlock->legacy.handle = &number;
  Call(614);
  EXPECT_EQ(Call(615), 0);
  EXPECT_EQ(PayloadText(*fBlock), "");
  ReleaseTextPayload(&text.u.unitext);
  // A value cell's address is the toolbox's to give: a plug-in is refused.
  auto block = std::make_unique<QzHostCallBlockUni>();
  block->legacy.handle = &number;
  PluginEntryPoint(-615, block.get());
  EXPECT_EQ(block->legacy.error, -1);
}

TEST_F(ToolboxServices, TextsBetweenCharacterSets) {
  const char utf8[] = "caf\xC3\xA9";  // "café"
  char target[8] = {};
  auto convert = [&](int32_t size, int32_t from, int32_t to, int32_t room) {
    fBlock->objects[1] = const_cast<char*>(utf8);
    fBlock->legacy.long1 = size;
    fBlock->legacy.long2 = from;
    fBlock->objects[2] = target;
    fBlock->legacy.long3 = room;
    fBlock->legacy.long4 = to;
    return Call(675);
  };
  EXPECT_EQ(convert(5, 7, 1000, sizeof target), 0);  // UTF-8 to Mac Roman
  EXPECT_EQ(fBlock->legacy.long3, 4);
  EXPECT_EQ(std::string(target, 4), "caf\x8E");
  std::memset(target, 0, sizeof target);
  EXPECT_EQ(convert(5, 7, 1000, 3), -1);  // no room: nothing written
  EXPECT_EQ(target[0], 0);
  EXPECT_EQ(convert(-1, 7, 1000, sizeof target), -1);
  EXPECT_EQ(convert(5, 7, 99999, sizeof target), -1);  // no such character set
}

TEST_F(ToolboxServices, TheScrapOfTheDragBeingHandled) {
  int scrap = 0;
  fBlock->objects[1] = nullptr;
  EXPECT_EQ(Call(631), -1);
  {
    VDragContext drag(16, reinterpret_cast<nexa::VScrap*>(&scrap), 0, nullptr);
    fBlock->objects[1] = &drag;
    EXPECT_EQ(Call(631), 0);
    EXPECT_EQ(fBlock->objects[2], &scrap);
    int other = 0;
    fBlock->objects[1] = &other;  // no drag of the host's
    EXPECT_EQ(Call(631), -1);
  }
}

int32_t gRanWith = 0;
int32_t Remember(int32_t argument) {
  gRanWith = argument;
  return 1;
}

TEST_F(ToolboxServices, WorkForTheMainTaskRunsAtOnceOnIt) {
  ASSERT_EQ(nexa::VTask::GetCurrent(), nexa::VTask::GetMain());
  gRanWith = 0;
  fBlock->objects[1] = reinterpret_cast<void*>(&Remember);
  fBlock->objects[2] = reinterpret_cast<void*>(intptr_t(41));
  EXPECT_EQ(Call(663), 0);
  EXPECT_EQ(gRanWith, 41);
  fBlock->objects[1] = nullptr;
  EXPECT_EQ(Call(663), -1);
}

TEST_F(ToolboxServices, MemoryBlocksAreFreedOnlyWhenTheHostMadeThem) {
  fBlock->legacy.long1 = 2;
  fBlock->legacy.long2 = 64;
  ASSERT_EQ(Call(666), 0);
  auto* block = static_cast<uint8_t*>(fBlock->objects[1]);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0] | block[63], 0);
  fBlock->legacy.long1 = 3;
  EXPECT_EQ(Call(666), 0);
  EXPECT_EQ(fBlock->objects[1], nullptr);
  int own = 0;
  fBlock->objects[1] = &own;
  EXPECT_EQ(Call(666), -1);
  fBlock->objects[1] = block;  // freed already
  EXPECT_EQ(Call(666), -1);
  fBlock->legacy.long1 = 1;
  fBlock->legacy.long2 = -1;
  EXPECT_EQ(Call(666), -50);
}

TEST_F(ToolboxServices, TheBridgesGuessesFillTheCallersArray) {
  if (!fs::exists("/usr/share/hunspell/en_US.dic")) GTEST_SKIP() << "hunspell-en-us is not installed";
  nexa::SpellCheckerStartUp(nexa::VFilePath(nexa::VString((fFolder / "program/").c_str())),
                            nexa::VFilePath(nexa::VString((fFolder / "user/").c_str())), -2);
  ASSERT_TRUE(nexa::VSpellChecker::Get()->SetDictionaryName(nexa::VString("en_US")));
  ASSERT_EQ(Call(700), 0);
  auto* bridge = static_cast<oldbox::ISpellCheckerBridge*>(fBlock->legacy.handle);
  ASSERT_NE(bridge, nullptr);
  bridge->StartGuesses(u"speling", false);
  char16_t first[64];
  ASSERT_TRUE(bridge->NextGuess(first, sizeof first));  // handed out already: listed all the same

  // What the cell held is released for the guesses.
  ValueCell cell{};
  ASSERT_EQ(NewLongArrayCell(&cell, 3), 0);
  fBlock->objects[1] = bridge;
  fBlock->legacy.handle = &cell;
  EXPECT_EQ(Call(632), 0);
  EXPECT_EQ(cell.type, VT_ARRAY_UNITEXT);
  ASSERT_GT(fBlock->legacy.long2, 1);
  EXPECT_EQ(GetArrayValueCount(&cell), fBlock->legacy.long2);
  std::vector<std::string> guesses;
  for (nexa::sLONG i = 1; i <= GetArrayValueCount(&cell); ++i) {
    nexa::VString text;
    ASSERT_EQ(GetTextElement(&cell, i, text), 0);
    guesses.push_back(text.ToUTF8());
  }
  EXPECT_EQ(guesses.front(), nexa::VString(std::u16string_view(first)).ToUTF8());
  EXPECT_NE(std::find(guesses.begin(), guesses.end(), "spelling"), guesses.end());

  // Only the bridge is a checker; a plug-in may not give the host a cell of its own.
  int other = 0;
  fBlock->objects[1] = &other;
  EXPECT_EQ(Call(632), -1);
  fBlock->objects[1] = bridge;
  fBlock->legacy.handle = nullptr;
  EXPECT_EQ(Call(632), -1);
  fBlock->legacy.handle = &cell;
  EXPECT_EQ(PluginEntryPoint(632, fBlock.get()), 0);
  EXPECT_EQ(fBlock->legacy.error, -1);
  ClearValueCell(&cell);
  nexa::SpellCheckerShutdown();
}

// What the command run for the toolbox saw of its parameters.
std::string gCommandSaw;
void TimesSix(CommandCall& call) {
  gCommandSaw.clear();
  for (nexa::sLONG n = 1; n <= call.parameterCount; ++n)
    gCommandSaw += GetCommandValueParameter(call, n) ? "value;" : "other;";
  const ValueCell* first = GetCommandValueParameter(call, 1);
  if (!first) {
    RaiseLanguageError(call.block, 53);
    return;
  }
  call.result->type = VT_LONGINT;
  call.result->u.longint = first->u.longint * 6;
}

TEST_F(ToolboxServices, ALanguageCommandRunsOnTheCallersCells) {
  constexpr nexa::sLONG kCommand = 1300;
  const CommandProc before = VQzCommandDispatcher::Get().Find(kCommand);
  VQzCommandDispatcher::Get().Register(kCommand, &TimesSix);
  ValueCell cells[2] = {};
  cells[0].type = VT_LONGINT;
  cells[0].u.longint = 7;
  cells[1].type = VT_LONGINT;
  cells[1].marker = kCommandValueMarker;
  ValueCell result{};
  result.type = VT_UNDEFINED;
  fBlock->legacy.long1 = kCommand;
  fBlock->objects[1] = cells;
  fBlock->objects[2] = &result;
  fBlock->legacy.long2 = 2;
  EXPECT_EQ(Call(636), 0);
  EXPECT_EQ(gCommandSaw, "value;value;");
  EXPECT_EQ(result.type, VT_LONGINT);
  EXPECT_EQ(result.u.longint, 42);
  EXPECT_EQ(cells[0].marker, 0);  // marked for the call only
  EXPECT_EQ(cells[1].marker, kCommandValueMarker);

  // The command's error is the answer; without parameters, and without a result cell.
  fBlock->legacy.long2 = 0;
  fBlock->objects[2] = nullptr;
  EXPECT_EQ(Call(636), 53);
  EXPECT_EQ(GetPendingLanguageErrorCode(), 0);
  fBlock->legacy.long2 = -1;
  EXPECT_EQ(Call(636), -1);
  fBlock->legacy.long2 = 1;
  fBlock->objects[1] = nullptr;
  EXPECT_EQ(Call(636), -1);
  VQzCommandDispatcher::Get().Register(kCommand, before);

  // A plug-in may not hand the host cells of its own to run a command on.
  fBlock->legacy.long2 = 0;
  EXPECT_EQ(PluginEntryPoint(636, fBlock.get()), 0);
  EXPECT_EQ(fBlock->legacy.error, -1);
}

TEST_F(ToolboxServices, APluginsResourceFilesComeLastFoundFirst) {
  auto touch = [](const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  };
  const fs::path bundle = fFolder / "Bundle", loose = fFolder / "Loose.so";
  touch(bundle / "Contents/Linux64/Bundle.so");
  touch(bundle / "Contents/Linux64/Bundle.rsr");
  touch(bundle / "Contents/Resources/Bundle.rsrc");
  // No folder of the program's language: English, not the first by name.
  touch(bundle / "Contents/Resources/de.lproj/Localized.rsrc");
  touch(bundle / "Contents/Resources/en.lproj/Localized.rsrc");
  touch(loose);
  touch(fFolder / "Loose.rsrc");
  nexa::VRefPtr<VQzPluginList> previous(GetHostPluginList());
  auto list = nexa::VRefPtr<VQzPluginList>::Adopt(new VQzPluginList);
  for (const fs::path& path : {bundle, loose}) {
    auto plugin = std::make_unique<VQzPlugin>();
    plugin->fPath = path;
    list->Append(std::move(plugin));
  }
  SetHostPluginList(list.Get());
  auto paths = [&](int32_t number) {
    fBlock->legacy.long1 = number;
    std::vector<std::string> out;
    if (Call(667) != 0) return std::vector<std::string>{"error " + std::to_string(fBlock->legacy.error)};
    auto* texts = static_cast<QzUniText*>(fBlock->objects[1]);
    EXPECT_EQ(fBlock->legacy.long3, fBlock->legacy.long2 * int32_t(sizeof(QzUniText)));
    for (int32_t i = 0; i < fBlock->legacy.long2; ++i) {
      fBlock->text = texts[i];
      out.push_back(PayloadText(*fBlock));
      Call(614);
    }
    fBlock->legacy.long1 = 3;
    EXPECT_EQ(Call(666), 0);  // the array is a block of the host's
    return out;
  };
  const std::vector<std::string> ofBundle = paths(1), ofLoose = paths(2), ofNone = paths(3);
  SetHostPluginList(previous.Get());
  EXPECT_EQ(ofBundle, (std::vector<std::string>{(bundle / "Contents/Resources/en.lproj/Localized.rsrc").string(),
                                                (bundle / "Contents/Resources/Bundle.rsrc").string(),
                                                (bundle / "Contents/Linux64/Bundle.rsr").string()}));
  EXPECT_EQ(ofLoose, std::vector<std::string>{(fFolder / "Loose.rsrc").string()});
  EXPECT_EQ(ofNone, std::vector<std::string>{"error -1"});
}

TEST_F(ToolboxServices, APicturesExtraDataStaysWithItAndItsCopies) {
  auto extra = [&] {
    fBlock->legacy.handle = nullptr;
    if (Call(648) != 0 || !fBlock->legacy.handle) return std::string("none");
    auto handle = static_cast<vuzorere::Handle>(fBlock->legacy.handle);
    std::string bytes(*handle, size_t(vuzorere::GetHandleSize(handle)));
    vuzorere::DisposeHandle(handle);
    return bytes;
  };
  MakePicture();
  EXPECT_EQ(extra(), "");  // an empty handle when there is none
  char data[] = "notes";
  fBlock->objects[1] = data;
  fBlock->legacy.long1 = 5;
  EXPECT_EQ(Call(647), 0);
  EXPECT_EQ(extra(), "notes");
  void* original = fBlock->objects[0];
  fBlock->legacy.long1 = 1;  // a deep copy
  ASSERT_EQ(Call(654), 0);
  EXPECT_EQ(extra(), "notes");
  Call(620);
  fBlock->objects[0] = original;
  fBlock->legacy.long1 = -1;
  EXPECT_EQ(Call(647), -50);
  fBlock->legacy.long1 = 0;  // none any more
  EXPECT_EQ(Call(647), 0);
  EXPECT_EQ(extra(), "");
  // A picture deleted takes its data with it: a new one at the same address has none.
  fBlock->objects[1] = data;
  fBlock->legacy.long1 = 5;
  Call(647);
  MakePicture();
  EXPECT_EQ(extra(), "");
}

TEST_F(ToolboxServices, AnAreaTakesDropsWhileItsLocatorLives) {
  const PluginAreaObjectActions before = GetPluginAreaObjectActions();
  int form = 0, otherForm = 0;
  VDragDropSettings settings;
  PluginAreaObjectActions actions;
  actions.dragSettings = [&](int32_t reference, void* on, bool) {
    return reference == 7 && on == &form ? &settings : nullptr;
  };
  SetPluginAreaObjectActions(actions);
  fBlock->objects[1] = reinterpret_cast<void*>(intptr_t(7));
  EXPECT_EQ(Call(658, &form), 0);
  EXPECT_TRUE(settings.droppable);
  void* locator = fBlock->objects[3];
  ASSERT_NE(locator, nullptr);
  // No such area on the calling form, or no form at all.
  fBlock->objects[3] = nullptr;
  EXPECT_EQ(Call(658, &otherForm), -1);
  EXPECT_EQ(Call(658), -1);
  EXPECT_EQ(fBlock->objects[3], nullptr);
  fBlock->objects[1] = locator;
  EXPECT_EQ(Call(659), 0);
  EXPECT_FALSE(settings.droppable);
  EXPECT_EQ(Call(659), -1);  // revoked already
  // An area that took drops of itself keeps them after a registration is revoked.
  settings.droppable = true;
  fBlock->objects[1] = reinterpret_cast<void*>(intptr_t(7));
  ASSERT_EQ(Call(658, &form), 0);
  fBlock->objects[1] = fBlock->objects[3];
  EXPECT_EQ(Call(659), 0);
  EXPECT_TRUE(settings.droppable);
  int own = 0;
  fBlock->objects[1] = &own;
  EXPECT_EQ(Call(659), -1);
  SetPluginAreaObjectActions(before);
}

TEST_F(ToolboxServices, TheClipboardScrapByLegacyTypeNames) {
  InstallPictureQDBridge();
  ASSERT_EQ(Call(664), 0);
  void* clipboard = fBlock->objects[1];
  ASSERT_EQ(clipboard, nexa::VScrap::GetPublicScrap());
  auto name = [&](const std::u16string& type) { PutUnits(fBlock->name, type); };
  auto put = [&](const std::u16string& type, const std::string& bytes, int32_t count) {
    vuzorere::Handle handle = vuzorere::NewHandle(vuzorere::Size(bytes.size()));
    std::memcpy(*handle, bytes.data(), bytes.size());
    fBlock->objects[1] = clipboard;
    fBlock->legacy.handle = handle;
    fBlock->legacy.long2 = count;
    name(type);
    const int16_t error = Call(624);
    vuzorere::DisposeHandle(handle);
    return error;
  };
  auto get = [&](const std::u16string& type) {
    fBlock->objects[1] = clipboard;
    name(type);
    if (Call(622) != 0 || !fBlock->legacy.handle) return std::string("none");
    auto handle = static_cast<vuzorere::Handle>(fBlock->legacy.handle);
    std::string bytes(*handle, size_t(vuzorere::GetHandleSize(handle)));
    vuzorere::DisposeHandle(handle);
    return bytes;
  };
  auto has = [&](const std::u16string& type) {
    fBlock->objects[1] = clipboard;
    name(type);
    EXPECT_EQ(Call(621), 0);
    return fBlock->legacy.long2;
  };

  // A type of the caller's own: as many bytes as it says, never more than its handle holds.
  EXPECT_EQ(put(u"QXDT", "abc", 5), -1);
  EXPECT_EQ(has(u"QXDT"), 0);
  EXPECT_EQ(put(u"QXDT", "abc", 2), 0);
  EXPECT_EQ(get(u"QXDT"), "ab");
  fBlock->objects[1] = clipboard;
  EXPECT_EQ(Call(623), 0);
  EXPECT_EQ(fBlock->legacy.long2, 2);

  // Legacy text is the program's text; a picture is the program's picture.
  EXPECT_EQ(put(u"TEXT", "caf\x8E", 4), 0);  // Mac Roman e acute
  nexa::VString text;
  ASSERT_TRUE(nexa::VScrap::GetPublicScrap()->GetText(text));
  EXPECT_EQ(text.ToUTF8(), "caf\xC3\xA9");
  EXPECT_EQ(get(u"utxt"), std::string("c\0a\0f\0\xE9\0", 8));
  auto pixels = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(2, 2));
  pixels->Clear(nexa::VColor(0, 0, 255));
  std::vector<nexa::uBYTE> pict;
  ASSERT_TRUE(VPictureQDBridge::CreatePictFromBitmap(*pixels, pict));
  EXPECT_EQ(put(u"PICT", std::string(pict.begin(), pict.end()), int32_t(pict.size())), 0);
  EXPECT_TRUE(nexa::VScrap::GetPublicScrap()->HasPicture());
  EXPECT_EQ(get(u"PICT"), std::string(pict.begin(), pict.end()));

  // Emptied; and only the scraps the host handed out are scraps.
  fBlock->objects[1] = clipboard;
  EXPECT_EQ(Call(665), 0);
  EXPECT_EQ(has(u"TEXT"), 0);
  EXPECT_EQ(get(u"PICT"), "none");
  int other = 0;
  fBlock->objects[1] = &other;
  EXPECT_EQ(Call(621), -1);
  EXPECT_EQ(Call(665), -1);
}

TEST_F(ToolboxServices, APictureIsDrawnIntoADeviceContextWithTheCallersScaleMode) {
  MakePicture();
  auto surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(20, 20, 72, true));
  win32::HDC dc = win32::CreateSurfaceDC(surface.Get());
  ASSERT_NE(dc, nullptr);
  auto painted = [&](int x, int y) { return surface->GetPixelColor(x, y).GetAlpha() != 0; };
  const struct {
    int32_t mode;
    bool inside, farCorner;
  } cases[] = {{nexa::PM_SCALE_TO_FIT, true, true}, {nexa::PM_TOPLEFT, true, false}};
  for (const auto& c : cases) {
    surface->Clear(nexa::VColor(0, 0, 0, 0));
    fBlock->objects[1] = dc;
    fBlock->legacy.long1 = 2, fBlock->legacy.long2 = 2, fBlock->legacy.long3 = 10, fBlock->legacy.long4 = 10;
    fBlock->legacy.longValue = c.mode;
    EXPECT_EQ(Call(642), 0);
    EXPECT_EQ(painted(2, 2), c.inside) << c.mode;
    EXPECT_EQ(painted(11, 11), c.farCorner) << c.mode;
    EXPECT_FALSE(painted(15, 15)) << c.mode;  // outside the rectangle
  }
  // No Windows bitmap or metafile objects here: the picture draws itself.
  for (int16_t selector : {618, 619}) {
    fBlock->legacy.handle = dc;
    EXPECT_EQ(Call(selector), 0);
    EXPECT_EQ(fBlock->legacy.handle, nullptr);
  }
  // A context the program did not make draws nothing.
  int other = 0;
  fBlock->objects[1] = &other;
  EXPECT_EQ(Call(642), -1);
  win32::DeleteDC(dc);
}

TEST_F(ToolboxServices, AMetafileBecomesAPictureThatKeepsItsBytesAndDrawsItsRendering) {
  // A red box over a frame of one inch by half an inch.
  const win32::RECT frame{0, 0, 2540, 1270};
  win32::HDC recording = win32::CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  ASSERT_NE(recording, nullptr);
  win32::HBRUSH red = win32::CreateSolidBrush(win32::RGB(255, 0, 0));
  const win32::RECT box{0, 0, 2000, 2000};
  win32::FillRect(recording, &box, red);
  win32::HENHMETAFILE metafile = win32::CloseEnhMetaFile(recording);
  win32::DeleteObject(red);
  ASSERT_NE(metafile, nullptr);

  fBlock->objects[0] = nullptr;
  fBlock->objects[1] = metafile;
  ASSERT_EQ(Call(676), 0);
  auto* picture = static_cast<nexa::VPicture*>(fBlock->objects[0]);
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(Call(641), 0);
  EXPECT_EQ(fBlock->legacy.long1, 72);
  EXPECT_EQ(fBlock->legacy.long2, 36);
  ASSERT_EQ(picture->CountPictData(), 2);
  // The metafile's own bytes are the chosen data.
  auto chosen = nexa::VRefPtr<nexa::VPictureData>::Adopt(picture->RetainNthPictData(1));
  EXPECT_EQ(chosen->GetIdentifier().ToUTF8(), ".emf");
  std::vector<uint8_t> bytes(win32::GetEnhMetaFileBits(metafile, 0, nullptr));
  win32::GetEnhMetaFileBits(metafile, win32::UINT(bytes.size()), bytes.data());
  EXPECT_EQ(chosen->GetData(), bytes);
  // What draws is the rendering.
  auto surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(72, 36, 72, true));
  win32::HDC dc = win32::CreateSurfaceDC(surface.Get());
  fBlock->objects[1] = dc;
  fBlock->legacy.long1 = 0, fBlock->legacy.long2 = 0, fBlock->legacy.long3 = 72, fBlock->legacy.long4 = 36;
  fBlock->legacy.longValue = nexa::PM_SCALE_TO_FIT;
  ASSERT_EQ(Call(642), 0);
  const nexa::VColor inside = surface->GetPixelColor(10, 10);
  EXPECT_EQ(inside.GetRed(), 255);
  EXPECT_EQ(inside.GetGreen(), 0);
  win32::DeleteDC(dc);

  // Anything else is no metafile.
  int other = 0;
  fBlock->objects[1] = &other;
  EXPECT_EQ(Call(676), -1);
  EXPECT_EQ(fBlock->objects[0], picture);  // the caller's picture stays in the slot
  win32::DeleteEnhMetaFile(metafile);
}

TEST_F(ToolboxServices, APictureForAnRtfTextIsItsGroupAndItsData) {
  MakePicture();
  static_cast<nexa::VPicture*>(fBlock->objects[0])->GetSettings().GetPictureMatrix().Scale(3, 2);
  EXPECT_EQ(Call(649), 0);
  nexa::VString group;
  for (int i = 0; fBlock->name[i]; ++i) group.AppendUniChar(fBlock->name[i]);
  EXPECT_EQ(group.ToUTF8(), "{\\pict\\pngblip\\picw3\\pich2\\picwgoal60\\pichgoal40 ");
  auto handle = static_cast<vuzorere::Handle>(fBlock->legacy.handle);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(std::string(*handle + 1, 3), "PNG");
  vuzorere::DisposeHandle(handle);
  // Without a picture nothing changes.
  Call(620);
  fBlock->legacy.handle = nullptr;
  fBlock->name[0] = 'x';
  EXPECT_EQ(Call(649), 0);
  EXPECT_EQ(fBlock->name[0], 'x');
}

TEST_F(ToolboxServices, APicturesDataIsExportedAsItIsOrEncoded) {
  MakePicture();
  vuzorere::Handle handle = vuzorere::NewHandle(4);
  ASSERT_NE(handle, nullptr);
  fBlock->legacy.handle = handle;
  auto handleBytes = [&] { return std::string(*handle, size_t(vuzorere::GetHandleSize(handle))); };
  const std::string png(reinterpret_cast<const char*>(kPng), sizeof kPng);

  // Shown as it is stored: its own bytes, and what the codec writes.
  fBlock->legacy.long1 = 1;
  EXPECT_EQ(Call(671), 0);
  EXPECT_EQ(handleBytes(), png);
  const std::string kinds = PayloadText(*fBlock);
  EXPECT_EQ(kinds.rfind(".png;", 0), 0u) << kinds;
  EXPECT_NE(kinds.find(";image/png"), std::string::npos) << kinds;
  Call(614);

  // Drawn through a transform: the picture of that data encoded again.
  static_cast<nexa::VPicture*>(fBlock->objects[0])->GetSettings().GetPictureMatrix().Scale(2, 2);
  EXPECT_EQ(Call(671), 0);
  const std::string encoded = handleBytes();
  EXPECT_EQ(encoded.substr(1, 3), "PNG");
  Call(614);

  // A handle that cannot take the bytes keeps its size; no such data, no handle.
  vuzorere::SetHandleSize(handle, 4);
  vuzorere::HLock(handle);
  EXPECT_EQ(Call(671), 148);
  EXPECT_EQ(vuzorere::GetHandleSize(handle), 4);
  vuzorere::HUnlock(handle);
  fBlock->legacy.long1 = 2;
  EXPECT_EQ(Call(671), -1);
  fBlock->legacy.long1 = 1;
  fBlock->legacy.handle = nullptr;
  EXPECT_EQ(Call(671), -50);

  // Two pictures combined are written as PNG, as the answer says, not as their stored form.
  nexa::VPicture png1;
  png1.FromData(kPng, sizeof kPng);
  auto meta = nexa::VRefPtr<nexa::VPictureData>::Adopt(nexa::VPictureData_Meta::Create(png1, png1, nexa::VPictureData_Meta::kSideBySide));
  ASSERT_TRUE(meta);
  const nexa::VPicture combined(meta.Get());
  MakePicture(&combined);
  fBlock->legacy.handle = handle;
  fBlock->legacy.long1 = 1;
  EXPECT_EQ(Call(671), 0);
  EXPECT_EQ(handleBytes().substr(1, 3), "PNG");
  EXPECT_EQ(PayloadText(*fBlock).rfind(".png;", 0), 0u);
  Call(614);
  vuzorere::DisposeHandle(handle);
}

TEST_F(ToolboxServices, APictureWrittenOverAFileReplacesItOnlyOnceEncoded) {
  const fs::path target = fFolder / "picture.png";
  { std::ofstream(target) << "the old picture"; }
  const std::u16string path = target.u16string();
  auto setTarget = [&] {
    Call(614);
    InitTextPayload(reinterpret_cast<TextPayload*>(&fBlock->text), nexa::VString(path));
  };
  // No picture: -50 and the file as it was.
  setTarget();
  fBlock->objects[0] = nullptr;
  PutUnits(fBlock->string, u".png");
  EXPECT_EQ(Call(668), 0);
  EXPECT_EQ(fBlock->legacy.long1, -50);
  EXPECT_EQ(FileText(target), "the old picture");
  // A codec nobody knows: the error, and the old file still whole.
  MakePicture();
  setTarget();
  PutUnits(fBlock->string, u".nocodec");
  fBlock->legacy.long1 = 0;
  Call(668);
  EXPECT_NE(fBlock->legacy.long1, 0);
  EXPECT_EQ(FileText(target), "the old picture");
  // A known codec replaces it.
  setTarget();
  PutUnits(fBlock->string, u".png");
  Call(668);
  EXPECT_EQ(fBlock->legacy.long1, 0);
  const std::string written = FileText(target);
  ASSERT_GT(written.size(), 8u);
  EXPECT_EQ(written.substr(1, 3), "PNG");
  // No codec named: -50, and nothing is written.
  { std::ofstream(target) << "kept"; }
  setTarget();
  PutUnits(fBlock->string, u"");
  fBlock->legacy.long1 = 0;
  Call(668);
  EXPECT_EQ(fBlock->legacy.long1, -50);
  EXPECT_EQ(FileText(target), "kept");
}

// A delegate that answers the colour picker and the cursor operations as it is told.
struct ScriptedDelegate : oldbox::IEngineDelegate {
  oldbox::VResourceFile* GetResourceFile() override { return nullptr; }
  bool GetConverterTables(oldbox::sLONG, oldbox::VConverterDescriptor*) override { return false; }
  bool PickColor(oldbox::sLONG* ioColor, const oldbox::VString* title) override {
    startColour = *ioColor;
    hadTitle = title != nullptr;
    if (!confirm) return false;
    *ioColor = 0x00FF0000;  // pure blue, in the third byte
    return true;
  }
  oldbox::VHandle GetSystemCursor(oldbox::sLONG number) override { return number == 2 ? cursor : nullptr; }
  void SetCursor(oldbox::VHandle* given) override { setTo = given ? *given : nullptr; }
  void ShowCursor(oldbox::uBYTE flag) override { shown = flag; }
  void CursorNotify() override { ++obscured; }
  void GetCurrentNativeEvent(void** outEvent, oldbox::VNativeMessage* outFirst, oldbox::VNativeMessage* outSecond,
                             oldbox::uBYTE* outFlag) override {
    *outEvent = current;
    if (!current) return;
    outFirst->fMessage = 0x100;
    outSecond->fMessage = 0x102;
    *outFlag = 1;
    ++retained;
  }
  void ReleaseNativeEvent(void* event) override { retained -= event == current ? 1 : 0; }
  void PostNativeEvent(const oldbox::VNativeMessage& first, const oldbox::VNativeMessage& second, oldbox::uBYTE flag,
                       oldbox::sLONG process) override {
    posted = {first.fMessage, second.fMessage, flag, process};
  }
  void* current = nullptr;
  int retained = 0;
  std::vector<int32_t> posted;
  bool confirm = true, hadTitle = false;
  oldbox::sLONG startColour = 0;
  char* storage = nullptr;
  oldbox::VHandle cursor = &storage, setTo = nullptr;
  int shown = -1, obscured = 0;
};

TEST_F(ToolboxServices, TheColourPickerAndTheCursorThroughTheDelegate) {
  // Without a delegate: the picker is not confirmed, the cursors refuse.
  oldbox::IEngineDelegate* before = oldbox::VEngine::GetEngineDelegate();
  oldbox::VEngine::SetEngineDelegate(nullptr);
  fBlock->legacy.longValue = 0x00336699;
  EXPECT_EQ(Call(699), 1);
  EXPECT_EQ(fBlock->legacy.longValue, 0x00336699);
  fBlock->legacy.long1 = 1;
  EXPECT_EQ(Call(669), -1);
  ScriptedDelegate delegate;
  oldbox::VEngine::SetEngineDelegate(&delegate);
  EXPECT_EQ(Call(699), 0);
  EXPECT_EQ(delegate.startColour, 0x00336699);
  EXPECT_TRUE(delegate.hadTitle);
  EXPECT_EQ(fBlock->legacy.longValue, 0x00FF0000);
  delegate.confirm = false;
  fBlock->legacy.longValue = 0x00112233;
  EXPECT_EQ(Call(699), 1);
  EXPECT_EQ(fBlock->legacy.longValue, 0x00112233);  // cancelled: the record as it was
  fBlock->legacy.long1 = 1;
  fBlock->legacy.long2 = 2;
  EXPECT_EQ(Call(669), 0);
  EXPECT_EQ(fBlock->legacy.handle, static_cast<QzHandle>(delegate.cursor));
  fBlock->legacy.long1 = 2;
  EXPECT_EQ(Call(669), 0);
  EXPECT_EQ(delegate.setTo, delegate.cursor);
  fBlock->legacy.long1 = 3;
  fBlock->legacy.long3 = 0;
  EXPECT_EQ(Call(669), 0);
  EXPECT_EQ(delegate.shown, 0);
  fBlock->legacy.long1 = 4;
  EXPECT_EQ(Call(669), 0);
  EXPECT_EQ(delegate.obscured, 1);
  fBlock->legacy.long1 = 5;
  EXPECT_EQ(Call(669), -1);
  // The current event: none, then one whose records are copied into the caller's.
  oldbox::VNativeMessage first, second;
  fBlock->objects[1] = &first;
  fBlock->objects[2] = &second;
  EXPECT_EQ(Call(650), 0);
  EXPECT_EQ(fBlock->objects[1], nullptr);
  int event = 0;
  delegate.current = &event;
  fBlock->objects[1] = &first;
  EXPECT_EQ(Call(650), 0);
  EXPECT_EQ(fBlock->objects[3], &event);
  EXPECT_EQ(first.fMessage, 0x100);
  EXPECT_EQ(second.fMessage, 0x102);
  EXPECT_EQ(fBlock->legacy.long1, 1);
  EXPECT_EQ(delegate.retained, 1);
  fBlock->objects[1] = &event;
  EXPECT_EQ(Call(651), 0);
  EXPECT_EQ(delegate.retained, 0);
  fBlock->objects[1] = &first;
  fBlock->objects[2] = &second;
  fBlock->legacy.long1 = 7;
  fBlock->legacy.long2 = 1;
  EXPECT_EQ(Call(652), 0);
  EXPECT_EQ(delegate.posted, (std::vector<int32_t>{0x100, 0x102, 1, 7}));
  // Plug-ins never name the records' addresses.
  auto plugin = std::make_unique<QzHostCallBlockUni>();
  plugin->objects[1] = &first;
  PluginEntryPoint(-650, plugin.get());
  EXPECT_EQ(plugin->legacy.error, -1);
  oldbox::VEngine::SetEngineDelegate(before);
  // The spell checker's bridge is one object, made once.
  fBlock->legacy.handle = nullptr;
  EXPECT_EQ(Call(700), 0);
  QzHandle bridge = fBlock->legacy.handle;
  EXPECT_NE(bridge, nullptr);
  EXPECT_EQ(Call(700), 0);
  EXPECT_EQ(fBlock->legacy.handle, bridge);
}

}  // namespace

// A length past any sane bound is the plug-in's mistake: no text, and nothing read beyond its buffer.
TEST_F(ToolboxServices, APayloadLengthPastAnyBoundReadsAsNoText) {
  MakePicture();
  uint16_t units[4] = {'/', 't', 'm', 0};
  PutUnits(fBlock->string, u".png");
  fBlock->text.units = units;
  fBlock->text.length = 0x7FFFFFF0;
  fBlock->legacy.long1 = 7;
  EXPECT_EQ(Call(668), 0);
  EXPECT_EQ(fBlock->legacy.long1, -50);  // no path: nothing written
  fBlock->text = QzUniText{};          // the caller's buffer, not the host's to free
}

TEST_F(ToolboxServices, TheDropActionOfTheDragBeingHandledAsLegacyActions) {
  int scrap = 0;
  // No drag: refused, both ways.
  fBlock->objects[1] = &scrap;
  EXPECT_EQ(Call(633), -1);
  EXPECT_EQ(Call(634), -1);
  VDragContext drag(16, reinterpret_cast<nexa::VScrap*>(&scrap), nexa::kDragEffectMove, nullptr);
  // By its address, or by the 32-bit reference a legacy caller keeps; nothing else names it.
  for (void* name : {static_cast<void*>(&drag), reinterpret_cast<void*>(uintptr_t(uint32_t(drag.GetReference()))),
                     static_cast<void*>(&scrap)}) {
    const bool named = name != &scrap;
    fBlock->objects[1] = name;
    fBlock->legacy.long2 = -7;
    EXPECT_EQ(Call(633), named ? 0 : -1);
    EXPECT_EQ(fBlock->legacy.long2, named ? 16 : -7);
  }
  struct Case {
    int32_t action, effect, back;
  };
  // copy 1, alias 2, generic 4, private 8, move 16, delete 32
  const Case cases[] = {{1, nexa::kDragEffectCopy, 1},  {16, nexa::kDragEffectMove, 16},
                        {2, nexa::kDragEffectLink, 2},  {17, nexa::kDragEffectCopy | nexa::kDragEffectMove, 17},
                        {4, nexa::kDragEffectCopy, 1},  {32, nexa::kDragEffectMove, 16},
                        {8, nexa::kDragEffectNone, 0},  {0, nexa::kDragEffectNone, 0}};
  for (const Case& c : cases) {
    fBlock->objects[1] = &drag;
    fBlock->legacy.long2 = c.action;
    EXPECT_EQ(Call(634), 0);
    EXPECT_EQ(drag.GetUserValue(), c.effect) << c.action;
    fBlock->legacy.long2 = -1;
    EXPECT_EQ(Call(633), 0);
    EXPECT_EQ(fBlock->legacy.long2, c.back) << c.action;
  }
  // Another drag is another reference.
  VDragContext inner(21, nullptr, 0, nullptr);
  EXPECT_NE(inner.GetReference(), drag.GetReference());
  fBlock->objects[1] = &drag;
  EXPECT_EQ(Call(633), -1) << "only the current drag";
}

TEST_F(ToolboxServices, AreasAndWebAreasOfTheCallingForm) {
  const ToolboxFormObjectActions before = GetToolboxFormObjectActions();
  const PluginAreaObjectActions areasBefore = GetPluginAreaObjectActions();
  int form = 0, view = 0;
  bool flag = false;
  std::vector<std::string> log;
  ToolboxFormObjectActions actions;
  actions.webAreaView = [&](void* on, const nexa::VString& name, void** out) -> int16_t {
    if (on != &form) return -2;
    if (name.ToUTF8() == "wWeb") return *out = &view, 0;
    return name.ToUTF8() == "bOK" ? -3 : -2;
  };
  actions.areaFlag = [&](int32_t reference, void* on, bool* out) {
    if (reference != 7 || on != &form) return false;
    *out = flag;
    return true;
  };
  actions.focusArea = [&](int32_t reference, void*) { log.push_back("focus " + std::to_string(reference)); };
  actions.markAreaChanged = [&](int32_t reference, void*) { log.push_back("changed " + std::to_string(reference)); };
  SetToolboxFormObjectActions(actions);
  PluginAreaObjectActions areas;
  areas.setOption = [&](int32_t reference, void* on, bool value) {
    if (reference != 7 || on != &form) return false;
    flag = value;
    return true;
  };
  SetPluginAreaObjectActions(areas);

  struct ViewCase {
    std::u16string name;
    bool onForm;
    int16_t error;
  };
  for (const ViewCase& c : {ViewCase{u"wWeb", true, 0}, ViewCase{u"bOK", true, -3}, ViewCase{u"nothing", true, -2},
                            ViewCase{u"wWeb", false, -1}}) {
    PutUnits(fBlock->name, c.name);
    fBlock->objects[1] = &form;
    EXPECT_EQ(Call(653, c.onForm ? &form : nullptr), c.error);
    EXPECT_EQ(fBlock->objects[1], c.error == 0 ? static_cast<void*>(&view) : nullptr);
  }

  // The flag clear: a non-zero request takes the focus, 0 does nothing.
  fBlock->objects[1] = reinterpret_cast<void*>(intptr_t(7));
  fBlock->legacy.long1 = 1;
  EXPECT_EQ(Call(661, &form), 0);
  fBlock->legacy.long1 = 0;
  EXPECT_EQ(Call(661, &form), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"focus 7"}));
  // 718 sets it: then 0 tells the entry of a change and a request changes nothing.
  fBlock->legacy.long1 = 5;
  EXPECT_EQ(Call(718, &form), 0);
  EXPECT_TRUE(flag);
  fBlock->legacy.long1 = 0;
  EXPECT_EQ(Call(661, &form), 0);
  fBlock->legacy.long1 = 1;
  EXPECT_EQ(Call(661, &form), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"focus 7", "changed 7"}));
  // No such area, or no form: refused, and the flag as it was.
  fBlock->objects[1] = reinterpret_cast<void*>(intptr_t(8));
  EXPECT_EQ(Call(661, &form), -1);
  fBlock->legacy.long1 = 0;
  EXPECT_EQ(Call(718, &form), -1);
  fBlock->objects[1] = reinterpret_cast<void*>(intptr_t(7));
  EXPECT_EQ(Call(718), -1);
  EXPECT_EQ(Call(661), -1);
  EXPECT_TRUE(flag);
  EXPECT_EQ(log.size(), 2u);
  SetToolboxFormObjectActions(before);
  SetPluginAreaObjectActions(areasBefore);
}

// A delegate whose process 3 handles a key: Return with shift and option.
struct KeyEventDelegate : oldbox::IEngineDelegate {
  oldbox::VResourceFile* GetResourceFile() override { return nullptr; }
  bool GetConverterTables(oldbox::sLONG, oldbox::VConverterDescriptor*) override { return false; }
  void GetProcessNativeEvent(oldbox::sLONG process, void** outEvent, oldbox::VNativeMessage* outFirst,
                             oldbox::VNativeMessage*, oldbox::uBYTE* outFlag) override {
    *outEvent = process == 3 ? &event : nullptr;
    if (process != 3) return;
    outFirst->fMessage = 0x100;
    *outFlag = 2;
    ++retained;
  }
  void ReleaseNativeEvent(void* given) override { retained -= given == &event ? 1 : 0; }
  bool GetNativeEventRecord(void* given, oldbox::VEventRecord* out) override {
    if (given != &event) return false;
    *out = record;
    return true;
  }
  int event = 0, retained = 0;
  oldbox::VEventRecord record{oldbox::kEventKeyDown, 0x240D, 99, 0, 0, oldbox::kModShift | oldbox::kModOption};
};

TEST_F(ToolboxServices, TheEventOfAProcessByNumberAndItsKey) {
  oldbox::IEngineDelegate* before = oldbox::VEngine::GetEngineDelegate();
  KeyEventDelegate delegate;
  oldbox::VEngine::SetEngineDelegate(&delegate);
  oldbox::VNativeMessage first, second;
  const auto handOut = [&](int32_t process) {
    fBlock->objects[1] = &first;
    fBlock->objects[2] = &second;
    fBlock->objects[3] = nullptr;
    fBlock->legacy.longValue = process;
    return Call(678);
  };
  EXPECT_EQ(handOut(4), 0);
  EXPECT_EQ(fBlock->objects[3], nullptr);
  EXPECT_EQ(fBlock->objects[1], nullptr) << "no event: no records";
  ASSERT_EQ(handOut(3), 0);
  void* event = fBlock->objects[3];
  ASSERT_EQ(event, &delegate.event);
  EXPECT_EQ(first.fMessage, 0x100);
  EXPECT_EQ(fBlock->legacy.long1, 2);
  // Its key: the key code, then option, command and shift, then the event's modifiers.
  const auto key = [&](void* of) {
    fBlock->legacy.handle = of;
    fBlock->legacy.flag = 9;
    fBlock->legacy.long1 = fBlock->legacy.long2 = fBlock->legacy.long3 = fBlock->legacy.long4 = -1;
    fBlock->legacy.longValue = -1;
    Call(616);
    return std::array<int32_t, 6>{fBlock->legacy.flag, fBlock->legacy.long1, fBlock->legacy.long2,
                                  fBlock->legacy.long3, fBlock->legacy.long4, fBlock->legacy.longValue};
  };
  EXPECT_EQ(key(event), (std::array<int32_t, 6>{1, 13, 1, 0, 1, oldbox::kModShift | oldbox::kModOption}));
  // A mouse event has no key; an address the host did not hand out is not read.
  delegate.record.what = oldbox::kEventMouseDown;
  EXPECT_EQ(key(event)[0], 0);
  int other = 0;
  EXPECT_EQ(key(&other)[0], 0);
  delegate.record.what = oldbox::kEventKeyDown;
  // Handed out twice, it is released twice, then no more; once released it is not read.
  ASSERT_EQ(handOut(3), 0);
  EXPECT_EQ(delegate.retained, 2);
  for (int16_t expected : {0, 0, -1}) {
    fBlock->objects[1] = event;
    EXPECT_EQ(Call(651), expected);
  }
  EXPECT_EQ(delegate.retained, 0);
  EXPECT_EQ(key(event)[0], 0);
  fBlock->objects[1] = &other;
  EXPECT_EQ(Call(651), -1);
  // Plug-ins never name the records' addresses.
  auto plugin = std::make_unique<QzHostCallBlockUni>();
  plugin->objects[1] = &first;
  plugin->legacy.longValue = 3;
  PluginEntryPoint(-678, plugin.get());
  EXPECT_EQ(plugin->legacy.error, -1);
  EXPECT_EQ(delegate.retained, 0);
  oldbox::VEngine::SetEngineDelegate(before);
  // Without a delegate: no key, no event.
  EXPECT_EQ(key(event)[0], 0);
  EXPECT_EQ(fBlock->legacy.error, -1);
  EXPECT_EQ(Call(678), -1);
}

// The scraps the host knows are the objects a picture goes to (646) and comes from (638).
TEST_F(ToolboxServices, APictureHandedToAScrapAndTakenFromOne) {
  nexa::VScrap* clipboard = nexa::VScrap::GetPublicScrap();
  clipboard->Clear();
  // A scrap without a picture gives none, and the slot is emptied.
  MakePicture();
  void* mine = fBlock->objects[0];
  fBlock->objects[1] = clipboard;
  EXPECT_EQ(Call(638), 0);
  EXPECT_EQ(fBlock->objects[0], nullptr);
  // Handed to the clipboard, the picture is the program's; taken back, it is a new one of the
  // same size.
  fBlock->objects[0] = mine;
  fBlock->objects[1] = clipboard;
  EXPECT_EQ(Call(646), 0);
  std::vector<uint8_t> stored;
  EXPECT_TRUE(clipboard->GetPicture(stored));
  EXPECT_EQ(Call(638), 0);
  void* taken = fBlock->objects[0];
  ASSERT_NE(taken, nullptr);
  EXPECT_NE(taken, mine);
  EXPECT_TRUE(IsHandedOutPicture(taken));
  EXPECT_EQ(Call(641), 0);
  EXPECT_EQ((std::array<int32_t, 2>{fBlock->legacy.long1, fBlock->legacy.long2}), (std::array<int32_t, 2>{1, 1}));
  Call(620);
  // Any other object is none: refused, the slot emptied by 638, left as it was by 646.
  int other = 0;
  fBlock->objects[0] = mine;
  fBlock->objects[1] = &other;
  EXPECT_EQ(Call(646), -1);
  EXPECT_EQ(fBlock->objects[0], mine);
  EXPECT_EQ(Call(638), -1);
  EXPECT_EQ(fBlock->objects[0], nullptr);
  // 646 without a picture of the host's changes nothing.
  fBlock->objects[0] = &other;
  fBlock->objects[1] = clipboard;
  clipboard->Clear();
  EXPECT_EQ(Call(646), 0);
  EXPECT_FALSE(clipboard->GetPicture(stored));
  fBlock->objects[0] = mine;
}

// The variable a drag source names, read into the toolbox's cell as the toolbox reads values.
TEST_F(ToolboxServices, TheVariableOfADragSourceInTheToolboxsKinds) {
  for (const char* line : {"vDragged:=\"h\xC3\xA9llo\"", "<>vShared:=12"})
    ASSERT_EQ(db->Run(line), 0) << line << db->ParseErrors();
  {
    // An empty picture variable, as the language declares one.
    ValueCell picture{};
    picture.type = VT_PICTURE;
    const uint8_t name[] = "\x08vPicture";
    ASSERT_EQ(VDBLanguageContext::RouteSetVariableInfo(db->LanguageContext(), 1, name, 0, &picture, 0, nullptr, nullptr), 0);
  }
  const auto reference = [](const char* name, uint8_t scope, int32_t owner) {
    VariableReference r{};
    r.isVariable = 1;
    r.scope = scope;
    r.u.variable.name[0] = uint8_t(std::strlen(name));
    std::memcpy(r.u.variable.name + 1, name, std::strlen(name));
    r.u.variable.elementIndex = -1;
    std::memcpy(reinterpret_cast<uint8_t*>(&r) + offsetof(VariableReference, u.variable.owner), &owner, 4);
    return r;
  };
  ValueCell cell{};
  cell.type = VT_UNDEFINED;
  cell.marker = 3;
  const auto read = [&](const VariableReference& source) {
    fBlock->objects[1] = const_cast<VariableReference*>(&source);
    fBlock->legacy.handle = &cell;
    fBlock->legacy.long1 = -1;
    return Call(635);
  };
  // A text comes as legacy text, in the Mac character set; the owner comes back in 1344.
  const VariableReference text = reference("vDragged", 1, 0);
  EXPECT_EQ(read(text), 0);
  ASSERT_EQ(cell.type, VT_TEXT);
  EXPECT_EQ(cell.marker, 3) << "the cell's mark is its holder's";
  ASSERT_EQ(cell.u.text.length, 5);
  EXPECT_EQ(std::string(static_cast<const char*>(*cell.u.text.block), 5), "h\x8Ello");
  EXPECT_EQ(fBlock->legacy.long1, 0);
  // Interprocess when the reference says so; a number stays a number.
  EXPECT_EQ(read(reference("vShared", 2, 0)), 0);
  EXPECT_EQ(cell.type, VT_REAL);
  EXPECT_EQ(cell.u.real, 12.0);
  EXPECT_EQ(read(reference("vShared", 1, 0)), -1) << "no process variable of that name";
  // A picture comes as a BLOB of its legacy picture bytes (none for an empty one).
  EXPECT_EQ(read(reference("vPicture", 1, 0)), 0);
  EXPECT_EQ(cell.type, VT_BLOB);
  EXPECT_EQ(cell.u.blob.size, 0u);
  // What names no variable is refused.
  VariableReference field = reference("vDragged", 1, 0);
  field.isVariable = 0;
  EXPECT_EQ(read(field), -1);
  fBlock->objects[1] = nullptr;
  EXPECT_EQ(Call(635), -1);
  // Plug-ins never name the addresses.
  auto plugin = std::make_unique<QzHostCallBlockUni>();
  plugin->objects[1] = const_cast<VariableReference*>(&text);
  plugin->legacy.handle = &cell;
  PluginEntryPoint(-635, plugin.get());
  EXPECT_EQ(plugin->legacy.error, -1);
  ClearValueCell(&cell);
}

// The program's international settings in the toolbox's record, no further than its size.
TEST_F(ToolboxServices, TheInternationalSettingsInTheToolboxsRecord) {
  nexa::VIntlMgr* settings = nexa::VIntlMgr::GetCurrentMgr();
  ASSERT_NE(settings, nullptr);
  nexa::VString decimal, am;
  settings->GetDecimalSeparator(decimal);
  settings->GetAMString(am);
  const auto units = [](const oldbox::UniChar* text) {
    std::u16string out;
    for (; *text; ++text) out.push_back(char16_t(*text));
    return nexa::VString(std::u16string_view(out)).ToUTF8();
  };
  oldbox::VHostIntlSettings record;
  record.fDialect = -7;
  fBlock->legacy.handle = &record;
  EXPECT_EQ(Call(660), 0);
  EXPECT_EQ(record.fSize, int32_t(sizeof record));
  EXPECT_EQ(record.fDialect, int32_t(settings->GetCurrentDialectCode()));
  EXPECT_EQ(record.fDateOrder, int32_t(settings->GetDateOrder()));
  EXPECT_EQ(record.fUsesAmPm, settings->UseAmPm() ? 1 : 0);
  EXPECT_EQ(units(record.fDecimalSeparator), decimal.ToUTF8());
  if (am.GetLength() <= 7) {
    EXPECT_EQ(units(record.fAM), am.ToUTF8());
  }
  // A record of 12 bytes gets its dialect and date order, and nothing after.
  uint8_t shorter[16];
  std::memset(shorter, 0xAB, sizeof shorter);
  const int32_t twelve = 12;
  std::memcpy(shorter, &twelve, 4);
  fBlock->legacy.handle = shorter;
  EXPECT_EQ(Call(660), 0);
  int32_t dialect = 0;
  std::memcpy(&dialect, shorter + 4, 4);
  EXPECT_EQ(dialect, int32_t(settings->GetCurrentDialectCode()));
  EXPECT_EQ(shorter[12], 0xAB);
  EXPECT_EQ(shorter[15], 0xAB);
  // No record, or a size that holds not even itself: refused, nothing written.
  const int32_t tiny = 3;
  std::memcpy(shorter, &tiny, 4);
  std::memset(shorter + 4, 0xAB, 12);
  EXPECT_EQ(Call(660), -1);
  EXPECT_EQ(shorter[4], 0xAB);
  fBlock->legacy.handle = nullptr;
  EXPECT_EQ(Call(660), -1);
  // Plug-ins never name the address.
  auto plugin = std::make_unique<QzHostCallBlockUni>();
  plugin->legacy.handle = &record;
  PluginEntryPoint(-660, plugin.get());
  EXPECT_EQ(plugin->legacy.error, -1);
}

// The engine's work objects: the engine under the program's databases has none, so each
// selector answers as for a missing object (or a failing engine), after its own checks; a
// handle the plug-in gives is never followed; only the plug-ins' entry serves them.
TEST_F(ToolboxServices, TheEnginesWorkObjectsAreAnsweredAsMissing) {
  calcblock call(db->LanguageContext(), nullptr);
  int dummy = 0;
  struct Case {
    int16_t selector;
    void* handle;
    int32_t long1, long2;
    int16_t error;
  } cases[] = {{625, &dummy, 0, 0, -1}, {626, nullptr, 0, 0, -1}, {626, &dummy, 0, 0, -1},
               {627, &dummy, 1, 0, -2}, {628, &dummy, 0, 0, -2},  {629, nullptr, 2, 0, -2},
               {629, nullptr, 0, -1, -3}, {629, nullptr, 1, 1, -4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.selector << " " << c.long1 << " " << c.long2);
    fBlock->legacy.handle = c.handle;
    fBlock->legacy.long1 = c.long1;
    fBlock->legacy.long2 = c.long2;
    fBlock->legacy.error = 0;
    RunEngineWorkObjectSelector(c.selector, *fBlock, &call);
    EXPECT_EQ(fBlock->legacy.error, c.error);
    if (c.selector == 625 || c.selector == 629) {
      EXPECT_EQ(fBlock->legacy.handle, nullptr) << "no object, no list";
    }
  }
  EXPECT_EQ(dummy, 0);
  // The toolbox's own entry does not serve them.
  fBlock->legacy.handle = nullptr;
  EXPECT_EQ(EngineEntryPoint(627, fBlock.get()), -1);
  EXPECT_EQ(fBlock->legacy.error, -1);
}
