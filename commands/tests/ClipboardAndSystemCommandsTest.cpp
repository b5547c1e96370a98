#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/base/VQzDialogResponder.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/URLPreparation.h"
#include "database/VQzDatabase.h"
#include "resources/VLegacyResourceFile.h"
#include "resources/VResourceChain.h"
#include <unistd.h>
#include <cstring>
#include "language/interpreter/ACommandEnabler.h"
#include "commands/tests/SharedDatabaseTest.h"
#include "platform/fenestra/VFileBrowser.h"
#include "platform/fenestra/VTrayObject.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/pictor/VPicture.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/vuzorere/LayerOptions.h"

namespace fs = std::filesystem;

namespace {

class ClipboardCommands : public SharedDatabaseTest {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    if (HasFatalFailure()) return;
    nexa::VScrap::SetPublicScrap(nullptr);
    nexa::VScrap::GetPublicScrap()->Clear();
  }
  void TearDown() override { nexa::VDragAndDrop::SetScrap(nullptr); }
};

TEST_F(ClipboardCommands, TextGoesOnAndComesBack) {
  ASSERT_EQ(Run("Set text to clipboard(\"h\xC3\xA9llo\")\rvT:=Get text from clipboard\rvOK:=OK\r"
                "vSize:=Clipboard data size(\"TEXT\")\rGet clipboard data(\"TEXT\";vB)"),
            0);
  EXPECT_EQ(Text("vT"), "h\xC3\xA9llo");
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_EQ(Number("vSize"), 6) << "UTF-8 bytes";
  EXPECT_EQ(sRunner->Bytes("vB"), "h\xC3\xA9llo");
  ASSERT_EQ(Run("Clear clipboard\rvT:=Get text from clipboard\rvOK:=OK\rvSize:=Clipboard data size(\"TEXT\")"), 0);
  EXPECT_EQ(Text("vT"), "");
  EXPECT_EQ(Number("vOK"), 0);
  EXPECT_EQ(Number("vSize"), -102);
}

TEST_F(ClipboardCommands, DataOfAKindAlreadyThereReplacesEverything) {
  sRunner->SetBytes("vA", "alpha");
  sRunner->SetBytes("vB", "beta");
  ASSERT_EQ(Run("Set text to clipboard(\"words\")\rAppend clipboard data(\"com.example.alpha\";vA)\r"
                "Append clipboard data(\"com.example.beta\";vB)\rvText1:=Clipboard data size(\"TEXT\")\r"
                "Append clipboard data(\"com.example.alpha\";vB)\rvText2:=Clipboard data size(\"TEXT\")\r"
                "vBeta:=Clipboard data size(\"com.example.beta\")\rGet clipboard data(\"com.example.alpha\";vBack)\rvOK:=OK"),
            0);
  EXPECT_EQ(Number("vText1"), 5);
  EXPECT_EQ(Number("vText2"), -102);
  EXPECT_EQ(Number("vBeta"), -102);
  EXPECT_EQ(sRunner->Bytes("vBack"), "beta");
  EXPECT_EQ(Number("vOK"), 1);
  ASSERT_EQ(Run("Get clipboard data(\"com.example.none\";vBack)\rvOK:=OK"), 0);
  EXPECT_EQ(sRunner->Bytes("vBack"), "");
  EXPECT_EQ(Number("vOK"), 0);
}

TEST_F(ClipboardCommands, KindsAreListedWithCodesAndFormatNames) {
  sRunner->SetBytes("vA", "a");
  ASSERT_EQ(Run("Set text to clipboard(\"t\")\rAppend clipboard data(\"com.example.listed\";vA)\r"
                "Clipboard data kinds(aKinds;aCodes;aNames)\rvOK:=OK\rvN:=Size of array(aKinds)\r"
                "vK1:=aKinds{1}\rvC1:=aCodes{1}\rvF1:=aNames{1}\rvK2:=aKinds{2}\rvC2:=aCodes{2}"),
            0);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_EQ(Number("vN"), 2);
  EXPECT_EQ(Text("vK1"), "public.utf8-plain-text");
  EXPECT_EQ(Text("vC1"), "1");
  EXPECT_EQ(Text("vF1"), "UTF8_STRING");
  EXPECT_EQ(Text("vK2"), "com.example.listed");
  EXPECT_GE(std::stoi(Text("vC2")), 0xC000);
}

