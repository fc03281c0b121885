// The browser build's floating-point <charconv> must write and read numbers as the desktop's
// libstdc++ does: the game's log and files carry them, and the two builds' logs are compared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "web/compat/charconv"

namespace {

// Prints the same value through the standard library's to_chars and through web_compat's ToChars,
// and compares the texts; then parses the same strings with both from_chars versions and compares
// error code, stopping point and value. Desktop and Browser wrap the two writers, so the tests
// compare plain strings. The expected text comes from the desktop library at run time, except for
// NaN, which is held to a literal.
template <class T>
std::string Desktop(T value) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

template <class T>
std::string Browser(T value) {
    char buffer[64];
    // 9 and 17 significant digits are enough to tell any two floats or doubles apart, so a text
    // that reads back exactly exists within that limit.
    const auto r = web_compat::ToChars(buffer, buffer + sizeof buffer, value,
                                       sizeof(T) == sizeof(float) ? 9 : 17);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buffer, r.ptr);
}

TEST(CharconvCompat, WritesTheShortestTextAsTheDesktopDoes) {
    // Comparing text rather than numbers keeps -0.0f distinct from 0.0f, which compare equal as
    // floats.
    const float floats[] = {0.0f,
                            -0.0f,
                            1.0f,
                            -1.0f,
                            0.5f,
                            0.1f,
                            100.0f,
                            1234567.0f,
                            12345678.0f,
                            1e10f,
                            1e-5f,
                            0.0015f,
                            3.4028235e38f,
                            1.17549435e-38f,
                            1e-45f,
                            0.30000001f,
                            16777216.0f,
                            123.456f,
                            1e7f,
                            1e-4f,
                            2.5e-3f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (float f : floats) EXPECT_EQ(Browser(f), Desktop(f)) << "float " << Desktop(f);
    // 9007199254740993 is 2^53 + 1, which no double holds; the literal is already rounded to
    // 9007199254740992 before either writer sees it.
    const double doubles[] = {0.1,  1.0 / 3.0, 1e300, 5e-324, 123456789012345680.0,
                              0.02, -2.5e-10,  1e21,  1e22,   9007199254740993.0};
    for (double d : doubles) EXPECT_EQ(Browser(d), Desktop(d)) << "double " << Desktop(d);
    EXPECT_EQ(Browser(std::nanf("")), "nan");
}

TEST(CharconvCompat, AgreesWithTheDesktopOnRandomBitPatterns) {
    // The fixed seed gives the same patterns on every run, so a failure can be repeated.
    std::mt19937 random(7);
    int checked = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::uint32_t bits = random();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (std::isnan(f)) continue;
        ASSERT_EQ(Browser(f), Desktop(f)) << "bits " << bits;
        ++checked;
    }
    // NaNs fill about 1 in 256 float patterns, roughly 78 of 20000, so the bound only fails if far
    // more were skipped.
    EXPECT_GT(checked, 19000);
    std::mt19937_64 random64(11);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = random64();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isnan(d)) continue;
        ASSERT_EQ(Browser(d), Desktop(d)) << "bits " << bits;
    }
}

TEST(CharconvCompat, ReadsOnlyWhatTheGeneralFormatAllows) {
    struct Case {
        const char* text;
        bool ok;
        double value;
        // Characters consumed; checked only for cases that parse.
        std::size_t used;
    };
    // "0x10" reads as 0 and stops at the x, one character used; "1e400" is well formed but too
    // large for a double.
    const Case cases[] = {
        {"1.5", true, 1.5, 3}, {"-2e3", true, -2000, 4}, {"0x10", true, 0, 1}, {"7abc", true, 7, 1},
        {" 1", false, 0, 0},   {"+1", false, 0, 0},      {"", false, 0, 0},    {"-", false, 0, 0},
        {".5", true, 0.5, 2},  {"1e400", false, 0, 5},
    };
    for (const Case& c : cases) {
        const std::size_t n = std::strlen(c.text);
        // No case expects -99, so a reader that reports success without storing a value is caught.
        double desktop = -99, browser = -99;
        const auto d = std::from_chars(c.text, c.text + n, desktop);
        const auto b = web_compat::FromChars(c.text, c.text + n, browser);
        EXPECT_EQ(b.ec == std::errc(), c.ok) << c.text;
        // Separates malformed text from an out-of-range number, which the ok flag lumps together.
        EXPECT_EQ(b.ec, d.ec) << c.text;
        EXPECT_EQ(b.ptr - c.text, d.ptr - c.text) << c.text;
        if (c.ok) {
            EXPECT_EQ(browser, c.value) << c.text;
            EXPECT_EQ(browser, desktop) << c.text;
            EXPECT_EQ(static_cast<std::size_t>(b.ptr - c.text), c.used) << c.text;
        }
    }
}

}  // namespace
