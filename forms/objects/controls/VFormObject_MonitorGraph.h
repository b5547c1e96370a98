#pragma once
// The graph of a server monitor's window (a component area named "!mogr", or without a name): a
// series of values drawn as a line over a scale, newest on the right. The monitor window finds the
// object by name, tells it which graph it is and feeds it its values; a click raises event 4.
#include <vector>

#include "forms/objects/VFormObject.h"

class VFormObject_MonitorGraph : public VFormObject {
 public:
  VFormObject_MonitorGraph(VFormContext* context, VObjectRecord* record, nexa::sLONG page);

  nexa::sLONG GetObjectType() const override { return 38; }
  bool IsActiveKind() const override { return true; }
  bool CanTakeFocus(nexa::sLONG) const override { return false; }
  void SetGraphKind(nexa::sLONG kind) { fGraphKind = kind; }
  nexa::sLONG GetGraphKind() const { return fGraphKind; }
  // The values and the value the graph's top stands for (0: the largest value).
  void SetSeries(const std::vector<double>& values, double scale);
  void Draw(nexa::VGraphicContext* gc, nexa::sLONG mode) override;
  void MouseDown(const VFormMouseEvent& event) override;

 private:
  nexa::sLONG fGraphKind = 0;
  std::vector<double> fValues;
  double fScale = 0;
};