TEST_F(ClipboardCommands, FilePaths) {
  ASSERT_EQ(Run("Set file to clipboard(\"/tmp/one.txt\")\rSet file to clipboard(\"/tmp/two.txt\";*)\r"
                "vP1:=Get file from clipboard(1)\rvP2:=Get file from clipboard(2)\rvP3:=Get file from clipboard(3)\rvOK3:=OK\r"
                "vP0:=Get file from clipboard(0)\rvOK0:=OK"),
            0);
  EXPECT_EQ(Text("vP1"), "/tmp/one.txt");
  EXPECT_EQ(Text("vP2"), "/tmp/two.txt");
  EXPECT_EQ(Text("vP3"), "");
  EXPECT_EQ(Number("vOK3"), 0);
  EXPECT_EQ(Text("vP0"), "");
  EXPECT_EQ(Number("vOK0"), 0);
  ASSERT_EQ(Run("Set file to clipboard(\"/tmp/three.txt\")\rvP2:=Get file from clipboard(2)\rvP1:=Get file from clipboard(1)"), 0);
  EXPECT_EQ(Text("vP1"), "/tmp/three.txt");
  EXPECT_EQ(Text("vP2"), "");
  // A relative path is taken from the database folder.
  ASSERT_EQ(Run("Set file to clipboard(\"rel.txt\")\rvP1:=Get file from clipboard(1)"), 0);
  EXPECT_EQ(Text("vP1"), sRunner->Folder() + "/rel.txt");
}

TEST_F(ClipboardCommands, PicturesAnswerOneNotASize) {
  nexa::VPicture picture;
  const char png[] = "\x89PNG\r\n\x1a\n not really a png but bytes";
  std::vector<uint8_t> data;
  picture.FromData(png, sizeof png);
  picture.SaveToBlob(data);
  nexa::VScrap::GetPublicScrap()->PutPicture(data);
  ASSERT_EQ(Run("vHas:=Clipboard data size(\"QPCT\")\rGet picture from clipboard(vPict)\rvOK:=OK\r"
                "Set picture to clipboard(vPict)\rvOK2:=OK\rvHas2:=Clipboard data size(\"QPCT\")\r"
                "Clear clipboard\rGet picture from clipboard(vPict)\rvOK3:=OK"),
            0);
  EXPECT_EQ(Number("vHas"), 1);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_EQ(Number("vOK2"), 1);
  EXPECT_EQ(Number("vHas2"), 1);
  EXPECT_EQ(Number("vOK3"), 0);
}

TEST_F(ClipboardCommands, DuringADropTheDraggedDataIsRead) {
  nexa::VScrap::GetPublicScrap()->PutText(nexa::VString("clipboard"));
  auto dragged = nexa::VRefPtr<nexa::VScrap>::Adopt(new nexa::VScrap);
  dragged->PutText(nexa::VString("dragged"));
  nexa::VDragAndDrop::SetScrap(dragged.Get());
  ASSERT_EQ(Run("vT:=Get text from clipboard"), 0);
  EXPECT_EQ(Text("vT"), "dragged");
  nexa::VDragAndDrop::SetScrap(nullptr);
  ASSERT_EQ(Run("vT:=Get text from clipboard"), 0);
  EXPECT_EQ(Text("vT"), "clipboard");
}

// --- system information ---------------------------------------------------------------------

TEST_F(ClipboardCommands, SystemFormatsFollowTheRegionalSettings) {
  nexa::VIntlMgr* saved = nexa::VIntlMgr::GetDefaultMgr();
  saved->Retain();
  nexa::VIntlMgr* french = nexa::VIntlMgr::Create(nexa::DC_FRENCH);
  ASSERT_NE(french, nullptr);
  nexa::VIntlMgr::SetDefaultMgr(french);
  ASSERT_EQ(Run("System format(15;vDay)\rSystem format(16;vMonth)\rSystem format(17;vYear)\r"
                "System format(0;vDecimal)\rSystem format(6;vShort)\rSystem format(9;vNone)\rvOK:=OK"),
            0);
  nexa::VIntlMgr::SetDefaultMgr(saved);
  saved->Release();
  french->Release();
  EXPECT_EQ(Text("vDay"), "1");
  EXPECT_EQ(Text("vMonth"), "2");
  EXPECT_EQ(Text("vYear"), "3");
  EXPECT_EQ(Text("vDecimal"), ",");
  EXPECT_EQ(Text("vShort"), "dd/MM/y");
  EXPECT_EQ(Text("vNone"), "");
  EXPECT_EQ(Number("vOK"), 0);
}

