#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/system/VQuickTimeBridge.h"
#include "platform/win32/Winspool.h"

using namespace oldbox;

namespace {

void PutBig(std::string& out, uLONG value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += char(value >> (8 * i));
}

// A picture file as a conversion to JPEG leaves it: the JPEG inside opcode 0x8200, after the
// 82 bytes of its matrix and the start of its image description.
std::string PictureFileAround(const std::string& jpeg, bool withCompressedData = true) {
  std::string file(512, '\0');
  PutBig(file, 0, 2);
  file += std::string("\0\0\0\0\0\x40\0\x40", 8);
  PutBig(file, 0x0011, 2);  // version 2
  PutBig(file, 0x02FF, 2);
  PutBig(file, 0x0C00, 2);  // header
  file += std::string(24, '\x01');
  if (withCompressedData) {
    const std::string description(20, '\x02');
    PutBig(file, 0x8200, 2);
    PutBig(file, uLONG(82 + description.size() + jpeg.size()), 4);
    file += std::string(82, '\x03') + description + jpeg;
    if (file.size() % 2) file += '\0';
  }
  PutBig(file, 0x00FF, 2);
  return file;
}

std::string SyntheticJpeg(size_t size) {
  std::string jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
  for (size_t i = 0; jpeg.size() < size - 2; ++i) jpeg += char('a' + i % 23);
  return jpeg + "\xFF\xD9";
}

class VQuickTimeBridgeTest : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    fQuickTimeBefore = GetLiveQuickTimeHandleCount();
  }
  void TearDown() override {
    QTShutdown();
    EXPECT_EQ(GetLiveQuickTimeHandleCount(), fQuickTimeBefore) << "a QuickTime handle was left alive";
    ToolboxTest::TearDown();
  }

 private:
  sLONG fQuickTimeBefore = 0;
};

}  // namespace

TEST_F(VQuickTimeBridgeTest, QualitiesFallToTheStepsOfTheScale) {
  const struct {
    sLONG given, normal;
  } cases[] = {{2000, 1024}, {1024, 1024}, {1023, 1023}, {1022, 768}, {768, 768}, {767, 512}, {700, 512},
               {512, 512},   {511, 256},   {256, 256},   {255, 0},    {0, 0},     {-5, 0}};
  for (const auto& c : cases) {
    sLONG quality = c.given;
    NormalizeQTQuality(quality);
    EXPECT_EQ(quality, c.normal) << c.given;
  }
}

TEST_F(VQuickTimeBridgeTest, NotStartedEveryPictureServiceFailsAtOnce) {
  QTShutdown();
  EXPECT_EQ(GetQTVersion(), 0);
  SetQTProgressText(3, Utf8ToPathText("Importing"));
  EXPECT_TRUE(HasQTProgressText(3));
  VHandle picture = Memory()->NewHandleFromData("0123456789abcd", 14);
  EXPECT_EQ(QTConvertPictureHandle(picture, 1), nullptr);
  EXPECT_EQ(QTTransformPictureHandle(2, picture), nullptr);
  sLONG extra = 7;
  EXPECT_EQ(QTPictureFromData("x", 1, 1, &extra), nullptr);
  EXPECT_EQ(extra, 0);
  EXPECT_EQ(QTExportPicture(nullptr, nullptr, 0, 0, true, nullptr), -108);
  VFile* made = reinterpret_cast<VFile*>(1);
  EXPECT_EQ(QTExportPicture(nullptr, picture, 0, 0, true, &made), kQuickTimeMissing);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(QTChooseFile(), nullptr);
  EXPECT_FALSE(RunQTImageSettingsDialog(nullptr));
  Memory()->DisposeHandle(picture);

  ToolboxTestFolder folder("qzquicktime");
  const std::string picturePath = folder / "photo.pct";
  std::ofstream(picturePath, std::ios::binary) << PictureFileAround(SyntheticJpeg(100));
  VFile source(Utf8ToPathText(picturePath));
  VFile destination(Utf8ToPathText(folder / "out.pct"));
  // The conversion fails, so nothing is rewritten either.
  EXPECT_EQ(sWORD(QTExportPictureFileAsJPEG(source, source, 700, false)), kQuickTimeMissing);
  VQTPictureParams params;
  params.quality = 2000;
  EXPECT_EQ(sWORD(QTConvertPictureFile(source, destination, params, false)), kQuickTimeMissing);
  const sLONG normalised = params.quality;
  EXPECT_EQ(normalised, 1024);  // normalised first
  EXPECT_EQ(access((folder / "photo.jpg").c_str(), F_OK), -1);
  QTShutdown();
  EXPECT_FALSE(HasQTProgressText(3));
}

