// SVG pictures by element as methods see them: the element at a point, attributes set into the
// picture and read back, elements inside a rectangle, pictures made from XML trees, and what
// fails quietly (OK 0).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "commands/tests/SharedDatabaseTest.h"
#include "forms/VFormContext.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "forms/objects/FormObjectPasses.h"
#include "forms/objects/controls/VFormObject_Picture.h"
#include "forms/objects/controls/VPictureViewer.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// A red circle c1 (centre 30,30, radius 20) and a blue square s1 at (60, 10).
const char kCircleSVG[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="80">)"
    R"(<circle id="c1" cx="30" cy="30" r="20" fill="red"/>)"
    R"(<rect id="s1" x="60" y="10" width="20" height="20" fill="blue"/>)"
    R"(</svg>)";

class SVGCommands : public SharedDatabaseTest {
 protected:
  // The circle picture into vSvg, read from a file as a user would.
  void StoreSVG() {
    const fs::path path = fs::path(sRunner->Folder()) / "circle.svg";
    { std::ofstream(path, std::ios::binary) << kCircleSVG; }
    ASSERT_EQ(Run("Read picture file(\"" + path.string() + "\";vSvg)"), 0);
  }
};

}  // namespace

TEST_F(SVGCommands, TheElementAtAPoint) {
  ASSERT_NO_FATAL_FAILURE(StoreSVG());
  ASSERT_EQ(Run("vIn:=SVG element at point(vSvg;30;30)\rvOK:=OK\rvOut:=SVG element at point(vSvg;90;70)\r"
                "vCorner:=SVG element at point(vSvg;13;13)\rvBox:=SVG element at point(vSvg;13;13;1)\r"
                "vSquare:=SVG element at point(vSvg;70;20)"),
            0);
  EXPECT_EQ(Text("vIn"), "c1");
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_EQ(Text("vOut"), "");
  EXPECT_EQ(Text("vCorner"), "");  // inside the circle's box, not on the circle
  EXPECT_EQ(Text("vBox"), "c1");
  EXPECT_EQ(Text("vSquare"), "s1");
  // Scaled twice, the picture shows the circle's centre at (60, 60).
  ASSERT_EQ(Run("vBig:=vSvg\rTransform picture(vBig;1;2;2)\rvScaled:=SVG element at point(vBig;60;60)\rvMissed:=SVG element at point(vBig;26;26)"), 0);
  EXPECT_EQ(Text("vScaled"), "c1");
  EXPECT_EQ(Text("vMissed"), "");
}

TEST_F(SVGCommands, AnAttributeSetIntoThePictureReadsBack) {
  ASSERT_NO_FATAL_FAILURE(StoreSVG());
  ASSERT_EQ(Run("Set SVG attribute(vSvg;\"c1\";\"fill\";\"#00FF00\";\"r\";25;*)\rvOK:=OK\r"
                "Get SVG attribute(vSvg;\"c1\";\"fill\";vFill)\rvOK2:=OK\r"
                "vRadius:=0\rGet SVG attribute(vSvg;\"c1\";\"r\";vRadius)\r"
                "vNone:=\"kept\"\rGet SVG attribute(vSvg;\"c1\";\"stroke\";vNone)\rvOK3:=OK\r"
                "vAt:=SVG element at point(vSvg;30;53)"),
            0);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_EQ(Text("vFill"), "#00FF00");
  EXPECT_EQ(Number("vOK2"), 1);
  EXPECT_EQ(Number("vRadius"), 25);  // into a real, as a number
  EXPECT_EQ(Number("vOK3"), 0);
  EXPECT_EQ(Text("vNone"), "kept");
  EXPECT_EQ(Text("vAt"), "c1");  // the larger circle reaches there
}

