#include "runtime/processinfo.h"

#include "app/base/VQzEventQueue.h"
#include "app/base/VQzMenuBar.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTaskMgr.h"

processinfo::processinfo(nexa::VTask* task, QzProcessProc procedure, void* procedureData, nexa::sLONG sliceUnits,
                         nexa::uWORD resFile)
    : resumeTicks(nexa::VSystem::GetCurrentTicks()),
      procedure(procedure),
      procedureData(procedureData),
      task(task),
      sliceUnits(sliceUnits),
      eventQueue(std::make_unique<VQzEventQueue>()),
      resFile(resFile) {}

processinfo::~processinfo() {
  pendingMessage = nullptr;
  ReleaseMenuBar(menuBar);
  currentEvent = nullptr;
  eventQueue.reset();
  if (task && task->GetStyle() == nexa::eTaskStyleFiber) nexa::VTaskMgr::Get()->FiberStoppedBeingScheduled(task.Get());
  task = nullptr;
}

VQzMenuBar* processinfo::GetMenuBar() {
  if (!menuBar) menuBar = new VQzMenuBar();
  return menuBar;
}
