// Picture values as methods read them: their data size and properties, and their encodings in a
// BLOB by the codec asked for, by the picture's own, or by none there is.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "commands/tests/PictureClipboard.h"
#include "commands/tests/SharedDatabaseTest.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"
#include "platform/vuzorere/MacSystem.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "language/interpreter/CommandParameters.h"
#include "language/values/ValueCell.h"
#include "runtime/VQzLegacyGlobals.h"

#if defined(QZ_SANITIZE)
#include <sanitizer/lsan_interface.h>
#else
#include <malloc.h>
#endif

void Command_522(CommandCall& call, nexa::sLONG);
void Command_565(CommandCall& call, nexa::sLONG);
void Command_700(CommandCall& call, nexa::sLONG);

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

TEST_F(PictureCommands, TransformsCombinationsAndThumbnails) {
  StorePNG("vPict", 30, 20);
  const struct {
    const char* call;  // leaves vOut
    nexa::sLONG width, height;  // 0 x 0: an empty picture
  } cases[] = {
      {"vOut:=vPict\rTransform picture(vOut;1;-2;3)", 30, 20},  // a negative scale changes nothing
      {"vOut:=vPict\rTransform picture(vOut;1;2;0.5)", 60, 10},
      {"vOut:=vPict\rTransform picture(vOut;7)", 0, 0},                 // an unknown operator empties it
      {"vOut:=vPict\rTransform picture(vOut;100;2;3;10)", 0, 0},        // a crop needs six parameters
      {"vOut:=vPict\rTransform picture(vOut;100;20;5;40;40)", 10, 15},  // cut to what remains
      {"vOut:=vPict\rTransform picture(vOut;100;-1;0;5;5)", 0, 0},
      {"vOut:=vPict\rTransform picture(vOut;3)", 30, 20},
      {"vOut:=vPict\rTransform picture(vOut;5;90)", 20, 30},
      {"vOut:=vPict\rTransform picture(vOut;101)", 30, 20},
      {"vOut:=vPict\rTransform picture(vOut;1;2;2)\rTransform picture(vOut;0)", 30, 20},
      {"Combine pictures(vOut;vPict;1;vPict)", 60, 20},
      {"Combine pictures(vOut;vPict;2;vPict)", 30, 40},
      {"Combine pictures(vOut;vPict;3;vPict;5;5)", 35, 25},
      {"Combine pictures(vOut;vPict;4;vPict)", 0, 0},
      {"Create thumbnail(vPict;vOut;0;-5)", 48, 48},
      {"Create thumbnail(vPict;vOut;16;8;5)", 16, 8},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run(std::string(c.call) + "\rvSize:=Picture size(vOut)\rPicture properties(vOut;vW;vH)"), 0) << c.call;
    EXPECT_EQ(Number("vW"), c.width) << c.call;
    EXPECT_EQ(Number("vH"), c.height) << c.call;
    if (c.width == 0) {
      EXPECT_EQ(Number("vSize"), 0) << c.call;
    }
  }
  // Pixels of the grey conversion: red becomes grey.
  ASSERT_EQ(Run("vOut:=vPict\rTransform picture(vOut;101)\rPicture to BLOB(vOut;vBlob;\".png\")"), 0);
  const std::string png = Bytes("vBlob");
  nexa::VPicture grey;
  grey.FromData(png.data(), png.size());
  nexa::VRefPtr<nexa::VPictureData> data = nexa::VRefPtr<nexa::VPictureData>::Adopt(grey.RetainPictDataForDisplay());
  ASSERT_TRUE(data);
  nexa::VRefPtr<nexa::VDrawSurface> pixels = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(data->CreateBitmap());
  const nexa::VColor c = pixels->GetPixelColor(5, 5);
  EXPECT_EQ(c.GetRed(), c.GetGreen());
  EXPECT_EQ(c.GetGreen(), c.GetBlue());
}

TEST_F(PictureCommands, PictureFilesAndTheirNames) {
  StorePNG("vPict", 12, 8);
  const std::string folder = sRunner->Folder();
  ASSERT_EQ(Run("vPath:=\"" + folder + "/named.png\"\rWrite picture file(vPath;vPict)\r"
                "Read picture file(\"" + folder + "/named.png\";vRead)\rvOK:=OK\rvDoc:=Document\r"
                "vName:=Picture file name(vRead)\rSet picture file name(vRead;\"other.png\")\r"
                "vRenamed:=Picture file name(vRead)\rPicture properties(vRead;vW;vH)"),
            0);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_EQ(Text("vDoc"), folder + "/named.png");
  EXPECT_EQ(Text("vName"), "named.png");
  EXPECT_EQ(Text("vRenamed"), "other.png");
  EXPECT_EQ(Number("vW"), 12);
  // A missing file: an empty picture, an empty Document, OK 0.
  ASSERT_EQ(Run("vRead:=vPict\rRead picture file(\"" + folder + "/missing.png\";vRead)\rvOK:=OK\rvDoc:=Document\r"
                "vSize:=Picture size(vRead)"),
            0);
  EXPECT_EQ(Number("vOK"), 0);
  EXPECT_EQ(Text("vDoc"), "");
  EXPECT_EQ(Number("vSize"), 0);
}

