// The benchmark's output functions. Everything goes to standard output
// through the C library's formatted output; a line is ended by println(),
// which writes a carriage return and a line feed.
#pragma once

// Writes `text` with "%s"; a null pointer writes nothing.
void print(const char* text);
// Writes `n` with "%lli".
void print(long long n);
// Writes `n` with "%d".
void print(int n);
// Writes `x` with "%f".
void print(double x);
// Ends the line: "\r\n".
void println();

// Writes a throughput in bytes per second scaled by a power of 1024, with
// its unit and no line end: "GB/s", "MB/s", "kB/s", or "bytes/s" below 1024
// (and for a NaN, which compares false with every bound).
void printSpeed(double bytesPerSecond);

// Microseconds on the monotonic clock. Only differences mean anything: the
// clock does not jump when the system time is set, so an elapsed time taken
// from two readings is never negative.
long long getus();
