#include <gtest/gtest.h>

#include <filesystem>

#include "design/deploy/BuildPlist.h"
#include "design/deploy/ClientPackages.h"
#include "design/deploy/InfoBuild.h"
#include "design/deploy/WindowsExecutable.h"
#include "design/deploy/tests/DeployTestFolder.h"
#include "platform/win32/PEResources.h"
#include "platform/win32/tests/PEFixtures.h"
#include "resources/VLegacyResourceFile.h"

using nexa::VString;
namespace fs = std::filesystem;

namespace {

std::string PackageSettingsText(const std::string& dict) {
  return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>BuildName</key><string>Sales</string>" + dict +
         "</dict></plist>";
}

}  // namespace

TEST(ClientPackages, AWindowsPackageBecomesTheApplicationsClient) {
  DeployTestFolder f;
  fs::create_directories(f.path / "pkg" / "Resources" / "fr.lproj");
  fs::copy_file(PEFixture("engine64.exe"), f.path / "pkg" / "Engine.qze");
  ASSERT_TRUE(VLegacyResourceFile::CreateEmpty((f.path / "pkg" / "Resources" / "Engine.rsr").string()));
  f.Write("pkg/Resources/Info.plist", "<plist><dict><key>CFBundleName</key><string>Engine</string></dict></plist>");
  fs::create_directories(f.path / "pkg" / "Icons");
  fs::copy_file(PEFixture("six.ico"), f.path / "pkg" / "Icons" / "shop.ico");
  const std::string settings = f.Write(
      "settings.xml", PackageSettingsText("<key>BuildIPAdress</key><string>10.0.0.5</string><key>BuildIPPort</key>"
                                          "<string>19813</string><key>BuildCompanyName</key><string>Sales Ltd</string>"
                                          "<key>Icon</key><string>shop</string><key>IconFolder</key><string>Icons</string>"));
  // Settings that do not load: 70, nothing touched; no package: 0.
  f.Write("bad.xml", "<plist");
  EXPECT_EQ(PersonalizeWindowsClient((f.path / "bad.xml").string(), (f.path / "pkg").string(), nullptr), 70);
  EXPECT_TRUE(fs::exists(f.path / "pkg" / "Engine.qze"));
  EXPECT_EQ(PersonalizeWindowsClient(settings, (f.path / "none").string(), nullptr), 0);
  EXPECT_FALSE(fs::exists(f.path / "none"));
  ASSERT_EQ(PersonalizeWindowsClient(settings, (f.path / "pkg").string(), nullptr), 0);
  const fs::path exe = f.path / "pkg" / "Sales Client.exe";
  ASSERT_TRUE(fs::exists(exe));
  EXPECT_TRUE(fs::exists(f.path / "pkg" / "Resources" / "Sales Client.rsr"));
  EXPECT_NE(f.Read("pkg/Database/EnginedServer.Qzlink").find("server_path=\"10.0.0.5:19813\""), std::string::npos);
  std::unique_ptr<VXmlPrefsFile> info = OpenPlistFile(VString((f.path / "pkg" / "Resources" / "Info.plist").string().c_str()));
  VString text;
  ASSERT_TRUE(GetPlistString(*info, VString("BuildName"), text));
  EXPECT_EQ(text.ToUTF8(), "Sales");
  // The version texts in the executable's languages, the icon of its first group.
  std::vector<uint8_t> version;
  ASSERT_TRUE(ReadVersionResource(VString(exe.string().c_str()), 1, 1036, version));
  EXPECT_NE(FindVersionString(version, VString("ProductName")), 0u);
  win32::PEResourceTable table;
  std::string problem;
  ASSERT_TRUE(win32::ReadPEResources(PEFileBytes(exe), table, problem));
  IconFileImages icon;
  ASSERT_EQ(ReadIconFile(PEFixture("six.ico").string(), icon), 1);
  EXPECT_EQ(*table.Find(win32::PEResourceKey::Number(3), win32::PEResourceKey::Number(1), 1033), icon.images[0]);
}

