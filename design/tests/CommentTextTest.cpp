// The text of a design object's comment: RTF kept, plain and span text given, ranges replaced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/VComment.h"
#include "platform/pictor/VTextStyle.h"
#include "platform/tagwork/VRTFText.h"

using namespace nexa;

namespace {

VRefPtr<VComment> Comment(const std::string& span) {
  auto comment = VRefPtr<VComment>::Adopt(new VComment(nullptr, kCommentKind_Method, 1, nullptr, VString()));
  comment->SetText(VString(span.c_str()), VComment::kMultiStyleText);
  return comment;
}

std::string Plain(const VComment& comment) {
  VString text;
  comment.GetText(text, VComment::kPlainText);
  return text.ToUTF8();
}

// A comment of the previous format as a writer of either byte order made it: "Caf\x8E ok" (the
// legacy set's e acute), "Caf" bold and red in 12 points, the rest plain.
std::vector<uBYTE> LegacyBlob(bool bigEndian, uLONG tag = 0x48454D43) {
  std::vector<uBYTE> out;
  auto put = [&](uLONG value, int width) {
    for (int i = 0; i < width; ++i) {
      const int shift = bigEndian ? 8 * (width - 1 - i) : 8 * i;
      out.push_back(uBYTE(value >> shift));
    }
  };
  const std::string text = "Caf\x8E ok";
  put(tag, 4);
  put(128, 4);
  put(2 + 2 * 20, 4);
  put(2, 2);
  struct Run {
    uLONG start;
    uBYTE face;
    uWORD red;
  } runs[] = {{0, 1, 0xFFFF}, {3, 0, 0}};
  for (const Run& run : runs) {
    put(run.start, 4);
    put(14, 2);
    put(11, 2);
    put(0, 2);  // the application font
    out.push_back(run.face);
    out.push_back(0);
    put(12, 2);
    put(run.red, 2);
    put(0, 2);
    put(0, 2);
  }
  put(uLONG(text.size()), 4);
  out.insert(out.end(), text.begin(), text.end());
  for (int i = 0; i < 4; ++i) put(0, 4);
  return out;
}

}  // namespace

TEST(CommentText, ACommentOfThePreviousFormatBecomesTheCurrentBlobWithItsLettersAndStyles) {
  for (bool bigEndian : {true, false}) {
    std::vector<uBYTE> blob = LegacyBlob(bigEndian);
    bool done = false;
    ASSERT_TRUE(ConvertLegacyComment(&blob, &done)) << bigEndian;
    VString rtf;
    ASSERT_TRUE(ParseCommentBlob(blob.data(), blob.size(), rtf));
    EXPECT_EQ(blob.size(), 28 + 2 * size_t(rtf.GetLength()));
    EXPECT_EQ(std::string(blob.begin(), blob.begin() + 4), std::string("OCEH")) << "the current tag, this machine's order";
    VString plain;
    std::vector<VTextStyle> styles;
    std::vector<VTextReference> references;
    ASSERT_TRUE(ReadRTF(rtf, plain, styles, references));
    EXPECT_EQ(plain.ToUTF8(), "Caf\u00e9 ok");
    bool boldRed = false, plainRest = false;
    for (const VTextStyle& style : styles) {
      if (style.GetBegin() == 0 && style.GetEnd() == 3)
        boldRed = style.GetBold() == VTextStyle::kOn && style.GetColor().GetRed() == 255 && style.GetFontSize() == 12;
      if (style.GetBegin() == 3 && style.GetEnd() == 7) plainRest = style.GetBold() != VTextStyle::kOn;
    }
    EXPECT_TRUE(boldRed) << rtf.ToUTF8();
    EXPECT_TRUE(plainRest) << rtf.ToUTF8();
  }
}

