#pragma once
// A plug-in area: a rectangle of a form that a plug-in draws and drives (active objects of control
// kind 11, served by the plug-in command whose name the object's format holds). The object turns
// the form's life into area events (PluginAreaEvents.h) sent to that command through the plug-in
// host: initialisation and release, pages, drawing into an offscreen copied onto the form, the
// mouse, keys and idle turns; answers of 301 become form event 19. The area variable holds the
// area reference the plug-in keeps; -2 stops every call.
#include <vector>

#include "forms/objects/controls/PluginAreaEvents.h"
#include "forms/objects/controls/VFormObject_Control.h"

class VFormObject_Plugin : public VFormObject_Control {
 public:
  VFormObject_Plugin(VFormContext* context, VObjectRecord* record, nexa::sLONG page, VDataSource* source);
  ~VFormObject_Plugin() override;

  nexa::sLONG GetObjectType() const override { return 38; }
  bool IsActiveKind() const override { return fInitialised; }
  bool CanTakeFocus(nexa::sLONG cause) const override;
  void Attach(nexa::sLONG page) override;
  void Detach(nexa::sLONG page) override;
  void Draw(nexa::VGraphicContext* gc, nexa::sLONG mode) override;
  void MouseDown(const VFormMouseEvent& event) override;
  void MouseUp(const VFormMouseEvent& event) override;
  bool KeyDown(const VFormKeyEvent& event) override;
  void Idle() override;

  // The plug-in is told the area shows (once until released) and released.
  void InitializeArea(nexa::sLONG kind);
  void DeinitializeArea();
  bool IsInitialised() const { return fInitialised; }
  nexa::sLONG GetAreaReference() const { return fAreaRef; }
  // Sends one event; false (message 4444) when no command serves the area or it was stopped.
  bool SendAreaEvent(QzAreaCommandEvent& event, const QzAreaCommandOffscreen* offscreen = nullptr);

 private:
  // The command that serves the area: found by name in the host's table (never through an
  // address a variable holds).
  bool ResolveTarget();
  QzAreaCommandRect GetAreaRect() const;

  bool fInitialised = false;
  bool fHandlesClicks = false;
  nexa::sLONG fCommandIndex = 0;
  nexa::sLONG fAreaRef = 0;
  nexa::sLONG fCallDepth = 0;
  std::vector<uint32_t> fOffscreen;
};
