// The speed goals of picture to BTG, from times taken in this one run, in turns:
//   - skyloom-batch end to end (colour picture in, BTG out) against the peer mesher hmm's whole
//     process on the map skyloom meshes (the temp.pgm of the same picture as an 8-bit grey PNG,
//     `hmm -z 255 -e 0 -p N grey.png out.stl`): at most 1.5x at 1000 vertices, 1x at 8000 and
//     30000;
//   - skyloom-batch --version as a whole process: at most 10 ms;
//   - the terra process against hmm's: at least 3x faster at 1000, 8000 and 30000 vertices;
//   - the window's Generate BTG at 30000 vertices (no start-up) against the terra process alone
//     on the same map: at most 1.5x.
// hmm is a peer program, not part of the project: HMM names it, else it is looked for where
// ../shared/peers/build-hmm builds it (/tmp/peers/hmm) and on the PATH, and built with that script
// when it is found nowhere; its columns show "-" when it cannot be had. The pictures are two
// generated 640 x 480 photographs (a nebula and a star field across the Milky Way), or the files
// SKYLOOM_GOALS_PICTURES names (separated by colons). Each time is the median of several calls,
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
#include <sstream>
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
// Calls of --version, in turns with nothing else: a start takes a few milliseconds.
constexpr int kStartRounds = 31;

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

// A glow over black: a soft cloud of one hue, or a band across the picture (radius across it).
struct Glow {
  double x, y, radius, red, green, blue;
  bool band = false;  // along the line through (x, y) at 30 degrees, rather than around the point
};

// A sky as a camera would take it, 640 x 480 as the batch meshes it: the glows, `stars` stars,
// sensor grain; the same for the same seed.
QImage Photograph(const std::vector<Glow>& glows, int stars, unsigned seed) {
  constexpr int kWidth = 640, kHeight = 480;
  QImage picture(kWidth, kHeight, QImage::Format_RGB32);
  std::mt19937 random(seed);
  std::normal_distribution<double> grain(0.0, 3.0);
  const double across[2] = {-0.5, 0.866};  // the normal of a band's line
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < kWidth; ++x) {
      double rgb[3] = {0, 0, 0};
      for (const Glow& g : glows) {
        const double d2 = g.band ? std::pow((x - g.x) * across[0] + (y - g.y) * across[1], 2)
                                 : (x - g.x) * (x - g.x) + (y - g.y) * (y - g.y);
        const double glow = std::exp(-d2 / (2 * g.radius * g.radius)) *
                            (0.7 + 0.3 * std::sin(x * 0.034 + y * 0.021) * std::cos(y * 0.027));
        rgb[0] += g.red * glow;
        rgb[1] += g.green * glow;
        rgb[2] += g.blue * glow;
      }
      const auto channel = [&](double v) {
        return std::clamp(static_cast<int>(std::lround(v + grain(random))), 0, 255);
      };
      row[x] = qRgb(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]));
    }
  }
  for (int star = 0; star < stars; ++star) {
    const int x = static_cast<int>(random() % kWidth), y = static_cast<int>(random() % kHeight);
    const int level = 120 + static_cast<int>(random() % 136);
    picture.setPixel(x, y, qRgb(level, level, level));
  }
  return picture;
}

