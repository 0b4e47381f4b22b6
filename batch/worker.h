// A conversion worker: a child skyloom-batch that converts picture after picture for a batch,
// so that a batch of many pictures starts one process per job slot instead of one per picture.
//
// The batch writes each job to the worker's standard input as three fields, each ended by a NUL
// byte: the private work folder, the picture and the output file. The worker answers each job
// with one line on its standard output, "ok" or "failed", a tab, and the detail: the counts and
// the PSNR, or why the picture failed, on one line. It ends when its input ends.
#pragma once

#include <QByteArray>
#include <filesystem>
#include <string>

#include "batch/options.h"
#include "mesh/status.h"

namespace skyloom {

struct WorkerJob {
  std::filesystem::path workFolder;  // holds terra and waitmark.exe, and no other run's files
  std::string picture;
  std::string output;
};

// The bytes that hand `job` to a worker.
QByteArray EncodeJob(const WorkerJob& job);

// The outcome in a worker's answer line (without its line feed): the converted picture's
// "V vertices, P polygons, PSNR X dB", or why it failed; a line that is no answer reads as a
// failure that says so.
Result<std::string> DecodeOutcome(const std::string& line);

// Serves jobs from standard input until it ends, with the vertex target, quality and time limit
// of `options`. Returns the exit status: 0 once the input has ended. An interrupt stops the
// current mesher and ends the worker by the signal.
int RunWorker(const Options& options);

}  // namespace skyloom
