// Comparing the files of a call by identity.
#include "batch/same_files.h"

#include <utility>

#include "platform/safe_save.h"

namespace skyloom {

Status CheckOutputsApart(const std::vector<CallFile>& inputs,
                         const std::vector<CallFile>& outputs) {
  std::vector<std::pair<FileIdentity, const CallFile*>> seen;
  for (const CallFile& input : inputs) {
    // One that cannot be followed is never a file an output could be.
    if (const Result<FileIdentity> identity = IdentifyFile(input.name); identity.ok()) {
      seen.emplace_back(identity.value(), &input);
    }
  }
  for (const CallFile& output : outputs) {
    const Result<FileIdentity> identity = IdentifyFile(output.name);
    if (!identity.ok()) continue;  // a circle of links: the save says so, in its own words
    for (const auto& [other, file] : seen) {
      if (other == identity.value()) {
        return Status::BadInput(file->role + " and " + output.role + " are the same file");
      }
    }
    seen.emplace_back(identity.value(), &output);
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
