// The SVG renderer component: elements found by a point (painted pixels, not boxes), inside a
// rectangle and by id, attributes read and set and the document drawn again, documents that are
// no SVG or name outside entities.
#include "platform/components/VSVGComponent.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>
#include <string>

#include "platform/pictor/VPictureData_Vector.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

using namespace nexa;

namespace {

// A red circle c1 (centre 30,30, radius 20) in a group, a blue square s1 over its lower right,
// and a rectangle in the definitions that paints nothing.
const char kSVG[] =
    R"(<?xml version="1.0"?>)"
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="80">)"
    R"(<defs><rect id="unused" x="0" y="0" width="5" height="5"/></defs>)"
    R"(<g id="g1"><circle id="c1" cx="30" cy="30" r="20" fill="red"/></g>)"
    R"(<rect id="s1" x="40" y="40" width="20" height="20" fill="blue"/>)"
    R"(<text x="70" y="75">no id</text>)"
    R"(</svg>)";

class SVGComponent : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSVGComponent();
    fSVG = VRefPtr<CSVGComponent>::Adopt(RetainSVGComponent());
    ASSERT_TRUE(fSVG);
    fDocument = VRefPtr<CSVGDocument>::Adopt(Document(kSVG));
    ASSERT_TRUE(fDocument);
  }

  CSVGDocument* Document(const std::string& text) {
    return fSVG->RetainDocument(reinterpret_cast<const uBYTE*>(text.data()), text.size());
  }

  // The pixel at (x, y) of the document drawn at its size on white, as "r,g,b".
  std::string Pixel(sLONG x, sLONG y) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 80);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    EXPECT_EQ(fSVG->DrawDocument(*fDocument, cr, VRect(0, 0, 100, 80)), VE_OK);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    cairo_surface_destroy(surface);
    return std::to_string(p >> 16 & 0xFF) + "," + std::to_string(p >> 8 & 0xFF) + "," + std::to_string(p & 0xFF);
  }

  VRefPtr<CSVGComponent> fSVG;
  VRefPtr<CSVGDocument> fDocument;
};

}  // namespace

TEST_F(SVGComponent, TheElementAtAPointIsTheTopmostThatPaintsThere) {
  const struct {
    double x, y;
    bool byBounds;
    const char* id;
  } cases[] = {
      {30, 30, false, "c1"},   // the circle, not its group
      {50, 50, false, "s1"},   // the square painted over the circle
      {45, 35, false, "c1"},   // inside the circle, outside the square
      {14, 14, false, ""},     // inside the circle's box, outside the circle
      {14, 14, true, "c1"},    // by its box it is the circle's
      {90, 10, false, ""},     // nothing there
      {75, 72, false, ""},     // a text without an id
      {2, 2, false, ""},       // under the unused definition
  };
  for (const auto& c : cases)
    EXPECT_EQ(fSVG->GetElementIDAtPoint(*fDocument, VPoint(c.x, c.y), c.byBounds).ToUTF8(), c.id)
        << c.x << "," << c.y << (c.byBounds ? " by bounds" : "");
}

TEST_F(SVGComponent, ElementsInsideARectangleAndTheirBounds) {
  auto ids = [&](const VRect& r) {
    std::string all;
    for (const VString& id : fSVG->GetElementIDsInRect(*fDocument, r)) all += id.ToUTF8() + " ";
    return all;
  };
  EXPECT_EQ(ids(VRect(0, 0, 100, 80)), "g1 c1 s1 ");
  EXPECT_EQ(ids(VRect(35, 35, 30, 30)), "s1 ");
  EXPECT_EQ(ids(VRect(0, 0, 0, 0)), "");
  VRect bounds;
  ASSERT_TRUE(fSVG->GetElementBounds(*fDocument, VString("c1"), bounds));
  EXPECT_NEAR(bounds.GetX(), 10, 1);
  EXPECT_NEAR(bounds.GetY(), 10, 1);
  EXPECT_NEAR(bounds.GetWidth(), 40, 1);
  EXPECT_NEAR(bounds.GetHeight(), 40, 1);
  EXPECT_FALSE(fSVG->GetElementBounds(*fDocument, VString("unused"), bounds));
  EXPECT_FALSE(fSVG->GetElementBounds(*fDocument, VString("nosuch"), bounds));
  EXPECT_TRUE(bounds.IsEmpty());
  EXPECT_FALSE(fSVG->GetElementBounds(*fDocument, VString("C1"), bounds));  // ids keep their case
  EXPECT_EQ(fDocument->GetFrame().GetWidth(), 100);
  EXPECT_EQ(fDocument->GetFrame().GetHeight(), 80);
}

