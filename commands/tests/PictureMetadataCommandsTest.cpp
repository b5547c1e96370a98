// Picture metadata as methods read and write it: EXIF, TIFF and IPTC items of a JPEG written
// through libexiv2, groups as XML elements, and the failures the language reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include "commands/tests/PictureClipboard.h"
#include "commands/tests/SharedDatabaseTest.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"

namespace {

class PictureMetadataCommands : public SharedDatabaseTest {
 protected:
  // A JPEG of 10 x 6 pixels with an exposure time of 1/250 s, a camera maker and one keyword,
  // into a picture variable.
  void StoreJPEG(const char* name, const char* codec = nexa::sCodec_jpg) {
    nexa::VRefPtr<nexa::VGraphicContext> gc =
        nexa::VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::CreateBitmapGraphicContext(10, 6));
    gc->SetFillColor(nexa::VColor(0, 128, 0));
    gc->FillRect(nexa::VRect(0, 0, 10, 6));
    gc->Flush();
    nexa::VRefPtr<nexa::VPictureData> bitmap =
        nexa::VRefPtr<nexa::VPictureData>::Adopt(nexa::VPictureData_Bitmap::CreateFromSurface(gc->GetDrawSurface()));
    std::vector<nexa::uBYTE> bytes;
    ASSERT_EQ(nexa::VPictureCodecFactoryRef()->Encode(nexa::VPicture(bitmap.Get()), nexa::VString(codec), bytes),
              nexa::VE_OK);
    if (std::string(codec) == nexa::sCodec_jpg) {
      auto image = Exiv2::ImageFactory::open(bytes.data(), long(bytes.size()));
      image->readMetadata();
      Exiv2::ExifData exif;
      exif["Exif.Photo.ExposureTime"] = Exiv2::Rational(1, 250);
      exif["Exif.Image.Make"] = "QzCamera";
      Exiv2::IptcData iptc;
      iptc["Iptc.Application2.Keywords"] = "first";
      image->setExifData(exif);
      image->setIptcData(iptc);
      image->writeMetadata();
      Exiv2::BasicIo& io = image->io();
      io.open();
      Exiv2::DataBuf data = io.read(long(io.size()));
      io.close();
      bytes.assign(data.pData_, data.pData_ + data.size_);
    }
    nexa::VPicture stored;
    stored.FromData(bytes.data(), bytes.size());
    PutPictureOnClipboard(stored);
    ASSERT_EQ(Run(std::string("Get picture from clipboard(") + name + ")"), 0);
    ClearClipboard();
  }
};

}  // namespace

TEST_F(PictureMetadataCommands, ItemsReadIntoVariablesAndArrays) {
  StoreJPEG("vPict");
  const struct {
    std::string call;
    double error;
    bool ok;
  } cases[] = {
      {"vReal:=0\rGet picture metadata(vPict;\"EXIF/ExposureTime\";vReal)", 0, true},
      {"vMake:=\"\"\rGet picture metadata(vPict;\"TIFF/Make\";vMake)", 0, true},
      {"Text array(aKeys;0)\rGet picture metadata(vPict;\"IPTC/Keywords\";aKeys)", 0, true},
      {"vText:=\"\"\rGet picture metadata(vPict;\"Metadatas/Key\";vText)", 0, false},  // the whole set has no items
      {"vText:=\"\"\rGet picture metadata(vPict;\"MAKER/Key\";vText)", 0, false},
      {"vText:=\"\"\rGet picture metadata(vPict;\"EXIF/NoSuchItem\";vText)", 0, false},
      {"Text array(aSub;0)\rGet picture metadata(vPict;\"TIFF/Make/Sub\";aSub)", 54, false},
      {"vText:=\"\"\rGet picture metadata(vPict;\"GPS\";vText)", -9926, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.call + "\rvOK:=OK"), c.error) << c.call;
    if (c.error == 0) {
      EXPECT_EQ(Number("vOK"), c.ok ? 1 : 0) << c.call;
    }
  }
  EXPECT_DOUBLE_EQ(Number("vReal"), 0.004);
  EXPECT_EQ(Text("vMake"), "QzCamera");
  ASSERT_EQ(Run("vCount:=Size of array(aKeys)\rvKey:=aKeys{1}"), 0);
  EXPECT_EQ(Number("vCount"), 1);
  EXPECT_EQ(Text("vKey"), "first");
}

TEST_F(PictureMetadataCommands, WrittenKeywordsReadBackAndBadReferencesChangeNothing) {
  StoreJPEG("vPict");
  ASSERT_EQ(Run("Text array(aIn;2)\raIn{1}:=\"harbour\"\raIn{2}:=\"dusk\"\r"
                "Set picture metadata(vPict;\"IPTC/Keywords\";aIn;\"TIFF/Model\";\"Q1\")\rvOK:=OK\r"
                "Text array(aOut;0)\rGet picture metadata(vPict;\"IPTC/Keywords\";aOut;\"TIFF/Model\";vModel;"
                "\"TIFF/Make\";vMake)\rvOK2:=OK\rvCount:=Size of array(aOut)\rvFirst:=aOut{1}\rvSecond:=aOut{2}\r"
                "Picture properties(vPict;vW;vH)"),
            0);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_EQ(Number("vOK2"), 1);
  EXPECT_EQ(Number("vCount"), 2);
  EXPECT_EQ(Text("vFirst"), "harbour");
  EXPECT_EQ(Text("vSecond"), "dusk");
  EXPECT_EQ(Text("vModel"), "Q1");
  EXPECT_EQ(Text("vMake"), "QzCamera");  // items not written stay
  EXPECT_EQ(Number("vW"), 10);
  // A text that is no element reference: -9926, the picture as it was.
  ASSERT_EQ(Run("vBefore:=Picture size(vPict)"), 0);
  EXPECT_EQ(Run("Set picture metadata(vPict;\"GPS\";\"not a reference\")"), -9926);
  ASSERT_EQ(Run("vOK:=OK\rvAfter:=Picture size(vPict)"), 0);
  EXPECT_EQ(Number("vAfter"), Number("vBefore"));
}

TEST_F(PictureMetadataCommands, GroupsAsXMLElements) {
  StoreJPEG("vPict");
  ASSERT_EQ(Run("vRoot:=Create XML document(\"meta\")\rGet picture metadata(vPict;\"TIFF\";vRoot)\rvOK:=OK\r"
                "Export XML to variable(vRoot;vXML)\rClose XML document(vRoot)"),
            0);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_NE(Text("vXML").find("QzCamera"), std::string::npos) << Text("vXML");
  // A group read from an element is written as the picture's.
  ASSERT_EQ(Run("vRoot:=Create XML document(\"TIFF\")\rvItem:=Create XML element(vRoot;\"Artist\";\"value\";\"Me\")\r"
                "Set picture metadata(vPict;\"TIFF\";vRoot)\rvOK:=OK\rClose XML document(vRoot)\r"
                "vArtist:=\"\"\rGet picture metadata(vPict;\"TIFF/Artist\";vArtist)"),
            0);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_EQ(Text("vArtist"), "Me");
}

TEST_F(PictureMetadataCommands, PicturesWhoseEncoderTakesNoMetadata) {
  StoreJPEG("vGif", nexa::sCodec_gif);
  ASSERT_EQ(Run("Set picture metadata(vGif;\"TIFF/Make\";\"x\")\rvOK:=OK\rvText:=\"\"\r"
                "Get picture metadata(vGif;\"TIFF/Make\";vText)\rvOK2:=OK"),
            0);
  EXPECT_EQ(Number("vOK"), 0);
  EXPECT_EQ(Number("vOK2"), 0);
}
