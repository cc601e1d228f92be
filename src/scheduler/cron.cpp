#include "scheduler/engine.h"

namespace telvix::scheduler {

// Cron schedules are accepted but nothing computes them yet, so the run ends as it begins.
void Engine::runCron() {
    if (auto cancel = stopNoWait("cron mode")) {
        cancel();
    }
}

}  // namespace telvix::scheduler
