// Command-line parsing: options in any order, numbers in decimal or exponent form.
#include "terra/command_line.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace skyloom {
namespace {

// A decimal number with optional sign, fraction and exponent ("1000", "2.5", "-3", "1e+20",
// ".5"); nothing else, so that "inf", "nan", hexadecimal and trailing text are refused.
bool IsNumber(const std::string& text) {
  std::size_t i = 0;
  // Consumes a run of decimal digits starting at i and returns how many it took, so each part of
  // the number can check whether it was empty.
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Digits before and after the point together form the mantissa: a bare "." or "-" counts 0 and
  // is refused, while "5." and ".5" pass.
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // An exponent mark needs at least one digit after its optional sign, so "1e" and "1e+" fail.
    if (digits() == 0) return false;
  }
  // Any text left over, as in "12abc", fails here.
  return i == text.size();
}

Status UsageError(const std::string& what) { return Status::Error(what + " (" + kUsage + ")"); }

// On success *i is left on the number, and the caller's loop increment then steps past it.
Status ReadNumber(const std::vector<std::string>& arguments, std::size_t* i, double* value) {
  const std::string& option = arguments[*i];
  if (*i + 1 >= arguments.size()) return UsageError(option + " needs a number");
  const std::string& text = arguments[++*i];
  if (!IsNumber(text)) return UsageError(option + ": '" + text + "' is not a number");
  *value = std::strtod(text.c_str(), nullptr);
  return Status::Ok();
}

}  // namespace

Status ParseCommandLine(const std::vector<std::string>& arguments, CommandLine* commandLine) {
  CommandLine parsed;
  bool haveInput = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "-p") {
      if (Status s = ReadNumber(arguments, &i, &parsed.points); !s.ok()) return s;
    } else if (argument == "-e") {
      if (Status s = ReadNumber(arguments, &i, &parsed.maxError); !s.ok()) return s;
      if (parsed.maxError < 0) return UsageError("-e: the error must not be negative");
    } else if (argument == "-o") {
      // The file name and the type must both follow, so i + 2 must still lie inside the arguments.
      if (i + 2 >= arguments.size()) return UsageError("-o needs a file name and a type");
      const std::string& file = arguments[i + 1];
      const std::string& type = arguments[i + 2];
      if (file.empty()) return UsageError("-o: the file name is empty");
      if (type != "obj") return UsageError("-o: unknown output type '" + type + "' (only obj)");
      parsed.outputs.push_back(file);
      i += 2;
    } else if (argument == "--stats") {
      parsed.stats = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      return UsageError("unknown option '" + argument + "'");
    } else if (haveInput) {
      return UsageError("more than one input file ('" + parsed.input + "' and '" + argument + "')");
    } else if (argument.empty()) {
      return UsageError("the input file name is empty");
    } else {
      parsed.input = argument;
      haveInput = true;
    }
  }
  if (!haveInput) return UsageError("no input file given");
  *commandLine = std::move(parsed);
  return Status::Ok();
}

}  // namespace skyloom
