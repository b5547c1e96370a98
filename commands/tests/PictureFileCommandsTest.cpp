// Picture documents and QuickTime's commands as methods see them: the compressions and the
// exporter list go through the picture codecs' stand-in for QuickTime, and a picture written to a
// document is a PICT file (512-byte header, then the picture's PICT).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commands/tests/LegacyToolboxProbe.h"
#include "commands/tests/PictureClipboard.h"
#include "commands/tests/SharedDatabaseTest.h"
#include "database/VDatabaseServices.h"
#include "legacy/compat/VPictureQDBridge.h"
#include "platform/fundus/VTextJoin.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"

namespace {

namespace fs = std::filesystem;

class PictureFileCommands : public SharedDatabaseTest {
 protected:
  // A QuickDraw picture of `size` bytes: size word, frame, version 2 header, a frame rectangle,
  // comments filling up to the end opcode.
  static std::vector<nexa::uBYTE> Pict(size_t size) {
    std::vector<nexa::uBYTE> p;
    const auto w = [&](unsigned v) {
      p.push_back(nexa::uBYTE(v >> 8));
      p.push_back(nexa::uBYTE(v));
    };
    w(unsigned(size));
    for (unsigned v : {0u, 0u, 20u, 30u}) w(v);
    w(0x0011);
    w(0x02FF);
    w(0x0C00);
    p.insert(p.end(), 24, 0);
    w(0x0031);
    for (unsigned v : {2u, 2u, 18u, 28u}) w(v);
    while (p.size() + 2 < size) w(0x0000);  // NOP
    w(0x00FF);
    return p;
  }

  // The picture into a variable, through the clipboard as a user would paste it.
  void StorePict(const char* name, const std::vector<nexa::uBYTE>& pict) {
    nexa::VPicture stored;
    stored.FromData(pict.data(), pict.size(), nexa::VPicture::DataKind::MacPict);
    PutPictureOnClipboard(stored);
    ASSERT_EQ(Run(std::string("Get picture from clipboard(") + name + ")"), 0);
    ClearClipboard();
  }

  // The file is a zeroed 512-byte header, then the PICT.
  static void ExpectPictFile(const fs::path& path, const std::vector<nexa::uBYTE>& pict) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 512 + pict.size());
    EXPECT_EQ(bytes.substr(0, 512), std::string(512, '\0'));
    EXPECT_EQ(bytes.substr(512), std::string(pict.begin(), pict.end()));
  }

  void StorePNG(const char* name, nexa::sLONG width, nexa::sLONG height, bool dot = false) {
    nexa::VRefPtr<nexa::VGraphicContext> gc =
        nexa::VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::CreateBitmapGraphicContext(width, height));
    gc->SetFillColor(nexa::VColor(255, 255, 255));
    gc->FillRect(nexa::VRect(0, 0, width, height));
    if (dot) {
      gc->SetFillColor(nexa::VColor(0, 0, 255));
      gc->FillRect(nexa::VRect(3, 2, 1, 1));
    }
    gc->Flush();
    nexa::VRefPtr<nexa::VPictureData> bitmap =
        nexa::VRefPtr<nexa::VPictureData>::Adopt(nexa::VPictureData_Bitmap::CreateFromSurface(gc->GetDrawSurface()));
    std::vector<nexa::uBYTE> png;
    ASSERT_EQ(nexa::VPictureCodecFactoryRef()->Encode(nexa::VPicture(bitmap.Get()), nexa::VString(nexa::sCodec_png), png),
              nexa::VE_OK);
    nexa::VPicture stored;
    stored.FromData(png.data(), png.size());
    PutPictureOnClipboard(stored);
    ASSERT_EQ(Run(std::string("Get picture from clipboard(") + name + ")"), 0);
    ClearClipboard();
  }
  static std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }
  fs::path Path(const std::string& name) { return fs::path(sRunner->Folder()) / name; }
};

}  // namespace