TEST_F(SVGComponent, AttributesAreReadAndSetAndTheDocumentDrawsAgain) {
  EXPECT_EQ(Pixel(30, 30), "255,0,0");
  VString value;
  ASSERT_TRUE(fSVG->GetElementAttribute(*fDocument, VString("c1"), VString("fill"), value));
  EXPECT_EQ(value.ToUTF8(), "red");
  EXPECT_FALSE(fSVG->GetElementAttribute(*fDocument, VString("c1"), VString("stroke"), value));
  EXPECT_FALSE(fSVG->GetElementAttribute(*fDocument, VString("nosuch"), VString("fill"), value));

  bool redraw = false;
  ASSERT_TRUE(fSVG->SetElementAttributes(*fDocument, VString("c1"), {{VString("fill"), VString("#00ff00")}}, &redraw));
  EXPECT_TRUE(redraw);
  EXPECT_EQ(Pixel(30, 30), "0,255,0");
  ASSERT_TRUE(fSVG->GetElementAttribute(*fDocument, VString("c1"), VString("fill"), value));
  EXPECT_EQ(value.ToUTF8(), "#00ff00");
  EXPECT_NE(fDocument->GetXML().find("fill=\"#00ff00\""), std::string::npos);
  // The same value again changes nothing; a bad name or an unknown element sets nothing.
  ASSERT_TRUE(fSVG->SetElementAttributes(*fDocument, VString("c1"), {{VString("fill"), VString("#00ff00")}}, &redraw));
  EXPECT_FALSE(redraw);
  EXPECT_FALSE(fSVG->SetElementAttributes(
      *fDocument, VString("c1"), {{VString("r"), VString("5")}, {VString("no name"), VString("1")}}, &redraw));
  ASSERT_TRUE(fSVG->GetElementAttribute(*fDocument, VString("c1"), VString("r"), value));
  EXPECT_EQ(value.ToUTF8(), "20");
  EXPECT_FALSE(fSVG->SetElementAttributes(*fDocument, VString("nosuch"), {{VString("fill"), VString("red")}}, &redraw));
  // Moved away, the circle no longer answers at its old place.
  ASSERT_TRUE(fSVG->SetElementAttributes(*fDocument, VString("c1"), {{VString("cx"), VString("75")}}, &redraw));
  EXPECT_EQ(fSVG->GetElementIDAtPoint(*fDocument, VPoint(20, 30), false).ToUTF8(), "");
  EXPECT_EQ(fSVG->GetElementIDAtPoint(*fDocument, VPoint(80, 30), false).ToUTF8(), "c1");
}

TEST_F(SVGComponent, TheDocumentKnowsTheBytesItWasBuiltFrom) {
  const std::string text(kSVG);
  EXPECT_TRUE(fDocument->IsBuiltFrom(reinterpret_cast<const uBYTE*>(text.data()), text.size()));
  const std::string other = text + " ";
  EXPECT_FALSE(fDocument->IsBuiltFrom(reinterpret_cast<const uBYTE*>(other.data()), other.size()));
}

TEST_F(SVGComponent, NoDocumentOfWhatIsNoSVG) {
  const char* refused[] = {
      "", "not xml", "<html><body/></html>", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect></svg>",
  };
  for (const char* text : refused) EXPECT_EQ(Document(text), nullptr) << text;
}

