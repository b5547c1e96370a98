#pragma once
// The design tool bar, made on first use. The program opens no window for it: the plain one has
// no height and is not shown, and a request to show, hide or toggle it is taken and changes
// nothing. A tool bar with a window takes its place through InstallDesignToolbar.
#include <memory>

#include "platform/fundus/Kernel.h"

class VQzToolbar {
 public:
  virtual ~VQzToolbar() = default;
  // The height of its window in pixels; 0 without one.
  virtual nexa::sLONG GetHeight() const { return 0; }
  virtual bool IsVisible() const { return false; }
};

VQzToolbar* GetDesignToolbar();
// Replaces the design tool bar (null: the plain one again, made when next asked for).
void InstallDesignToolbar(std::unique_ptr<VQzToolbar> toolbar);
