// Comparing the files of a call by identity.
#include "batch/same_files.h"

#include <optional>
#include <utility>

#include "mesh/output_file.h"

namespace skyloom {

Status CheckOutputsApart(const std::vector<CallFile>& inputs,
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
      if (other == *identity) {
        return Status::BadInput(file->role + " and " + output.role + " are the same file");
      }
    }
    seen.emplace_back(*identity, &output);
  }
  return Status::Ok();
}

Status CheckOutputsApart(const Options& options) {
  std::vector<CallFile> inputs, outputs;
  auto add = [](std::vector<CallFile>* files, const std::string& name, const char* what) {
    if (!name.empty()) files->push_back({name, what + (" " + name)});
  };
  add(&inputs, options.showFile, "--show FILE.BTG");
  for (const std::string& picture : options.pictures) add(&inputs, picture, "PICTURE");
  add(&outputs, options.output, "OUTPUT");
  add(&outputs, options.renderPng, "--render PNG");
  add(&outputs, options.errorsPng, "--errors PNG");
  // With -o it names a folder; each picture's is checked with the batch's outputs.
  if (options.outputFolder.empty()) add(&outputs, options.savePrepared, "--save-prepared PNG");
  add(&outputs, options.sphereFiles.gameViewPng, "--game-view PNG");
  add(&outputs, options.sphereFiles.panoramaPng, "--panorama PNG");
  return CheckOutputsApart(inputs, outputs);
}

}  // namespace skyloom
