// The default object of each kind: what new objects take from it, which kinds share or have
// none, and its stream read back as written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "design/DrawingObjects.h"
#include "design/GroupObject.h"
#include "design/ImageObject.h"
#include "design/LayoutKindDefaults.h"
#include "design/SubFormObject.h"
#include "design/TextObject.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutFrame.h"
#include "design/VLayoutWebView.h"
#include "design/VarObject.h"
#include "design/formeditor/LayoutEditorTracking.h"
#include "design/tests/FormEditorTestSupport.h"
#include "platform/fundus/VValueBag.h"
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

// Each kind's own settings come with its default: a matrix's lines and columns, a subform's flags
// and actions (not what it shows), a list box's data kind, options and view settings (not its
// columns), a group box's title rule, a variable's action and values (its name kept), a web
// area's variables.
TEST(LayoutKindDefaults, EachKindsDefaultGivesNewObjectsItsOwnSettings) {
  const ForgottenDefaults forget;
  EditedPage page;
  // Made through the document as a tool makes it: the model is the kind's first such object.
  auto made = [&](sLONG type) { return page.d->CreateObject(type, 30, 30, true, true); };

  auto* matrixModel = dynamic_cast<MatrixObject*>(made(kObjectMatrix));
  ASSERT_NE(matrixModel, nullptr);
  matrixModel->rowCount = 5;
  matrixModel->columnCount = 3;
  ASSERT_TRUE(SetAsKindDefault(*matrixModel));
  auto* matrix = dynamic_cast<MatrixObject*>(made(kObjectMatrix));
  ASSERT_NE(matrix, nullptr);
  EXPECT_EQ(matrix->rowCount, 5);
  EXPECT_EQ(matrix->columnCount, 3);

  auto* subModel = dynamic_cast<SubFormObject*>(made(kObjectSubform));
  ASSERT_NE(subModel, nullptr);
  subModel->subformFlags = 0x0A;
  subModel->autoSize = 1;
  subModel->doubleClickAction = 12;
  subModel->secondAction = 14;
  subModel->selectionMode = 2;
  subModel->eventMask = 0x30;
  subModel->valueType = 4;
  subModel->tableReference = -3;
  subModel->listFormName = VString("List");
  subModel->variableName = VString("vSub");
  ASSERT_TRUE(SetAsKindDefault(*subModel));
  auto* sub = dynamic_cast<SubFormObject*>(made(kObjectSubform));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->subformFlags, 0x0A);
  EXPECT_EQ(sub->autoSize, 1);
  EXPECT_EQ(sub->doubleClickAction, 12);
  EXPECT_EQ(sub->secondAction, 14);
  EXPECT_EQ(sub->selectionMode, 2);
  EXPECT_EQ(sub->eventMask, 0x30u);
  EXPECT_EQ(sub->valueType, 4);
  EXPECT_EQ(sub->tableReference, 0) << "not what it shows";
  EXPECT_TRUE(sub->listFormName.IsEmpty());
  EXPECT_TRUE(sub->variableName.IsEmpty());

  auto* listModel = dynamic_cast<VLayoutGrid*>(made(kObjectListBox));
  ASSERT_NE(listModel, nullptr);
  listModel->dataKind = 0;
  listModel->selectWithElement0 = true;
  listModel->dragColumn = true;
  listModel->extendsSingleColumnVisibility = true;
  listModel->drawScrollbarWhenLinked = true;
  listModel->hidden = true;
  listModel->visibilityMode = 2;
  listModel->tableNumber = 4;
  if (!listModel->view) listModel->view = VRefPtr<VValueBag>::Adopt(new VValueBag);
  listModel->view->SetLong(VString("rowHeight"), 33);
  listModel->view->SetString(VString("script"), VString("7"));
  listModel->view->SetBool(VString("focusable"), false);
  listModel->view->GetOrCreateElement(VString("font"))->SetString(VString("name"), VString("Courier"));
  listModel->view->GetOrCreateElement(VString("back_color"))->SetLong(VString("color"), 0xFFEEDD);
  listModel->view->GetOrCreateElement(VString("grid"))->SetBool(VString("visible"), false);
  listModel->InsertColumns(1, 3);
  const sLONG modelColumns = listModel->CountColumns();
  ASSERT_TRUE(SetAsKindDefault(*listModel));
  auto* list = dynamic_cast<VLayoutGrid*>(made(kObjectListBox));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->dataKind, 0);
  EXPECT_TRUE(list->selectWithElement0);
  EXPECT_TRUE(list->dragColumn);
  EXPECT_TRUE(list->extendsSingleColumnVisibility);
  EXPECT_TRUE(list->drawScrollbarWhenLinked);
  EXPECT_TRUE(list->hidden);
  EXPECT_EQ(list->visibilityMode, 2);
  EXPECT_EQ(list->tableNumber, 1) << "not its table";
  ASSERT_TRUE(list->view);
  sLONG rowHeight = 0;
  EXPECT_TRUE(list->view->GetLong(VString("rowHeight"), rowHeight));
  EXPECT_EQ(rowHeight, 33);
  EXPECT_FALSE(list->view->AttributeExists(VString("script"))) << "nor a method";
  EXPECT_NE(list->CountColumns(), modelColumns) << "nor its columns";
  // The view's settings are its elements too; the list box is focusable as its view says.
  VString fontName;
  ASSERT_NE(list->view->GetElement(VString("font")), nullptr);
  EXPECT_TRUE(list->view->GetElement(VString("font"))->GetString(VString("name"), fontName));
  EXPECT_EQ(fontName.ToUTF8(), "Courier");
  EXPECT_NE(list->view->GetElement(VString("grid")), nullptr);
  EXPECT_EQ(list->flag247, 0);
  // Every part shows the view's defaults: a column and a footer its font and colours and no
  // format of their own, a header its font.
  // Columns added after the list box was made take them too.
  list->InsertColumns(1, 2);
  ASSERT_EQ(list->CountColumns(), 2);
  for (sLONG c = 1; c <= list->CountColumns(); ++c) {
    const VValueBag* column = list->GetColumnBag(c);
    ASSERT_NE(column, nullptr) << c;
    const VValueBag* footer = column->GetElement(VString("footer"));
    ASSERT_NE(footer, nullptr) << c;
    for (const VValueBag* display : {column->GetElement(VString("display")), footer->GetElement(VString("display"))}) {
      ASSERT_NE(display, nullptr) << c;
      fontName.Clear();
      ASSERT_NE(display->GetElement(VString("font")), nullptr) << c;
      display->GetElement(VString("font"))->GetString(VString("name"), fontName);
      EXPECT_EQ(fontName.ToUTF8(), "Courier") << c;
      sLONG color = 0;
      ASSERT_NE(display->GetElement(VString("back_color")), nullptr) << c;
      display->GetElement(VString("back_color"))->GetLong(VString("color"), color);
      EXPECT_EQ(color, 0xFFEEDD) << c;
      EXPECT_EQ(display->GetElement(VString("format")), nullptr) << c;
    }
    fontName.Clear();
    const VValueBag* header = column->GetElement(VString("header"));
    ASSERT_TRUE(header && header->GetElement(VString("font"))) << c;
    header->GetElement(VString("font"))->GetString(VString("name"), fontName);
    EXPECT_EQ(fontName.ToUTF8(), "Courier") << c;
  }
  // A part's own format and font give way to the view's when the parts are reset.
  VValueBag* first = list->GetColumnBag(1);
  first->GetOrCreateElement(VString("display"))->GetOrCreateElement(VString("format"))->SetString(VString("format"), VString("###"));
  first->GetOrCreateElement(VString("display"))->ReplaceElement(VString("font"), VRefPtr<VValueBag>::Adopt(new VValueBag).Get());
  list->ResetPartsToDefaults();
  EXPECT_EQ(first->GetElement(VString("display"))->GetElement(VString("format")), nullptr);
  fontName.Clear();
  first->GetElement(VString("display"))->GetElement(VString("font"))->GetString(VString("name"), fontName);
  EXPECT_EQ(fontName.ToUTF8(), "Courier");
  // Element 0 is taken only by a list box of arrays.
  listModel->dataKind = 1;
  listModel->selectWithElement0 = true;
  ASSERT_TRUE(SetAsKindDefault(*listModel));
  auto* records = dynamic_cast<VLayoutGrid*>(made(kObjectListBox));
  ASSERT_NE(records, nullptr);
  EXPECT_EQ(records->dataKind, 1);
  EXPECT_FALSE(records->selectWithElement0);

  auto* boxModel = dynamic_cast<GroupBoxObj*>(made(kObjectGroupBox));
  ASSERT_NE(boxModel, nullptr);
  boxModel->ignoresTitleWidth = 1;
  ASSERT_TRUE(SetAsKindDefault(*boxModel));
  auto* box = dynamic_cast<GroupBoxObj*>(made(kObjectGroupBox));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->ignoresTitleWidth, 1);

  constexpr sLONG kEnterable = 13;  // a variable kind the tools make
  auto* varModel = dynamic_cast<VarObject*>(made(kEnterable));
  ASSERT_NE(varModel, nullptr);
  varModel->actionCode = 9;
  varModel->shortcutText = VString("Ctrl+K");
  varModel->defaultValuesText = VString("a\rb");
  varModel->variableName = VString("vModel");
  ASSERT_TRUE(SetAsKindDefault(*varModel));
  auto* var = dynamic_cast<VarObject*>(made(kEnterable));
  ASSERT_NE(var, nullptr);
  EXPECT_EQ(var->actionCode, 9);
  EXPECT_EQ(var->shortcutText, VString("Ctrl+K"));
  EXPECT_EQ(var->defaultValuesText, VString("a\rb"));
  // Its own variable name stays; a default without one clears it.
  VarObject own(page.d);
  own.variableName = VString("vOwn");
  own.ApplyKindDefaults(varModel);
  EXPECT_EQ(own.variableName, VString("vOwn"));
  EXPECT_EQ(own.actionCode, 9);
  varModel->variableName.Clear();
  own.ApplyKindDefaults(varModel);
  EXPECT_TRUE(own.variableName.IsEmpty());

  auto* webModel = dynamic_cast<VLayoutWebView*>(made(kObjectWebArea));
  ASSERT_NE(webModel, nullptr);
  webModel->urlVariableName = VString("vURL");
  webModel->useIntegratedEngine = 1;
  ASSERT_TRUE(SetAsKindDefault(*webModel));
  auto* web = dynamic_cast<VLayoutWebView*>(made(kObjectWebArea));
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(web->urlVariableName, VString("vURL"));
  EXPECT_EQ(web->useIntegratedEngine, 1);
}