TEST(CommentText, BytesThatAreNoCommentOfThePreviousFormatAreLeftAsTheyWere) {
  bool done = false;
  EXPECT_TRUE(ConvertLegacyComment(nullptr, &done));
  std::vector<uBYTE> cut = LegacyBlob(true);
  cut.resize(cut.size() - 20);  // into the text: its length says more than is there
  std::vector<uBYTE> manyRuns = LegacyBlob(false);
  manyRuns[12] = 0xFF;  // more runs than the style bytes hold
  std::vector<uBYTE> wrongVersion = LegacyBlob(true);
  wrongVersion[7] = 127;
  const std::vector<uBYTE> current = MakeCommentBlob(VString("{\\rtf1 x}"));
  for (std::vector<uBYTE> bytes : {cut, manyRuns, wrongVersion, LegacyBlob(false, 0x00014845), current}) {
    const std::vector<uBYTE> before = bytes;
    EXPECT_FALSE(ConvertLegacyComment(&bytes, &done));
    EXPECT_EQ(bytes, before);
  }
  // Every shorter cut of a good blob is refused whole; a byte set to 0xFF anywhere is read
  // within the bytes (the sanitizers watch) or refused.
  const std::vector<uBYTE> good = LegacyBlob(true);
  for (size_t size = 0; size < good.size(); ++size) {
    std::vector<uBYTE> bytes(good.begin(), good.begin() + long(size));
    EXPECT_FALSE(ConvertLegacyComment(&bytes, &done)) << size;
    EXPECT_EQ(bytes.size(), size);
  }
  for (size_t at = 0; at < good.size(); ++at) {
    std::vector<uBYTE> bytes = good;
    bytes[at] = 0xFF;
    if (ConvertLegacyComment(&bytes, &done)) {
      VString rtf;
      EXPECT_TRUE(ParseCommentBlob(bytes.data(), bytes.size(), rtf)) << at;
    }
  }
}

TEST(CommentText, KeptAsRTFAndGivenBackAsPlainOrSpanText) {
  VRefPtr<VComment> comment = Comment("<span style=\"font-weight:bold\">Adds</span> one");
  EXPECT_TRUE(comment->IsModified());
  VString rtf, span;
  comment->GetText(rtf, VComment::kRTFText);
  EXPECT_TRUE(IsRTFText(rtf));
  EXPECT_EQ(Plain(*comment), "Adds one");
  comment->GetText(span, VComment::kMultiStyleText);
  EXPECT_NE(span.ToUTF8().find("font-weight:bold"), std::string::npos) << span.ToUTF8();
  // Another form leaves the text out as it was.
  VString untouched("kept");
  comment->GetText(untouched, 7);
  EXPECT_EQ(untouched.ToUTF8(), "kept");
}

TEST(CommentText, TheSameTextLeavesItUnmodifiedAndNothingIsSavedWithoutALock) {
  VRefPtr<VComment> comment = Comment("note");
  VString rtf;
  comment->GetText(rtf, VComment::kRTFText);
  auto again = VRefPtr<VComment>::Adopt(new VComment(nullptr, kCommentKind_Method, 1, nullptr, rtf));
  again->SetText(rtf, VComment::kRTFText);
  EXPECT_FALSE(again->IsModified());
  again->SetText(VString("other"), 5);
  EXPECT_FALSE(again->IsModified()) << "a form it does not know changes nothing";
  EXPECT_TRUE(comment->IsReadOnly());
  EXPECT_FALSE(comment->Save());
}

TEST(CommentText, RangesOfThePlainTextAreReplacedFromTheLastAndCutAtTheEnd) {
  VRefPtr<VComment> comment = Comment("Compute adds one to Compute");
  VString rtf;
  comment->GetText(rtf, VComment::kRTFText);
  auto fresh = VRefPtr<VComment>::Adopt(new VComment(nullptr, kCommentKind_Method, 1, nullptr, rtf));
  fresh->ReplaceRanges(VString("Sum"), {});
  EXPECT_FALSE(fresh->IsModified()) << "no ranges: nothing changes";
  fresh->ReplaceRanges(VString("Sum"), {{20, 7}, {0, 7}});
  EXPECT_TRUE(fresh->IsModified());
  EXPECT_EQ(Plain(*fresh), "Sum adds one to Sum");
  fresh->ReplaceRanges(VString("!"), {{15, 100}, {-4, 0}});
  EXPECT_EQ(Plain(*fresh), "!Sum adds one to!");
}

TEST(CommentText, AnotherCommentIsAppendedAtTheEnd) {
  VRefPtr<VComment> comment = Comment("First.");
  VRefPtr<VComment> other = Comment(" Second.");
  comment->AppendComment(*other);
  EXPECT_EQ(Plain(*comment), "First. Second.");
}
