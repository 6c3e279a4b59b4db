// The documents of the shapes other than the series (pulljson-make-data
// --shape): each is a few header members and one long array of records,
// written until the document comes closest to the size asked for (at least
// one record). Record n draws from a stream of its own, seeded by n and the
// user's seed, so a smaller document is a prefix of a larger one's records.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "JsonWriter.h"

namespace makedata {

// A GeoJSON FeatureCollection: polygons, lines and points with a few
// properties; coordinates with 15 to 17 significant digits.
unsigned long long writeGeoDocument(unsigned long long targetBytes, std::uint64_t seed, std::FILE* out);
// A table of sensor readings, one row array per line: integers of every size
// (some beyond int64), prices, measurements of 6 to 17 digits, scientific
// notation, a few strings, booleans and nulls.
unsigned long long writeTableDocument(unsigned long long targetBytes, std::uint64_t seed, std::FILE* out);
// A dump of social-media statuses: short texts in many scripts with emoji
// and escapes, users, entities with indices, retweets nested inside.
unsigned long long writeTweetsDocument(unsigned long long targetBytes, std::uint64_t seed, std::FILE* out);

// What a record's line adds besides its text: ",\n" and the indentation of
// an array two levels deep.
constexpr unsigned long long RECORD_SEPARATOR_BYTES = 6;

// Appends records 0, 1, ... to the array `w` is in. `render(n, text)` writes
// record n into `text` on one line; it joins the document only if that
// brings the size closer to `targetBytes`, counting `tailBytes` for what the
// document adds after the array. Returns the number of records written.
template <typename Render>
unsigned long long writeRecords(
    Writer& w,
    const Output& out,
    unsigned long long targetBytes,
    unsigned long long tailBytes,
    Render render) {
    unsigned long long count = 0;
    std::string record;
    for (;;) {
        record.clear();
        render(count, record);
        const unsigned long long before = out.size() + tailBytes;
        const unsigned long long after = before + RECORD_SEPARATOR_BYTES + record.size();
        const unsigned long long shortBy = targetBytes > before ? targetBytes - before : 0;
        if (count > 0 && after > targetBytes && after - targetBytes > shortBy) break;
        w.raw(record);
        ++count;
        if (after >= targetBytes) break;
    }
    return count;
}

}  // namespace makedata
