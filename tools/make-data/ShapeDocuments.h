// The documents of the shapes other than the series (pulljson-make-data
// --shape): each is a few header members and one long array of records (or
// the records alone, as the root array or the members of the root object),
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
// A product catalogue: nested products of many short names, price objects,
// an attributes object of 5 to 20 members, variants, ratings, some titles
// and descriptions in other scripts or with quotes.
unsigned long long writeCatalogDocument(unsigned long long targetBytes, std::uint64_t seed, std::FILE* out);
// Application logs as one root array of records: ISO 8601 times, messages
// full of escapes (quotes, backslashes, Windows paths, line breaks, tabs,
// control characters), context objects 0 to 4 levels deep, stack traces.
unsigned long long writeLogsDocument(unsigned long long targetBytes, std::uint64_t seed, std::FILE* out);
// A package index: one root object keyed by package names (some scoped),
// each with its versions keyed by version strings, their dependencies,
// dist hashes and URLs; the deepest values 8 levels down.
unsigned long long writePackagesDocument(unsigned long long targetBytes, std::uint64_t seed, std::FILE* out);

// What a record's line adds besides its text: ",\n" and the indentation of
// an array two levels deep.
constexpr unsigned long long RECORD_SEPARATOR_BYTES = 6;
// The same for records one level deep: the root's own members.
constexpr unsigned long long ROOT_RECORD_SEPARATOR_BYTES = 4;

// Appends records 0, 1, ... to the container `w` is in. `render(n, text)`
// writes record n (a value, or a name and its value in an object) into
// `text` on one line; it joins the document only if that brings the size
// closer to `targetBytes`, counting `tailBytes` for what the document adds
// after the records and `separatorBytes` for what each record's line adds.
// Returns the number of records written.
template <typename Render>
unsigned long long writeRecords(
    Writer& w,
    const Output& out,
    unsigned long long targetBytes,
    unsigned long long tailBytes,
    Render render,
    unsigned long long separatorBytes = RECORD_SEPARATOR_BYTES) {
    unsigned long long count = 0;
    std::string record;
    for (;;) {
        record.clear();
        render(count, record);
        const unsigned long long before = out.size() + tailBytes;
        const unsigned long long after = before + separatorBytes + record.size();
        const unsigned long long shortBy = targetBytes > before ? targetBytes - before : 0;
        if (count > 0 && after > targetBytes && after - targetBytes > shortBy) break;
        w.raw(record);
        ++count;
        if (after >= targetBytes) break;
    }
    return count;
}

}  // namespace makedata
