// The system's side of the clock (one file per system): the real clock the
// programs run on. Inside the platform layer only.
#pragma once
#include "platform/clock.hpp"

namespace platform {

// The clock of the running program, anchored at start to the local time of day.
Clock& system_clock();

}  // namespace platform
