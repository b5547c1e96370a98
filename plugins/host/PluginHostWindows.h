#pragma once
// Host services on windows for plug-ins (420, 421, 684, 688 to 692, 380, 379, 66, 67). A window
// crosses the boundary as the number the window server knows it by (as service 262 gives it),
// never as an address: each service looks the number up among the open windows and does nothing
// for one that is not there. Numbers travel in the handle field where the interface's block has a
// window at 266 and in the first long where it has one at 272.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "plugins/sdk/QzPluginInterface.h"

class VQzPictureContainer;

// True when the selector is one of these services (the block then holds the answer).
bool DispatchWindowSelector(int16_t selector, QzHostCallBlock* block);

// The picture containers service 610 made for the toolbox, by the 32-bit number it answered in
// the first long: a 64-bit container does not fit there. Find lends the container; Take hands it
// over and forgets the number. Null for a number the host does not hold. Each belongs to the
// plug-in whose call made it (index -1: made outside any plug-in's call): it holds at most its
// latest 256 (an older number then finds nothing), and Drop lets them go when it unloads
// (kEveryPlugin: all of them).
constexpr int32_t kEveryPlugin = -2;
VQzPictureContainer* FindPluginPictureContainer(int32_t number);
std::unique_ptr<VQzPictureContainer> TakePluginPictureContainer(int32_t number);
void DropPluginPictureContainers(int32_t pluginIndex);
size_t CountPluginPictureContainers(int32_t pluginIndex);
