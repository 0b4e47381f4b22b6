// The batch program's side of a conversion: progress on a terminal, and a bounded wait that an
// interrupt stops.
#pragma once

#include <chrono>

#include "pipeline/mesh_commands.h"

namespace skyloom {

// Progress lines go to stderr when `showProgress` (stderr is a terminal). Once `waitLimit` has
// passed since the wait for the mesher began, the run is stopped and fails; a signal caught by an
// InterruptWatch stops it too (the run ends cancelled), and the steps after it. Nothing is shown.
MeshCommandHost BatchHost(bool showProgress, std::chrono::seconds waitLimit);

}  // namespace skyloom
