#pragma once
// The tips plug-ins show over parts of their areas (host selector 305): a short text over a
// rectangle of the window the plug-in draws in, by value (the host takes no addresses). The tip
// goes to the window layer's tip service; every tip shown is also kept in a short record, which
// is all there is to see of it when no window server runs.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/fundus/VString.h"
#include "plugins/sdk/QzPluginInterface.h"

struct PluginTip {
  nexa::VString text;
  std::array<int32_t, 4> rect{};  // top, left, bottom, right in window pixels
  bool inWindow = false;           // the window layer showed it
};

// Longest tip a plug-in shows; longer texts are cut.
constexpr int32_t kPluginTipMaxLength = 81;

// Shows a tip; 0, or -1 when the text is empty or the rectangle is not one.
int16_t ShowPluginTip(const nexa::VString& text, const std::array<int32_t, 4>& rect);
// While disabled (257), a tip asked for is not shown and the ask answers 0.
void SetPluginTipsEnabled(bool enabled);
bool ArePluginTipsEnabled();
// The tips shown, oldest first (the last few only).
std::vector<PluginTip> GetShownPluginTips();
void ClearShownPluginTips();
