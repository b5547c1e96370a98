// The program's start-up of the legacy toolbox: the engine delegate it installs gives the
// toolbox the application's resources, the toolbox's own resource file among them, and the
// stop gives everything back.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "legacy/toolbox/dragdrop/VDragDropDragger.h"
#include "legacy/compat/MacCharset.h"
#include "legacy/compat/VDragContext.h"
#include "app/QzLegacyPrinting.h"
#include "app/QzLegacyToolbox.h"
#include "app/VXmlKeyboardMapping.h"
#include "app/VQzEngineDelegate.h"
#include "app/base/VQzDialogResponder.h"
#include "plugins/host/PluginHostCallbacks.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/engine/VLegacyToolbox.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/graphics/VIcon.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "platform/win32/gdi/Gdi.h"
#include "legacy/toolbox/intl/VConverterTableFile.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"
#include "legacy/toolbox/intl/VIntlTableBuilder.h"
#include "legacy/toolbox/intl/VIntlMgr.h"
#include "legacy/toolbox/intl/VKeyboardManager.h"
#include "legacy/toolbox/tests/ToolboxTestSupport.h"
#include "legacy/toolbox/intl/VLanguageTables.h"
#include "legacy/toolbox/printing/VPrintSession.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/streams/VFileStreamCutter.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/system/VSystem.h"
#include "platform/vuzorere/MacMemory.h"
#include "platform/win32/Winspool.h"
#include "plugins/host/PluginHostPrinting.h"
#include "reports/VQzPrintManager.h"
#include "runtime/tests/SchedulerFixture.h"