TEST_F(SVGCommands, AnOddItemThatIsNotAStarSetsNothing) {
  ASSERT_NO_FATAL_FAILURE(StoreSVG());
  // Each call fails quietly (no language error) and leaves the circle red.
  const char* const calls[] = {
      R"(Set SVG attribute(vSvg;"c1";"fill";"green";"stroke"))",
      R"(Set SVG attribute(vSvg;"c1";"fill";"green";"stroke";*))",  // a name without its value
      R"(Set SVG attribute(vSvg;"nosuch";"fill";"green";*))",
      // Without * no object shows the picture here: the value keeps its colour and OK says so.
      R"(Set SVG attribute(vSvg;"c1";"fill";"green"))",
  };
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    ASSERT_EQ(Run(std::string("vOK:=1\r") + call + "\rvOK:=OK\rGet SVG attribute(vSvg;\"c1\";\"fill\";vFill)"), 0);
    EXPECT_EQ(Number("vOK"), 0);
    EXPECT_EQ(Text("vFill"), "red");
  }
}

TEST_F(SVGCommands, ElementsInsideARectangle) {
  ASSERT_NO_FATAL_FAILURE(StoreSVG());
  ASSERT_EQ(Run("Text array(aIds;3)\raIds{1}:=\"x\"\rvAny:=SVG elements in rectangle(vSvg;0;0;100;80;aIds)\r"
                "vCount:=Size of array(aIds)\rvFirst:=aIds{1}\rvSecond:=aIds{2}\r"
                "Text array(aNone;2)\rvEmpty:=SVG elements in rectangle(vSvg;10;10;0;0;aNone)\rvOK:=OK\r"
                "vNoneCount:=Size of array(aNone)\r"
                "Longint array(aNumbers;0)\rvWrong:=SVG elements in rectangle(vSvg;0;0;100;80;aNumbers)\rvWrongOK:=OK"),
            0);
  EXPECT_EQ(Number("vAny"), 1);
  EXPECT_EQ(Number("vCount"), 2);
  EXPECT_EQ(Text("vFirst"), "c1");
  EXPECT_EQ(Text("vSecond"), "s1");
  EXPECT_EQ(Number("vEmpty"), 0);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_EQ(Number("vNoneCount"), 0);
  EXPECT_EQ(Number("vWrong"), 0);
  EXPECT_EQ(Number("vWrongOK"), 0);
}

TEST_F(SVGCommands, PicturesWithoutSVGDataTakeNoPart) {
  ASSERT_EQ(Run("Declare picture(vNothing)\rvId:=SVG element at point(vNothing;1;1)\rvOK:=OK\r"
                "Set SVG attribute(vNothing;\"c1\";\"fill\";\"red\";*)\rvOK2:=OK"),
            0);
  EXPECT_EQ(Text("vId"), "");
  EXPECT_EQ(Number("vOK"), 0);
  EXPECT_EQ(Number("vOK2"), 0);
}

TEST_F(SVGCommands, APictureFromAnXMLTree) {
  ASSERT_EQ(Run(std::string("vRef:=Parse XML variable(\"") +
                "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'><rect id='r' width='40' height='30'/></svg>" +
                "\")\rSVG from XML(vRef;vPict)\rvOK:=OK\rPicture properties(vPict;vW;vH)\r"
                "vAt:=SVG element at point(vPict;5;5)\rvName:=\"\"\rGet XML element name(vRef;vName)"),
            0);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_EQ(Number("vW"), 40);
  EXPECT_EQ(Number("vH"), 30);
  EXPECT_EQ(Text("vAt"), "r");
  EXPECT_EQ(Text("vName"), "svg");  // mode 1 leaves the document open
  // Mode 2 hands the tree over: its reference is no longer valid.
  ASSERT_EQ(Run("SVG from XML(vRef;vPict2;2)\rvOK:=OK"), 0);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_EQ(Run("Get XML element name(vRef;vName)"), -9926);
  EXPECT_EQ(Run("SVG from XML(\"nonsense\";vPict3)"), -9926);
}

