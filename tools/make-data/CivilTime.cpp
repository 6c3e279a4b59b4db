/*
 * Splits seconds since 1970 into calendar fields by integer division alone, and pads and joins
 * those fields into a timestamp.
 */
#include "CivilTime.h"

namespace makedata {

CivilTime civilTime(long long seconds) {
    const long long days = seconds / 86400;
    const unsigned secondOfDay = static_cast<unsigned>(seconds % 86400);
    // Days to year, month and day, from 1 March 0000 so that leap days fall
    // at the end of a year.
    const long long z = days + 719468;
    const long long era = z / 146097;
    const long long dayOfEra = z - era * 146097;
    // The other terms take out the leap days, so that dividing by 365 gives a year from 0 to 399.
    // Day 1460, the first leap day, gives (1460 - 1) / 365 = 3, not 4.
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
    CivilTime t;
    t.day = static_cast<unsigned>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    t.month = static_cast<unsigned>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    t.year = yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0);
    t.weekday = static_cast<unsigned>((days + 4) % 7);  // 1 January 1970 was a Thursday
    t.hour = secondOfDay / 3600;
    t.minute = secondOfDay / 60 % 60;
    t.second = secondOfDay % 60;
    return t;
}

std::string twoDigits(unsigned n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string isoTime(long long seconds, unsigned milliseconds) {
    const CivilTime t = civilTime(seconds);
    std::string millis = std::to_string(milliseconds % 1000);
    // Pads to three digits, 7 to "007". The remainder above never has more than three, so the
    // subtraction cannot wrap.
    millis.insert(0, 3 - millis.size(), '0');
    return std::to_string(t.year) + '-' + twoDigits(t.month) + '-' + twoDigits(t.day) + 'T' +
           twoDigits(t.hour) + ':' + twoDigits(t.minute) + ':' + twoDigits(t.second) + '.' + millis + 'Z';
}

}  // namespace makedata