TEST_F(PictureCommands, BeepsAndSoundsWithoutADisplay) {
  const uint32_t before = vuzorere::GetBeepCount();
  ASSERT_EQ(Run("Beep\rBeep(0)\rBeep(-3)\rBeep(2)"), 0);
  EXPECT_EQ(vuzorere::GetBeepCount(), before + 2);  // 0 and less make no sound
  const std::string folder = sRunner->Folder();
  {
    std::ofstream sound(folder + "/chime.wav", std::ios::binary);
    sound << "RIFF";
  }
  // Without a display nothing is played, yet the command succeeds (a line on standard error);
  // a missing file fails.
  ASSERT_EQ(Run("Play sound(\"" + folder + "/chime.wav\")\rvOK:=OK\rPlay sound(\"" + folder +
                "/chime.wav\";1)\rvOK2:=OK\rPlay sound(\"" + folder + "/missing.wav\")\rvOK3:=OK\r"
                "Play sound(\"" + folder + "/chime.wav\")\rvOK4:=OK"),
            0);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_EQ(Number("vOK2"), 1);
  EXPECT_EQ(Number("vOK3"), 0);
  EXPECT_EQ(Number("vOK4"), 1);
}

// A literal where a command stores its picture refuses the store: the copy made for it is freed,
// whichever command made it.
TEST(PictureStores, APictureARefusedStoreWouldHoldIsFreed) {
  nexa::VRefPtr<nexa::VGraphicContext> gc =
      nexa::VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::CreateBitmapGraphicContext(4, 4));
  nexa::VRefPtr<nexa::VPictureData> data =
      nexa::VRefPtr<nexa::VPictureData>::Adopt(nexa::VPictureData_Bitmap::CreateFromSurface(gc->GetDrawSurface()));
  const nexa::sLONG before = data->GetRefCount();
  ValueCell literal{VT_PICTURE, kCommandValueMarker, {}};
  literal.u.picture = nullptr;
  void* parameters[] = {&literal};
  CommandCall call;
  call.parameters = parameters;
  call.parameterCount = 1;
  EXPECT_FALSE(SetPictureParameter(call, 1, nexa::VPicture(data.Get())));
  EXPECT_EQ(data->GetRefCount(), before);

  // The commands that store a picture of their own, each into a literal; the clipboard holds a
  // picture for the first.
  PutPictureOnClipboard(nexa::VPicture(data.Get()));
  ValueCell number{VT_LONGINT, kCommandValueMarker, {}};
  number.u.longint = 1;
  ValueCell path{};
  StringToTextCell(nexa::VString(QZ_SOURCE_DIR), &path);
  path.marker = kCommandValueMarker;
  const struct {
    const char* what;
    void (*command)(CommandCall&, nexa::sLONG);
    std::vector<void*> parameters;
  } cases[] = {
      {"Get picture from clipboard", Command_522, {&literal}},
      {"Get picture from library", Command_565, {&number, &literal}},
      {"Get document icon", Command_700, {&path, &literal}},
  };
  for (const auto& c : cases) {
    std::vector<void*> entries = c.parameters;
    CommandCall commandCall;
    commandCall.parameters = entries.data();
    commandCall.parameterCount = nexa::sLONG(entries.size());
    const auto run = [&] {
      c.command(commandCall, 0);
      SetPendingLanguageErrorCode(0);
    };
#if defined(QZ_SANITIZE)
    run();
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << c.what;
#else
    // Without the leak checker, the heap: a picture kept by each refused store would grow it by
    // the runs times a picture at least (the first run fills what is made once). The count is
    // glibc's main arena, where this thread allocates, without mapped chunks (a picture is
    // far smaller); another allocator that answers 0 here checks nothing.
    run();
    constexpr int kRuns = 200;
    const size_t heapBefore = mallinfo2().uordblks;
    for (int i = 0; i < kRuns; ++i) run();
    const size_t heapAfter = mallinfo2().uordblks;
    EXPECT_LT(heapAfter > heapBefore ? heapAfter - heapBefore : 0, kRuns * sizeof(nexa::VPicture) / 4) << c.what;
#endif
  }
  ClearClipboard();
  ClearValueCell(&path);
}
