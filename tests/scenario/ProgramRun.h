#pragma once
// What a run of the real program printed, line by line; the scenario tests read what the game
// did from it.
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace scenario {

struct ProgramRun {
    int exitCode = -1;
    std::vector<std::string> lines;

    bool Has(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::size_t Count(const std::string& line) const {
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
    /// Position of the first line equal to `line` at or after `from`, or npos.
    std::size_t Find(const std::string& line, std::size_t from = 0) const {
        auto it = std::find(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(), line);
        return it == lines.end() ? std::string::npos : static_cast<std::size_t>(it - lines.begin());
    }
    std::size_t CountStartingWith(const std::string& lead) const {
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& l) { return l.rfind(lead, 0) == 0; }));
    }
    /// The run's last line: its summary.
    std::string Summary() const { return lines.empty() ? std::string() : lines.back(); }
};

/// Runs a shell command (the program with its arguments, output redirected as wanted) and
/// keeps its exit status and standard output.
inline ProgramRun Run(const std::string& command) {
    ProgramRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    std::string output;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) run.lines.push_back(line);
    return run;
}

}  // namespace scenario