TEST_F(VQuickTimeBridgeTest, PicturesCrossWithTheirHeaderWordsTurnedAround) {
  const std::string bytes("\x00\x0E\x00\x01\x00\x02\x00\x03\x00\x04tail", 14);
  VHandle picture = Memory()->NewHandleFromData(bytes.data(), 14);
  QTHandle qt = QTPictureFromHandle(picture);
  ASSERT_TRUE(qt);
  ASSERT_EQ(GetQuickTimeHandleSize(qt), 14);
  EXPECT_EQ(std::string(LockQuickTimeHandle(qt), 14), std::string("\x0E\x00\x01\x00\x02\x00\x03\x00\x04\x00tail", 14));
  UnlockQuickTimeHandle(qt);
  // Back into a handle of another size: resized, the header turned back, the QuickTime handle freed.
  VHandle into = Memory()->NewHandleFromData("x", 1);
  EXPECT_EQ(HandleFromQTPicture(qt, into), into);
  ASSERT_EQ(Memory()->GetHandleSize(into), 14);
  EXPECT_EQ(std::string(*into, 14), bytes);
  // Plain bytes cross unchanged; the layer handle goes when asked.
  QTHandle plain = QTHandleFromHandle(into, nullptr, true);
  EXPECT_EQ(std::string(LockQuickTimeHandle(plain), 14), bytes);
  UnlockQuickTimeHandle(plain);
  QTHandle copy = DuplicateQTHandle(plain);
  DisposeQTHandle(plain);
  VHandle back = HandleFromQTHandle(copy, nullptr);
  EXPECT_EQ(std::string(*back, 14), bytes);
  Memory()->DisposeHandle(back);
  Memory()->DisposeHandle(picture);
  QTHandle fromBytes = QTPictureFromBytes("\x01\x02\x03", 3);  // shorter than the header
  EXPECT_EQ(std::string(LockQuickTimeHandle(fromBytes), 3), "\x02\x01\x03");
  UnlockQuickTimeHandle(fromBytes);
  DisposeQTHandle(fromBytes);
}