// No database here asks for QuickTime's pictures: the commands compress through the picture
// codecs' stand-in for QuickTime all the same, a picture and a picture document into one JPEG
// image each; what it cannot compress is refused and left as it was.
TEST_F(PictureFileCommands, QuickTimesCommandsCompressThroughItsStandIn) {
  // As the program runs: a bitmap has its PICT form, and the toolbox's files are there.
  InstallPictureQDBridge();
  StLegacyToolboxProbe toolbox(nullptr);
  ASSERT_TRUE(toolbox.IsReady());
  StorePNG("vPict", 8, 6);
  const fs::path path = Path("qt.pict");
  ASSERT_EQ(Run("vD:=Create document(" + Quoted(path) + ")\rWrite picture document(vD;vPict)\rClose document(vD)"),
            0);
  const auto bytes = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // The compressed image opcode of a QuickDraw picture.
  const std::string compressedImage("\x82\x00", 2);
  const std::string written = bytes();
  ASSERT_EQ(written.find(compressedImage, 512), std::string::npos);
  const std::string open = "vD:=Open document(" + Quoted(path) + ")\r";
  const struct {
    std::string call;
    int error;
  } refused[] = {
      {"Declare picture(vNone)\rCompress picture(vNone;\"jpeg\";512)", -9955},
      {"vCopy:=vPict\rCompress picture(vCopy;\"cvid\";512)", -9955},  // a codec it has not
      {open + "Compress picture document(vD;\"cvid\";1000)\rClose document(vD)", -50},
  };
  for (const auto& c : refused) EXPECT_EQ(Run(c.call), c.error) << c.call;
  EXPECT_EQ(bytes(), written);

  ASSERT_EQ(Run("vCopy:=vPict\rCompress picture(vCopy;\"JPEG\";512)\rPicture properties(vCopy;vW;vH)"), 0);
  EXPECT_EQ(Number("vW"), 8);
  EXPECT_EQ(Number("vH"), 6);
  // Read compressing its PICT, the document left as it is; then compressed in place, and read.
  const auto read = [&](const std::string& codec) {
    ASSERT_EQ(Run(open + "Read picture document(vD;\"" + codec + "\";512;vRead)\rClose document(vD)\r"
                  "Picture properties(vRead;vW;vH)"),
              0) << codec;
    EXPECT_EQ(Number("vW"), 8) << codec;
    EXPECT_EQ(Number("vH"), 6) << codec;
  };
  read("jpeg");
  EXPECT_EQ(bytes(), written);
  ASSERT_EQ(Run(open + "Compress picture document(vD;\"JPEG\";1000)\rClose document(vD)"), 0);
  const std::string compressed = bytes();
  EXPECT_EQ(compressed.substr(0, 512), std::string(512, '\0'));
  EXPECT_NE(compressed.find(compressedImage, 512), std::string::npos);
  read("");
}

TEST_F(PictureFileCommands, APictureWrittenToADocumentIsAPictFile) {
  const std::vector<nexa::uBYTE> pict = Pict(94);
  StorePict("vPict", pict);
  const fs::path path = Path("written.pict");
  {
    std::ofstream old(path, std::ios::binary);
    old << std::string(2000, 'x');  // a longer file is cut to the picture
  }
  ASSERT_EQ(Run("vD:=Open document(" + Quoted(path) + ")\rWrite picture document(vD;vPict)\rClose document(vD)"), 0);
  ASSERT_NO_FATAL_FAILURE(ExpectPictFile(path, pict));
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file reads back as the picture.
  nexa::VPicture back;
  back.FromData(bytes.data(), bytes.size(), nexa::VPicture::DataKind::MacPict);
  EXPECT_EQ(back.GetWidth(), 30);
  EXPECT_EQ(back.GetHeight(), 20);
  // An empty picture leaves the header alone; an unknown document is error -51.
  ASSERT_EQ(Run("vD:=Open document(" + Quoted(path) + ")\rDeclare picture(vNoPicture)\rWrite picture document(vD;vNoPicture)\rClose document(vD)"),
            0);
  EXPECT_EQ(fs::file_size(path), 512u);
  EXPECT_EQ(Run("vNoSuchDocument:=?00:00:00?\rWrite picture document(vNoSuchDocument;vPict)"), -51);
}

