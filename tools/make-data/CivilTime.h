// Calendar dates and times of day from seconds since 1970 (UTC), worked out
// in integers so that every machine spells a timestamp the same way.
#pragma once

#include <string>

namespace makedata {

struct CivilTime {
    long long year;
    unsigned month;    // 1 to 12
    unsigned day;      // 1 to 31
    unsigned weekday;  // 0 for Sunday
    unsigned hour;
    unsigned minute;
    unsigned second;
};

// `seconds` since 1970-01-01 00:00:00 UTC (not negative).
CivilTime civilTime(long long seconds);

// `n` with a leading zero below 10: "07".
std::string twoDigits(unsigned n);

// ISO 8601 in UTC with milliseconds, as loggers and registries write it:
// "2026-03-01T08:15:42.137Z".
std::string isoTime(long long seconds, unsigned milliseconds);

}  // namespace makedata