TEST_F(VQuickTimeBridgeTest, ACompressedPictureFileBecomesItsJpeg) {
  const struct {
    const char* what;
    size_t jpegSize;
    const char* name;
  } cases[] = {{"small", 300, "photo.pct"}, {"past one buffer", 150000, "photo.pct"}, {"named .jpg already", 500, "photo.jpg"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ToolboxTestFolder folder("qzquicktime");
    const std::string jpeg = SyntheticJpeg(c.jpegSize);
    std::ofstream(folder / c.name, std::ios::binary) << PictureFileAround(jpeg);
    VFile file(Utf8ToPathText(folder / c.name));
    EXPECT_EQ(QTRewritePictureFileAsJPEG(file, false), 0);
    const std::string written = ReadToolboxTestFile(folder / "photo.jpg");
    EXPECT_EQ(written.substr(0, 4), "\xFF\xD8\xFF\xE0");
    EXPECT_TRUE(written == jpeg) << written.size() << " bytes written for " << jpeg.size();
    EXPECT_EQ(access((folder / "photo.pct").c_str(), F_OK), -1);
  }
}

TEST_F(VQuickTimeBridgeTest, APictureFileWithoutJpegOrWithTheNameTakenStaysAsItWas) {
  ToolboxTestFolder folder("qzquicktime");
  const std::string plain = PictureFileAround("", false);
  std::ofstream(folder / "plain.pct", std::ios::binary) << plain;
  VFile file(Utf8ToPathText(folder / "plain.pct"));
  EXPECT_EQ(QTRewritePictureFileAsJPEG(file, false), kQTRewriteFailed);
  EXPECT_EQ(ReadToolboxTestFile(folder / "plain.pct"), plain);
  EXPECT_EQ(access((folder / "plain.jpg").c_str(), F_OK), -1);

  const std::string photo = PictureFileAround(SyntheticJpeg(64));
  std::ofstream(folder / "taken.pct", std::ios::binary) << photo;
  std::ofstream(folder / "taken.jpg") << "mine";
  VFile taken(Utf8ToPathText(folder / "taken.pct"));
  EXPECT_EQ(QTRewritePictureFileAsJPEG(taken, false), kFileAlreadyExists);
  EXPECT_EQ(ReadToolboxTestFile(folder / "taken.jpg"), "mine");
  EXPECT_EQ(ReadToolboxTestFile(folder / "taken.pct"), photo);

  // A JPEG cut short by the end of the file is no JPEG.
  const std::string whole = PictureFileAround(SyntheticJpeg(400));
  std::ofstream(folder / "cut.pct", std::ios::binary) << whole.substr(0, whole.size() - 200);
  VFile cut(Utf8ToPathText(folder / "cut.pct"));
  EXPECT_EQ(QTRewritePictureFileAsJPEG(cut, false), kQTRewriteFailed);
  EXPECT_EQ(access((folder / "cut.jpg").c_str(), F_OK), -1);

  // Compressed data that ends before its JPEG's first four bytes: the picture is not replaced
  // by the two bytes left of it.
  std::string shortData = PictureFileAround(SyntheticJpeg(64));
  const size_t lengthAt = 512 + 10 + 6 + 24 + 2;
  ASSERT_EQ(shortData.substr(lengthAt - 2, 2), std::string("\x82\x00", 2));
  for (int i = 0; i < 4; ++i) shortData[lengthAt + size_t(i)] = char(uLONG(82 + 20 + 2) >> (8 * (3 - i)));
  std::ofstream(folder / "short.pct", std::ios::binary) << shortData;
  VFile shortFile(Utf8ToPathText(folder / "short.pct"));
  EXPECT_EQ(QTRewritePictureFileAsJPEG(shortFile, false), kQTRewriteFailed);
  EXPECT_EQ(ReadToolboxTestFile(folder / "short.pct"), shortData);
  EXPECT_EQ(access((folder / "short.jpg").c_str(), F_OK), -1);
}

namespace {

std::vector<win32::DialogText> gSettingsAsked;
std::vector<win32::DialogText> gSettingsAnswer;
bool gSettingsConfirmed = true;

bool AnswerSettingsForm(const char* form, std::vector<win32::DialogText>& texts) {
  if (std::string(form) != "SpatialSettings") return false;
  gSettingsAsked = texts;
  for (win32::DialogText& text : texts)
    for (const win32::DialogText& answer : gSettingsAnswer)
      if (answer.name == text.name) text.value = answer.value;
  return gSettingsConfirmed;
}

}  // namespace

// The image settings are the program's "SpatialSettings" form: the record's codec and quality
// level shown by name, read back when confirmed; a word the form does not offer leaves that
// setting as it was, and a cancel leaves the record.
TEST_F(VQuickTimeBridgeTest, TheImageSettingsAreAFormOfCodecAndQuality) {
  const win32::DialogFormProc before = win32::SetDialogFormProc(AnswerSettingsForm);
  ASSERT_EQ(QTStartup(), 0x07008000);
  VQTPictureParams params;
  params.codecType = MakeFourCharCode('j', 'p', 'e', 'g');
  params.quality = 700;
  gSettingsAnswer = {{"vCodec", "PNG"}, {"vQuality", "best"}};
  ASSERT_TRUE(RunQTImageSettingsDialog(&params));
  ASSERT_EQ(gSettingsAsked.size(), 2u);
  EXPECT_EQ(gSettingsAsked[0].value, "jpeg");
  EXPECT_EQ(gSettingsAsked[1].value, "normal") << "700 is on the normal step";
  EXPECT_EQ(params.codecType, MakeFourCharCode('p', 'n', 'g', ' '));
  sLONG quality = params.quality;
  EXPECT_EQ(quality, 1023);
  gSettingsAnswer = {{"vCodec", "gif"}, {"vQuality", "lossless"}};
  ASSERT_TRUE(RunQTImageSettingsDialog(&params));
  EXPECT_EQ(gSettingsAsked[0].value, "png");
  EXPECT_EQ(gSettingsAsked[1].value, "best");
  EXPECT_EQ(params.codecType, MakeFourCharCode('p', 'n', 'g', ' ')) << "no gif codec: kept";
  quality = params.quality;
  EXPECT_EQ(quality, 1024);
  gSettingsConfirmed = false;
  gSettingsAnswer = {{"vCodec", "jpeg"}};
  EXPECT_FALSE(RunQTImageSettingsDialog(&params));
  EXPECT_EQ(params.codecType, MakeFourCharCode('p', 'n', 'g', ' '));
  gSettingsConfirmed = true;
  EXPECT_FALSE(RunQTImageSettingsDialog(nullptr));
  win32::SetDialogFormProc(before);
}