TEST_F(ClipboardCommands, FileTypesNeedFourCharacters) {
  EXPECT_EQ(Run("Map file type(\"ABC\";\"abc\";\"Three\")"), 65);
  ASSERT_EQ(Run("Map file type(\"QZT1\";\"qzt\";\"Test kind\")\rMap file type(\"QZT1\";\"other\";\"Second\")\r"
                "vType:=Document type(\"x.qzt\")\rvType2:=Document type(\"x.other\")"),
            0);
  EXPECT_EQ(Text("vType"), "QZT1");
  EXPECT_EQ(Text("vType2"), "other") << "the first registration stays";
}

TEST_F(ClipboardCommands, ProgramFacts) {
  ASSERT_EQ(Run("vV4:=Application version\rvV8:=Application version(*)\rvV4b:=Application version(vBuild)\r"
                "vV8b:=Application version(vBuild2;*)\rvHost:=Host name\rvUser:=System user name\r"
                "vExe:=Application file path\rvStructure:=Structure file path\rvUnicode:=Is Unicode mode\r"
                "vKind:=Application type\rvThird:=Third parameter value(1;\"x\";42)\rvLang:=Database language(2)"),
            0);
  EXPECT_EQ(Text("vV4").size(), 4u);
  EXPECT_EQ(Text("vV8").size(), 8u);
  EXPECT_EQ(Text("vV4b").size(), 4u);
  EXPECT_EQ(Text("vV8b").size(), 8u);
  EXPECT_FALSE(Text("vHost").empty());
  EXPECT_FALSE(Text("vUser").empty());
  EXPECT_TRUE(fs::exists(Text("vExe")));
  EXPECT_EQ(Text("vStructure"), sRunner->Folder() + "/Test.QZB");
  EXPECT_EQ(Number("vKind"), 1);
  EXPECT_EQ(Number("vThird"), 42);
  ASSERT_EQ(Run("vMissing:=Localized text(\"no.such.key\")\rvOK:=OK"), 0);
  EXPECT_EQ(Text("vMissing"), "");
  EXPECT_EQ(Number("vOK"), 0);
}

TEST_F(ClipboardCommands, CacheReportsAndSwitches) {
  ASSERT_EQ(Run("vReport:=Cache report"), 0);
  EXPECT_NE(Text("vReport").find("Cache budget: "), std::string::npos);
  EXPECT_EQ(Text("vReport").find("watched"), std::string::npos);
  // While watched, the report counts the budget changes; the BLOB receives the same text.
  nexa::VRefPtr<nexa::CDBQzManager> manager = nexa::CDBQzManager::RetainManager();
  ASSERT_EQ(Run("Set cache switch(True)"), 0);
  manager->SetCacheSize(manager->GetCacheSize());
  ASSERT_EQ(Run("Declare BLOB(vCacheBlob)\rvWatched:=Cache report(vCacheBlob)\rvFromBlob:=BLOB to text(vCacheBlob;6)\rSet cache switch(False)\r"
                "vAfter:=Cache report"),
            0);
  EXPECT_NE(Text("vWatched").find("Budget changes watched: 1"), std::string::npos) << Text("vWatched");
  EXPECT_EQ(Text("vFromBlob"), Text("vWatched"));
  EXPECT_EQ(Text("vAfter").find("watched"), std::string::npos);
  // With the star: the layer's report goes to the logs folder and is answered from the file.
  fs::remove_all(sRunner->Folder() + "/Logs");
  ASSERT_EQ(Run("Declare BLOB(vLeakBytes)\rvLeaks:=Cache report(vLeakBytes;*)\rvLeakBlob:=BLOB to text(vLeakBytes;6)"), 0);
  std::ifstream in(sRunner->Folder() + "/Logs/vuzorere.leaks");
  std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(written.find("Relocatable blocks in use: "), std::string::npos);
  EXPECT_EQ(Text("vLeaks"), written);
  EXPECT_EQ(Text("vLeakBlob"), written);
  ASSERT_EQ(Run("Set cache switch(True;*)"), 0);
  EXPECT_EQ(vuzorere::GetLayerOptions() & 0x200000u, 0x200000u);
  ASSERT_EQ(Run("Set cache switch(False;*)"), 0);
  EXPECT_EQ(vuzorere::GetLayerOptions() & 0x200000u, 0u);
}

