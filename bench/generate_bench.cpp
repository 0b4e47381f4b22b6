// Generate BTG end to end, in the window (offscreen) and through skyloom-batch, with the real
// mesher, and the steps it is made of: the mesher run (terra, waitmark.exe and the flag poll)
// and Redraw Mesh (read, repaint, colour, cull, overlay). The export alone is in export_bench.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <filesystem>
#include <memory>

#include "app/main_window.h"
#include "mesh/height_map.h"
#include "mesh/mesh_tables.h"
#include "mesh/mesher_run.h"
#include "platform/command_file.h"

namespace skyloom {
namespace {

// A program folder of its own holding copies of the programs, as a user's would.
const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "skyloom-bench-generate";
    std::filesystem::create_directories(path);
    for (const char* program : {"skyloom-batch", "terra", "waitmark.exe"}) {
      std::filesystem::copy_file(std::filesystem::path(SKYLOOM_BIN_DIR) / program, path / program,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    return path;
  }();
  return folder;
}

// The main window shared by the benchmarks; main closes it before the application ends.
std::unique_ptr<frmMain> sharedWindow;

// The main window with the built-in picture, working in Folder().
frmMain& Window(int vertexTarget) {
  if (!sharedWindow) {
    sharedWindow = std::make_unique<frmMain>();
    sharedWindow->Load();
    sharedWindow->SetWorkFolder(Folder());
    sharedWindow->show();
  }
  sharedWindow->findChild<QLineEdit*>("Text1")->setText(QString::number(vertexTarget));
  return *sharedWindow;
}

void WindowGenerate(benchmark::State& state) {
  frmMain& window = Window(static_cast<int>(state.range(0)));
  QAction* generate = window.findChild<QAction*>("mnuFileClose");
  for (auto _ : state) generate->trigger();
  state.counters["vertices"] = Mesh().vertexCount;
  state.counters["faces"] = Mesh().faceCount;
}

void MesherRun(benchmark::State& state) {
  frmMain& window = Window(static_cast<int>(state.range(0)));
  if (!ExportHeightMap(window.previewColors(), Folder(), {}).ok()) state.SkipWithError("export");
  const std::unique_ptr<FolderLock> lock = SystemProcesses().TryLock(Folder()).lock;
  if (lock == nullptr) state.SkipWithError("program folder busy");
  for (auto _ : state) {
    if (lock == nullptr || !RunMesherAndWait(*lock, Folder(), state.range(0), {}).status.ok()) {
      state.SkipWithError("mesher run failed");
    }
  }
}

void WindowRedraw(benchmark::State& state) {
  frmMain& window = Window(static_cast<int>(state.range(0)));
  window.findChild<QAction*>("mnuFileClose")->trigger();
  for (auto _ : state) window.Command2_Click();
  state.counters["faces"] = Mesh().faceCount;
}

void BatchGenerate(benchmark::State& state) {
  const QString picture = QString::fromStdString((Folder() / "default.png").string());
  Window(1000).previewRaster().raster().save(picture);
  for (auto _ : state) {
    QProcess batch;
    batch.start(QString::fromStdString((Folder() / "skyloom-batch").string()),
                {"-p", QString::number(state.range(0)), picture,
                 QString::fromStdString((Folder() / "out.BTG").string())});
    if (!batch.waitForFinished(60000) || batch.exitCode() != 0) state.SkipWithError("batch failed");
  }
}

BENCHMARK(WindowGenerate)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(MesherRun)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(WindowRedraw)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BatchGenerate)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace skyloom

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  skyloom::sharedWindow.reset();
  return 0;
}