// The pictures: those SKYLOOM_GOALS_PICTURES names, else the two photographs saved as JPEG files.
std::vector<fs::path> Pictures(const fs::path& folder) {
  std::vector<fs::path> pictures;
  if (const char* named = std::getenv("SKYLOOM_GOALS_PICTURES"); named != nullptr && *named) {
    std::stringstream list(named);
    for (std::string file; std::getline(list, file, ':');)
      if (!file.empty()) pictures.push_back(file);
    return pictures;
  }
  const std::vector<Glow> nebula = {
      {238, 197, 122, 220, 90, 140}, {438, 262, 84, 80, 140, 230}, {325, 356, 66, 240, 200, 120}};
  const std::vector<Glow> milkyWay = {
      {320, 240, 70, 150, 130, 110, true}, {250, 200, 40, 90, 60, 50}, {420, 300, 30, 60, 70, 110}};
  pictures = {folder / "nebula.jpg", folder / "milky-way.jpg"};
  Photograph(nebula, 1500, 7).save(QString::fromStdString(pictures[0].string()), "JPG", 92);
  Photograph(milkyWay, 6000, 8).save(QString::fromStdString(pictures[1].string()), "JPG", 92);
  return pictures;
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

// The peer: HMM, else where build-hmm puts it, else on the PATH, else built now by build-hmm
// (which prints the program's path on its last line); "" when none of these gives it.
std::string FindHmm() {
  if (const char* named = std::getenv("HMM"); named != nullptr && *named != '\0') return named;
  const fs::path built = "/tmp/peers/hmm/bin/release/hmm";
  if (fs::exists(built)) return built.string();
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const fs::path candidate = fs::path(rest.substr(0, colon)) / "hmm";
    if (fs::exists(candidate)) return candidate.string();
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
  }
  const fs::path script = fs::path(SKYLOOM_SOURCE_DIR) / ".." / "shared" / "peers" / "build-hmm";
  if (!fs::exists(script)) return "";
  std::printf("building hmm with %s\n", script.lexically_normal().c_str());
  std::fflush(stdout);
  std::string command = "'";  // the path quoted for the shell popen starts
  command += script.string();
  command += "' 2>/dev/null";
  FILE* output = popen(command.c_str(), "r");
  if (output == nullptr) return "";
  std::string last;
  for (char line[4096]; std::fgets(line, sizeof line, output) != nullptr;) last = line;
  const bool succeeded = pclose(output) == 0;
  while (!last.empty() && (last.back() == '\n' || last.back() == '\r')) last.pop_back();
  return succeeded && fs::exists(last) ? last : "";
}

void Goal(const std::string& what, double ratio, double most) {
  std::printf("  %-58s %6.2fx  goal at most %.2fx  %s\n", what.c_str(), ratio, most,
              ratio <= most ? "met" : "NOT MET");
}

// The milliseconds of the medians of `times` (one list per picture), "a / b", or "-".
std::string Milliseconds(const std::vector<std::vector<double>>& times) {
  std::string text;
  for (const std::vector<double>& some : times) {
    if (some.empty()) return "-";
    char one[32];
    std::snprintf(one, sizeof one, "%.1f", Median(some) * 1000);
    text += (text.empty() ? "" : " / ") + std::string(one);
  }
  return text;
}

// The ratios of the medians of `a` to those of `b`, picture by picture, "a / b", or "-".
std::string Ratios(const std::vector<std::vector<double>>& a,
                   const std::vector<std::vector<double>>& b) {
  std::string text;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k].empty() || b[k].empty()) return "-";
    char one[32];
    std::snprintf(one, sizeof one, "%.2fx", Median(a[k]) / Median(b[k]));
    text += (text.empty() ? "" : " / ") + std::string(one);
  }
  return text;
}

// The largest ratio over the pictures of the medians of `a` to those of `b`.
double WorstRatio(const std::vector<std::vector<double>>& a,
                  const std::vector<std::vector<double>>& b) {
  double worst = 0;
  for (std::size_t k = 0; k < a.size(); ++k) worst = std::max(worst, Median(a[k]) / Median(b[k]));
  return worst;
}

// The map skyloom meshes for `picture`, as hmm reads it: temp.pgm of a conversion as an 8-bit grey
// PNG `grey`.
bool SaveGreyMap(const fs::path& folder, const fs::path& picture, const fs::path& grey) {
  if (Seconds(folder,
              {(folder / "skyloom-batch").string(), "-p", "4", picture.string(), "map.BTG"}) < 0)
    return false;
  return QImage(QString::fromStdString((folder / "temp.pgm").string()))
      .convertToFormat(QImage::Format_Grayscale8)
      .save(QString::fromStdString(grey.string()));
}

