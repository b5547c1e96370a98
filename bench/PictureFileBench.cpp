// 1,000 PNG encodes and decodes through the language (Write picture file and BLOB to picture in a
// method loop) next to the same through the PNG codec directly (EncodeToFile, then picture data
// made from the bytes and loaded), in one run: prints both times and the ratios.
//   qz_picturefile_bench [COUNT]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/tests/DatabaseCommandRunner.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFilePath.h"
#include "platform/pictor/PictorSetup.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureDataProvider.h"

using namespace nexa;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A 64 x 64 picture of a few colours, as a photograph's PNG would not be but a form's is.
VPicture Sample() {
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(64, 64));
  gc->SetFillColor(VColor(255, 255, 255));
  gc->FillRect(VRect(0, 0, 64, 64));
  gc->SetFillColor(VColor(200, 40, 40));
  gc->FillOval(VRect(8, 8, 48, 40));
  gc->Flush();
  VRefPtr<VPictureData> bitmap = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(gc->GetDrawSurface()));
  return VPicture(bitmap.Get());
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  PictorSetup(PictorGetBuiltInFontConfigFile());
  int status = 0;
  {
    DatabaseCommandRunner db(R"(<base name="Bench"><table name="T"><field name="a" type="10"/></table></base>)");
    if (!db.IsOpen()) {
      std::fprintf(stderr, "the bench's database did not open: %s\n", db.Problems().c_str());
      return 1;
    }
    const std::string path = db.Folder() + "/bench.png";
    VPictureCodecFactoryRef factory;
    VRefPtr<VPictureCodec> png = VRefPtr<VPictureCodec>::Adopt(factory->RetainEncoderByIdentifier(VString(".png")));
    const VPicture sample = Sample();
    const VFile file{VFilePath(VString(path.c_str()))};
    if (!png || png->EncodeToFile(sample, nullptr, file) != VE_OK ||
        db.Run("Read picture file(\"" + path + "\";vPict)\rPicture to BLOB(vPict;vBlob;\".png\")") != 0) {
      std::fprintf(stderr, "the bench's picture was not made\n");
      return 1;
    }
    const std::string n = std::to_string(count);
    // Warm on both sides first.
    db.Run("$p:=\"" + path + "\"\rWrite picture file($p;vPict;\".png\")\rBLOB to picture(vBlob;vOut)");
    auto start = std::chrono::steady_clock::now();
    const double encodeError = db.Run("For($i;1;" + n + ")\r$p:=\"" + path + "\"\rWrite picture file($p;vPict;\".png\")\rEnd for\rvOK:=OK");
    const double languageEncode = Seconds(start);
    start = std::chrono::steady_clock::now();
    const double decodeError = db.Run("For($i;1;" + n + ")\rBLOB to picture(vBlob;vOut)\rPicture properties(vOut;$w;$h)\rEnd for\rvOK2:=OK\rvW:=$w");
    const double languageDecode = Seconds(start);
    if (encodeError != 0 || decodeError != 0 || db.Number("vOK") != 1 || db.Number("vOK2") != 1 || db.Number("vW") != 64) {
      std::fprintf(stderr, "the language's loops failed (%g, %g)\n", encodeError, decodeError);
      return 1;
    }
    std::vector<uBYTE> bytes;
    png->Encode(sample, nullptr, bytes);
    VRefPtr<VPictureCodec> decoder = VRefPtr<VPictureCodec>::Adopt(factory->RetainDecoderByIdentifier(VString(".png")));
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) status |= png->EncodeToFile(sample, nullptr, file) != VE_OK;
    const double directEncode = Seconds(start);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
      VRefPtr<VPictureDataProvider> provider =
          VRefPtr<VPictureDataProvider>::Adopt(VPictureDataProvider::Create(bytes.data(), bytes.size()));
      VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(decoder->CreatePictDataFromDataProvider(provider.Get()));
      status |= !data || data->GetWidth() != 64;
    }
    const double directDecode = Seconds(start);
    if (status) std::fprintf(stderr, "the codec failed\n");
    std::printf("%d PNG pictures of 64x64: encode to a file %.1f ms through Write picture file, %.1f ms through the codec "
                "(ratio %.2f); decode %.1f ms through BLOB to picture, %.1f ms through the codec (ratio %.2f)\n",
                count, languageEncode * 1000, directEncode * 1000, languageEncode / directEncode, languageDecode * 1000,
                directDecode * 1000, languageDecode / directDecode);
  }
  PictorShutdown();
  return status;
}
