// Opening a module of the programs with the dynamic loader.
#include "platform/run_time_module.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace skyloom {
namespace {

// The folder of the running executable, or an empty path where the system does not say.
std::filesystem::path ExecutableFolder() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : executable.parent_path();
}

// The folder SKYLOOM_MODULE_DIR names, or an empty path.
std::filesystem::path NamedFolder() {
  const char* named = std::getenv("SKYLOOM_MODULE_DIR");
  return named != nullptr ? std::filesystem::path(named) : std::filesystem::path();
}

}  // namespace

Result<void*> FindInModule(const std::string& module, const std::string& name) {
  std::filesystem::path file;
  for (const std::filesystem::path& folder : {ExecutableFolder(), NamedFolder()}) {
    std::error_code error;
    if (!folder.empty() && std::filesystem::exists(folder / module, error)) {
      file = folder / module;
      break;
    }
  }
  if (file.empty()) {
    return Status::Error("Could not load the module " + module + ": it is not in " +
                         ExecutableFolder().string() + " beside the program.");
  }
  // RTLD_NOW: a module whose own libraries are missing fails here, with the loader's reason,
  // rather than at the first call into it. RTLD_LOCAL: its names stay its own.
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    return Status::Error("Could not load the module " + file.string() + ": " +
                         (reason != nullptr ? reason : "the loader gave no reason"));
  }
  ::dlerror();  // clears an earlier failure, so that a null address below is told apart
  void* address = ::dlsym(handle, name.c_str());
  if (address == nullptr) {
    const char* reason = ::dlerror();
    return Status::Error("The module " + file.string() + " has no " + name + ": " +
                         (reason != nullptr ? reason : "its address is null"));
  }
  return address;
}

}  // namespace skyloom