int Run() {
  const fs::path folder = MakeFolder();
  const std::vector<fs::path> pictures = Pictures(folder);
  std::vector<fs::path> greys;
  bool failed = false;
  for (std::size_t k = 0; k < pictures.size(); ++k) {
    greys.push_back(folder / ("grey-" + std::to_string(k) + ".png"));
    failed = failed || !SaveGreyMap(folder, pictures[k], greys.back());
  }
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

  std::string names;
  for (const fs::path& picture : pictures)
    names += (names.empty() ? "" : " / ") + picture.filename().string();
  std::printf("pictures %s; hmm %s; medians of %d calls taken in turns\n", names.c_str(),
              hmm.empty() ? "not available" : hmm.c_str(), kRounds);

  // Start-up: --version as a whole process.
  std::vector<double> start;
  for (int round = 0; round < kStartRounds; ++round)
    start.push_back(Seconds(folder, {(folder / "skyloom-batch").string(), "--version"}));
  failed = failed || std::count(start.begin(), start.end(), -1.0) > 0;
  const double startMs = Median(start) * 1000;
  std::printf("skyloom-batch --version, median of %d: %.2f ms\n", kStartRounds, startMs);
  std::printf("  %-58s %6.2fms  goal at most 10ms     %s\n", "skyloom-batch --version", startMs,
              startMs <= 10 ? "met" : "NOT MET");

  std::printf("%8s %26s %18s %22s %18s %16s %16s\n", "vertices", "skyloom-batch end to end",
              "terra process", "hmm process", "batch / hmm", "window Generate", "terra, its map");
  for (const int target : kTargets) {
    const std::string points = std::to_string(target);
    const std::size_t count = pictures.size();
    std::vector<std::vector<double>> batch(count), terra(count), peer(count);
    std::vector<double> windowTimes, windowTerra;
    for (int round = 0; round < kRounds; ++round) {
      for (std::size_t k = 0; k < count; ++k) {
        batch[k].push_back(Seconds(folder, {(folder / "skyloom-batch").string(), "-p", points,
                                            pictures[k].string(), "out.BTG"}));
        terra[k].push_back(
            Seconds(folder, {"./terra", "-p", points, "-o", "alone.obj", "obj", "temp.pgm"}));
        if (!hmm.empty())
          peer[k].push_back(Seconds(
              folder, {hmm, "-z", "255", "-e", "0", "-p", points, greys[k].string(), "out.stl"}));
      }
      if (target == 30000) {
        window.findChild<QLineEdit*>("Text1")->setText(QString::number(target));
        const auto begin = std::chrono::steady_clock::now();
        generate->trigger();
        QCoreApplication::processEvents();  // the paint of the mesh that follows the command
        windowTimes.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        windowTerra.push_back(
            Seconds(windowFolder, {"./terra", "-p", points, "-o", "alone.obj", "obj", "temp.pgm"}));
      }
    }
    for (const auto* kind : {&batch, &terra, &peer})
      for (const std::vector<double>& times : *kind)
        failed = failed || std::count(times.begin(), times.end(), -1.0) > 0;
    failed = failed || std::count(windowTerra.begin(), windowTerra.end(), -1.0) > 0;
    const auto one = [](const std::vector<double>& times) { return Milliseconds({times}); };
    std::printf("%8d %26s %18s %22s %18s %16s %16s\n", target, Milliseconds(batch).c_str(),
                Milliseconds(terra).c_str(), hmm.empty() ? "-" : Milliseconds(peer).c_str(),
                hmm.empty() ? "-" : Ratios(batch, peer).c_str(), one(windowTimes).c_str(),
                one(windowTerra).c_str());
    if (!hmm.empty()) {
      Goal("skyloom-batch against hmm, " + points, WorstRatio(batch, peer),
           target == 1000 ? 1.5 : 1.0);
      Goal("terra process against hmm, " + points, WorstRatio(terra, peer), 1.0 / 3.0);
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
