// The text of a design object's comment: RTF kept, plain and span text given, ranges replaced.
#include <gtest/gtest.h>

#include <string>

#include "design/VComment.h"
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

}  // namespace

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