namespace {

std::string ToolboxStartText(const oldbox::VString& text) {
  char buffer[300];
  text.ToCString(buffer, sizeof buffer, oldbox::kCharSetAnsi);
  return buffer;
}

std::string ResolvedRef(const char* reference) {
  oldbox::uBYTE pstring[256];
  pstring[0] = oldbox::uBYTE(std::strlen(reference));
  std::memcpy(pstring + 1, reference, pstring[0]);
  oldbox::VStr<255> out;
  oldbox::GetHostResourceFile()->ResolveStringRef(out, pstring);
  return ToolboxStartText(out);
}

TEST(ProgramLegacyToolbox, TheToolboxReadsItsOwnResourcesThroughTheDelegate) {
  const vuzorere::Size liveBefore = vuzorere::GetLiveBlockCount();
  ASSERT_TRUE(StartProgramLegacyToolbox(std::string(QZ_SOURCE_DIR) + "app/Resources"));
  ASSERT_NE(GetEngineDelegate(), nullptr);
  EXPECT_EQ(oldbox::VEngine::GetEngineDelegate(), GetEngineDelegate());
  ASSERT_NE(oldbox::GetHostResourceFile(), nullptr);
  // String lists come with their count in host order; references resolve against them.
  EXPECT_EQ(ResolvedRef(":9000,2"), "Ctrl");
  EXPECT_EQ(ResolvedRef(":9004,3"), "Please wait...");
  EXPECT_EQ(ResolvedRef("plain"), "plain");
  oldbox::VStr<63> word;
  oldbox::VSystem::Get().GetBooleanWord(word, false);
  EXPECT_EQ(ToolboxStartText(word), "False");
  // The language tables, flipped to host order.
  oldbox::sWORD script = -7;
  ASSERT_TRUE(oldbox::GetLanguageScriptCode(1041, &script));
  EXPECT_EQ(script, 1);
  oldbox::VStr<255> name;
  ASSERT_TRUE(oldbox::GetLanguageDisplayName(1036, name));
  EXPECT_EQ(ToolboxStartText(name), "French");
  // The file types of its type map, the first entry of a type counting.
  const oldbox::VSystem& system = oldbox::VSystem::Get();
  EXPECT_EQ(system.TypeToExtension(oldbox::MakeFourCharCode('H', 'T', 'M', 'L')),
            oldbox::MakeFourCharCode('H', 'T', 'M', 'L'));
  EXPECT_EQ(system.ExtensionToType(oldbox::MakeFourCharCode('C', 'S', 'V', 0)),
            oldbox::MakeFourCharCode('T', 'E', 'X', 'T'));
  EXPECT_TRUE(system.GetTypeTextFlag(oldbox::MakeFourCharCode('X', 'M', 'L', ' ')));
  EXPECT_FALSE(system.GetTypeTextFlag(oldbox::MakeFourCharCode('P', 'N', 'G', 'f')));
  StopProgramLegacyToolbox();
  EXPECT_EQ(system.CountFileTypes(), 0);
  EXPECT_EQ(GetEngineDelegate(), nullptr);
  EXPECT_EQ(oldbox::GetHostResourceFile(), nullptr);
  EXPECT_FALSE(oldbox::IsLegacyToolboxStarted());
  EXPECT_EQ(vuzorere::GetLiveBlockCount(), liveBefore) << "a resource handle was left behind";
  // Started again, it reads them afresh.
  ASSERT_TRUE(StartProgramLegacyToolbox(std::string(QZ_SOURCE_DIR) + "app/Resources"));
  ASSERT_TRUE(oldbox::GetLanguageDisplayName(1031, name));
  EXPECT_EQ(ToolboxStartText(name), "German");
  StopProgramLegacyToolbox();
}

// The control parts' icons come from the toolbox's resource file, written from their PNG sources:
// their sizes, their colours, and what lies out of their mask left as it was.
TEST(ProgramLegacyToolbox, TheControlPartsIconsComeFromTheToolboxsFile) {
  ASSERT_TRUE(StartProgramLegacyToolbox(std::string(QZ_SOURCE_DIR) + "app/Resources"));
  {
    oldbox::VIcon check(nullptr, nullptr, "WinCheckChecked"), radio(nullptr, nullptr, "CopRadioMixed");
    oldbox::VIcon arrow(nullptr, nullptr, "ArrowBottom"), mac(nullptr, nullptr, "ArrowLeftMac");
    EXPECT_EQ((std::vector<oldbox::sLONG>{check.GetWidth(), check.GetHeight(), radio.GetWidth(), radio.GetHeight(),
                                          arrow.GetWidth(), arrow.GetHeight(), mac.GetWidth(), mac.GetHeight()}),
              (std::vector<oldbox::sLONG>{13, 13, 12, 12, 7, 4, 5, 9}));
    oldbox::VOffscreenPainter painter(20, 20, 32);
    win32::HDC dc = painter.GetDC();
    painter.SetFillRGB(win32::RGB(255, 0, 0));
    painter.FillRect(0, 0, 20, 20);
    painter.DrawIcon(check, 0);
    EXPECT_EQ(win32::GetPixel(dc, 0, 0), win32::RGB(128, 128, 128)) << "the sunken edge";
    EXPECT_EQ(win32::GetPixel(dc, 3, 5), win32::RGB(0, 0, 0)) << "the check mark";
    EXPECT_EQ(win32::GetPixel(dc, 4, 3), win32::RGB(255, 255, 255)) << "the box";
    painter.FillRect(0, 0, 20, 20);
    painter.DrawIcon(arrow, 0);
    EXPECT_EQ(win32::GetPixel(dc, 3, 3), win32::RGB(0, 0, 0));
    EXPECT_EQ(win32::GetPixel(dc, 0, 3), win32::RGB(255, 0, 0)) << "out of the mask";
  }
  StopProgramLegacyToolbox();
}

// A resource file of the toolbox that is there but cut short is said, and the toolbox starts
// without it.
TEST(ProgramLegacyToolbox, ADamagedToolboxResourceFileIsSaid) {
  std::string pattern = ::testing::TempDir() + "qzdamagedXXXXXX";
  const std::string folder = mkdtemp(pattern.data());
  std::ifstream in(std::string(QZ_SOURCE_DIR) + "app/Resources/Toolbox.rsrc", std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream(folder + "/Toolbox.rsrc", std::ios::binary) << whole.substr(0, whole.size() / 3);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(StartProgramLegacyToolbox(folder));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(folder + "/Toolbox.rsrc is damaged or cannot be read"), std::string::npos) << said;
  EXPECT_EQ(ResolvedRef(":9000,2"), "");
  StopProgramLegacyToolbox();
  std::filesystem::remove_all(folder);
}

// The program reads legacy text in the Mac set of the system's script, through the toolbox's own
// tables: every byte reads the same in both, Mac Roman's 0xC3 too.
TEST(ProgramLegacyToolbox, TheLegacySetIsTheMacSetOfTheSystemsScript) {
  const char* before = getenv("LC_ALL");
  const std::string saved = before ? before : "";
  struct Case {
    const char* locale;
    nexa::CharSet set;
    std::vector<uint8_t> bytes;
    const char16_t* text;
  } cases[] = {
      {"is_IS.UTF-8", nexa::VTC_MAC_ICELANDIC, {0xA0, 0xDC, 0xDD, 0xDE, 0xDF, 0xE0}, u"\u00DD\u00D0\u00F0\u00DE\u00FE\u00FD"},
      {"hr_HR.UTF-8", nexa::VTC_MAC_CROATIAN, {0xA9, 0xF0}, u"\u0160\u0111"},
      {"he_IL.UTF-8", nexa::VTC_MAC_HEBREW, {0xF9, 0xEC}, u"\u05E9\u05DC"},
      {"en_US.UTF-8", nexa::VTC_MAC_ROMAN, {0xDD, 0xC3}, u"\u203A\u00B2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    setenv("LC_ALL", c.locale, 1);
    // The tables the build wrote beside the program.
    ASSERT_TRUE(StartProgramLegacyToolbox(std::string(QZ_SOURCE_DIR) + "app/Resources", QZ_BINARY_DIR "/bin/IntlTables"));
    EXPECT_EQ(GetMacCharSet(), c.set);
    nexa::VString text;
    ASSERT_TRUE(MacStringToVString(c.bytes.data(), nexa::sLONG(c.bytes.size()), text));
    EXPECT_EQ(text.ToU16(), c.text);
    std::string back;
    ASSERT_TRUE(VStringToMacBytes(text, back));
    EXPECT_EQ(back, std::string(c.bytes.begin(), c.bytes.end()));
    const oldbox::VIntlMgr* settings = oldbox::GetDefaultIntlMgr();
    ASSERT_NE(settings, nullptr);
    for (int b = 1; b < 256; ++b) {
      const uint8_t byte = uint8_t(b);
      nexa::VString one;
      ASSERT_TRUE(MacStringToVString(&byte, 1, one));
      ASSERT_EQ(one.GetLength(), 1);
      EXPECT_EQ(one[0], settings->MacCharToUni(byte)) << b;
    }
    StopProgramLegacyToolbox();
  }
  if (before)
    setenv("LC_ALL", saved.c_str(), 1);
  else
    unsetenv("LC_ALL");
  SetMacCharSet(nexa::VTC_MAC_ROMAN);
}

TEST(ProgramLegacyToolbox, WithoutItsResourceFileTheToolboxStillStarts) {
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(StartProgramLegacyToolbox("/no/such/folder"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr().find("Toolbox.rsrc"), std::string::npos) << "a missing file is no fault";
  EXPECT_EQ(ResolvedRef(":9000,2"), "");
  EXPECT_EQ(ResolvedRef("plain"), "plain");
  oldbox::VStr<255> name;
  EXPECT_FALSE(oldbox::GetLanguageDisplayName(1036, name));
  StopProgramLegacyToolbox();
}

}  // namespace

// A segment that is not where its name says is asked for in the document dialog; the answer
// goes on with the reading, a cancel ends it with "not found" after the bytes before it.
TEST(ProgramLegacyToolbox, AMissingArchiveSegmentIsAskedForInTheDocumentDialog) {
  ASSERT_TRUE(StartProgramLegacyToolbox(std::string(QZ_SOURCE_DIR) + "app/Resources"));
  std::string pattern = ::testing::TempDir() + "qzsegmentXXXXXX";
  const std::string folder = std::string(mkdtemp(pattern.data())) + "/";
  mkdir((folder + "moved").c_str(), 0777);
  std::string data(2500, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char('a' + i % 26);
  {
    oldbox::VFile first(oldbox::Utf8ToPathText(folder + "X.arc"));
    oldbox::VFileStreamCutter cutter(&first, 1000);
    ASSERT_EQ(cutter.OpenWriting(), 0);
    ASSERT_EQ(cutter.PutData(data.data(), oldbox::sLONG(data.size())), 0);
    ASSERT_EQ(cutter.CloseWriting(true), 0);
  }
  ASSERT_EQ(rename((folder + "X.part002.arc").c_str(), (folder + "moved/elsewhere.arc").c_str()), 0);
  const struct {
    const char* what;
    bool answered;
    oldbox::sWORD status;
    size_t delivered;
  } cases[] = {{"answered", true, 0, 2500}, {"cancelled", false, 208, 1000 - 12}};  // after its header
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VQzScriptedDialogResponder responder;
    QzDialogAnswer answer;
    answer.hit = "ok";
    answer.cancelled = !c.answered;
    answer.values = {{"path", nexa::VString((folder + "moved/elsewhere.arc").c_str())}};
    responder.Push(answer);
    StDialogResponderInstaller installed(&responder);
    oldbox::VFile first(oldbox::Utf8ToPathText(folder + "X.part001.arc"));
    oldbox::VFileStreamCutter reader(&first, 0);
    ASSERT_EQ(reader.OpenReading(), 0);
    std::string back(2500, '\0');
    oldbox::sLONG count = 2500;
    EXPECT_EQ(reader.GetData(back.data(), &count), c.status);
    EXPECT_EQ(size_t(count), c.delivered);
    EXPECT_EQ(back.substr(0, c.delivered), data.substr(0, c.delivered));
    reader.CloseReading();
    ASSERT_EQ(responder.GetRequests().size(), 1u);
    const QzDialogRequest& asked = responder.GetRequests()[0];
    EXPECT_EQ(asked.form, "file_dialog");
    EXPECT_EQ(asked.Text("folder").ToUTF8(), folder);
    EXPECT_EQ(asked.Text("name").ToUTF8(), "X.part002.arc");
    EXPECT_EQ(asked.Text("kind").ToUTF8(), "open");
  }
  StopProgramLegacyToolbox();
  std::system(("rm -rf '" + folder + "'").c_str());
}

namespace {

// A folder of its own for the test's files, removed after it.
struct StTestFolder {
  std::filesystem::path path;
  explicit StTestFolder(const char* name)
      : path(std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path);
  }
  ~StTestFolder() { std::filesystem::remove_all(path); }
  std::string Write(const char* name, const std::string& text) const {
    std::ofstream(path / name, std::ios::binary) << text;
    return (path / name).string();
  }
};

}  // namespace

TEST(ProgramLegacyToolbox, TheDelegateServesTheScriptTableFilesOfTheBuild) {
  ASSERT_TRUE(StartProgramLegacyToolbox(std::string(QZ_SOURCE_DIR) + "app/Resources"));
  StTestFolder tableFolder("qz-intl-tables");
  const std::filesystem::path& folder = tableFolder.path;
  // A table file whose Mac 'A' reads as 'B', so that the file's tables are told from ICU's.
  oldbox::VConverterTables tables;
  ASSERT_TRUE(oldbox::BuildScriptTables(0, tables));
  tables.fMacToUni[12 + 2 * 'A' + 1] = 'B';
  const std::vector<oldbox::uBYTE> file = oldbox::WriteConverterTableFile(0, tables);
  tableFolder.Write("Script00.ucvt", std::string(file.begin(), file.end()));
  tableFolder.Write("Script01.ucvt", "UCVT cut short");
  VQzEngineDelegate delegate;
  delegate.SetConverterTableFolder(folder.string());
  oldbox::VConverterDescriptor descriptor;
  ASSERT_TRUE(delegate.GetConverterTables(0, &descriptor));
  EXPECT_EQ(descriptor.fTablesFlag, 1);
  EXPECT_EQ(descriptor.fMacToUni[12 + 2 * 'A' + 1], 'B');
  // Read once and kept for the life of the delegate.
  std::filesystem::remove(folder / "Script00.ucvt");
  ASSERT_TRUE(delegate.GetConverterTables(0, &descriptor));
  EXPECT_EQ(descriptor.fMacToUni[12 + 2 * 'A' + 1], 'B');
  // A refused file is an error, each time it is asked for, and not hidden by ICU's tables.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(delegate.GetConverterTables(1, &descriptor));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Script01.ucvt is refused"), std::string::npos);
  EXPECT_FALSE(delegate.GetConverterTables(1, &descriptor));
  // No file gives the tables built from ICU.
  ASSERT_TRUE(delegate.GetConverterTables(7, &descriptor));
  EXPECT_EQ(descriptor.fMacToUni[12 + 2 * 'A' + 1], 'A');
  EXPECT_FALSE(delegate.GetConverterTables(17, &descriptor));
  EXPECT_FALSE(delegate.GetConverterTables(-1, &descriptor));
  StopProgramLegacyToolbox();
}


TEST(ProgramLegacyToolbox, PlugInsGetTheKeyboardDescriptionsOfTheMappingFile) {
  StTestFolder folder("qz-keyboard-plugins");
  ASSERT_TRUE(StartProgramLegacyToolbox(folder.path.string()));
  auto ask = [] {
    QzHostCallBlock block{};
    PluginHostCallback(591, &block);
    EXPECT_EQ(block.error, 0);
    return std::unique_ptr<oldbox::VKeyboardSettings>(static_cast<oldbox::VKeyboardSettings*>(block.handle));
  };
  // No file: the mapping still exists, so its version -1 comes through.
  std::unique_ptr<oldbox::VKeyboardSettings> none = ask();
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->fVersion, -1);
  EXPECT_EQ(none->fSwitchingEnabled, 1);
  EXPECT_EQ(none->fMappings.GetCount(), 0);
  std::string keyboards;
  for (const char* name : {"French", "German", "Greek"})
    keyboards += std::string("<Keyboard><KeyboardName>") + name + "</KeyboardName><MappingMode>By Name</MappingMode>"
                 "<InputSourceID>x</InputSourceID></Keyboard>";
  GetEngineDelegate()->SetKeyboardMappingFile(folder.Write(
      "KeyboardMapping.xml", "<KeyboardMapping><Version>3</Version><Enable_Keyboard_Switching>0"
                             "</Enable_Keyboard_Switching><Mapping>" + keyboards + "</Mapping></KeyboardMapping>"));
  std::unique_ptr<oldbox::VKeyboardSettings> three = ask();
  EXPECT_EQ(three->fVersion, 3);
  EXPECT_EQ(three->fSwitchingEnabled, 0);
  ASSERT_EQ(three->fMappings.GetCount(), 3);
  EXPECT_EQ(UnitsOfText(three->fMappings.GetAt(1)->GetKeyboardName()), u"French");
  EXPECT_EQ(UnitsOfText(three->fMappings.GetAt(3)->GetKeyboardName()), u"Greek");
  EXPECT_EQ(three->fMappings.GetAt(2)->GetMappingMode(), 1);
  none.reset();
  three.reset();
  StopProgramLegacyToolbox();
}

