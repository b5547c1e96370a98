#pragma once
// The compatibility layer's resource files, kept by the toolbox: the layer's Resource Manager
// calls reach the toolbox's one reader and writer of resource forks through this keeper.

namespace oldbox {

// Gives the layer the toolbox's keeper unless it has one: at the toolbox's start, and before
// the toolbox's own users of the layer's calls make their first.
void InstallLayerResourceFiles();

}  // namespace oldbox
