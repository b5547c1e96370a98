// The default object of each kind: what new objects take from it, which kinds share or have
// none, and its stream read back as written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "design/DrawingObjects.h"
#include "design/GroupObject.h"
#include "design/LayoutKindDefaults.h"
#include "design/SubFormObject.h"
#include "design/TextObject.h"
#include "design/VLayoutDocument.h"
#include "design/formeditor/LayoutEditorTracking.h"
#include "design/tests/FormEditorTestSupport.h"
#include "platform/storex/tests/StorexTestSupport.h"
#include "resources/CPseudoResFile.h"
#include "resources/QzResourceTypes.h"

using namespace nexa;

namespace {

struct ForgottenDefaults {
  ForgottenDefaults() { ClearKindDefaults(); }
  ~ForgottenDefaults() { ClearKindDefaults(); }
};

LegacyRect Size(sWORD width, sWORD height) { return LegacyRect{0, 0, height, width}; }

std::string Tag(const std::vector<uBYTE>& bytes, size_t at) {
  return at + 4 <= bytes.size() ? std::string(bytes.begin() + long(at), bytes.begin() + long(at) + 4) : "";
}

}  // namespace

TEST(LayoutKindDefaults, ANewObjectTakesItsKindsDefaultButNotAnotherKinds) {
  const ForgottenDefaults forget;
  EditedPage page;
  RectObject* model = page.Add("model", LegacyRect{5, 5, 35, 45});
  model->drawingSpec.SetLineWidth(5);
  model->SetObjectMethodID(0);
  ASSERT_TRUE(SetAsKindDefault(*model));
  model->drawingSpec.SetLineWidth(2);  // the default is a copy
  const LayoutObject* kept = GetKindDefault(*model);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->document, nullptr) << "it outlives the form it came from";
  // Made by a click (the kind's size) and by a drag (the size drawn): the default's line width.
  LayoutObject* clicked = page.d->CreateObject(kObjectRect, 100, 100, true, true);
  ASSERT_NE(clicked, nullptr);
  EXPECT_EQ(clicked->drawingSpec.lineWidth, 5);
  EXPECT_EQ(clicked->bounds.right - clicked->bounds.left, 40);
  EXPECT_EQ(clicked->bounds.bottom - clicked->bounds.top, 30);
  EXPECT_EQ(clicked->bounds.left, 100);
  LayoutObject* drawn = page.d->CreateObject(kObjectRect, 200, 200, false, true);
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->drawingSpec.lineWidth, 5);
  EXPECT_EQ(drawn->bounds.right - drawn->bounds.left, 0) << "the drag gives the size";
  // An oval has a default of its own (none yet).
  LayoutObject* oval = page.d->CreateObject(kObjectOval, 10, 200, true, true);
  ASSERT_NE(oval, nullptr);
  EXPECT_EQ(oval->drawingSpec.lineWidth, 1);
  // Groups have none.
  GroupObject group(page.d);
  EXPECT_FALSE(SetAsKindDefault(group));
  EXPECT_EQ(GetKindDefault(group), nullptr);
}