TEST_F(SVGCommands, ANestedSVGKeepsTheNamespaceDeclaredAboveIt) {
  // Declared on the root, as a default and as a prefix: the prefixed tree taken alone would not
  // even be XML.
  const char* const roots[] = {
      "<doc xmlns='http://www.w3.org/2000/svg'><svg width='40' height='30'>"
      "<rect id='r' width='40' height='30'/></svg></doc>",
      "<doc xmlns:s='http://www.w3.org/2000/svg'><s:svg width='40' height='30'>"
      "<s:rect id='r' width='40' height='30'/></s:svg></doc>",
  };
  for (const char* root : roots) {
    SCOPED_TRACE(root);
    ASSERT_EQ(Run(std::string("vRoot:=Parse XML variable(\"") + root +
                  "\")\rvRef:=First XML child(vRoot)\rvOK:=0\rSVG from XML(vRef;vPict)\rvOK:=OK\r"
                  "vAt:=SVG element at point(vPict;5;5)\rClose XML document(vRoot)"),
              0);
    EXPECT_EQ(Number("vOK"), 1);
    EXPECT_EQ(Text("vAt"), "r");
  }
}

namespace {

// A 100 x 300 SVG: the circle c1 at its top, the square far near its bottom.
const char kTallSVG[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="300">)"
    R"(<circle id="c1" cx="30" cy="30" r="20" fill="red"/>)"
    R"(<rect id="far" x="10" y="250" width="20" height="20" fill="blue"/>)"
    R"(</svg>)";

// A 400 x 400 SVG: a square near its corner, one far right, a band wider than a field, a square
// at the far corner and a square covering nearly all of it.
const char kWideSVG[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="400">)"
    R"(<rect id="near" x="10" y="10" width="20" height="20" fill="red"/>)"
    R"(<rect id="east" x="300" y="20" width="30" height="20" fill="blue"/>)"
    R"(<rect id="band" x="40" y="200" width="300" height="30" fill="green"/>)"
    R"(<rect id="corner" x="350" y="360" width="20" height="20" fill="black"/>)"
    R"(<rect id="most" x="20" y="20" width="360" height="360" fill="none" stroke="gray"/>)"
    R"(</svg>)";

// A form of picture variables in fields of 80 x 80: vShape and vWide in fields that scroll their
// pictures (format 4), vWide again in one that scales it to fit.
const char kShapesForm[] = R"j({"name": "Shapes", "width": 200, "height": 200, "pages": [{"objects": [
  {"class": "variable", "name": "oShape", "rect": [10, 10, 90, 90], "variable": "vShape", "type": "picture",
   "format": "\u0014"},
  {"class": "variable", "name": "oWide", "rect": [10, 100, 90, 180], "variable": "vWide", "type": "picture",
   "format": "\u0014"},
  {"class": "variable", "name": "oFit", "rect": [100, 10, 180, 90], "variable": "vWide", "type": "picture"}]}]})j";

