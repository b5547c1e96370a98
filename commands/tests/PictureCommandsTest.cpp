// Picture values as methods read them: their data size and properties, and their encodings in a
// BLOB by the codec asked for, by the picture's own, or by none there is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/tests/PictureClipboard.h"
#include "commands/tests/SharedDatabaseTest.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

namespace {

class PictureCommands : public SharedDatabaseTest {
 protected:
  // A picture variable holding a PNG of the size, painted red.
  void StorePNG(const char* name, nexa::sLONG width, nexa::sLONG height) {
    nexa::VRefPtr<nexa::VGraphicContext> gc =
        nexa::VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::CreateBitmapGraphicContext(width, height));
    gc->SetFillColor(nexa::VColor(255, 0, 0));
    gc->FillRect(nexa::VRect(0, 0, width, height));
    gc->Flush();
    nexa::VRefPtr<nexa::VPictureData> bitmap =
        nexa::VRefPtr<nexa::VPictureData>::Adopt(nexa::VPictureData_Bitmap::CreateFromSurface(gc->GetDrawSurface()));
    nexa::VPicture picture(bitmap.Get());
    std::vector<nexa::uBYTE> png;
    nexa::VPictureCodecFactoryRef factory;
    ASSERT_EQ(factory->Encode(picture, nexa::VString(nexa::sCodec_png), png), nexa::VE_OK);
    nexa::VPicture stored;
    stored.FromData(png.data(), png.size());
    PutPictureOnClipboard(stored);
    ASSERT_EQ(Run(std::string("Get picture from clipboard(") + name + ")"), 0);
    ClearClipboard();
    pngSize = nexa::sLONG(png.size());
  }
  nexa::sLONG pngSize = 0;
};

}  // namespace

TEST_F(PictureCommands, SizeAndPropertiesOfAPicture) {
  StorePNG("vPict", 30, 20);
  ASSERT_EQ(Run("vSize:=Picture size(vPict)\rPicture properties(vPict;vW;vH)\r"
                "vX:=-1\rPicture properties(vPict;vW2;vH2;vX)\rvEmpty:=Picture size(vNone)"),
            0);
  EXPECT_EQ(Number("vSize"), pngSize);
  EXPECT_EQ(Number("vW"), 30);
  EXPECT_EQ(Number("vH"), 20);
  EXPECT_EQ(Number("vX"), 0);  // asked for, so written: the end position of a picture never moved
  EXPECT_EQ(Number("vEmpty"), 0);
}

TEST_F(PictureCommands, APictureIsEncodedIntoABlobByTheCodecAskedForOrItsOwn) {
  StorePNG("vPict", 12, 8);
  struct Case {
    const char* call;
    bool ok;
    const char* signature;  // the first bytes of the BLOB when written
  } cases[] = {
      {"Picture to BLOB(vPict;vBlob;\".jpg\")", true, "\xFF\xD8"},
      {"Picture to BLOB(vPict;vBlob;\"\")", true, "\x89PNG"},  // the picture's own format
      {"Picture to GIF(vPict;vBlob)", true, "GIF8"},
      {"Picture to BLOB(vPict;vBlob;\".nosuch\")", false, ""},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run("Set BLOB size(vBlob;0)\r" + std::string(c.call) + "\rvOK:=OK"), 0) << c.call;
    EXPECT_EQ(Number("vOK"), c.ok ? 1 : 0) << c.call;
    const std::string bytes = Bytes("vBlob");
    if (c.ok) {
      EXPECT_EQ(bytes.rfind(c.signature, 0), 0u) << c.call;
    } else {
      EXPECT_TRUE(bytes.empty()) << c.call;
    }
  }
  // The encoding reads back as the same picture.
  ASSERT_EQ(Run("Picture to BLOB(vPict;vBlob;\".png\")"), 0);
  const std::string png = Bytes("vBlob");
  nexa::VPicture back;
  back.FromData(png.data(), png.size());
  EXPECT_EQ(back.GetWidth(), 12);
  EXPECT_EQ(back.GetHeight(), 8);
}
