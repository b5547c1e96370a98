// What building an application reads from files it is given: the version resource of the
// Windows executable it rewrites (its strings found and replaced), the icon file whose images go
// into it, and the property list of the build settings. The first byte chooses the reader and,
// for the version block, the string and the length of its new text.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "design/deploy/BuildPlist.h"
#include "design/deploy/InfoBuild.h"
#include "design/deploy/WindowsExecutable.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VTask.h"

namespace {

std::string WriteScratch(const char* name, const uint8_t* data, size_t size) {
  static const std::filesystem::path folder = QzFuzzScratchPath("build-settings");
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / name;
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  return file.string();
}

void VersionBlock(uint8_t choice, const uint8_t* data, size_t size) {
  using nexa::VString;
  std::vector<uint8_t> block(data, data + size);
  // One of the names the build writes, or a name of the block's own.
  const char* name = GetVersionStringName(choice % 13);
  const VString key(name ? name : "Fuzzed");
  FindVersionString(block, key);
  const std::string text(size_t(choice >> 4) * 5, 'v');
  const std::vector<uint8_t> before = block;
  if (!SetVersionString(block, key, VString(text.c_str()))) {
    if (block != before) std::abort();  // a refused change leaves the block as it was
    return;
  }
  // What was written is found again.
  if (!text.empty() && FindVersionString(block, key) == 0) std::abort();
}

void IconFile(const uint8_t* data, size_t size) {
  IconFileImages icon;
  if (!ReadIconFile(WriteScratch("icon.ico", data, size), icon)) return;
  const size_t count = icon.images.size();
  if (icon.directory.size() != 6 + 16 * count || icon.group.size() != 6 + 14 * count) std::abort();
  size_t total = 0;
  for (const std::vector<uint8_t>& image : icon.images) total += image.size();
  // The images together hold no more than the file: a count of entries never multiplies it.
  if (total > size) std::abort();
}

void PropertyList(const uint8_t* data, size_t size) {
  using nexa::VString;
  std::unique_ptr<VXmlPrefsFile> document = OpenPlistFile(VString(WriteScratch("Info.plist", data, size).c_str()));
  if (!document) std::abort();
  InfoBuild settings;
  ReadBuildSettings(*document, settings);
  nexa::sLONG number = 0;
  bool flag = false;
  VString text;
  GetPlistLong(*document, VString("BuildCurrentVers"), number);
  GetPlistBoolean(*document, VString("BuildLink"), flag);
  // A key written is read back as written; a refused one leaves the document as it was.
  VString before, after;
  document->Serialize(false, nullptr, &before);
  if (SetPlistString(*document, VString("BuildName"), VString("Fuzzed"))) {
    if (!GetPlistString(*document, VString("BuildName"), text) || text != VString("Fuzzed")) std::abort();
  } else {
    document->Serialize(false, nullptr, &after);
    if (after != before) std::abort();
  }
}

}  // namespace

QZ_FUZZ_TARGET(build_settings) {
  if (size < 1 || size > 1 << 18) return 0;
  const uint8_t choice = data[0];
  switch (choice % 3) {
    case 0: VersionBlock(uint8_t(choice / 3), data + 1, size - 1); break;
    case 1: IconFile(data + 1, size - 1); break;
    default: PropertyList(data + 1, size - 1); break;
  }
  nexa::VTask::GetCurrent()->FlushErrors();
  return 0;
}
