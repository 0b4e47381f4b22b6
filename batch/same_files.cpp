// Comparing the files of a call by identity.
#include "batch/same_files.h"

#include <optional>
#include <utility>

#include "mesh/output_file.h"

namespace skyloom {

std::string FindSharedFile(const std::vector<CallFile>& inputs,
                           const std::vector<CallFile>& outputs) {
  std::vector<std::pair<FileIdentity, const CallFile*>> seen;
  for (const CallFile& input : inputs) {
    if (const std::optional<FileIdentity> identity = IdentifyFile(input.name)) {
      seen.emplace_back(*identity, &input);
    }
  }
  for (const CallFile& output : outputs) {
    const std::optional<FileIdentity> identity = IdentifyFile(output.name);
    if (!identity) continue;  // a circle of links: the save says so
    for (const auto& [other, file] : seen) {
      if (other == *identity) return file->role + " and " + output.role + " are the same file";
    }
    seen.emplace_back(*identity, &output);
  }
  return "";
}

}  // namespace skyloom
