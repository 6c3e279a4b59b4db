/*
 * Checks the text printed for speeds and basic values, and that the clock does not run backwards.
 * The printing tests run their calls inside captured and compare the returned string exactly, line
 * ends included; the clock test compares consecutive readings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "BenchTestSupport.h"
#include "Output.h"

namespace {

using benchtest::captured;

TEST(PrintSpeed, ScalesByPowersOf1024) {
    struct Row {
        double bytesPerSecond;
        const char* printed;
    };
    // A unit applies from its exact power on: 1024.0 prints as kB/s, 1023.9 stays in bytes/s. NaN
    // is not scaled, while infinity ends at the largest unit.
    const Row rows[] = {
        {1024.0, "1.000000kB/s"},
        {1023.9, "1023.900000bytes/s"},
        {1073741824.0, "1.000000GB/s"},
        {1073741823.0, "1023.999999MB/s"},
        {1048576.0, "1.000000MB/s"},
        // 1000 bytes in 500 microseconds.
        {1000 / (500 / 1000.0 / 1000.0), "1.907349MB/s"},
        {2000000.0, "1.907349MB/s"},
        {0.0, "0.000000bytes/s"},
        {std::numeric_limits<double>::quiet_NaN(), "nanbytes/s"},
        {-std::numeric_limits<double>::quiet_NaN(), "-nanbytes/s"},
        {std::numeric_limits<double>::infinity(), "infGB/s"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(captured([&] { printSpeed(row.bytesPerSecond); }), row.printed) << row.bytesPerSecond;
    }
}

TEST(Print, FormatsEachTypeAndEndsLinesWithCrLf) {
    EXPECT_EQ(
        captured([] {
            // The pieces run together without separators: the %s stays literal, and the null
            // string adds nothing.
            print("a%sb");
            print(-7);
            print(9000000000LL);
            print(2.5);
            print(static_cast<const char*>(nullptr));
            println();
        }),
        "a%sb-790000000002.500000\r\n");
}

TEST(Getus, NeverGoesBackwards) {
    long long previous = getus();
    for (int i = 0; i < 10000; ++i) {
        const long long now = getus();
        // Equal readings are allowed, since two calls can fall within the same microsecond.
        ASSERT_GE(now, previous);
        previous = now;
    }
}

}  // namespace