// A default is taken only from an object of its own kind: given another kind's, the object keeps
// what it has (its size included); a picture takes a picture's bytes and transparency.
TEST(LayoutKindDefaults, AnObjectTakesDefaultsOnlyFromItsOwnKind) {
  EditedPage page;
  RectObject rect(page.d);
  rect.bounds = Size(300, 200);
  rect.drawingSpec.SetLineWidth(7);
  TextObject text(page.d);
  text.bounds = Size(300, 200);
  MatrixObject matrix(page.d);
  matrix.rowCount = 4;
  SubFormObject sub(page.d);
  VLayoutGrid list(page.d);
  GroupBoxObj box(page.d);
  RectObject other(page.d);
  const struct {
    LayoutObject* object;
    const LayoutObject* source;
  } refused[] = {{&matrix, &rect}, {&sub, &rect}, {&list, &text}, {&box, &text}, {&other, &text}};
  for (const auto& c : refused) {
    c.object->bounds = Size(40, 40);
    c.object->ApplyKindDefaults(c.source);
    EXPECT_EQ(c.object->bounds.right, 40) << c.object->GetObjectType() << " from " << c.source->GetObjectType();
    EXPECT_NE(c.object->drawingSpec.lineWidth, 7);
  }
  EXPECT_EQ(matrix.rowCount, 4);
  other.ApplyKindDefaults(&rect);
  EXPECT_EQ(other.bounds.right, 300);
  EXPECT_EQ(other.drawingSpec.lineWidth, 7);

  ImageObject model(page.d), picture(page.d);
  model.bounds = Size(64, 48);
  model.SetPicture({1, 2, 3});
  model.SetTransparent(true);
  model.displayFormat = 3;
  picture.ApplyKindDefaults(&text);
  EXPECT_FALSE(picture.picture && !picture.picture->empty());
  picture.ApplyKindDefaults(&model);
  ASSERT_TRUE(picture.picture);
  EXPECT_EQ(*picture.picture, (std::vector<uBYTE>{1, 2, 3}));
  EXPECT_EQ(picture.transparent, 1);
  EXPECT_EQ(picture.drawingSpec.fillMode, 0);
  EXPECT_EQ(picture.displayFormat, 3);
  EXPECT_EQ(picture.bounds.right, 64);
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
