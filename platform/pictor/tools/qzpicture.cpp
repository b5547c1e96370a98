// qzpicture: the drawing layer's pictures from the command line, as the program uses them.
//   qzpicture info FILE                       codec, size and encodings of a picture file
//   qzpicture convert IN OUT [--thumbnail WxH] [--mode N] [--quality Q]
//                                              re-encodes IN by OUT's extension (".pic": the
//                                              program's own form), optionally as a thumbnail
//   qzpicture print IN OUT.pdf                 draws IN on a PDF page of its size
// Fonts are the repository's pinned ones, as in headless runs; QuickDraw pictures draw through the
// bridge the program installs.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "legacy/compat/VPictureQDBridge.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VValueBag.h"
#include "platform/pictor/PictorErrors.h"
#include "platform/pictor/PictorSetup.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"

using namespace nexa;

namespace {

// Why a file could not be read or written, from what is at its path now: the file errors alone
// give a number.
std::string FileReason(const char* path, bool writing) {
  std::string folder(path);
  const size_t slash = folder.find_last_of('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0)
    return "the folder " + folder + " " + (errno == ENOENT ? "does not exist" : std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
  if (::stat(path, &st) != 0) {
    if (errno != ENOENT) return std::strerror(errno);
    if (!writing) return "there is no such file";
    return ::access(folder.c_str(), W_OK | X_OK) != 0 ? "the folder " + folder + ": " + std::strerror(errno)
                                                      : "the file cannot be made there";
  }
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  if (::access(path, writing ? W_OK : R_OK) != 0) return std::strerror(errno);
  return writing ? "the file cannot be written" : "the file cannot be read";
}

int Fail(const std::string& what, VError err = VE_OK, const char* path = nullptr, bool writing = false) {
  std::fprintf(stderr, "qzpicture: %s", what.c_str());
  if (err != VE_OK && ErrorCode(err) > kPictorErr_BadData - 1 && ErrorCode(err) <= kPictorErr_Empty)
    std::fprintf(stderr, ": %s (%s)", GetPictorErrorText(ErrorCode(err)), PictorGetLastErrorDetail().ToUTF8().c_str());
  else if (err != VE_OK && path && ErrorCode(err) >= ErrorCode(VE_FILE_NOT_FOUND) &&
           ErrorCode(err) <= ErrorCode(VE_FILE_BAD_NAME))
    std::fprintf(stderr, ": %s (error %d)", FileReason(path, writing).c_str(), int(ErrorCode(err)));
  else if (err != VE_OK)
    std::fprintf(stderr, ": error %d", int(ErrorCode(err)));
  std::fprintf(stderr, "\n");
  return 1;
}

// A whole number or a real number spelled out to its end; false for anything else.
bool ReadWhole(const char* text, long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtol(text, &end, 10);
  return end != text && !*end && errno == 0;
}

bool ReadReal(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && !*end && out == out;
}

// "WxH" with both sides at least one pixel.
bool ReadThumbnailSize(const char* text, sLONG& outWidth, sLONG& outHeight) {
  const char* x = std::strchr(text, 'x');
  if (!x) return false;
  long width = 0, height = 0;
  if (!ReadWhole(std::string(text, x).c_str(), width) || !ReadWhole(x + 1, height)) return false;
  if (width < 1 || height < 1 || width > 100000 || height > 100000) return false;
  outWidth = sLONG(width);
  outHeight = sLONG(height);
  return true;
}

VError Load(const char* path, VPicture& out) { return out.FromVFile(VFile(VString(path))); }

// The encoding the picture draws with; none, and the error of its first encoding, when damage
// keeps every encoding from drawing. Pictures decode when first used: this is where damage shows.
VError Decode(const VPicture& picture, VRefPtr<VPictureData>& outDisplay) {
  outDisplay = VRefPtr<VPictureData>::Adopt(picture.RetainPictDataForDisplay());
  if (outDisplay) return VE_OK;
  VRefPtr<VPictureData> first = VRefPtr<VPictureData>::Adopt(picture.RetainNthPictData(1));
  return first ? first->Load() : VE_OK;
}

int Info(const char* path) {
  VPicture picture;
  if (VError err = Load(path, picture); err != VE_OK) return Fail(std::string("cannot read ") + path, err, path);
  VRefPtr<VPictureData> display;
  if (VError err = Decode(picture, display); !display) return Fail(std::string("nothing in ") + path + " can be drawn", err);
  std::printf("%s: %s %d x %d, %d encoding(s)\n", path, display->GetIdentifier().ToUTF8().c_str(),
              int(picture.GetWidth()), int(picture.GetHeight()), int(picture.CountPictData()));
  return 0;
}

int Convert(int argc, char** argv) {
  if (argc < 4) return Fail("convert needs IN and OUT");
  const char* in = argv[2];
  const char* out = argv[3];
  sLONG thumbW = 0, thumbH = 0, mode = PM_SCALE_EVEN_CENTER;
  VValueBag settings;
  bool hasSettings = false;
  for (int i = 4; i < argc; i += 2) {
    const std::string option = argv[i];
    if (option != "--thumbnail" && option != "--mode" && option != "--quality") return Fail("unknown option " + option);
    if (i + 1 >= argc) return Fail(option + " needs a value");
    const char* value = argv[i + 1];
    if (option == "--thumbnail") {
      if (!ReadThumbnailSize(value, thumbW, thumbH))
        return Fail(std::string("--thumbnail takes WxH, a width and a height of 1 pixel or more, not \"") + value + "\"");
    } else if (option == "--mode") {
      long number = 0;
      if (!ReadWhole(value, number) || number < PM_TOPLEFT || number > PM_MATRIX)
        return Fail(std::string("--mode takes a picture display format from 1 to 9, not \"") + value + "\"");
      mode = sLONG(number);
    } else {
      double quality = 0;
      if (!ReadReal(value, quality) || quality < 0 || quality > 1)
        return Fail(std::string("--quality takes a number from 0 to 1, not \"") + value + "\"");
      settings.SetReal(VString("quality"), quality);
      hasSettings = true;
    }
  }
  VPicture picture;
  if (VError err = Load(in, picture); err != VE_OK) return Fail(std::string("cannot read ") + in, err, in);
  // An encoder may copy the bytes of its own format as they are: a damaged picture would be
  // written out as if converted.
  VRefPtr<VPictureData> display;
  if (VError err = Decode(picture, display); !display) return Fail(std::string("nothing in ") + in + " can be drawn", err);
  if (thumbW > 0 && thumbH > 0) {
    VPicture* thumb = picture.BuildThumbnail(thumbW, thumbH, sWORD(mode), false, VColor(255, 255, 255));
    if (!thumb) return Fail(std::string("no thumbnail of ") + in);
    picture = *thumb;
    delete thumb;
  }
  VString extension;
  VFile(VString(out)).GetExtension(extension);
  VPictureCodecFactoryRef factory;
  if (VError err = factory->Encode(picture, extension, VFile(VString(out)), hasSettings ? &settings : nullptr); err != VE_OK)
    return Fail(std::string("cannot write ") + out + " from " + in, err, out, true);
  return Info(out);
}

int Print(const char* in, const char* out) {
  VPicture picture;
  if (VError err = Load(in, picture); err != VE_OK) return Fail(std::string("cannot read ") + in, err, in);
  const VRect bounds = picture.GetBounds();
  VRefPtr<VDrawSurface> page =
      VRefPtr<VDrawSurface>::Adopt(VDrawSurface::CreatePDF(VFilePath(VString(out)), bounds.GetWidth(), bounds.GetHeight()));
  if (!page) return Fail("cannot make a page of that size");
  {
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(page.Get()));
    VPictureDrawSettings settings(&picture);
    settings.SetScaleMode(PM_SCALE_TO_FIT);
    if (VError err = gc->DrawPicture(picture, VRect(0, 0, bounds.GetWidth(), bounds.GetHeight()), &settings); err != VE_OK)
      return Fail("cannot draw", err);
  }
  if (VError err = page->Finish(); err != VE_OK)
    return Fail(std::string("cannot write ") + out + " from " + in, err, out, true);
  std::printf("%s: 1 page of %g x %g points\n", out, bounds.GetWidth(), bounds.GetHeight());
  return 0;
}

constexpr const char* kUsage =
    "Usage: qzpicture info FILE\n"
    "Prints the codec, size and encodings of a picture file.\n"
    "       qzpicture convert IN OUT [--thumbnail WxH] [--mode N] [--quality Q]\n"
    "Re-encodes IN by OUT's extension (\".pic\": the program's own form), optionally as a thumbnail.\n"
    "       qzpicture print IN OUT.pdf\n"
    "Draws IN on a PDF page of its size.\n"
    "       qzpicture --help | --version\n"
    "Prints this help, or the version, and exits.\n"
    "\n"
    "Options of convert:\n"
    "  --thumbnail WxH  a thumbnail W pixels wide and H high\n"
    "  --mode N         how the picture fits the thumbnail, a picture display format from 1 to 9\n"
    "                   (default 8: scaled to fit, proportions kept, centred)\n"
    "  --quality Q      the encoder's quality, from 0 to 1\n"
    "A picture that cannot be read or drawn is not converted, and OUT is written whole or not at all.\n";

int Run(int argc, char** argv) {
  if (argc >= 3 && !std::strcmp(argv[1], "info")) return Info(argv[2]);
  if (argc >= 2 && !std::strcmp(argv[1], "convert")) return Convert(argc, argv);
  if (argc >= 4 && !std::strcmp(argv[1], "print")) return Print(argv[2], argv[3]);
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && !std::strcmp(argv[1], "--version")) {
    std::printf("qzpicture %s\n", QZ_VERSION_TEXT);
    return 0;
  }
  PictorSetup(PictorGetBuiltInFontConfigFile());
  InstallPictureQDBridge();
  const int rc = Run(argc, argv);
  PictorShutdown();
  return rc;
}