TEST(ProgramLegacyToolbox, TheDisplaysLayoutsAreOfferedAfterTheFilesKeyboards) {
  ASSERT_TRUE(StartProgramLegacyToolbox("/no/such/folder"));
  StTestFolder folder("qz-keyboard-layouts");
  const std::string file = folder.Write(
      "KeyboardMapping.xml", "<KeyboardMapping><Version>3</Version><Mapping><Keyboard><KeyboardName>French"
                             "</KeyboardName><DialectCode>1036</DialectCode></Keyboard></Mapping></KeyboardMapping>");
  auto offered = [](char** record) {
    oldbox::VKeyboardSettings settings;
    settings.ReadFromHandle(record);
    oldbox::DisposeKeyboardSettingsRecord(record);
    std::string out = std::to_string(settings.fVersion) + ":";
    for (oldbox::sLONG i = 1; i <= settings.fMappings.GetCount(); ++i) {
      const oldbox::VKeyboardInfo_old* info = settings.fMappings.GetAt(i);
      out += " " + nexa::VString(UnitsOfText(info->GetKeyboardName())).ToUTF8() + "/" +
             std::to_string(info->GetKeyboardId()) + "/" + std::to_string(info->GetDialectCode()) + "/" +
             std::to_string(info->GetMappingMode()) + "/" + nexa::VString(UnitsOfText(info->GetDialectName())).ToUTF8();
    }
    return out;
  };
  // French is the file's; a layout of no known language is not a keyboard.
  EXPECT_EQ(offered(NewKeyboardMappingRecord(file, {"us", "fr", "xx", "de"})),
            "3: French/0/1036/0/ us/0/1033/1/English (United States) de/3/1031/1/German (Germany)");
  // Without the file, the display's keyboards alone (the version still says no file was read).
  EXPECT_EQ(offered(NewKeyboardMappingRecord((folder.path / "none.xml").string(), {"gb"})),
            "-1: gb/0/2057/1/English (United Kingdom)");
  // Without a display, the file's only.
  EXPECT_EQ(offered(NewKeyboardMappingRecord(file)), "3: French/0/1036/0/");
  StopProgramLegacyToolbox();
}