TEST_F(ClipboardCommands, SettingsDialogTakesThePageAndAnswersValidation) {
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  responder.PushHit("OK");
  responder.PushHit("Cancel");
  ASSERT_EQ(Run("Open settings(\"/Database/Data storage\";True;5)\rvOK1:=OK\rOpen settings(\"\";False)\rvOK2:=OK\r"
                "Open settings(\"x\")\rvOK3:=OK"),
            0);
  EXPECT_EQ(Number("vOK1"), 1);
  EXPECT_EQ(Number("vOK2"), 0);
  EXPECT_EQ(Number("vOK3"), 1);  // script used up: the default choice validates
  const std::vector<QzDialogRequest>& requests = responder.GetRequests();
  ASSERT_EQ(requests.size(), 3u);
  // The database's settings (the runner has a database); the flag asks for the user's kind.
  EXPECT_EQ(requests[0].form, "pref_Database");
  EXPECT_EQ(requests[0].Text("kind").ToUTF8(), "3");
  EXPECT_EQ(requests[1].Text("kind").ToUTF8(), "2");
  EXPECT_EQ(requests[0].Text("page").ToUTF8(), "/Database/Data storage");
  EXPECT_EQ(requests[0].Text("option").ToUTF8(), "1");
  EXPECT_EQ(requests[0].Text("flag").ToUTF8(), "1");
  EXPECT_EQ(requests[1].Text("option").ToUTF8(), "0");
  EXPECT_EQ(requests[1].Text("flag").ToUTF8(), "0");
  EXPECT_EQ(requests[2].Text("flag").ToUTF8(), "0");
}