class SVGObjectCommands : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(R"(<base name="Shapes"><table name="Item"><field name="name" type="10"/></table></base>)",
                {{"forms/Shapes.json", kShapesForm}});
    const fs::path path = fs::path(db->Folder()) / "tall.svg", wide = fs::path(db->Folder()) / "wide.svg";
    { std::ofstream(path, std::ios::binary) << kTallSVG; }
    { std::ofstream(wide, std::ios::binary) << kWideSVG; }
    ASSERT_EQ(db->Run("Read picture file(\"" + path.string() + "\";vShape)\rRead picture file(\"" + wide.string() +
                      "\";vWide)\rForm dialog(\"Shapes\";*)"),
              0);
    ASSERT_NE(Controller(), nullptr);
    object = Field("oShape");
    ASSERT_NE(object, nullptr);
  }

  static VFormObject_Picture* Field(const char* name) {
    return dynamic_cast<VFormObject_Picture*>(
        GetRecordFormObject(Controller()->GetFormContext()->FindObjectRecordByName(nexa::VString(name))));
  }

  void TearDown() override {
    if (saisierec* controller = Controller()) {
      EndFormWindow(controller);
      RunFormWindowsLoop();
    }
    CloseSession();
  }

  static saisierec* Controller() {
    nexa::VWindow front = nexa::VWindowMgr::Get()->GetFrontWindow();
    return front.IsNull() ? nullptr : GetWindowFormController(front.GetNativeWindow());
  }

  // The colour the field shows at a point of its picture, as "#RRGGBB".
  std::string Shown(nexa::sLONG x, nexa::sLONG y) {
    const nexa::VPicture& shown = object->GetViewer()->GetArea()->GetPicture();
    nexa::VRefPtr<nexa::VGraphicContext> gc =
        nexa::VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::CreateBitmapGraphicContext(100, 300));
    gc->SetFillColor(nexa::VColor(255, 255, 255));
    gc->FillRect(nexa::VRect(0, 0, 100, 300));
    gc->DrawPicture(shown, nexa::VRect(0, 0, 100, 300));
    gc->Flush();
    return nexa::PixelText(*gc->GetDrawSurface(), x, y).substr(0, 7);
  }

  nexa::sLONG ScrolledDown() const {
    nexa::sLONG vertical = -1, horizontal = -1;
    object->GetScrollPosition(&vertical, &horizontal);
    EXPECT_EQ(horizontal, 0);
    return vertical;
  }

  VFormObject_Picture* object = nullptr;
};

}  // namespace