TEST(ProgramLegacyToolbox, AKeyboardMappingWritesItsModeAsText) {
  VXmlKeyboardMapping mapping;
  mapping.SetItemValue(4, nexa::VString("16384"));
  mapping.SetItemValue(3, nexa::VString("By ID"));
  VXmlPrefs prefs;
  ASSERT_TRUE(prefs.SetComplexNode(nexa::VString("/KeyboardMapping/Mapping/Keyboard"), mapping));
  nexa::VString text;
  ASSERT_TRUE(prefs.GetString(nexa::VString("/KeyboardMapping/Mapping/Keyboard/MappingMode"), text));
  EXPECT_EQ(text.ToUTF8(), "By ID");
  ASSERT_TRUE(prefs.GetString(nexa::VString("/KeyboardMapping/Mapping/Keyboard/KeyboardID"), text));
  EXPECT_EQ(text.ToUTF8(), "16384");
  // A mode of no text leaves the text as it was; a text of no mode reads as none.
  mapping.SetMappingMode(7);
  text = nexa::VString("kept");
  mapping.GetItemValue(3, text);
  EXPECT_EQ(text.ToUTF8(), "kept");
  mapping.SetItemValue(3, nexa::VString("By Keyboard"));
  EXPECT_EQ(mapping.GetMappingMode(), VXmlKeyboardMapping::kNone);
  EXPECT_FALSE(mapping.GetItemName(7, text));
}