TEST(ClientPackages, AMacBundleBecomesTheApplicationsClient) {
  DeployTestFolder f;
  fs::create_directories(f.path / "Engine.app" / "Contents" / "MacOS");
  fs::create_directories(f.path / "Engine.app" / "Contents" / "Resources" / "en.lproj");
  f.Write("Engine.app/Contents/MacOS/Engine", "program");
  ASSERT_TRUE(VLegacyResourceFile::CreateEmpty((f.path / "Engine.app" / "Contents" / "Resources" / "Engine.rsrc").string()));
  f.Write("Engine.app/Contents/Info.plist",
          "<plist><dict><key>CFBundleExecutable</key><string>Engine</string><key>CFBundleSignature</key><string>none</string></dict></plist>");
  // UTF-16 with its mark: the two lines go, the others stay; a key with no line feed after it stays.
  std::u16string strings = u"CFBundleName = \"Engine\";\nCFBundleGetInfoString = \"x\";\nNSHumanReadableCopyright = \"c\";";
  std::string bytes = "\xFF\xFE";
  for (char16_t c : strings) bytes += char(c & 0xFF), bytes += char(c >> 8);
  f.Write("Engine.app/Contents/Resources/en.lproj/InfoPlist.strings", bytes);
  f.Write("Engine.app/Icons/shop.icns", "icns");
  const std::string settings = f.Write(
      "settings.xml", PackageSettingsText("<key>BuildInfoVersion</key><string>3.1</string><key>BuildCreator</key>"
                                          "<string>1145258561</string><key>ServerPlatform</key><string>win</string>"
                                          "<key>OtherIcon</key><string>shop</string><key>OtherIconFolder</key>"
                                          "<string>Icons</string>"));
  ASSERT_EQ(PersonalizeMacClient(settings, (f.path / "Engine.app").string(), nullptr), 0);
  const fs::path contents = f.path / "Engine.app" / "Contents";
  EXPECT_TRUE(fs::exists(contents / "MacOS" / "Sales Client"));
  EXPECT_TRUE(fs::exists(contents / "Resources" / "Sales Client.rsrc"));
  std::unique_ptr<VXmlPrefsFile> info = OpenBundleInfoPlist(VString((f.path / "Engine.app").string().c_str()));
  VString text;
  for (auto [key, value] : {std::pair{"CFBundleExecutable", "Sales Client"}, {"CFBundleName", "Sales Client"},
                            {"CFBundleVersion", "3.1"}, {"CFBundleShortVersionString", "3.1"}, {"BuildName", "Sales"},
                            {"CFBundleSignature", "ABCD"}}) {
    ASSERT_TRUE(GetPlistString(*info, VString(key), text)) << key;
    EXPECT_EQ(text.ToUTF8(), value) << key;
  }
  // The server runs Windows: the other icon, of the bundle's folder it names.
  ASSERT_TRUE(GetPlistString(*info, VString("CFBundleIconFile"), text));
  EXPECT_EQ(text.ToUTF8(), "Sales Client.icns");
  EXPECT_EQ(f.Read(contents / "Resources" / "Sales Client.icns"), "icns");
  const std::string stripped = f.Read(contents / "Resources" / "en.lproj" / "InfoPlist.strings");
  std::u16string read;
  for (size_t i = 2; i + 1 < stripped.size(); i += 2) read.push_back(char16_t(uint8_t(stripped[i]) | (uint8_t(stripped[i + 1]) << 8)));
  EXPECT_EQ(read, u"CFBundleName = \"Engine\";\nNSHumanReadableCopyright = \"c\";");
  EXPECT_EQ(CreatorCodeText(0x41424344).ToUTF8(), "DCBA");
}

// The bundle's executable name comes from its Info.plist: one that climbs out of the bundle
// makes no resource file outside it.
TEST(ClientPackages, ABundleExecutableOutsideTheBundleIsNotFollowed) {
  DeployTestFolder f;
  fs::create_directories(f.path / "Engine.app" / "Contents" / "Resources");
  f.Write("Engine.app/Contents/Info.plist",
          "<plist><dict><key>CFBundleExecutable</key><string>../../escaped</string></dict></plist>");
  f.Write("shop.ico", "not an icon but a file to copy");
  InfoBuild settings;
  InfoBuildProfile* profile = settings.GetProfile(2);
  ASSERT_TRUE(profile);
  profile->iconPath = VString((f.path / "shop.ico").string().c_str());
  profile->creator = 0x41424344;
  CustomizeMacBundle((f.path / "Engine.app").string(), settings, 2);
  EXPECT_FALSE(fs::exists(f.path / "escaped.rsrc"));
  EXPECT_FALSE(fs::exists(f.path / "Engine.app" / "escaped.rsrc"));
  std::unique_ptr<VXmlPrefsFile> info = OpenBundleInfoPlist(VString((f.path / "Engine.app").string().c_str()));
  VString text;
  ASSERT_TRUE(GetPlistString(*info, VString("CFBundleSignature"), text));
  EXPECT_EQ(text.ToUTF8(), "DCBA") << "the rest of the bundle is still made the client's";
}
