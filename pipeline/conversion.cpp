// One picture to one BTG file, and a BTG file read back, as pipelines of named steps.
#include "pipeline/conversion.h"

#include <functional>
#include <future>
#include <utility>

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

// A conversion stopped by a signal after the mesher had ended: nothing is written after it.
constexpr char kInterrupted[] = "Interrupted: nothing was saved.";

// Prepare Picture's Apply, and the prepared picture saved, or the loaded picture shown as it is.
// The prepared picture is saved before anything is meshed, so a PNG that cannot be written leaves
// the output as it was; a run `interrupted` while it was prepared saves nothing.
Status ShowPicture(const ConversionRequest& request, PictureDesk* desk,
                   const std::function<bool()>& interrupted) {
  if (!request.prepare) return desk->ShowLoaded();
  const Result<PreparedPicture> prepared = PreparePictureInModule(desk->Loaded(), *request.prepare);
  if (!prepared.ok()) return prepared.status();
  if (!request.savePrepared.empty()) {
    if (interrupted()) return Status::Error(kInterrupted);
    const Status saved = SavePng(prepared->picture, request.savePrepared);
    if (!saved.ok())
      return Status::Error("Could not save the prepared picture: " + saved.message());
  }
  return desk->Show(prepared->picture);
}

}  // namespace

Result<ConvertedMesh> ConvertPicture(const ConversionRequest& request, const MeshCommandHost& host,
                                     FolderProcesses& processes) {
  const auto interrupted = [&host] {
    return host.wait.cancelRequested && host.wait.cancelRequested();
  };
  // Load Image, and Prepare Picture's Apply.
  PictureDesk desk;
  if (const Status loaded = desk.Load(request.picture, interrupted); !loaded.ok()) return loaded;
  if (const Status shown = ShowPicture(request, &desk, interrupted); !shown.ok()) return shown;

  // Generate BTG, or the reading half of Redraw Mesh.
  const RunOutcome result =
      request.redraw ? RedrawMesh(desk.Colors(), host, request.workFolder, request.quality)
                     : GenerateBtg(desk.Colors(), host, request.workFolder, request.vertexTarget,
                                   processes, IfFolderBusy::kWait, request.quality);
  if (!result.status.ok()) return result.status;
  if (result.end == RunEnd::kCancelled)
    return Status::Error("Interrupted: the mesher was stopped.");
  if (!HasMesh()) return Status::Error(" No Mesh to save ");
  if (interrupted()) return Status::Error(kInterrupted);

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
    if (const Status written = SaveViewFiles(mesh, figures, &shown, request.views); !written.ok())
      return written;
  } else {
    measuring = std::async(std::launch::async | std::launch::deferred, [&mesh, &desk] {
      const RgbImage shown = desk.Shown();
      return MeasureMesh(mesh, &shown);
    });
  }

  // Save BTG As.
  if (interrupted()) return Status::Error(kInterrupted);
  const Status saved = WriteBtgFile(request.output, mesh, SystemOutputFiles());
  if (!saved.ok()) return Status::Error(" Could not save the BTG file: " + saved.message());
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
