#include "scheduler/engine.h"

namespace telvix::scheduler {

// Cron schedules are accepted but nothing computes them yet, so the run ends as it begins.
void Engine::runCron() {
    stopNoWait("cron mode").request_stop();
}

}  // namespace telvix::scheduler
