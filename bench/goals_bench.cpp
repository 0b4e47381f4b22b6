// The speed goals of picture to BTG, each as a ratio of times taken in this one run, in turns:
//   - skyloom-batch end to end (colour picture in, BTG out) against hmm's whole process on the
//     same picture in grey (PNG in, STL out): at most 1x at 8000 and 30000 vertices, 2x at 1000;
//   - the terra process against hmm's: at least 3x faster at 1000, 8000 and 30000 vertices;
//   - the window's Generate BTG at 30000 vertices (no start-up) against the terra process alone
//     on the same map: at most 1.5x.
// hmm is a peer program, not part of the project: it is used when HMM names it or it is on the
// PATH, and its rows are left out otherwise. The picture is a generated 1024 x 1024 photograph of
// a nebula, or the file SKYLOOM_GOALS_PICTURE names. Each time is the median of several calls,
// taken in turns, as other work may share the machine. (terra's meshing against delatin is in
// bench/terra/compare, the -j gain in bench/batch/compare.)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "mesh/mesh_tables.h"

extern char** environ;

namespace skyloom {
namespace {

constexpr int kTargets[] = {1000, 8000, 30000};
// Calls of each program per target, in turns: the median of 7 is steady on a busy machine.
constexpr int kRounds = 7;

namespace fs = std::filesystem;

// A program folder of its own holding copies of the programs, as a user's would.
fs::path MakeFolder() {
  const fs::path folder = fs::temp_directory_path() / "skyloom-bench-goals";
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const char* program : {"skyloom-batch", "terra", "waitmark.exe"})
    fs::copy_file(fs::path(SKYLOOM_BIN_DIR) / program, folder / program);
  return folder;
}

// A nebula as a camera would take it: soft clouds of three hues over black, stars, grain.
QImage Photograph() {
  constexpr int kSide = 1024;
  QImage picture(kSide, kSide, QImage::Format_RGB32);
  std::mt19937 random(7);
  std::normal_distribution<double> grain(0.0, 3.0);
  struct Cloud {
    double x, y, radius, red, green, blue;
  };
  const Cloud clouds[] = {
      {380, 420, 260, 220, 90, 140}, {700, 560, 180, 80, 140, 230}, {520, 760, 140, 240, 200, 120}};
  for (int y = 0; y < kSide; ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < kSide; ++x) {
      double rgb[3] = {0, 0, 0};
      for (const Cloud& c : clouds) {
        const double d2 = (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y);
        const double glow = std::exp(-d2 / (2 * c.radius * c.radius)) *
                            (0.7 + 0.3 * std::sin(x * 0.021 + y * 0.013) * std::cos(y * 0.017));
        rgb[0] += c.red * glow;
        rgb[1] += c.green * glow;
        rgb[2] += c.blue * glow;
      }
      const auto channel = [&](double v) {
        return std::clamp(static_cast<int>(std::lround(v + grain(random))), 0, 255);
      };
      row[x] = qRgb(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]));
    }
  }
  for (int star = 0; star < 2500; ++star) {
    const int x = static_cast<int>(random() % kSide), y = static_cast<int>(random() % kSide);
    const int level = 120 + static_cast<int>(random() % 136);
    picture.setPixel(x, y, qRgb(level, level, level));
  }
  return picture;
}

// Runs `arguments` (the program first) in `folder`, output discarded; the seconds it took, or
// -1 when it could not start or failed.
double Seconds(const fs::path& folder, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const fs::path here = fs::current_path();
  fs::current_path(folder);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  fs::current_path(here);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The peer, when it is there: HMM, or hmm on the PATH.
std::string FindHmm() {
  if (const char* named = std::getenv("HMM"); named != nullptr && *named != '\0') return named;
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const fs::path candidate = fs::path(rest.substr(0, colon)) / "hmm";
    if (fs::exists(candidate)) return candidate.string();
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
  }
  return "";
}

