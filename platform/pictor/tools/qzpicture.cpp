// qzpicture: the drawing layer's pictures from the command line, as the program uses them.
//   qzpicture info FILE                       codec, size and encodings of a picture file
//   qzpicture convert IN OUT [--thumbnail WxH] [--mode N] [--quality Q]
//                                              re-encodes IN by OUT's extension (".pic": the
//                                              program's own form), optionally as a thumbnail
//   qzpicture print IN OUT.pdf                 draws IN on a PDF page of its size
// Fonts are the repository's pinned ones, as in headless runs; QuickDraw pictures draw through the
// bridge the program installs.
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

int Fail(const std::string& what, VError err = VE_OK) {
  std::fprintf(stderr, "qzpicture: %s", what.c_str());
  if (err != VE_OK && ErrorCode(err) > kPictorErr_BadData - 1 && ErrorCode(err) <= kPictorErr_Empty)
    std::fprintf(stderr, ": %s (%s)", GetPictorErrorText(ErrorCode(err)), PictorGetLastErrorDetail().ToUTF8().c_str());
  else if (err != VE_OK)
    std::fprintf(stderr, ": error %d", int(ErrorCode(err)));
  std::fprintf(stderr, "\n");
  return 1;
}

VError Load(const char* path, VPicture& out) { return out.FromVFile(VFile(VString(path))); }

int Info(const char* path) {
  VPicture picture;
  if (VError err = Load(path, picture); err != VE_OK) return Fail(std::string("cannot read ") + path, err);
  VRefPtr<VPictureData> display = VRefPtr<VPictureData>::Adopt(picture.RetainPictDataForDisplay());
  if (!display) {
    // Pictures decode when first used: this is where damage shows.
    VRefPtr<VPictureData> first = VRefPtr<VPictureData>::Adopt(picture.RetainNthPictData(1));
    const VError err = first ? first->Load() : VE_OK;
    return Fail(std::string("nothing in ") + path + " can be drawn", err);
  }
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
  for (int i = 4; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--thumbnail") && std::sscanf(argv[i + 1], "%dx%d", &thumbW, &thumbH) == 2) continue;
    if (!std::strcmp(argv[i], "--mode")) {
      mode = std::atoi(argv[i + 1]);
      continue;
    }
    if (!std::strcmp(argv[i], "--quality")) {
      settings.SetReal(VString("quality"), std::atof(argv[i + 1]));
      hasSettings = true;
      continue;
    }
    return Fail(std::string("unknown option ") + argv[i]);
  }
  VPicture picture;
  if (VError err = Load(in, picture); err != VE_OK) return Fail(std::string("cannot read ") + in, err);
  if (thumbW > 0 && thumbH > 0) {
    VPicture* thumb = picture.BuildThumbnail(thumbW, thumbH, sWORD(mode), false, VColor(255, 255, 255));
    if (!thumb) return Fail("no thumbnail");
    picture = *thumb;
    delete thumb;
  }
  VString extension;
  VFile(VString(out)).GetExtension(extension);
  VPictureCodecFactoryRef factory;
  if (VError err = factory->Encode(picture, extension, VFile(VString(out)), hasSettings ? &settings : nullptr); err != VE_OK)
    return Fail(std::string("cannot write ") + out, err);
  return Info(out);
}

int Print(const char* in, const char* out) {
  VPicture picture;
  if (VError err = Load(in, picture); err != VE_OK) return Fail(std::string("cannot read ") + in, err);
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
  if (VError err = page->Finish(); err != VE_OK) return Fail(std::string("cannot write ") + out, err);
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
    "  --mode N         how the picture fits the thumbnail, a picture display format (default 8:\n"
    "                   scaled to fit, proportions kept, centred)\n"
    "  --quality Q      the encoder's quality, from 0 to 1\n";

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