TEST(ProgramLegacyToolbox, TheKeyboardMappingFileBecomesTheKeyboardSettings) {
  ASSERT_TRUE(StartProgramLegacyToolbox("/no/such/folder"));
  StTestFolder folder("qz-keyboard-mapping");
  const std::string longName(300, 'k');
  auto keyboard = [](const std::string& items) { return "<Keyboard>" + items + "</Keyboard>"; };
  const std::string file = folder.Write(
      "KeyboardMapping.xml",
      "<KeyboardMapping ForceDialect=\"1036\" xmlns=\"urn:qz:xml/2004/keyboardmapping\">"
      "<Version>4</Version><Enable_Keyboard_Switching>0</Enable_Keyboard_Switching>"
      "<KeyBoardSync>2</KeyBoardSync><Mapping>" +
          keyboard("<KeyboardName>French</KeyboardName><KeyboardID>1</KeyboardID><DialectCode>1036</DialectCode>"
                   "<DialectName>Fran&#231;ais</DialectName><MappingMode>By Name</MappingMode>"
                   "<InputSourceID>fr</InputSourceID>") +
          keyboard("<KeyboardName>" + longName + "</KeyboardName><KeyboardID>16384</KeyboardID>"
                   "<DialectCode>1041</DialectCode><MappingMode>By ID</MappingMode>") +
          keyboard("<KeyboardName>x</KeyboardName><MappingMode>whatever</MappingMode>") +
          "</Mapping></KeyboardMapping>");
  struct Case {
    std::string file;
    oldbox::sLONG version, enabled, sync, mappings;
  };
  const Case cases[] = {
      {file, 4, 0, 2, 3},
      // Values are element texts, never attributes.
      {folder.Write("Attributes.xml", "<KeyboardMapping Version=\"5\" KeyBoardSync=\"0\"/>"), 3, 1, -1, 0},
      {folder.Write("Broken.xml", "<KeyboardMapping><Version>"), 3, 1, -1, 0},  // read as no file
      {(folder.path / "Missing.xml").string(), 3, 1, -1, 0},
      // A version that is no number is no version (the record's -1), as without one.
      {folder.Write("WordVersion.xml", "<KeyboardMapping><Version>four</Version><KeyBoardSync>2</KeyBoardSync>"
                                       "</KeyboardMapping>"), 3, 1, -1, 0},
      // Reading stops at the first keyboard that names nothing: the third is not reached.
      {folder.Write("Gap.xml", "<KeyboardMapping><Version>2</Version><Mapping>" + keyboard("<KeyboardID>7</KeyboardID>") +
                                   "<Keyboard/>" + keyboard("<KeyboardID>9</KeyboardID>") +
                                   "</Mapping></KeyboardMapping>"),
       2, 1, -1, 1},
      // A name whose 254th unit opens a surrogate pair keeps 253 units, not half a character.
      {folder.Write("Pair.xml", "<KeyboardMapping><Version> 1 </Version><Mapping>" +
                                    keyboard("<KeyboardName>" + std::string(253, 'k') +
                                             "\xF0\x9F\x98\x80</KeyboardName>") +
                                    "</Mapping></KeyboardMapping>"),
       1, 1, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    char** record = NewKeyboardMappingRecord(c.file);
    ASSERT_NE(record, nullptr);
    oldbox::VKeyboardSettingsRecord fields;
    std::memcpy(&fields, *record, sizeof fields);
    const bool read = c.file.find("Broken") == std::string::npos && c.file.find("Missing") == std::string::npos;
    EXPECT_EQ(fields.fEntrySize, read ? oldbox::kKeyboardEntrySize : 0);
    if (c.version == 3) {
      EXPECT_EQ(fields.fVersion, -1);  // no version: the settings' default
    }
    oldbox::VKeyboardSettingsV2 settings;
    settings.ReadFromHandle(record);
    EXPECT_EQ(settings.GetVersion(), c.version);
    EXPECT_EQ(settings.GetSwitchingEnabled(), c.enabled);
    EXPECT_EQ(settings.GetKeyboardSync(), c.sync);
    ASSERT_EQ(settings.GetMappings().GetCount(), c.mappings);
    if (c.mappings == 3) {
      const oldbox::VKeyboardInfo* french = settings.GetMappings().GetAt(1);
      EXPECT_EQ(UnitsOfText(french->GetKeyboardName()), u"French");
      EXPECT_EQ(UnitsOfText(french->GetDialectName()), u"Fran\u00e7ais");
      EXPECT_EQ(UnitsOfText(french->GetInputSourceId()), u"fr");
      EXPECT_EQ(french->GetMappingMode(), 1);
      const oldbox::VKeyboardInfo* kana = settings.GetMappings().GetAt(2);
      EXPECT_EQ(kana->GetKeyboardName().GetLength(), 254);
      EXPECT_EQ(kana->GetKeyboardId(), 16384);
      EXPECT_EQ(kana->GetDialectCode(), 1041);
      EXPECT_EQ(kana->GetMappingMode(), 2);
      EXPECT_EQ(settings.GetMappings().GetAt(3)->GetMappingMode(), 0);
    }
    if (c.mappings == 1 && c.version == 1) {
      EXPECT_EQ(UnitsOfText(settings.GetMappings().GetAt(1)->GetKeyboardName()), std::u16string(253, u'k'));
    }
    if (c.mappings == 1 && c.version == 2) {
      EXPECT_EQ(settings.GetMappings().GetAt(1)->GetKeyboardId(), 7);
    }
    oldbox::DisposeKeyboardSettingsRecord(record);
  }
  StopProgramLegacyToolbox();

  // The program's start reads the file of its resources folder and starts in the forced dialect,
  // whose case tables come from the generator's folder.
  StTestFolder tableFolder("qz-intl-case-tables");
  for (const char* type : {"lwrn", "lwra", "uprn", "upra"}) {
    const std::vector<oldbox::uBYTE> table =
        oldbox::BuildCaseTable(oldbox::MakeFourCharCode(type[0], type[1], type[2], type[3]));
    tableFolder.Write((std::string(type) + "-0.table").c_str(), std::string(table.begin(), table.end()));
  }
  for (int set = 0; set < 4; ++set) {
    const std::vector<oldbox::uBYTE> table = oldbox::BuildCharSetTable(set);
    tableFolder.Write(("uset-" + std::to_string(set) + ".table").c_str(), std::string(table.begin(), table.end()));
  }
  ASSERT_TRUE(StartProgramLegacyToolbox(folder.path.string(), tableFolder.path.string()));
  oldbox::VIntlManagerRoot* root = oldbox::VIntlManagerRoot::Get();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetKeyboardManager().GetKeyboardSync(), 2);
  ASSERT_NE(root->GetKeyboardManager().GetSettings(), nullptr);
  EXPECT_EQ(root->GetKeyboardManager().GetSettings()->GetMappings().GetCount(), 3);
  EXPECT_EQ(root->GetDefaultMgr()->GetLanguage(), 1036);
  oldbox::VStr<8> text;
  text.SetUniCString(reinterpret_cast<const oldbox::UniChar*>(u"\u00e9t\u00e9"));
  text.ToUpperCase(false);
  EXPECT_EQ(UnitsOfText(oldbox::VText(text)), u"\u00c9T\u00c9");
  StopProgramLegacyToolbox();
  // Without the tables the settings fall back to English.
  ASSERT_TRUE(StartProgramLegacyToolbox(folder.path.string(), (folder.path / "none").string()));
  EXPECT_EQ(oldbox::VIntlManagerRoot::Get()->GetDefaultMgr()->GetLanguage(), 1033);
  StopProgramLegacyToolbox();
}