// The stream: 'FORM' 'Tmpl', 'Vers' 4, the defaults in the kinds' order (matrix, rectangle, ...,
// oval); read into another run's defaults, the same attributes.
TEST(LayoutKindDefaults, TheDefaultsStreamReadsBackAsWritten) {
  const ForgottenDefaults forget;
  EditedPage page;
  std::vector<uBYTE> empty;
  ASSERT_TRUE(SaveKindDefaults(empty));
  // In the writer's byte order (the reader takes either).
  const std::vector<uBYTE> none = {'M', 'R', 'O', 'F', 14, 0, 0, 0, 'l', 'p', 'm', 'T',
                                   's', 'r', 'e', 'V', 2,  0, 0, 0, 4,   0};
  EXPECT_EQ(empty, none);
  OvalObject oval(page.d);
  oval.bounds = Size(60, 20);
  oval.drawingSpec.SetLineWidth(3);
  RectObject rect(page.d);
  rect.bounds = Size(80, 10);
  ASSERT_TRUE(SetAsKindDefault(oval));
  ASSERT_TRUE(SetAsKindDefault(rect));
  std::vector<uBYTE> stream;
  ASSERT_TRUE(SaveKindDefaults(stream));
  EXPECT_EQ(Tag(stream, 8), "lpmT");
  EXPECT_EQ(Tag(stream, 12), "sreV");
  const std::string text(stream.begin(), stream.end());
  const size_t rectAt = text.find("TCER"), ovalAt = text.find("LAVO");
  ASSERT_NE(rectAt, std::string::npos);
  ASSERT_NE(ovalAt, std::string::npos);
  EXPECT_LT(rectAt, ovalAt) << "rectangles come before ovals";

  ClearKindDefaults();
  EXPECT_EQ(GetKindDefault(oval), nullptr);
  ASSERT_EQ(LoadKindDefaults(*page.d, stream), 0);
  const LayoutObject* readOval = GetKindDefault(oval);
  const LayoutObject* readRect = GetKindDefault(rect);
  ASSERT_TRUE(readOval && readRect);
  EXPECT_EQ(readOval->GetObjectType(), kObjectOval);
  EXPECT_EQ(readOval->drawingSpec.lineWidth, 3);
  EXPECT_EQ(readOval->bounds.right - readOval->bounds.left, 60);
  EXPECT_EQ(readRect->bounds.right - readRect->bounds.left, 80);
  // One of no default leaves none; a damaged one says so and keeps nothing.
  ASSERT_EQ(LoadKindDefaults(*page.d, none), 0);
  EXPECT_EQ(GetKindDefault(oval), nullptr);
  std::vector<uBYTE> cut(stream.begin(), stream.begin() + long(stream.size() - 3));
  EXPECT_NE(LoadKindDefaults(*page.d, cut), 0);
}

// A text's default gives new texts its font as well; a group box has a default of its own.
TEST(LayoutKindDefaults, ANewTextTakesItsDefaultsFont) {
  const ForgottenDefaults forget;
  EditedPage page;
  TextObject model(page.d);
  model.bounds = Size(90, 24);
  model.fontSpec.size = 18;
  ASSERT_TRUE(SetAsKindDefault(model));
  auto* made = dynamic_cast<TextObject*>(page.d->CreateObject(kObjectText, 20, 20, true, true));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->fontSpec.size, 18);
  EXPECT_EQ(made->bounds.right - made->bounds.left, 90);
  auto* box = dynamic_cast<TextObject*>(page.d->CreateObject(kObjectGroupBox, 20, 80, true, true));
  ASSERT_NE(box, nullptr);
  EXPECT_NE(box->fontSpec.size, 18);
}

// A template whose objects carry method code (a chain as the clipboard's, which the reader takes
// too) stores none of it where the defaults are read: they belong to no form, and the document's
// store is the host's structure.
TEST(LayoutKindDefaults, MethodCodeInTheStreamIsNotStoredWhereTheDefaultsAreRead) {
  const ForgottenDefaults forget;
  storex_test::TempDir dir;
  const std::string path = dir.File("template-store");
  CPseudoResFile::CreateFile(path, true);
  auto store = VRefPtr<CPseudoResFile>::Adopt(new CPseudoResFile(path, false));
  ASSERT_EQ(store->Open(false, false), 0);
  const char code[] = "ALERT(\"from the template\")";
  const sLONG id = store->UniqueID(kResType_MethodCode);
  ASSERT_EQ(store->WriteResource(kResType_MethodCode, id, code, std::strlen(code)), 0);
  struct Document {
    VLayoutDocument* d;
    ~Document() { d->Release(); }
  } source{new VLayoutDocument(nullptr, 1, 1, store.Get(), false)};
  source.d->AddPage();
  source.d->AddPage();
  auto* sub = new SubFormObject(source.d);
  sub->bounds = Size(70, 30);
  sub->SetObjectMethodID(id);
  source.d->AppendObject(sub);
  std::vector<uBYTE> stream;
  ASSERT_TRUE(WriteObjectChain(stream, *source.d, source.d->GetPageFirstObject(-1), false));
  ASSERT_NE(std::string(stream.begin(), stream.end()).find("from the template"), std::string::npos)
      << "the chain carries the code";
  const sLONG before = store->CountResourcesOfType(kResType_MethodCode);
  ASSERT_EQ(LoadKindDefaults(*source.d, stream), 0);
  const LayoutObject* kept = GetKindDefault(*sub);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->bounds.right - kept->bounds.left, 70);
  EXPECT_EQ(kept->GetObjectMethodID(), 0);
  EXPECT_EQ(store->CountResourcesOfType(kResType_MethodCode), before) << "no code of the template was stored";
  EXPECT_EQ(source.d->formStore, store.Get()) << "the document keeps its store";
  store->Close(false);
}