TEST_F(PictureFileCommands, APictureReadFromAPictFileIsWrittenWithOneHeader) {
  const std::vector<nexa::uBYTE> pict = Pict(94);
  const fs::path source = Path("with-header.pict");
  {
    std::ofstream out(source, std::ios::binary);
    out << std::string(512, '\0') << std::string(pict.begin(), pict.end());
  }
  const fs::path path = Path("rewritten.pict");
  ASSERT_EQ(Run("Read picture file(" + Quoted(source) + ";vRead)\rvD:=Create document(" + Quoted(path) +
                ")\rWrite picture document(vD;vRead)\rClose document(vD)"),
            0);
  ExpectPictFile(path, pict);
}

// The stand-in's exporters, by code and name, whether or not a database asked for QuickTime.
TEST_F(PictureFileCommands, TheExporterListIsTheStandInsExporters) {
  ASSERT_EQ(Run("Text array(aCodes;3)\rText array(aNames;0)\rPicture exporter list(aCodes;aNames)\r"
                "vCodes:=\"\"\rFor ($i;1;Size of array(aCodes))\rvCodes:=vCodes+\" \"+aCodes{$i}\rEnd for\r"
                "vNames:=Size of array(aNames)\rvJpeg:=Find in array(aCodes;\"JPEG\")\rvName:=aNames{vJpeg}\r"
                "Text array(aAlone;0)\rPicture exporter list(aAlone)\rvAlone:=Size of array(aAlone)"),
            0);
  const std::string codes = Text("vCodes");
  EXPECT_TRUE(codes == " PNGf JPEG GIFf BMPf PICT" || codes == " PNGf JPEG BMPf PICT") << codes;
  const double count = double(std::count(codes.begin(), codes.end(), ' '));
  EXPECT_EQ(Number("vNames"), count);
  EXPECT_EQ(Number("vAlone"), count);
  EXPECT_FALSE(Text("vName").empty());
}

namespace {

class PictureCodecCommands : public PictureFileCommands {
 protected:
  // The pixels of a picture variable, through its PNG encoding.
  nexa::VDrawSurface* Pixels(const char* name) {
    EXPECT_EQ(Run(nexa::JoinText({"Picture to BLOB(", name, ";vPixelsBlob;\".png\")"})), 0);
    const std::string png = Bytes("vPixelsBlob");
    nexa::VPicture picture;
    picture.FromData(png.data(), png.size());
    nexa::VRefPtr<nexa::VPictureData> data = nexa::VRefPtr<nexa::VPictureData>::Adopt(picture.RetainPictDataForDisplay());
    return data ? data->CreateBitmap() : nullptr;
  }
};

}  // namespace

TEST_F(PictureCodecCommands, WritingAPictureFileReplacesItWholeOrNotAtAll) {
  StorePNG("vPict", 8, 6);
  const fs::path written = Path("out.jpg");
  ASSERT_EQ(Run("vPath:=" + Quoted(written) + "\rWrite picture file(vPath;vPict)\rvOK:=OK"), 0);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_EQ(Text("vPath"), written.string());
  std::ifstream jpeg(written, std::ios::binary);
  EXPECT_EQ(jpeg.get(), 0xFF);
  EXPECT_EQ(jpeg.get(), 0xD8);
  // A path that cannot be replaced (a folder holding a file): nothing written, the path emptied,
  // OK 0, no error; what was there stays.
  const fs::path locked = Path("locked.png");
  fs::create_directories(locked);
  { std::ofstream(locked / "inside.txt") << "kept"; }
  ASSERT_EQ(Run("vPath:=" + Quoted(locked) + "\rWrite picture file(vPath;vPict)\rvOK:=OK"), 0);
  EXPECT_EQ(Number("vOK"), 0);
  EXPECT_EQ(Text("vPath"), "");
  EXPECT_TRUE(fs::is_directory(locked));
  EXPECT_EQ(fs::file_size(locked / "inside.txt"), 4u);
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(sRunner->Folder()))) entries += entry.path().filename().string()[0] == '.';
  EXPECT_EQ(entries, 0u) << "a temporary file was left";
  // An unknown codec writes nothing.
  ASSERT_EQ(Run("vPath:=" + Quoted(Path("x.png")) + "\rWrite picture file(vPath;vPict;\".nosuch\")\rvOK:=OK"), 0);
  EXPECT_EQ(Number("vOK"), 0);
  EXPECT_FALSE(fs::exists(Path("x.png")));
}

