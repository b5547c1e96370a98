#pragma once
// The business graph of a process: its data and settings as the graph commands left them, turned
// into the graph data document that the graph stylesheets of the XSL folder transform into SVG.
// Dates and times are held as milliseconds from 1 January 1970 UTC, durations as milliseconds.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"
#include "platform/fundus/VObject.h"

struct CommandCall;
class XSLTCommands;

namespace nexa {
class VPicture;
}

// Kinds of the values of an axis.
enum EGraphValueKind : uint8_t {
  kGraphText = 0,
  kGraphDateTime = 1,
  kGraphDuration = 2,
  kGraphNumber = 3,
  kGraphOther = 4,
};

struct GraphValue {
  uint8_t kind = kGraphNumber;
  double number = 0;  // a number, or the milliseconds of a date and time or a duration
  std::string text;   // UTF-8
};

// One axis while the document is built: its kind, bounds (each automatic or given), the step of
// its grid and the range it spans, numbers or milliseconds as the kind holds them.
struct GraphAxis {
  uint8_t kind = kGraphNumber;
  bool autoMin = true, autoMax = true;
  double min = 0, max = 0;
  double step = 0, range = 0;
  nexa::sLONG gridCount = 10;
};

// The grid step and the final bounds of the axis, as its kind rounds them.
void ComputeAxisRange(GraphAxis& axis, bool yAxis, nexa::sLONG graphKind);
// A value's position on the axis's scale of 0 to 4096 (a number of the y axis stays itself).
double ScaleAxisValue(const GraphAxis& axis, bool yAxis, double value);
// The values of the axis's grid lines, from its minimum to its maximum.
std::vector<double> AddAxisGridValues(const GraphAxis& axis);

class VGraphSVG : public nexa::VRefCountable {
 public:
  // What the graph commands give: the data of the drawing command, the settings of the other.
  struct Input {
    nexa::sLONG type = 0;
    std::vector<GraphValue> xValues;
    std::vector<std::vector<GraphValue>> series;
    uint8_t xType = kGraphNumber, yType = kGraphNumber;
    bool hasXMin = false, hasXMax = false, hasYMin = false, hasYMax = false;
    GraphValue xMin, xMax, yMin, yMax;
    bool xProp = false, xGrid = false, yGrid = false;
    bool hasLegend = false;
    std::vector<std::string> legend;
  };

  VGraphSVG();

  // The stylesheet's file name for the graph kind; empty when the kind has none.
  static std::string GetGraphStylesheetName(nexa::sLONG kind, bool xProportional);
  // The process's graph, made on its first use.
  static VGraphSVG* GetProcessGraphSVG(const CommandCall& call);

  // Reads the parameters of the drawing command and replaces the model; false (model kept, or
  // emptied for a kind or data it cannot draw) when they do not make a graph.
  bool SetGraphFromCommand(const CommandCall& call);
  // Reads the parameters of the settings command into the settings and the legend.
  bool SetGraphSettingsFromCommand(const CommandCall& call);
  // Data mode writes the kind, the values and their axis kinds; settings mode the settings. Both
  // replace the legend when the input has one.
  void LoadGraphData(const Input& input, bool settingsMode);
  void Clear();

  // The graph data document as XML text; false, and no document, when the model cannot be drawn.
  bool BuildGraphDocument(std::string& xml) const;
  // The document through the kind's stylesheet of the folder into an SVG picture. The settings
  // command never redraws a pie. A graph that makes a document in a folder that does not exist
  // sets `missingFolder`.
  bool RenderGraphPicture(bool settingsCommand, const std::filesystem::path& xslFolder, nexa::VPicture& out,
                          std::string* error = nullptr, bool* missingFolder = nullptr);

  nexa::sLONG GetType() const { return fType; }
  size_t CountSeries() const { return fSeries.size(); }
  const std::vector<std::string>& GetLegend() const { return fLegend; }

 protected:
  ~VGraphSVG() override;

 private:
  bool IsXProportional() const;

  nexa::sLONG fType = 0;
  bool fHasData = false;
  std::vector<GraphValue> fXValues;
  std::vector<std::vector<GraphValue>> fSeries;
  bool fHasLegend = false;
  std::vector<std::string> fLegend;
  uint8_t fXType = kGraphNumber, fYType = kGraphNumber;
  bool fHasXMin = false, fHasXMax = false, fHasYMin = false, fHasYMax = false;
  GraphValue fXMin, fXMax, fYMin, fYMax;
  bool fXProp = false, fXGrid = false, fYGrid = false;
  double fXGridSize = 0, fYGridSize = 0;  // 0 until the settings command sets them
  nexa::VRefPtr<XSLTCommands> fTransformer;
};
