/*
 * Formats the benchmark's console text through overloads of one print function, which the speed
 * line also uses, and reads the clock for timing.
 */
#include "Output.h"

#include <time.h>

#include <cstdio>

void print(const char* text) {
    if (text != nullptr) std::printf("%s", text);
}

// An unsigned long long argument is ambiguous among these overloads, so callers cast it first.
void print(long long n) { std::printf("%lli", n); }

void print(int n) { std::printf("%d", n); }

void print(double x) { std::printf("%f", x); }

void println() { std::printf("\r\n"); }

void printSpeed(double bytesPerSecond) {
    // Powers of 1024, although the unit texts read GB, MB and kB.
    if (bytesPerSecond >= 1073741824.0) {
        print(bytesPerSecond / 1073741824.0);
        print("GB/s");
    } else if (bytesPerSecond >= 1048576.0) {
        print(bytesPerSecond / 1048576.0);
        print("MB/s");
    } else if (bytesPerSecond >= 1024.0) {
        // 1536 bytes per second gives 1.500000kB/s.
        print(bytesPerSecond / 1024.0);
        print("kB/s");
    } else {
        print(bytesPerSecond);
        print("bytes/s");
    }
}

long long getus() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole microseconds, the remainder dropped: 2 s and 3500999 ns give 2003500.
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