TEST_F(PictureCodecCommands, BlobsBecomePictures) {
  StorePNG("vPict", 8, 6);
  const struct {
    std::string call;
    bool ok;
    nexa::sLONG width;
  } cases[] = {
      {"Set BLOB size(vB;0)\rBLOB to picture(vB;vOut)", false, 0},
      {"Set BLOB size(vB;0)\rBLOB to picture(vB;vOut;\".blob\")", true, 0},
      {"Picture to BLOB(vPict;vB;\".png\")\rBLOB to picture(vB;vOut)", true, 8},
      {"Picture to BLOB(vPict;vB;\".png\")\rBLOB to picture(vB;vOut;\".png\")", true, 8},
      {"Picture to BLOB(vPict;vB;\".png\")\rBLOB to picture(vB;vOut;\".jpg\")", false, 0},  // JPEG rejects PNG bytes
      {"Picture to BLOB(vPict;vB;\".pic\")\rBLOB to picture(vB;vOut)", true, 8},  // the stored form
      {"Picture to BLOB(vPict;vB;\".png\")\rBLOB to picture(vB;vOut;\".unknownkind\")", true, 0},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run(c.call + "\rvOK:=OK\rPicture properties(vOut;vW;vH)"), 0) << c.call;
    EXPECT_EQ(Number("vOK"), c.ok ? 1 : 0) << c.call;
    if (c.ok) {
      EXPECT_EQ(Number("vW"), c.width) << c.call;
    }
  }
}

TEST_F(PictureCodecCommands, APictureWithoutAPictFormLeavesTheDocumentAsItWas) {
  // 4,100 pixels of 32 bits are more than a PICT row can hold.
  StorePNG("vWide", 4100, 2);
  const fs::path path = Path("wide.pict");
  { std::ofstream(path, std::ios::binary) << "before"; }
  // The error ends the method: the document is closed by the next one.
  EXPECT_EQ(Run("vD:=Open document(" + Quoted(path) + ")\rWrite picture document(vD;vWide)"), 3);
  ASSERT_EQ(Run("Close document(vD)"), 0);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "before");
}

TEST_F(PictureCodecCommands, ABlobThatCannotBeReadSetsOKTo0) {
  StorePNG("vPict", 8, 6);
  ASSERT_EQ(Run("Picture to BLOB(vPict;vB;\".png\")\rBLOB to picture(vB;vOut)\rvBefore:=OK"), 0);
  ASSERT_EQ(Number("vBefore"), 1);
  // The type error ends the method; OK is read by the next one.
  EXPECT_NE(Run("vNotABlob:=\"text\"\rBLOB to picture(vNotABlob;vOut)"), 0);
  ASSERT_EQ(Run("vOK:=OK"), 0);
  EXPECT_EQ(Number("vOK"), 0);
}