TEST_F(ClipboardCommands, LegacyTextConversionsLeaveUnicodeTextsAlone) {
  ASSERT_EQ(Run("vA:=Mac to ISO text(\"\xC3\xA9t\xC3\xA9\")\rvB:=ISO to Mac text(\"caf\xC3\xA9\")\rText conversion no op"), 0);
  EXPECT_EQ(Text("vA"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(Text("vB"), "caf\xC3\xA9");
}

// --- dialogs and the file manager -------------------------------------------------------------

std::vector<std::vector<std::string>> gLaunched;
bool RecordLaunch(const std::vector<std::string>& arguments) {
  gLaunched.push_back(arguments);
  return true;
}

TEST_F(ClipboardCommands, ChoosingAFolderRemembersItUnderItsNumber) {
  QzDialogAnswer answer;
  answer.hit = "ok";
  answer.values = {{"path", nexa::VString("/tmp")}};
  sRunner->Responder().Push(answer);
  ASSERT_EQ(Run("vF:=Select folder(\"Where?\";5)\rvOK:=OK"), 0);
  EXPECT_EQ(Text("vF"), "/tmp/");
  EXPECT_EQ(Number("vOK"), 1);
  sRunner->Responder().PushHit("cancel");
  ASSERT_EQ(Run("vF:=Select folder(\"Again?\";5)\rvOK:=OK"), 0);
  EXPECT_EQ(Text("vF"), "");
  EXPECT_EQ(Number("vOK"), 0);
  const auto& requests = sRunner->Responder().GetRequests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests.back().form, "folder_dialog");
  EXPECT_EQ(requests.back().Text("folder").ToUTF8(), "/tmp/");
  EXPECT_EQ(requests.back().Text("prompt").ToUTF8(), "Again?");
}

// The colour panel starts on the colour given (a palette entry as the colour it stands for)
// and answers an RGB value, or -1 when cancelled.
TEST_F(ClipboardCommands, SelectRGBColourAsksForAColourAndAnswersItsRGBValue) {
  struct Case {
    const char* call;
    const char* startHex;  // the colour the panel starts on
    const char* answerHex;  // null: cancelled
    double result;
  } cases[] = {
      {"vC:=Select RGB colour(16744448;\"Pick\")", "#FF8000", "#102030", 0x102030},
      {"vC:=Select RGB colour", "#000000", "#FFFFFF", 0xFFFFFF},
      {"vC:=Select RGB colour(-16)", "#FFFFFF", nullptr, -1},
      {"vC:=Select RGB colour(255)", "#0000FF", "not a colour", -1},
  };
  for (const Case& c : cases) {
    QzDialogAnswer answer;
    if (c.answerHex) {
      answer.hit = "ok";
      answer.values = {{"color", nexa::VString(c.answerHex)}};
    } else {
      answer.hit = "cancel";
      answer.cancelled = true;
    }
    sRunner->Responder().Push(answer);
    ASSERT_EQ(Run(std::string(c.call) + "\rvOK:=OK"), 0) << c.call;
    EXPECT_EQ(Number("vC"), c.result) << c.call;
    EXPECT_EQ(Number("vOK"), c.result >= 0 ? 1 : 0) << c.call;
    const QzDialogRequest& request = sRunner->Responder().GetRequests().back();
    EXPECT_EQ(request.form, "color_dialog");
    EXPECT_EQ(request.Text("color").ToUTF8(), c.startHex) << c.call;
    EXPECT_EQ(request.Text("title").ToUTF8(), &c == &cases[0] ? "Pick" : "") << c.call;
  }
}

TEST_F(ClipboardCommands, ShowingAnItemOpensTheFolderThatHoldsIt) {
  fs::path folder = fs::path(sRunner->Folder()) / "shown";
  fs::create_directories(folder / "first");
  std::ofstream(folder / "doc.txt") << "x";
  gLaunched.clear();
  auto previous = nexa::VFileBrowser::SetLauncher(RecordLaunch);
  ASSERT_EQ(Run("Show in file browser(\"shown/doc.txt\")\rvOK1:=OK\rShow in file browser(\"shown\";*)\r"
                "Show in file browser(\"shown\")\rShow in file browser(\"missing\")\rvOK4:=OK"),
            0);
  nexa::VFileBrowser::SetLauncher(previous);
  ASSERT_EQ(gLaunched.size(), 3u);
  EXPECT_EQ(gLaunched[0], (std::vector<std::string>{"xdg-open", folder.string() + "/"}));
  EXPECT_EQ(gLaunched[1][1], folder.string() + "/");
  EXPECT_EQ(gLaunched[2][1], sRunner->Folder() + "/");
  EXPECT_EQ(Number("vOK1"), 1);
  EXPECT_EQ(Number("vOK4"), 0);
}

TEST_F(ClipboardCommands, IconsComeFromTheIconTheme) {
  fs::path data = fs::path(sRunner->Folder()) / "share";
  fs::create_directories(data / "icons/hicolor/32x32/mimetypes");
  fs::create_directories(data / "icons/hicolor/48x48/places");
  std::ofstream(data / "icons/hicolor/32x32/mimetypes/text-x-generic.png") << "PNG32";
  std::ofstream(data / "icons/hicolor/48x48/places/folder.png") << "PNG48";
  const char* saved = std::getenv("XDG_DATA_DIRS");
  std::string savedText = saved ? saved : "";
  ::setenv("XDG_DATA_DIRS", data.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (data / "nothing").c_str(), 1);
  std::ofstream(fs::path(sRunner->Folder()) / "icon.txt") << "x";
  ASSERT_EQ(Run("Get document icon(\"icon.txt\";vIcon)\rvOK1:=OK\rGet document icon(\"share\";vIcon2;16)\rvOK2:=OK\r"
                "Get document icon(\"absent.txt\";vIcon3)\rvOK3:=OK"),
            0);
  if (saved)
    ::setenv("XDG_DATA_DIRS", savedText.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_DIRS");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(Number("vOK1"), 1);
  EXPECT_EQ(Number("vOK2"), 1);
  EXPECT_EQ(Number("vOK3"), 0);
}

TEST(URLPreparation, SchemesAreLoweredAndTheRestEncodedWhenAsked) {
  EXPECT_EQ(PrepareURLText(nexa::VString("HTTP://Example.com/A B"), true, false), "http://Example.com/A%20B");
  EXPECT_EQ(PrepareURLText(nexa::VString("HTTP://Example.com/A B"), false, false), "http://Example.com/A B");
  EXPECT_EQ(PrepareURLText(nexa::VString("MailTo:Someone Else@x.org"), true, false), "mailto:Someone Else@x.org");
  EXPECT_EQ(PrepareURLText(nexa::VString("no separator here"), false, false), "no separator here");
  EXPECT_EQ(PrepareURLText(nexa::VString("no separator here"), true, false), "no%20separator%20here");
  EXPECT_EQ(PrepareURLText(nexa::VString("C:\\My Files\\a.txt"), false, false), "C:%5CMy%20Files%5Ca.txt");
  EXPECT_EQ(PrepareURLText(nexa::VString("http://x.org/a?b=c&d"), true, true), "http://x.org%2Fa%3Fb%3Dc%26d");
  EXPECT_EQ(PrepareURLText(nexa::VString(""), true, false), "");
}

}  // namespace

namespace {

class PlatformCommands : public SharedDatabaseTest {};

TEST_F(PlatformCommands, PropertiesFillOnlyTheParametersGiven) {
  ASSERT_EQ(Run("vSystem:=-1\rPlatform properties(vPlatform)\rvOne:=vPlatform\r"
                     "Platform properties(vPlatform;vSystem;vProcessor;vLanguage)"),
            0);
  EXPECT_EQ(Number("vOne"), 3);
  EXPECT_EQ(Number("vProcessor"), 586);
  EXPECT_GT(Number("vSystem"), 0);
  EXPECT_GE(Number("vLanguage"), 0);
  EXPECT_LE(Number("vLanguage"), 255);
}

TEST_F(PlatformCommands, ANotificationKeepsItsWholeDuration) {
  ASSERT_EQ(Run("Show notification(\"Backup\";\"Done\")\rvOK:=OK"), 0);
  EXPECT_EQ(Number("vOK"), 1);
  nexa::VTrayObject& tray = nexa::VTrayObject::Get();
  EXPECT_EQ(tray.GetBalloonTitle(), "Backup");
  EXPECT_EQ(tray.GetBalloonMessage(), "Done");
  EXPECT_EQ(tray.GetBalloonMilliseconds(), 999999000);
  EXPECT_TRUE(tray.IsVisible());
  // The longest time the notification area keeps; past it (or below 0) an error, nothing shown.
  ASSERT_EQ(Run("Show notification(\"T\";\"M\";2147483)"), 0);
  EXPECT_EQ(tray.GetBalloonMilliseconds(), 2147483000);
  for (const char* seconds : {"2147484", "2147483647", "-1"}) {
    EXPECT_EQ(Run(std::string("vOK:=7\rShow notification(\"Late\";\"M\";") + seconds + ")"), kCmdErrOutOfRange) << seconds;
    EXPECT_EQ(tray.GetBalloonTitle(), "T") << seconds;
    EXPECT_EQ(Number("vOK"), 7) << seconds;
  }
}

TEST_F(PlatformCommands, EnvironmentQueriesAnswerFromTheRunningSystem) {
  ASSERT_EQ(Run("vRam:=0\rvErr:=Environment query(\"ram \";vRam)\rvVersion:=0\rvErrV:=Environment query(\"sysv\";vVersion)\r"
                "vUnknown:=7\rvErrU:=Environment query(\"zzzz\";vUnknown)\rvShort:=7\rvErrS:=Environment query(\"ab\";vShort)"),
            0);
  EXPECT_EQ(Number("vErr"), 0);
  EXPECT_GT(Number("vRam"), 0);
  EXPECT_EQ(Number("vErrV"), 0);
  EXPECT_GT(Number("vVersion"), 0x200);
  EXPECT_EQ(Number("vErrU"), -5551);
  EXPECT_EQ(Number("vUnknown"), 7);
  EXPECT_EQ(Number("vErrS"), -1);
  EXPECT_EQ(Number("vShort"), 7);
}

TEST_F(PlatformCommands, ALocalDatabaseHasNoAdministrationWindowNorServerResources) {
  ASSERT_EQ(Run("OK:=1\rOpen administration window\rvOK:=OK\rSynchronize resources(True)"), 0);
  EXPECT_EQ(Number("vOK"), 0);
}

TEST_F(PlatformCommands, AWritableDataFileIsNotLocked) {
  ASSERT_EQ(Run("vLocked:=Choose(Data file locked;\"locked\";\"writable\")"), 0);
  EXPECT_EQ(Text("vLocked"), "writable");
}

}  // namespace

namespace {

class UserFormulaCommands : public SharedDatabaseTest {
 protected:
  void TearDown() override { GetCommandEnabler().SetAllowedMethods({}); }
};

TEST_F(UserFormulaCommands, AllowedNamesComeBackNamesFirstThenPatterns) {
  ASSERT_EQ(Run("Text array($in;3)\r$in{1}:=\"Report_@\"\r$in{2}:=\"Total price\"\r$in{3}:=\"Add\"\r"
                "Set allowed methods($in)\rGet allowed methods($out)\rvAll:=\"\"\r"
                "For ($i;1;Size of array($out))\rvAll:=vAll+$out{$i}+\";\"\rEnd for"),
            0);
  EXPECT_EQ(Text("vAll"), "Add;Total price;Report_@;");
  ASSERT_EQ(Run("Text array($none;0)\rSet allowed methods($none)\rGet allowed methods($out)\rvCount:=Size of array($out)"), 0);
  EXPECT_EQ(Number("vCount"), 0);
  // An array of numbers is refused and leaves the list alone.
  ASSERT_EQ(Run("Text array($in;1)\r$in{1}:=\"Kept\"\rSet allowed methods($in)"), 0);
  EXPECT_NE(Run("Longint array($n;1)\rSet allowed methods($n)"), 0);
  ASSERT_EQ(Run("Get allowed methods($out)\rvFirst:=$out{1}"), 0);
  EXPECT_EQ(Text("vFirst"), "Kept");
}

}  // namespace

namespace {

// Rates in a resource file of the database's chain, as the program's own file keeps them.
class EuroConversion : public SharedDatabaseTest {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    if (HasFatalFailure()) return;
    path = (fs::temp_directory_path() / ("euro-rates-" + std::to_string(::getpid()) + ".rsr")).string();
    ASSERT_TRUE(VLegacyResourceFile::CreateEmpty(path));
    nexa::VRefPtr<VLegacyResourceFile> file;
    ASSERT_EQ(VLegacyResourceFile::Open(path, file), 0);
    file->SetReadOnly(false);
    ref = VLegacyResourceFile::OpenRef(file.Get());
    nexa::sWORD id = 1;
    for (auto [code, rate] : {std::pair{"DEM", 1.95583}, {"ITL", 1936.27}, {"FRF", 6.55957}, {"ZZZ", 0.0}}) {
      uint64_t bits;
      std::memcpy(&bits, &rate, 8);
      nexa::uBYTE data[8];
      for (int i = 0; i < 8; ++i) data[i] = nexa::uBYTE(bits >> (56 - 8 * i));
      ASSERT_EQ(file->AddResource(nexa::MakeOsType('e', 'u', 'r', 'o'), id++, nexa::VString(code), data, 8), 0);
    }
    sRunner->Database()->GetResourceChain()->AddResourceFile(ref, true);
  }
  void TearDown() override {
    if (ref != -1) sRunner->Database()->GetResourceChain()->RemoveResourceFile(ref);
    fs::remove(path);
  }
  std::string path;
  nexa::sWORD ref = -1;
};

TEST_F(EuroConversion, AmountsGoThroughTheEuroAndAreRoundedToTheTargetsDecimals) {
  struct Case {
    const char* call;
    double expected;
  };
  const Case cases[] = {
      {"Euro convert(100;\"DEM\";\"EUR\")", 51.13},
      {"Euro convert(-100;\"DEM\";\"EUR\")", -51.13},
      {"Euro convert(100;\"EUR\";\"ITL\")", 193627},
      {"Euro convert(1;\"DEMARK\";\"ITLIRA\")", 990},  // only three characters count
      {"Euro convert(1000;\"FRF\";\"DEM\")", 298.16},
      {"Euro convert(10;\"DEM\";\"DEM\")", 10},
      {"Euro convert(12.345;\"EUR\";\"EUR\")", 12.345},  // equal codes with the euro: unrounded
      {"Euro convert(5;\"XYZ\";\"EUR\")", 0},           // no rate
      {"Euro convert(5;\"ZZZ\";\"DEM\")", 0},           // a rate of 0
      {"Euro convert(5;\"EUR\";\"XYZ\")", 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run(std::string("vR:=") + c.call), 0) << c.call;
    EXPECT_NEAR(Number("vR"), c.expected, 1e-9) << c.call;
  }
}

}  // namespace
