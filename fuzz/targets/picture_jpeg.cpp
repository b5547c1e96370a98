// Picture files as a conversion to JPEG leaves them, rewritten as the JPEG they hold: the
// opcodes are walked up to the compressed data, the JPEG found and copied out. Whatever the
// bytes, the rewrite answers a code and leaves either the picture file or a JPEG that lay
// inside it.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTarget.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/system/VQuickTimeBridge.h"

QZ_FUZZ_SETUP(picture_jpeg) {
  static oldbox::VMemoryMgr_Mac manager;
  oldbox::VMemoryMgr::Install(&manager);
}

QZ_FUZZ_TARGET(picture_jpeg) {
  const std::filesystem::path root = QzFuzzScratchPath("picture-jpeg");
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  std::filesystem::create_directories(root, ec);
  const std::string path = (root / "photo.pct").string();
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::ofstream(path, std::ios::binary) << input;
  oldbox::VFile file(oldbox::Utf8ToPathText(path));
  const oldbox::sLONG result = oldbox::QTRewritePictureFileAsJPEG(file, false);
  const std::string jpegPath = (root / "photo.jpg").string();
  if (result == 0) {
    std::ifstream in(jpegPath, std::ios::binary);
    const std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (jpeg.compare(0, 4, "\xFF\xD8\xFF\xE0") != 0 || input.find(jpeg) == std::string::npos) __builtin_trap();
    if (std::filesystem::exists(path)) __builtin_trap();
  } else {
    if (std::filesystem::exists(jpegPath)) __builtin_trap();
  }
  std::filesystem::remove_all(root, ec);
  return 0;
}
