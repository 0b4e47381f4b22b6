// One picture to one BTG file, and a BTG file read back, as pipelines of named steps.
#include "pipeline/conversion.h"

#include <exception>
#include <functional>
#include <future>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "btg/btg_reader.h"
#include "btg/btg_writer.h"
#include "mesh/mesh_tables.h"
#include "mesh/plain_mesh.h"
#include "pipeline/picture_preparation.h"
#include "platform/picture_desk.h"
#include "platform/png_files.h"
#include "platform/safe_save.h"

namespace skyloom {
namespace {

// What a stopped conversion had saved by then: a description of each file ("the render r.png"),
// in the order they were written.
using SavedFiles = std::vector<std::string>;

// The failure of a conversion stopped by a signal, `what` ("Interrupted", or "Interrupted: the
// mesher was stopped") with what had been saved: "Interrupted: nothing was saved.", or "...; only
// the prepared picture p.png was saved.". Nothing is written after it.
Status Interrupted(const SavedFiles& saved, const std::string& stopped = "") {
  if (saved.empty()) {
    return Status::Error(stopped.empty() ? "Interrupted: nothing was saved."
                                         : "Interrupted: " + stopped + ".");
  }
  std::string message = "Interrupted: " + (stopped.empty() ? "" : stopped + "; ") + "only ";
  for (std::size_t i = 0; i < saved.size(); ++i) {
    message += (i == 0 ? "" : i + 1 == saved.size() ? " and " : ", ") + saved[i];
  }
  return Status::Error(message + (saved.size() == 1 ? " was saved." : " were saved."));
}

// Prepare Picture's Apply, and the prepared picture saved, or the loaded picture shown as it is.
// The prepared picture is saved before anything is meshed, so a PNG that cannot be written leaves
// the output as it was; a signal before it saves nothing. Memory that runs out on the way fails
// as a picture too large for it; no exception leaves the step.
Status ShowPicture(const ConversionRequest& request, const std::function<bool()>& interrupted,
                   PictureDesk* desk, SavedFiles* saved) {
  if (!request.prepare) return desk->ShowLoaded();
  const Status tooLarge =
      Status::BadInput(request.picture + ": the picture is too large for memory");
  try {
    // The loaded picture comes out empty when memory runs out on the way.
    const Picture loaded = desk->Loaded();
    if (loaded.empty()) return tooLarge;
    const Result<PreparedPicture> prepared = PreparePictureInModule(loaded, *request.prepare);
    if (!prepared.ok()) return prepared.status();
    if (!request.savePrepared.empty()) {
      if (interrupted()) return Interrupted(*saved);
      const Status written = SavePng(prepared->picture, request.savePrepared);
      if (!written.ok())
        return Status::Error("Could not save the prepared picture: " + written.message());
      saved->push_back("the prepared picture " + request.savePrepared);
    }
    return desk->Show(prepared->picture);
  } catch (const std::bad_alloc&) {
    return tooLarge;
  } catch (const std::exception& error) {
    return Status::Error("Could not prepare the picture: " + std::string(error.what()));
  }
}

}  // namespace

Result<ConvertedMesh> ConvertPicture(const ConversionRequest& request, const MeshCommandHost& host,
                                     FolderProcesses& processes) {
  const auto interrupted = [&host] {
    return host.wait.cancelRequested && host.wait.cancelRequested();
  };
  // Load Image, and Prepare Picture's Apply.
  SavedFiles saved;
  PictureDesk desk;
  if (const Status loaded = desk.Load(request.picture, interrupted); !loaded.ok()) return loaded;
  if (const Status shown = ShowPicture(request, interrupted, &desk, &saved); !shown.ok())
    return shown;

  // Generate BTG, or the reading half of Redraw Mesh.
  const RunOutcome result =
      request.redraw ? RedrawMesh(desk.Colors(), host, request.workFolder, request.quality)
                     : GenerateBtg(desk.Colors(), host, request.workFolder, request.vertexTarget,
                                   processes, IfFolderBusy::kWait, request.quality);
  if (!result.status.ok()) return result.status;
  if (result.end == RunEnd::kCancelled) return Interrupted(saved, "the mesher was stopped");
  if (!HasMesh()) return Status::Error(" No Mesh to save ");
  if (interrupted()) return Interrupted(saved);

  // The render against the picture, and its files: before the save, so that a render file that
  // cannot be written leaves the output as it was. Without such files nothing written depends on
  // the figures: they are measured on a second thread while the BTG file is saved, which mostly
  // waits on the disk.
  const PlainMesh mesh = CopyMeshTables();
  MeshFigures figures;
  std::future<MeshFigures> measuring;
  if (AnyViewFile(request.views)) {
    const RgbImage shown = desk.Shown();
    figures = MeasureMesh(mesh, &shown);
    const Status written = SaveViewFiles(mesh, figures, &shown, request.views, interrupted, &saved);
    if (interrupted()) return Interrupted(saved);
    if (!written.ok()) return written;
  } else {
    measuring = std::async(std::launch::async | std::launch::deferred, [&mesh, &desk] {
      const RgbImage shown = desk.Shown();
      return MeasureMesh(mesh, &shown);
    });
  }

  // Save BTG As.
  if (interrupted()) return Interrupted(saved);
  const Status btg = WriteBtgFile(request.output, mesh, SystemOutputFiles());
  if (!btg.ok()) return Status::Error(" Could not save the BTG file: " + btg.message());
  if (measuring.valid()) figures = measuring.get();

  // BTG Mesh Properties.
  return ConvertedMesh{Mesh().vertexCount, Mesh().faceCount, figures.error.psnr, figures.seam,
                       figures.poles};
}

std::string PreparedPicturePath(const std::string& folder, const std::string& output) {
  return (std::filesystem::path(folder) / std::filesystem::path(output).stem().concat(".png"))
      .string();
}

Result<ShownBtg> ShowBtgFile(const std::string& btgFile, const std::string& picture,
                             const ViewFiles& views) {
  BtgContents contents;
  // A file that cannot be read fails the call, not its usage: it is never bad input.
  if (const Status read = ReadBtgFile(btgFile, &contents); !read.ok())
    return Status::Error(read.message());

  // The picture to compare with, as the window would show it.
  RgbImage shown;
  if (!picture.empty()) {
    PictureDesk desk;
    if (const Status loaded = desk.Load(picture, {}); !loaded.ok()) return loaded;
    if (const Status held = desk.ShowLoaded(); !held.ok()) return held;
    shown = desk.Shown();
  }
  const RgbImage* against = picture.empty() ? nullptr : &shown;

  ShownBtg result;
  result.figures = MeasureMesh(contents.mesh, against);
  if (const Status written = SaveViewFiles(contents.mesh, result.figures, against, views);
      !written.ok())
    return written;
  result.vertexCount = contents.mesh.vertices.size();
  result.faceCount = contents.mesh.faces.size();
  result.fileSize = contents.fileSize;
  result.hasPicture = against != nullptr;
  result.notes = std::move(contents.notes);
  return result;
}

}  // namespace skyloom
