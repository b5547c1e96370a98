#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resources/ResourceFileEdits.h"
#include "resources/VLegacyResourceFile.h"

using nexa::OsType;
using nexa::sLONG;
using nexa::uBYTE;
using nexa::VString;
namespace fs = std::filesystem;

namespace {

constexpr OsType kEditStringList = nexa::MakeOsType('S', 'T', 'R', '#');
constexpr OsType kEditIcon = nexa::MakeOsType('i', 'c', 'n', 's');

struct ResEditFolder {
  fs::path path;
  ResEditFolder() {
    std::string pattern = (fs::temp_directory_path() / "qz_resedit_XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~ResEditFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // A resource file holding a string list 13 of the items and an 'icns' 205.
  std::string Make(const std::string& name, const std::vector<std::string>& items) const {
    const std::string file = (path / name).string();
    EXPECT_TRUE(VLegacyResourceFile::CreateEmpty(file));
    nexa::VRefPtr<VLegacyResourceFile> res;
    EXPECT_EQ(VLegacyResourceFile::Open(file, res), 0);
    res->SetReadOnly(false);
    std::vector<uBYTE> list = {uBYTE(items.size() >> 8), uBYTE(items.size())};
    for (const std::string& item : items) {
      list.push_back(uBYTE(item.size()));
      list.insert(list.end(), item.begin(), item.end());
    }
    res->AddResource(kEditStringList, 13, VString("names"), list.data(), list.size());
    const uBYTE icon[] = {1, 2, 3};
    res->AddResource(kEditIcon, 205, VString(), icon, sizeof icon);
    EXPECT_EQ(res->Update(), 0);
    return file;
  }
};

std::vector<std::string> ResEditItems(const std::string& file, sLONG* outSize = nullptr) {
  nexa::VRefPtr<VLegacyResourceFile> res;
  std::vector<std::string> items;
  if (VLegacyResourceFile::Open(file, res) != 0) return items;
  std::vector<uBYTE> list;
  if (!res->GetResource(kEditStringList, 13, list)) return items;
  if (outSize) *outSize = sLONG(list.size());
  size_t at = 2;
  for (int i = 0; i < ((list[0] << 8) | list[1]); ++i) {
    items.emplace_back(reinterpret_cast<const char*>(&list[at + 1]), list[at]);
    at += 1 + list[at];
  }
  return items;
}

}  // namespace

TEST(ResourceFileEdits, ReplacesOneItemOfAStringList) {
  ResEditFolder f;
  const std::string file = f.Make("Localized.rsrc", {"one", "two", "three"});
  sLONG before = 0, after = 0;
  ResEditItems(file, &before);
  const std::string longer = "two" + std::string(200, 'x');
  ASSERT_EQ(SetFileStringListItem(file, 13, 2, VString(longer.c_str())), 0);
  EXPECT_EQ(ResEditItems(file, &after), (std::vector<std::string>{"one", longer, "three"}));
  EXPECT_EQ(after - before, 200);
  ASSERT_EQ(SetFileStringListItem(file, 13, 2, VString("2")), 0);
  EXPECT_EQ(ResEditItems(file), (std::vector<std::string>{"one", "2", "three"}));
  // Outside the list, or no such list: nothing changes.
  for (auto [list, index] : {std::pair{13, 0}, {13, 4}, {14, 1}})
    EXPECT_EQ(SetFileStringListItem(file, nexa::sWORD(list), nexa::sWORD(index), VString("no")), 0);
  EXPECT_EQ(ResEditItems(file), (std::vector<std::string>{"one", "2", "three"}));
  // Longer than 255: kept to 255.
  ASSERT_EQ(SetFileStringListItem(file, 13, 3, VString(std::string(300, 'y').c_str())), 0);
  EXPECT_EQ(ResEditItems(file)[2], std::string(255, 'y'));
  // A file that is not a resource file.
  std::ofstream(f.path / "text.rsr") << "text";
  EXPECT_EQ(SetFileStringListItem((f.path / "text.rsr").string(), 13, 1, VString("x")), 72);
  EXPECT_EQ(SetFileStringListItem((f.path / "none.rsr").string(), 13, 1, VString("x")), 72);
}

TEST(ResourceFileEdits, StringsAndIconsOfAFile) {
  ResEditFolder f;
  const std::string file = f.Make("App.rsr", {"a"});
  ASSERT_EQ(SetFileResourceString(file, nexa::MakeOsType('S', 'T', 'R', ' '), 300, VString("Shop Client")), 0);
  nexa::VRefPtr<VLegacyResourceFile> res;
  ASSERT_EQ(VLegacyResourceFile::Open(file, res), 0);
  std::vector<uBYTE> bytes;
  ASSERT_TRUE(res->GetResource(nexa::MakeOsType('S', 'T', 'R', ' '), 300, bytes));
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.end()), "Shop Client");
  EXPECT_EQ(bytes[0], 11);
  std::ofstream(f.path / "new.icns", std::ios::binary) << "ICNS DATA";
  ASSERT_EQ(CopyFileIntoIconResource((f.path / "new.icns").string(), file, 205), 0);
  // No 'icns' of that id: none is made.
  ASSERT_EQ(CopyFileIntoIconResource((f.path / "new.icns").string(), file, 206), 0);
  ASSERT_EQ(VLegacyResourceFile::Open(file, res), 0);
  ASSERT_TRUE(res->GetResource(kEditIcon, 205, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "ICNS DATA");
  EXPECT_FALSE(res->GetResource(kEditIcon, 206, bytes));
  EXPECT_EQ(CopyIconFileIntoResource((f.path / "new.icns").string(), (f.path / "none").string(), 205), 72);
}

TEST(ResourceFileEdits, FindsThePackageFiles) {
  ResEditFolder f;
  fs::create_directories(f.path / "pkg" / "Resources");
  for (const char* name : {"pkg/Engine.qze", "pkg/Engine.rsr", "pkg/Resources/Engine.rsr", "pkg/b.ICO", "pkg/a.ico"})
    std::ofstream(f.path / name) << "x";
  std::string found;
  ASSERT_TRUE(FindEngineResourceFile((f.path / "pkg" / "Engine.qze").string(), found));
  EXPECT_EQ(found, (f.path / "pkg" / "Resources" / "Engine.rsr").string());
  fs::remove(f.path / "pkg" / "Resources" / "Engine.rsr");
  ASSERT_TRUE(FindEngineResourceFile((f.path / "pkg" / "Engine.qze").string(), found));
  EXPECT_EQ(found, (f.path / "pkg" / "Engine.rsr").string());
  EXPECT_FALSE(FindEngineResourceFile((f.path / "pkg" / "Other.qze").string(), found));
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(FindEngineFile((f.path / "pkg").string(), found), 0);
  EXPECT_EQ(found, (f.path / "pkg" / "Engine.qze").string());
  EXPECT_EQ(FindIcoFile((f.path / "pkg").string(), found), 0);
  EXPECT_EQ(found, (f.path / "pkg" / "a.ico").string());
  EXPECT_EQ(FindExeFile((f.path / "pkg").string(), found), -43);
  EXPECT_EQ(FindExeFile(std::string(), found), -43);
  found = "kept";
  EXPECT_EQ(FindNamedRsrFile((f.path / "pkg").string(), "Nothing", found), 0);
  EXPECT_EQ(found, "kept");
  ::chmod((f.path / "pkg" / "a.ico").c_str(), 0444);
  ClearReadOnly((f.path / "pkg" / "a.ico").string());
  EXPECT_NE(fs::status(f.path / "pkg" / "a.ico").permissions() & fs::perms::owner_write, fs::perms::none);
}
