// Picture documents and QuickTime's commands as methods see them on a system without QuickTime:
// the compressions raise -9955, the exporter list is "PICT", and a picture written to a
// document is a PICT file (512-byte header, then the picture's PICT).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commands/tests/PictureClipboard.h"
#include "commands/tests/SharedDatabaseTest.h"
#include "platform/pictor/VPicture.h"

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

  static std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }
  fs::path Path(const std::string& name) { return fs::path(sRunner->Folder()) / name; }
};

}  // namespace

TEST_F(PictureFileCommands, QuickTimesCommandsRaiseItsAbsence) {
  StorePict("vPict", Pict(94));
  const fs::path path = Path("qt.pict");
  ASSERT_EQ(Run("vD:=Create document(" + Quoted(path) + ")\rWrite picture document(vD;vPict)\rClose document(vD)"),
            0);
  const std::string open = "vD:=Open document(" + Quoted(path) + ")\r";
  const struct {
    std::string call;
  } cases[] = {
      {"Compress picture(vPict;\"jpeg\";512)"},
      {open + "Compress picture document(vD;\"JPEG\";1000)\rClose document(vD)"},
      {open + "Read picture document(vD;\"\";0;vRead)\rClose document(vD)"},
      {open + "Read picture document(vD;\"rle \";512;vRead)\rClose document(vD)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.call), -9955) << c.call;
  // The picture and the document are as they were.
  ASSERT_EQ(Run("vSize:=Picture size(vPict)"), 0);
  EXPECT_EQ(Number("vSize"), 94);
  EXPECT_EQ(fs::file_size(path), 606u);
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
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 606u);
  EXPECT_EQ(bytes.substr(0, 512), std::string(512, '\0'));
  EXPECT_EQ(bytes.substr(512), std::string(pict.begin(), pict.end()));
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

TEST_F(PictureFileCommands, TheExporterListWithoutQuickTimeIsPict) {
  ASSERT_EQ(Run("Text array(aCodes;3)\rText array(aNames;0)\rPicture exporter list(aCodes;aNames)\r"
                "vCodes:=Size of array(aCodes)\rvNames:=Size of array(aNames)\rvCode:=aCodes{1}\rvName:=aNames{1}\r"
                "Text array(aAlone;0)\rPicture exporter list(aAlone)\rvAlone:=aAlone{1}"),
            0);
  EXPECT_EQ(Number("vCodes"), 1);
  EXPECT_EQ(Number("vNames"), 1);
  EXPECT_EQ(Text("vCode"), "PICT");
  EXPECT_EQ(Text("vName"), "PICT");
  EXPECT_EQ(Text("vAlone"), "PICT");
}