// One empty page printed by the toolbox without a file of its own; the file it went to.
static std::string PrintToolboxDocument(const char* name) {
  win32::HDC dc = win32::CreateDCA("winspool", "PDF", nullptr, nullptr);
  EXPECT_NE(dc, nullptr);
  if (!dc) return std::string();
  win32::DOCINFOA info;
  info.lpszDocName = name;
  const bool written = win32::StartDocA(dc, &info) > 0 && win32::StartPage(dc) > 0 && win32::EndPage(dc) > 0 &&
                       win32::EndDoc(dc) > 0;
  win32::DeleteDC(dc);
  EXPECT_TRUE(written) << name;
  return written ? win32::GetLastPrintedDocument() : std::string();
}

// A document the toolbox prints without a file of its own goes to the documents folder under
// its name: a name that climbs out of the folder stays in it, and a second one of the same name
// does not replace the first.
TEST(ProgramLegacyToolbox, TheToolboxsDocumentsStayInTheDocumentsFolder) {
  StTestFolder folder("qz-legacy-documents");
  const std::filesystem::path docs = folder.path / "docs";
  std::filesystem::create_directories(docs);
  setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
  InstallLegacyPrinting();
  std::vector<std::string> printed;
  for (int i = 0; i < 2; ++i) printed.push_back(PrintToolboxDocument("../../escaped"));
  win32::SetPrintDocumentPathProc(nullptr);
  win32::SetDialogFormProc(nullptr);
  SetHostLegacyPrintJob(nullptr);
  unsetenv("XDG_DOCUMENTS_DIR");
  for (const std::string& path : printed) {
    EXPECT_EQ(std::filesystem::path(path).parent_path(), docs) << path;
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
  }
  EXPECT_NE(printed[0], printed[1]);
  EXPECT_FALSE(std::filesystem::exists(folder.path / "escaped.pdf"));
}

