// Dragging a form's window by the mouse from a method: the window follows the moves of the press
// the form received, by whole pixels, until the release; a drag asked after the release is refused.
#include <gtest/gtest.h>

#include "forms/input/tests/FormSessionFixture.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServerKeys.h"

using namespace nexa;

namespace {

const char* kWindowDragStructure = R"(<base name="Drag" uuid="5A1E0C0DE0000000000000000000F1FB">
  <table name="Person"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

// A handle (a picture, whose click comes with the press) that drags the window; a button that asks
// for a drag when it is clicked, after its release.
const char* kMoverForm = R"({"name": "Mover", "width": 200, "height": 100,
  "pages": [{"objects": [
    {"class": "variable", "name": "vHandle", "rect": [10, 10, 30, 190], "variable": "vHandle", "type": "picture",
     "events": ["clicked"]},
    {"class": "button", "name": "bLate", "rect": [50, 10, 72, 100], "variable": "bLate", "title": "Late",
     "events": ["clicked"]}]}]})";
const char* kDragMethod = "Drag window\rvDrags:=vDrags+1";

class WindowDrag : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kWindowDragStructure, {{"forms/Mover.json", kMoverForm},
                             {"forms/Mover.vHandle.txt", kDragMethod},
                             {"forms/Mover.bLate.txt", kDragMethod}});
  }
  void TearDown() override { CloseSession(); }
  VPoint Pos() { return VWindow::FindByNativeWindow(Front()).GetPos(); }
};

TEST_F(WindowDrag, ThePressedHandleDragsTheWindowUntilTheRelease) {
  VPoint start, moved, released, late;
  actions.push_back([&] {
    start = Pos();
    server.InjectMouseButton(Front(), 20, 20, kWSButtonLeft, true, 0);
  });
  actions.push_back([&] { server.InjectMouseMove(Front(), 50, 35); });
  actions.push_back([&] {
    moved = Pos();
    // The window went with the mouse: the mouse is over the same point of it again.
    server.InjectMouseButton(Front(), 20, 20, kWSButtonLeft, false, 0);
  });
  actions.push_back([&] { server.InjectMouseMove(Front(), 90, 90); });
  actions.push_back([&] {
    released = Pos();
    // The button's click comes with its release: its drag is refused and nothing follows.
    server.InjectClick(Front(), 40, 60);
  });
  actions.push_back([&] { server.InjectMouseMove(Front(), 150, 90); });
  actions.push_back([&] {
    late = Pos();
    server.InjectKey(kKeyEscape, 0);
  });
  ASSERT_EQ(db->Run("vDrags:=0\rForm dialog(\"Mover\")"), 0);
  EXPECT_EQ(db->Number("vDrags"), 2) << "both methods ran";
  EXPECT_EQ(moved.GetX() - start.GetX(), 30);
  EXPECT_EQ(moved.GetY() - start.GetY(), 15);
  EXPECT_EQ(released.GetX(), moved.GetX()) << "the release ends the drag";
  EXPECT_EQ(late.GetX(), released.GetX());
  EXPECT_EQ(late.GetY(), released.GetY());
}

}  // namespace