void Goal(const char* what, double ratio, double most) {
  std::printf("  %-58s %6.2fx  goal at most %.2fx  %s\n", what, ratio, most,
              ratio <= most ? "met" : "NOT MET");
}

int Run() {
  const fs::path folder = MakeFolder();
  const char* given = std::getenv("SKYLOOM_GOALS_PICTURE");
  const fs::path picture = given != nullptr ? fs::path(given) : folder / "photograph.jpg";
  if (given == nullptr) Photograph().save(QString::fromStdString(picture.string()), "JPG", 92);
  const fs::path grey = folder / "grey.png";
  QImage(QString::fromStdString(picture.string()))
      .convertToFormat(QImage::Format_Grayscale8)
      .save(QString::fromStdString(grey.string()));
  const std::string hmm = FindHmm();

  // The window, on the built-in picture, in a folder of its own.
  const fs::path windowFolder = folder / "window";
  fs::create_directories(windowFolder);
  for (const char* program : {"terra", "waitmark.exe"})
    fs::copy_file(folder / program, windowFolder / program);
  frmMain window;
  window.Load();
  window.SetWorkFolder(windowFolder);
  window.show();
  QAction* generate = window.findChild<QAction*>("mnuFileClose");

  std::printf("picture %s; hmm %s; medians of %d calls taken in turns\n",
              picture.filename().string().c_str(), hmm.empty() ? "not found" : hmm.c_str(),
              kRounds);
  std::printf("%8s %14s %14s %14s %16s %16s\n", "vertices", "batch (ms)", "terra (ms)", "hmm (ms)",
              "window Generate", "terra, its map");
  bool failed = false;
  for (const int target : kTargets) {
    const std::string points = std::to_string(target);
    std::vector<double> batch, terra, peer, windowTimes, windowTerra;
    for (int round = 0; round < kRounds; ++round) {
      batch.push_back(Seconds(folder, {(folder / "skyloom-batch").string(), "-p", points,
                                       picture.string(), "out.BTG"}));
      terra.push_back(
          Seconds(folder, {"./terra", "-p", points, "-o", "alone.obj", "obj", "temp.pgm"}));
      if (!hmm.empty())
        peer.push_back(Seconds(folder, {hmm, grey.string(), "out.stl", "-z", "1", "-p", points}));
      if (target == 30000) {
        window.findChild<QLineEdit*>("Text1")->setText(QString::number(target));
        const auto start = std::chrono::steady_clock::now();
        generate->trigger();
        QCoreApplication::processEvents();  // the paint of the mesh that follows the command
        windowTimes.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        windowTerra.push_back(
            Seconds(windowFolder, {"./terra", "-p", points, "-o", "alone.obj", "obj", "temp.pgm"}));
      }
    }
    for (const auto* times : {&batch, &terra, &peer, &windowTerra})
      failed = failed || std::count(times->begin(), times->end(), -1.0) > 0;
    const auto ms = [](const std::vector<double>& times) {
      return times.empty() ? std::string("-") : std::to_string(Median(times) * 1000).substr(0, 7);
    };
    std::printf("%8d %14s %14s %14s %16s %16s\n", target, ms(batch).c_str(), ms(terra).c_str(),
                ms(peer).c_str(), ms(windowTimes).c_str(), ms(windowTerra).c_str());
    if (!peer.empty()) {
      const double most = target == 1000 ? 2.0 : 1.0;
      Goal(("skyloom-batch against hmm, " + points).c_str(), Median(batch) / Median(peer), most);
      Goal(("terra process against hmm, " + points).c_str(), Median(terra) / Median(peer),
           1.0 / 3.0);
    }
    if (!windowTimes.empty())
      Goal("window Generate BTG against terra alone, 30000",
           Median(windowTimes) / Median(windowTerra), 1.5);
  }
  if (failed) std::printf("a program failed: the times above are not to be trusted\n");
  return failed ? 1 : 0;
}

}  // namespace
}  // namespace skyloom

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return skyloom::Run();
}