// The program's one-document settings (a name asked for in the print options) are the
// program's: toolbox documents keep their own unused names and leave the next document's path
// as the option names it.
TEST(ProgramLegacyToolbox, TheToolboxsDocumentsIgnoreTheProgramsDocumentName) {
  StTestFolder folder("qz-legacy-named");
  const std::filesystem::path docs = folder.path / "docs";  // made by the first document
  setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
  InstallLegacyPrinting();
  VQzPrintManager* manager = VQzPrintManager::Get();
  manager->SetDocumentNameOption(nexa::VString("Always.pdf"));
  std::vector<std::string> printed;
  for (int i = 0; i < 2; ++i) printed.push_back(PrintToolboxDocument("Sheet"));
  const std::string next = manager->ChooseDocumentPath();
  manager->SetDocumentNameOption(nexa::VString());
  win32::SetPrintDocumentPathProc(nullptr);
  win32::SetDialogFormProc(nullptr);
  SetHostLegacyPrintJob(nullptr);
  unsetenv("XDG_DOCUMENTS_DIR");
  ASSERT_EQ(printed.size(), 2u);
  EXPECT_EQ(printed[0], (docs / "Sheet.pdf").string());
  EXPECT_EQ(printed[1], (docs / "Sheet 2.pdf").string());
  for (const std::string& path : printed) EXPECT_TRUE(std::filesystem::exists(path)) << path;
  EXPECT_EQ(next, (docs / "Always.pdf").string());
}

// Another process that still prints when the wait for it ends: the toolbox's session is refused
// and the printing stays that process's.
class ProgramLegacyPrintJob : public SchedulerTest {};

TEST_F(ProgramLegacyPrintJob, ASessionIsRefusedWhileAnotherProcessKeepsPrinting) {
  ASSERT_TRUE(StartProgramLegacyToolbox("/no/such/folder"));
  InstallLegacyPrinting();
  SetHostPrintServices(nullptr);
  bool printing = true;
  const nexa::sLONG other = Spawn([&printing] {
    while (printing) {
      DelayProcess(CurrentProcessNumber(), 1);
      YieldToScheduler();
    }
  });
  ASSERT_GT(other, 0);
  Rounds(2);
  VQzPrintManager* manager = VQzPrintManager::Get();
  manager->SetOwner(nexa::sWORD(other));
  bool opened = false;
  nexa::sLONG uses = -1;
  {
    oldbox::VPrintSession session;
    opened = session.Open();
    uses = session.GetUseCount();
    if (opened) session.Close();
  }
  const nexa::sWORD owner = manager->GetOwner();
  manager->SetOwner(0);
  printing = false;
  for (int i = 0; i < 100 && AnyProcess(); ++i) {
    clock.AdvanceTicks(2);
    Rounds(1);
  }
  win32::SetPrintDocumentPathProc(nullptr);
  win32::SetDialogFormProc(nullptr);
  SetHostLegacyPrintJob(nullptr);
  StopProgramLegacyToolbox();
  EXPECT_FALSE(opened);
  EXPECT_EQ(uses, 0);
  EXPECT_EQ(owner, other);
}