TEST_F(SVGObjectCommands, AnObjectShowsItsElementsChangesWhileThePictureKeepsItsOwn) {
  ASSERT_EQ(Shown(30, 30), "#FF0000");
  // Through the object by its name: what it shows changes, the variable does not.
  ASSERT_EQ(db->Run(R"(Set SVG attribute(*;"oShape";"c1";"fill";"#00FF00"))" "\rvOK:=OK\r"
                    R"(Get SVG attribute(*;"oShape";"c1";"fill";vShown))" "\r"
                    R"(Get SVG attribute(vShape;"c1";"fill";vKept))" "\r"
                    R"(vAt:=SVG element at point(*;"oShape";30;30))" "\r"
                    "Text array(aIDs;0)\r"
                    R"($found:=SVG elements in rectangle(*;"oShape";0;240;50;40;aIDs))" "\rvIDs:=aIDs{1}"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Text("vShown"), "#00FF00");
  EXPECT_EQ(db->Text("vKept"), "red");
  EXPECT_EQ(db->Text("vAt"), "c1");
  EXPECT_EQ(db->Text("vIDs"), "far");
  EXPECT_EQ(Shown(30, 30), "#00FF00");
  // Through the variable without *: the objects showing it take the change, the value does not.
  ASSERT_EQ(db->Run(R"(Set SVG attribute(vShape;"c1";"fill";"#0000FF"))" "\rvOK:=OK\r"
                    R"(Get SVG attribute(vShape;"c1";"fill";vKept))"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Text("vKept"), "red");
  EXPECT_EQ(Shown(30, 30), "#0000FF");
  // With *, the picture itself changes and the object shows it as it now is: the object's own
  // change gives way.
  ASSERT_EQ(db->Run(R"(Set SVG attribute(vShape;"c1";"stroke";"black";*))" "\rvOK:=OK\r"
                    R"(Get SVG attribute(*;"oShape";"c1";"fill";vShown))"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Text("vShown"), "red");
  EXPECT_EQ(Shown(30, 30), "#FF0000");
  // A name that designates no picture object does nothing.
  ASSERT_EQ(db->Run(R"(Set SVG attribute(*;"nosuch";"c1";"fill";"#00FF00"))" "\rvOK:=OK\r"
                    R"(vAt:=SVG element at point(*;"nosuch";30;30))" "\rvOK2:=OK"),
            0);
  EXPECT_EQ(db->Number("vOK"), 0);
  EXPECT_EQ(db->Number("vOK2"), 0);
  EXPECT_EQ(db->Text("vAt"), "");
}

TEST_F(SVGObjectCommands, ScrollingToAnElementMovesOnlyAsFarAsItNeeds) {
  const nexa::GReal visible = object->GetViewer()->GetArea()->GetBounds().GetHeight();
  ASSERT_GT(visible, 20);
  // The circle is in view already (with the margin of 4 around it): nothing moves.
  ASSERT_EQ(db->Run(R"(Scroll to SVG element(*;"oShape";"c1"))" "\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(ScrolledDown(), 0);
  // The square far below: its bottom edge and margin (274) come to the bottom of the view.
  ASSERT_EQ(db->Run(R"(Scroll to SVG element(*;"oShape";"far"))"), 0);
  EXPECT_EQ(ScrolledDown(), 274 - nexa::sLONG(visible));
  // Back up to the circle without a margin: its top edge at the top.
  ASSERT_EQ(db->Run(R"(Scroll to SVG element(*;"oShape";"c1";0))"), 0);
  EXPECT_EQ(ScrolledDown(), 10);
  // An unknown id, or a field that does not scroll, stays where it is.
  ASSERT_EQ(db->Run(R"(Scroll to SVG element(*;"oShape";"nosuch"))" "\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 0);
  EXPECT_EQ(ScrolledDown(), 10);
}

TEST_F(SVGObjectCommands, ScrollingToAnElementTakesBothDirectionsAndShowsAWideElementsLeftAndTop) {
  VFormObject_Picture* wide = Field("oWide");
  ASSERT_NE(wide, nullptr);
  const nexa::VRect& frame = wide->GetViewer()->GetArea()->GetBounds();
  const nexa::sLONG w = nexa::sLONG(frame.GetWidth()), h = nexa::sLONG(frame.GetHeight());
  ASSERT_GT(w, 40);
  ASSERT_GT(h, 40);
  struct Case {
    const char* id;
    nexa::sLONG margin, fromX, fromY;
    nexa::sLONG toX, toY;  // before subtracting the visible width and height when marked so
    bool lessWidth, lessHeight;
  };
  const Case cases[] = {
      // In view already: nothing moves.
      {"near", 4, 0, 0, 0, 0, false, false},
      // Far right: across only, its right edge and margin to the frame's right.
      {"east", 4, 0, 0, 334, 0, true, false},
      {"east", 0, 0, 0, 330, 0, true, false},
      // Far right and down: both ways.
      {"corner", 0, 0, 0, 370, 380, true, true},
      // Wider than the frame: its left edge shows, not its right; down to its bottom.
      {"band", 0, 0, 0, 40, 230, false, true},
      // Larger than the frame on every side from the middle: its left and top edges show.
      {"most", 0, 100, 100, 20, 20, false, false},
      // Back up and left to the corner, with the margin.
      {"near", 4, 100, 100, 6, 6, false, false},
      // The margin stops at the picture's edges.
      {"near", 20, 100, 100, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " margin " + std::to_string(c.margin) + " from " + std::to_string(c.fromX) + "," +
                 std::to_string(c.fromY));
    wide->SetScrollPosition(c.fromY, c.fromX, true);
    ASSERT_EQ(db->Run(std::string(R"(Scroll to SVG element(*;"oWide";")") + c.id + "\";" + std::to_string(c.margin) +
                      ")\rvOK:=OK"),
              0);
    EXPECT_EQ(db->Number("vOK"), 1);
    nexa::sLONG x = -1, y = -1;
    wide->GetScrollPosition(&y, &x);
    EXPECT_EQ(x, c.toX - (c.lessWidth ? w : 0));
    EXPECT_EQ(y, c.toY - (c.lessHeight ? h : 0));
  }
  // Shown twice its size, the picture's elements are placed through its matrix: "east" ends at
  // 660 across and 80 down.
  ASSERT_EQ(db->Run("Transform picture(vWide;1;2;2)"), 0);
  UpdateFormObjects(*Controller()->GetFormContext());
  wide->SetScrollPosition(0, 0, true);
  ASSERT_EQ(db->Run(R"(Scroll to SVG element(*;"oWide";"east";0))"), 0);
  nexa::sLONG x = -1, y = -1;
  wide->GetScrollPosition(&y, &x);
  EXPECT_EQ(x, 660 - w);
  EXPECT_EQ(y, 80 - h);
}

TEST_F(SVGObjectCommands, AFieldThatDoesNotScrollStaysAsItIs) {
  VFormObject_Picture* fit = Field("oFit");
  VFormObject_Picture* wide = Field("oWide");
  ASSERT_NE(fit, nullptr);
  ASSERT_NE(wide, nullptr);
  ASSERT_EQ(db->Run(R"(Scroll to SVG element(*;"oFit";"corner"))" "\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 0);
  nexa::sLONG x = -1, y = -1;
  fit->GetScrollPosition(&y, &x);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // Designated with the fields that scroll, only the one whose picture holds the element moves.
  ASSERT_EQ(db->Run(R"(Scroll to SVG element(*;"o@";"far"))" "\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_GT(ScrolledDown(), 0);
  fit->GetScrollPosition(&y, &x);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  wide->GetScrollPosition(&y, &x);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST_F(SVGObjectCommands, AStarThroughAnObjectSetsNothingAndShowsThePictureAgain) {
  ASSERT_EQ(db->Run(R"(Set SVG attribute(*;"oShape";"c1";"fill";"#00FF00"))"), 0);
  ASSERT_EQ(Shown(30, 30), "#00FF00");
  // The object's own change gives way to its picture, which stays as it was.
  ASSERT_EQ(db->Run(R"(Set SVG attribute(*;"oShape";"c1";"fill";"#0000FF";*))" "\rvOK:=OK\r"
                    R"(Get SVG attribute(vShape;"c1";"fill";vKept))" "\r"
                    R"(Get SVG attribute(*;"oShape";"c1";"fill";vShown))"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Text("vKept"), "red");
  EXPECT_EQ(db->Text("vShown"), "red");
  EXPECT_EQ(Shown(30, 30), "#FF0000");
}

TEST_F(SVGObjectCommands, TheObjectsChangeIsDroppedWhenTheVariableTakesAnotherPicture) {
  ASSERT_EQ(db->Run(R"(Set SVG attribute(*;"oShape";"c1";"fill";"#00FF00"))"), 0);
  ASSERT_EQ(Shown(30, 30), "#00FF00");
  ASSERT_EQ(db->Run("vOther:=vShape\rSet SVG attribute(vOther;\"c1\";\"stroke\";\"black\";*)\rvShape:=vOther\r"
                    R"(Get SVG attribute(*;"oShape";"c1";"fill";vShown))"),
            0);
  EXPECT_EQ(db->Text("vShown"), "red");
  // The form's next update pass shows the new picture, not the change made to the old one.
  UpdateFormObjects(*Controller()->GetFormContext());
  EXPECT_EQ(Shown(30, 30), "#FF0000");
}

TEST_F(SVGObjectCommands, AnObjectsPointIsTakenBackThroughItsPicturesScale) {
  // Scaled twice, the circle's centre shows at (60, 60) and (26, 26) misses it.
  ASSERT_EQ(db->Run("Transform picture(vShape;1;2;2)\r"
                    R"(vScaled:=SVG element at point(*;"oShape";60;60))" "\r"
                    R"(vMissed:=SVG element at point(*;"oShape";26;26))"),
            0);
  EXPECT_EQ(db->Text("vScaled"), "c1");
  EXPECT_EQ(db->Text("vMissed"), "");
}