TEST_F(PictureCodecCommands, CodecListConversionAndFileChecks) {
  StorePNG("vPict", 8, 6);
  ASSERT_EQ(Run("Text array(aIds;0)\rText array(aNames;0)\rPicture codec list(aIds;aNames)\r"
                "vIds:=Size of array(aIds)\rvNames:=Size of array(aNames)\rvFound:=Find in array(aIds;\".png\")\r"
                "Text array(aAll;0)\rPicture codec list(aAll;*)\rvAll:=Size of array(aAll)"),
            0);
  EXPECT_GT(Number("vIds"), 3);
  EXPECT_EQ(Number("vNames"), Number("vIds"));
  EXPECT_GT(Number("vFound"), 0);
  EXPECT_GE(Number("vAll"), Number("vIds"));
  const fs::path png = Path("check.png"), text = Path("check.txt");
  ASSERT_EQ(Run("vPath:=" + Quoted(png) + "\rWrite picture file(vPath;vPict)"), 0);
  { std::ofstream(text) << "not a picture"; }
  { std::ofstream(Path("fake.png")) << "not a picture"; }
  ASSERT_EQ(Run("vConverted:=vPict\rConvert picture(vConverted;\".jpg\";0.5)\rvOK:=OK\r"
                "vIsPng:=Is picture file(" + Quoted(png) + ")\rvIsText:=Is picture file(" + Quoted(text) + ")\r"
                "vFake:=Is picture file(" + Quoted(Path("fake.png")) + ")\rvFakeByName:=Is picture file(" +
                Quoted(Path("fake.png")) + ";*)\rPicture to BLOB(vConverted;vB;\"\")"),
            0);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_EQ(Bytes("vB").rfind("\xFF\xD8", 0), 0u);  // now a JPEG
  EXPECT_EQ(Number("vIsPng"), 1);
  EXPECT_EQ(Number("vIsText"), 0);
  EXPECT_EQ(Number("vFake"), 0);
  EXPECT_EQ(Number("vFakeByName"), 1);
}

TEST_F(PictureCodecCommands, ComparingAPictureWithAOnePixelChange) {
  StorePNG("vA", 8, 6);
  StorePNG("vSame", 8, 6);
  StorePNG("vB", 8, 6, true);
  ASSERT_EQ(Run("vEqual:=Compare pictures(vA;vSame;vMask1)\rvOK1:=OK\r"
                "vDiffer:=Compare pictures(vA;vB;vMask)\rvOK:=OK\r"
                "Declare picture(vNone)\rvEmpty:=Compare pictures(vA;vNone;vMask2)\rvOK2:=OK"),
            0);
  EXPECT_EQ(Number("vEqual"), 1);
  EXPECT_EQ(Number("vOK1"), 1);
  EXPECT_EQ(Number("vDiffer"), 0);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_EQ(Number("vOK2"), 0);
  nexa::VRefPtr<nexa::VDrawSurface> mask = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(Pixels("vMask"));
  ASSERT_TRUE(mask);
  nexa::sLONG set = 0;
  for (nexa::sLONG y = 0; y < mask->GetPixelHeight(); ++y)
    for (nexa::sLONG x = 0; x < mask->GetPixelWidth(); ++x) set += mask->GetPixelColor(x, y).GetRed() == 0;
  EXPECT_EQ(set, 1);
  EXPECT_EQ(mask->GetPixelColor(3, 2).GetRed(), 0);
}

TEST(QuickTimeOnOpen, ADatabaseWhoseSettingAsksForQuickTimeStartsIt) {
  static int calls = 0;
  VDatabaseServices& services = GetDatabaseServices();
  // Put back however the test ends: a failed assertion returns early.
  struct Restore {
    VDatabaseServices& services;
    decltype(VDatabaseServices::enableQuickTimeSupport) saved;
    ~Restore() { services.enableQuickTimeSupport = saved; }
  } restore{services, services.enableQuickTimeSupport};
  services.enableQuickTimeSupport = [] {
    ++calls;
    return false;
  };
  const std::string structure = R"(<base name="QT"><table name="Item"><field name="name" type="10"/></table></base>)";
  {
    DatabaseCommandRunner plain(structure);
    ASSERT_TRUE(plain.IsOpen()) << plain.Problems();
  }
  EXPECT_EQ(calls, 0);
  {
    DatabaseCommandRunner asking(
        structure, {{"settings.xml", "<preferences><database><misc quicktime_support=\"true\"/></database></preferences>"}});
    ASSERT_TRUE(asking.IsOpen()) << asking.Problems();
  }
  EXPECT_EQ(calls, 1);
}