// The forced dialect is read by the same reader as the rest of the mapping file.
TEST(ProgramLegacyToolbox, TheForcedDialectIsTheMappingFilesRootAttribute) {
  StTestFolder folder("qz-forced-dialect");
  const struct {
    const char* what;
    std::string text;
    int dialect;
  } cases[] = {
      {"given", "<KeyboardMapping ForceDialect=\"1036\" xmlns=\"urn:qz:xml/2004/keyboardmapping\"/>", 1036},
      {"none", "<KeyboardMapping/>", -2},
      {"no number", "<KeyboardMapping ForceDialect=\"French\"/>", -2},
      {"another root", "<Other ForceDialect=\"1036\"/>", -2},
      {"broken", "<KeyboardMapping ForceDialect=\"1036\">", -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadForcedKeyboardDialect(folder.Write("KeyboardMapping.xml", c.text)), c.dialect);
  }
  EXPECT_EQ(ReadForcedKeyboardDialect((folder.path / "Missing.xml").string()), -2);
}

#include "legacy/toolbox/dragdrop/VScrap.h"
#include "platform/fenestra/VScrap.h"

TEST(ProgramLegacyToolbox, TheToolboxsClipboardIsTheProgramsScrap) {
  ASSERT_TRUE(StartProgramLegacyToolbox("/no/such/folder"));
  {
    oldbox::VClipScrap scrap;
    nexa::VScrap* program = nexa::VScrap::GetPublicScrap();
    // Put as 'utxt' then 'TEXT': the arrow that legacy text lacks stays.
    oldbox::VStr<63> text;
    const oldbox::UniChar units[] = {'h', 0xE9, 'l', 0x2192, 0};
    text.SetUniCString(units);
    EXPECT_TRUE(scrap.PutText(text));
    nexa::VString held;
    EXPECT_TRUE(program->GetText(held));
    EXPECT_EQ(held.ToUTF8(), "h\xC3\xA9l\xE2\x86\x92");
    EXPECT_TRUE(scrap.HasType(0x54455854));  // 'TEXT'
    EXPECT_EQ(scrap.QueryType(0x75747874), 8);  // 'utxt': four UTF-16 units

    program->PutText(nexa::VString("from the program"));
    oldbox::VText back;
    EXPECT_TRUE(scrap.GetTextInto(back));
    EXPECT_EQ(nexa::VString(UnitsOfText(back)).ToUTF8(), "from the program");

    // A type of its own, and the clipboard emptied.
    EXPECT_TRUE(scrap.PutData(0x51584454, "qz", 2));  // 'QXDT'
    EXPECT_EQ(scrap.QueryType(0x51584454), 2);
    EXPECT_FALSE(scrap.HasType(0x51585858));
    EXPECT_TRUE(scrap.Clear());
    EXPECT_FALSE(program->HasText());
    EXPECT_FALSE(scrap.HasType(0x75747874));
    EXPECT_EQ(scrap.GetData(0x51584454), nullptr);
  }
  StopProgramLegacyToolbox();
}

// A drag the program handles reaches the toolbox by the 32-bit reference of its context: the
// toolbox's drag scrap reads and writes the program's scrap of that drag, and no other.
TEST(ProgramLegacyToolbox, TheToolboxsDragScrapIsTheProgramsDragByItsReference) {
  ASSERT_TRUE(StartProgramLegacyToolbox("/no/such/folder"));
  {
    auto dragged = nexa::VRefPtr<nexa::VScrap>::Adopt(new nexa::VScrap);
    dragged->PutText(nexa::VString("dragged text"));
    VDragContext context(16, dragged.Get(), 0, nullptr);
    oldbox::VDragDropDragger dragger(context.GetReference());
    oldbox::VText text;
    ASSERT_TRUE(dragger.GetScrap()->GetTextInto(text));
    EXPECT_EQ(nexa::VString(UnitsOfText(text)).ToUTF8(), "dragged text");
    EXPECT_TRUE(dragger.GetScrap()->PutData(0x51584454, "qz", 2));  // 'QXDT'
    EXPECT_EQ(dragger.GetScrap()->QueryType(0x51584454), 2);
    EXPECT_FALSE(nexa::VScrap::GetPublicScrap()->HasText()) << "the drag's, not the clipboard";
    // A reference no drag being handled has: no scrap of the program's.
    oldbox::VDragDropDragger stale(context.GetReference() + 1);
    oldbox::VText none;
    EXPECT_FALSE(stale.GetScrap()->GetTextInto(none));
  }
  StopProgramLegacyToolbox();
}
