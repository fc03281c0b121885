// A small stand-in for libFuzzer where the compiler has none: mutates the seed inputs at
// random for a bounded time and feeds them to the target. Same flags: -max_total_time=S,
// -seed=N, -runs=N, then seed files or folders. A fault aborts, as under libFuzzer.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Defined by the fuzz target that is linked with this driver, so one driver serves each target.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
namespace fs = std::filesystem;

// Upper bound in bytes for a mutated input. Insertions and splices can build on the previous
// input, so without it texts could keep growing; seeds are first run at their full length.
constexpr std::size_t kMaxLength = 16384;

// Pieces of scene files, so that mutations keep reaching past the JSON parser.
const char* const kTokens[] = {
    "{",
    "}",
    "[",
    "]",
    ",",
    ":",
    "\"",
    "null",
    "true",
    "false",
    "0",
    "-1",
    "1e9",
    "0.5",
    "\"id\"",
    "\"name\"",
    "\"parent\"",
    "\"objects\"",
    "\"tag\"",
    "\"layer\"",
    "\"active\"",
    "\"position\"",
    "\"rotation\"",
    "\"scale\"",
    "\"components\"",
    "\"type\"",
    "\"enabled\"",
    "\"fields\"",
    "\"FuzzFields\"",
    "\"FuzzTarget\"",
    "\"object\"",
    "\"component\"",
    "\"records\"",
    "\"objects\"",
    "\"kind\"",
    "\"Two\"",
    "\"list\"",
    "\"v3\"",
    "\"rotation\"",
    "\"color\"",
    "\"wide\"",
    "9223372036854775807",
    "[1,2,3]",
};

// Binary mode keeps each byte as stored. A file that cannot be opened gives an empty string, which
// then counts as an empty seed.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Applies one to four random edits in place. Several edits skip an empty string, so a round may
// change nothing.
void Mutate(std::string& s, std::mt19937_64& rng, const std::vector<std::string>& seeds) {
    // Gives an index from 0 to n - 1. Zero is handled apart because the remainder by zero is
    // undefined.
    auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
    const int rounds = 1 + static_cast<int>(rng() % 4);
    for (int r = 0; r < rounds; ++r) {
        switch (rng() % 7) {
            case 0:  // flip a bit
                if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1 << (rng() % 8));
                break;
            case 1:  // random byte
                if (!s.empty()) s[pick(s.size())] = static_cast<char>(rng());
                break;
            case 2:  // delete a range
                if (!s.empty()) {
                    const std::size_t at = pick(s.size());
                    // Since at lies below the size, at least one byte is left to erase. With 10
                    // bytes and at = 8, min(16, 2) is 2, so one or two bytes go.
                    s.erase(at, 1 + pick(std::min<std::size_t>(16, s.size() - at)));
                }
                break;
            case 3:  // insert a token
                // The + 1 allows a position just past the end, so this edit can append and also
                // works on an empty string.
                s.insert(pick(s.size() + 1), kTokens[pick(std::size(kTokens))]);
                break;
            case 4:  // duplicate a range
                if (!s.empty()) {
                    const std::size_t at = pick(s.size());
                    // Copied out before the insertion, which moves the bytes of s. substr stops at
                    // the end, so the piece may be shorter than the 1 to 32 bytes asked for.
                    const std::string piece = s.substr(at, 1 + pick(32));
                    s.insert(pick(s.size() + 1), piece);
                }
                break;
            case 5:  // splice with another seed
                if (!seeds.empty()) {
                    const std::string& other = seeds[pick(seeds.size())];
                    if (!other.empty()) {
                        const std::size_t from = pick(other.size());
                        // Joins a prefix of s to a suffix of the other seed: "abcd" cut at 2 and
                        // "wxyz" from 3 give "abz". The suffix has at least one byte, while the
                        // prefix may be empty.
                        s = s.substr(0, pick(s.size() + 1)) + other.substr(from);
                    }
                }
                break;
            default:  // change a digit
                // Positions are drawn at random, so a text with few digits may use up the eight
                // tries and stay unchanged.
                for (int tries = 0; tries < 8 && !s.empty(); ++tries) {
                    char& c = s[pick(s.size())];
                    if (c >= '0' && c <= '9') {
                        c = static_cast<char>('0' + rng() % 10);
                        break;
                    }
                }
                break;
        }
    }
    if (s.size() > kMaxLength) s.resize(kMaxLength);
}
}  // namespace

int main(int argc, char** argv) {
    double maxSeconds = 10;
    std::uint64_t seed = 1;
    // A negative value means no limit on the number of runs; the time limit still applies.
    long long maxRuns = -1;
    std::vector<std::string> seeds;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // rfind with position 0 tests for a prefix, and 16 is the length of "-max_total_time=".
        // The known flags must be tested before the plain "-" branch, which would otherwise
        // swallow them. A value that is not a number makes std::stod throw.
        if (arg.rfind("-max_total_time=", 0) == 0) {
            maxSeconds = std::stod(arg.substr(16));
        } else if (arg.rfind("-seed=", 0) == 0) {
            seed = std::stoull(arg.substr(6));
        } else if (arg.rfind("-runs=", 0) == 0) {
            maxRuns = std::stoll(arg.substr(6));
        } else if (arg.rfind("-", 0) == 0) {
            std::fprintf(stderr, "ignoring %s\n", arg.c_str());
        } else if (fs::is_directory(arg)) {
            for (const auto& e : fs::recursive_directory_iterator(arg))
                if (e.is_regular_file()) seeds.push_back(ReadFile(e.path()));
        } else {
            seeds.push_back(ReadFile(arg));
        }
    }
    // The loop below takes a remainder by seeds.size(), so the list must not be empty.
    if (seeds.empty()) seeds.push_back("{}");
    // Seeds run unchanged first, outside both limits and not counted in runs.
    for (const std::string& s : seeds)
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());

    // The same seed number with the same inputs in the same order repeats the mutations. Folder
    // iteration order is unspecified, so it can differ between machines.
    std::mt19937_64 rng(seed);
    const auto start = std::chrono::steady_clock::now();
    long long runs = 0;
    std::string input;
    while (maxRuns < 0 || runs < maxRuns) {
        // Reads the clock only at runs 0, 64, 128 and so on, to keep its cost off the fast path.
        // Up to 63 further runs can therefore follow once the time is up, and a limit of 0 stops
        // before the first.
        if ((runs & 63) == 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >=
                maxSeconds)
            break;
        // Mostly grow from a seed; now and then keep mutating the last input.
        if (input.empty() || rng() % 4 != 0) input = seeds[rng() % seeds.size()];
        Mutate(input, rng, seeds);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
        ++runs;
    }
    std::printf("standalone fuzz driver: %lld runs from %zu seeds, seed %llu\n", runs, seeds.size(),
                static_cast<unsigned long long>(seed));
    return 0;
}
