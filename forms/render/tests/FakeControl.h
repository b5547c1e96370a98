#pragma once
// A control for the trackers and parameter blocks without a form: it keeps its value, counts
// redraws and the events it is given.
#include <string>
#include <vector>

#include "forms/render/IVIControl.h"

class FakeControl : public IVIControl {
 public:
  FakeControl(nexa::VRect rect, const char* parameters, double value)
      : rect(rect), parameters(parameters), value(value) {}

  nexa::VRect GetControlRect() const override { return rect; }
  nexa::VString GetControlParameters() const override { return parameters; }
  nexa::uLONG GetControlOptions() const override { return options; }
  double GetControlValue() const override { return value; }
  uint8_t GetControlValueType() const override { return valueType; }
  bool SetControlValue(double v) override {
    value = v;
    ++writes;
    return true;
  }
  void InvalidateControl() override { ++redraws; }
  void RaiseControlEvent(nexa::sLONG event) override { events.push_back(event); }
  bool CaptureMouse(bool capture) override {
    captured = capture && acceptsCapture;
    return acceptsCapture || !capture;
  }

  nexa::sLONG GetArraySize() const override { return nexa::sLONG(elements.size()); }
  nexa::VString GetArrayElementText(nexa::sLONG element) const override {
    return nexa::VString(elements.at(size_t(element - 1)).c_str());
  }
  nexa::sLONG GetArraySelection() const override { return selection; }
  nexa::sLONG ChooseFromTabMenu(nexa::sLONG checked, const nexa::VRect& at) override {
    menuChecks.push_back(checked);
    menuAt = at;
    return menuChoice;
  }

  nexa::VRect rect;
  nexa::VString parameters;
  double value;
  uint8_t valueType = 1;
  nexa::uLONG options = 0;
  bool acceptsCapture = true, captured = false;
  int writes = 0, redraws = 0;
  std::vector<nexa::sLONG> events;
  std::vector<std::string> elements;
  nexa::sLONG selection = 0;
  // The tab menu answers menuChoice (0 none) and keeps the item checked and where it opened.
  nexa::sLONG menuChoice = 0;
  std::vector<nexa::sLONG> menuChecks;
  nexa::VRect menuAt;
};

// A picture button of columns by rows frames with its option bits; atOnce: a picture menu that
// opens at once.
class FakePictureButton : public FakeControl {
 public:
  FakePictureButton(nexa::sLONG c, nexa::sLONG r, nexa::uLONG o)
      : FakeControl(nexa::VRect(0, 0, 40, 40), "", 0), columns(c), rows(r), opts(o) {}
  bool GetPictureButtonSettings(nexa::sLONG& outColumns, nexa::sLONG& outRows, nexa::uLONG& outOptions,
                                bool& outAtOnce) const override {
    outColumns = columns;
    outRows = rows;
    outOptions = opts;
    outAtOnce = atOnce;
    return true;
  }
  bool IsShiftKeyDown() const override { return shift; }
  nexa::sLONG columns, rows;
  nexa::uLONG opts;
  bool atOnce = false, shift = false;
};
