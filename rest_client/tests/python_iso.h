// Asks Python's datetime.fromisoformat for its reading of texts: the outside check of our reader
// and writer. Each text gives nothing when Python refuses it.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace rest_client_test {

struct PythonReading {
  double timestamp = 0;               // naive values counted as UTC
  std::optional<long> offsetMinutes;  // nothing for a naive value
  int year = 0, month = 0, day = 0;   // the fields as written
};

// Nothing at all when Python 3.11 or later is not there to ask.
inline std::optional<std::vector<std::optional<PythonReading>>> readWithPython(const std::vector<std::string>& texts) {
  const auto folder = std::filesystem::temp_directory_path() / ("rfc3339_python_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  {
    std::ofstream script(folder / "read.py");
    script << "import sys\n"
              "from datetime import datetime, timezone\n"
              "if sys.version_info < (3, 11):\n"
              "    print('old'); sys.exit(0)\n"
              "for line in open(sys.argv[1], encoding='utf-8').read().split('\\n'):\n"
              "    if not line: continue\n"
              "    try:\n"
              "        d = datetime.fromisoformat(line)\n"
              "    except ValueError:\n"
              "        print('err'); continue\n"
              "    off = d.utcoffset()\n"
              "    aware = d if off is not None else d.replace(tzinfo=timezone.utc)\n"
              "    print(repr(aware.timestamp()), 'none' if off is None else int(off.total_seconds() // 60),\n"
              "          d.year, d.month, d.day)\n";
    std::ofstream input(folder / "texts.txt");
    for (const auto& text : texts) input << text << "\n";
  }
  const std::string command = "python3 '" + (folder / "read.py").string() + "' '" + (folder / "texts.txt").string() + "' 2>/dev/null";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  std::filesystem::remove_all(folder);

  std::vector<std::optional<PythonReading>> readings;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line == "old") return std::nullopt;
    if (line == "err") {
      readings.emplace_back();
      continue;
    }
    std::istringstream fields(line);
    PythonReading reading;
    std::string offset;
    fields >> reading.timestamp >> offset >> reading.year >> reading.month >> reading.day;
    if (offset != "none") reading.offsetMinutes = std::stol(offset);
    readings.push_back(reading);
  }
  if (readings.size() != texts.size()) return std::nullopt;
  return readings;
}

}  // namespace rest_client_test
