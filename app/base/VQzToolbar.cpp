#include "app/base/VQzToolbar.h"

namespace {

std::unique_ptr<VQzToolbar>& DesignToolbar() {
  static std::unique_ptr<VQzToolbar> toolbar;
  return toolbar;
}

}  // namespace

VQzToolbar* GetDesignToolbar() {
  std::unique_ptr<VQzToolbar>& toolbar = DesignToolbar();
  if (!toolbar) toolbar = std::make_unique<VQzToolbar>();
  return toolbar.get();
}

void InstallDesignToolbar(std::unique_ptr<VQzToolbar> toolbar) { DesignToolbar() = std::move(toolbar); }