TEST_F(SVGComponent, OutsideEntitiesAreNotLoaded) {
  // An entity naming a file the test writes.
  const std::string secret = ::testing::TempDir() + "/svg-entity.txt";
  {
    FILE* f = std::fopen(secret.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("QZSECRETTEXT", f);
    std::fclose(f);
  }
  const std::string text = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY secret SYSTEM \"file://" + secret +
                           "\">]><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                           "<text id=\"t\">&secret;</text></svg>";
  // The parser resolves no outside entity, so the reference is an error: no document at all.
  VRefPtr<CSVGDocument> document = VRefPtr<CSVGDocument>::Adopt(Document(text));
  EXPECT_FALSE(document);
  std::remove(secret.c_str());
}

TEST_F(SVGComponent, ASetThatWouldBreakTheDocumentChangesNothing) {
  const struct {
    const char* name;
    std::u16string value;
  } refused[] = {
      {"fill", u"a\u0001b"},           // a character XML does not allow
      {"xmlns", u"urn:x"},             // namespace declarations
      {"xmlns:q", u"urn:x"},
      {"q:fill", u"red"},              // a prefix bound nowhere
      {"fill", std::u16string(1, char16_t(0xD800))},  // half a surrogate pair
  };
  bool redraw = true;
  for (const auto& c : refused) {
    EXPECT_FALSE(fSVG->SetElementAttributes(*fDocument, VString("c1"),
                                            {{VString("r"), VString("5")}, {VString(c.name), VString(c.value)}}, &redraw))
        << c.name;
    EXPECT_FALSE(redraw);
  }
  VString value;
  ASSERT_TRUE(fSVG->GetElementAttribute(*fDocument, VString("c1"), VString("r"), value));
  EXPECT_EQ(value.ToUTF8(), "20");
  EXPECT_EQ(Pixel(30, 30), "255,0,0");
  // Text that needs escaping is written escaped and reads back as it was.
  ASSERT_TRUE(fSVG->SetElementAttributes(*fDocument, VString("c1"), {{VString("data-note"), VString("\"<&>'")}}, &redraw));
  ASSERT_TRUE(fSVG->GetElementAttribute(*fDocument, VString("c1"), VString("data-note"), value));
  EXPECT_EQ(value.ToUTF8(), "\"<&>'");
  VRefPtr<CSVGDocument> again = VRefPtr<CSVGDocument>::Adopt(Document(fDocument->GetXML()));
  ASSERT_TRUE(again);
  ASSERT_TRUE(fSVG->GetElementAttribute(*again, VString("c1"), VString("data-note"), value));
  EXPECT_EQ(value.ToUTF8(), "\"<&>'");
  EXPECT_EQ(Pixel(30, 30), "255,0,0");
}

TEST_F(SVGComponent, AChangedDocumentNoLongerStandsForItsBytes) {
  const std::string text(kSVG);
  const auto* bytes = reinterpret_cast<const uBYTE*>(text.data());
  EXPECT_TRUE(fDocument->IsBuiltFrom(bytes, text.size()));
  bool redraw = false;
  ASSERT_TRUE(fSVG->SetElementAttributes(*fDocument, VString("s1"), {{VString("x"), VString("10")}}, &redraw));
  EXPECT_FALSE(fDocument->IsBuiltFrom(bytes, text.size()));
}

TEST_F(SVGComponent, AViewBoxScalesBoundsAndHits) {
  // A view box of half the document's size: everything drawn twice as large.
  VRefPtr<CSVGDocument> scaled = VRefPtr<CSVGDocument>::Adopt(
      Document(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="80" viewBox="0 0 50 40">)"
               R"(<circle id="c" cx="10" cy="10" r="5"/></svg>)"));
  ASSERT_TRUE(scaled);
  VRect bounds;
  ASSERT_TRUE(fSVG->GetElementBounds(*scaled, VString("c"), bounds));
  EXPECT_NEAR(bounds.GetX(), 10, 1);
  EXPECT_NEAR(bounds.GetWidth(), 20, 1);
  EXPECT_EQ(fSVG->GetElementIDAtPoint(*scaled, VPoint(20, 20), false).ToUTF8(), "c");
  EXPECT_EQ(fSVG->GetElementIDAtPoint(*scaled, VPoint(10, 10), false).ToUTF8(), "");
}

TEST_F(SVGComponent, ALargeDocumentIsMeasuredOncePerRendering) {
  // 400 squares of 5 units in rows of 20, each with an id.
  std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)";
  for (int i = 0; i < 400; ++i) {
    char square[128];
    std::snprintf(square, sizeof square, R"(<rect id="r%d" x="%d" y="%d" width="5" height="5" fill="red"/>)", i,
                  i % 20 * 5, i / 20 * 5);
    text += square;
  }
  text += "</svg>";
  VRefPtr<CSVGDocument> large = VRefPtr<CSVGDocument>::Adopt(Document(text));
  ASSERT_TRUE(large);
  // The first question measures every element once.
  uLONG before = VPictureData_Vector::CountDocumentPasses();
  EXPECT_EQ(fSVG->GetElementIDAtPoint(*large, VPoint(2, 2), false).ToUTF8(), "r0");
  EXPECT_LE(VPictureData_Vector::CountDocumentPasses() - before, 400u + 2u);
  // Then each click costs the few that cover the point, whatever the number of ids.
  before = VPictureData_Vector::CountDocumentPasses();
  for (int i = 0; i < 20; ++i) {
    const VString id = fSVG->GetElementIDAtPoint(*large, VPoint(i * 5 + 2, 97), false);
    EXPECT_EQ(id.ToUTF8(), "r" + std::to_string(380 + i));
  }
  EXPECT_LE(VPictureData_Vector::CountDocumentPasses() - before, 20u * 2u);
  before = VPictureData_Vector::CountDocumentPasses();
  EXPECT_EQ(fSVG->GetElementIDsInRect(*large, VRect(0, 0, 10, 5)).size(), 2u);
  VRect bounds;
  EXPECT_TRUE(fSVG->GetElementBounds(*large, VString("r399"), bounds));
  EXPECT_EQ(bounds, VRect(95, 95, 5, 5));
  EXPECT_EQ(VPictureData_Vector::CountDocumentPasses(), before);
  // A change draws the document again, and measures it again once.
  bool redraw = false;
  ASSERT_TRUE(fSVG->SetElementAttributes(*large, VString("r0"), {{VString("x"), VString("50")}}, &redraw));
  before = VPictureData_Vector::CountDocumentPasses();
  EXPECT_EQ(fSVG->GetElementIDAtPoint(*large, VPoint(52, 2), false).ToUTF8(), "r10");  // r10 drawn later, above
  EXPECT_TRUE(fSVG->GetElementBounds(*large, VString("r0"), bounds));
  EXPECT_EQ(bounds, VRect(50, 0, 5, 5));
  EXPECT_LE(VPictureData_Vector::CountDocumentPasses() - before, 400u + 2u);
}
