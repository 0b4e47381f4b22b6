// Modules that come with the programs and are opened only when their work is asked for, so that
// the libraries under them are not loaded at every start.
#pragma once

#include <string>

#include "mesh/status.h"

namespace skyloom {

// The address of the exported name `name` in the module file `module` (a bare file name, such as
// "libskyloom-prepare.so"). The module is looked for beside the running program's executable (the
// installed folder, or build/bin), else in the folder SKYLOOM_MODULE_DIR names, which the tests set
// to build/bin for their own programs and the copies they run elsewhere. It is opened once and
// stays loaded until the process ends; later calls find it open. Safe to call from any thread. A
// module that is missing or cannot be loaded, or lacks the name, gives an error naming the module
// and the loader's reason.
Result<void*> FindInModule(const std::string& module, const std::string& name);

}  // namespace skyloom
