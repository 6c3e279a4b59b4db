// The geo shape: a GeoJSON FeatureCollection as GIS tools export it, one
// feature per line, the coordinates printed with a double's full digits.
#include <string>
#include <utility>
#include <vector>

#include "NumberText.h"
#include "ShapeDocuments.h"

namespace makedata {

namespace {

// Builds a map document feature by feature from random draws. writeGeoDocument writes the head and
// gives writeRecords a callback, which renders one feature into a string through writeFeature. A
// feature draws from a Random of its own, seeded by its index and the seed, and passes it by
// reference to the helpers. The order of the draws therefore decides the text: a draw added or
// moved changes what follows in the same feature but leaves the other features' draws alone.
// Positions stay whole numbers until positionText spells them.
constexpr std::uint64_t FEATURE_STREAM = 4;

// The names reach the document as raw UTF-8, since Writer::field escapes only what JSON requires.
const char* const PLACE_NAMES[] = {
    "Parc de la Tête d'Or",
    "Jardim Botânico",
    "Zürichsee Ufer",
    "Łazienki Królewskie",
    "Plaza Mayor",
    "Kraków Główny",
    "Reykjavík Harbour",
    "Ñuñoa",
    "Ålesund Sentrum",
    "Englischer Garten",
    "Golden Gate Park",
    "東京タワー",
    "上野公園",
    "해운대",
    "Piazza San Marco",
    "Rue de Rivoli",
    "Camino Real",
    "Straße des 17. Juni",
    "Old Mill Stream",
    "Riverside Walk",
    "Harbour Bridge",
    "Côte des Neiges",
};
const char* const POLYGON_KINDS[] = {"park", "building", "parcel", "lake", "forest", "parking"};
const char* const LINE_KINDS[] = {"road", "river", "footway", "railway", "cycleway"};
const char* const POINT_KINDS[] = {"stop", "bench", "tree", "hydrant", "viewpoint"};

// Whole numbers keep the sums of centers and offsets exact: 48.5 degrees is 485000000, and an
// offset of 3000 is 0.0003 degrees.
struct Position {
    long long lon;  // ten-millionths of a degree
    long long lat;
};

// Shifts a draw from 0 to 2 * radius down by radius, so 900 gives -900 to 900. The casts come
// before the subtraction because an unsigned result could not go below zero. The bound is computed
// in unsigned, so radius must stay below 2^31; the largest one used here, 1799000000, gives
// 3598000001, which still fits 32 bits.
long long offset(Random& r, unsigned radius) {
    return static_cast<long long>(r.below(2 * radius + 1)) - static_cast<long long>(radius);
}

// The texts of one position: drawn once, so that a ring's closing position
// repeats its first exactly, as GeoJSON requires.
struct PositionText {
    std::string lon;
    std::string lat;
};

PositionText positionText(Random& r, const Position& p) {
    PositionText text;
    // Both calls take the generator, so they stand as two statements: longitude first, then
    // latitude.
    text.lon = coordinateText(r, p.lon);
    text.lat = coordinateText(r, p.lat);
    return text;
}

// GeoJSON puts longitude before latitude.
void writePosition(Writer& w, const PositionText& p) {
    w.beginArray();
    w.number(p.lon);
    w.number(p.lat);
    w.endArray();
}

// A ring of `corners` positions around `center`, closed by its first.
void writeRing(Writer& w, Random& r, const Position& center, unsigned corners, unsigned radius) {
    std::vector<PositionText> ring;
    for (unsigned i = 0; i < corners; ++i) {
        const long long dLon = offset(r, radius);
        const long long dLat = offset(r, radius);
        ring.push_back(positionText(r, Position{center.lon + dLon, center.lat + dLat}));
    }
    w.beginArray();
    for (const PositionText& p : ring)
        writePosition(w, p);
    // front() needs at least one corner. The callers ask for 3 or more, so a ring has at least
    // four positions, the fewest GeoJSON accepts.
    writePosition(w, ring.front());
    w.endArray();
}

// A date of the last decade: "2019-07-23".
std::string dateText(Random& r) {
    const unsigned year = r.between(2014, 2024);
    const unsigned month = r.between(1, 12);
    // Stopping at 28 keeps the date valid in February too, without a look at month or year.
    const unsigned day = r.between(1, 28);
    std::string text = std::to_string(year) + (month < 10 ? "-0" : "-") + std::to_string(month);
    return text + (day < 10 ? "-0" : "-") + std::to_string(day);
}

std::string placeName(Random& r) {
    std::string name = r.pick(PLACE_NAMES);
    // About a third of the names get a number, as in "Plaza Mayor 42", so repeated picks differ
    // more often.
    if (r.oneIn(3)) name += " " + std::to_string(r.between(1, 99));
    return name;
}

// A real of `digits` significant digits, `integerDigits` of them before the
// point (see decimalText).
std::string measurement(Random& r, unsigned digits, int integerDigits, bool negative) {
    return decimalText(negative, randomDigits(r, digits, true), integerDigits);
}

void writeFeature(Writer& w, unsigned long long index, std::uint64_t seed) {
    Random r(seedFor(FEATURE_STREAM, 0, index, seed));
    const unsigned geometry = r.below(10);  // 0-4 polygon, 5-7 line, 8-9 point
    // Now and then a survey marker a few metres from 0°, 0°: its coordinates
    // are the rare ones in scientific notation.
    const bool marker = r.oneIn(48);
    Position center{0, 0};
    if (marker) {
        // A braced list is evaluated from left to right, so longitude is drawn before latitude.
        center = Position{offset(r, 900), offset(r, 900)};
    } else {
        // At most 179.9 degrees, and 85 for latitude. The margin leaves room for the shape around
        // the center: a polygon adds up to 0.005 degrees and a line up to 49 steps of 0.0003, so
        // longitudes stay within 180.
        const long long lon = offset(r, 1799000000);
        const long long lat = offset(r, 850000000);
        center = Position{lon, lat};
    }

    w.beginObject();
    w.field("type", "Feature");
    w.field("id", static_cast<long long>(index) + 1);
    w.key("properties");
    w.beginObject();
    w.field("name", placeName(r));
    // A marker overrides the drawn geometry. The tests below repeat !marker for the same reason:
    // it gets neither area nor length and ends as a Point.
    const char* kind = marker         ? "survey_marker"
                       : geometry < 5 ? r.pick(POLYGON_KINDS)
                       : geometry < 8 ? r.pick(LINE_KINDS)
                                      : r.pick(POINT_KINDS);
    w.field("kind", kind);
    w.key("osm_id");
    w.unsignedInteger(r.next() % 11000000000ull + 1);
    if (geometry < 5 && !marker) {
        w.key("area_km2");
        const unsigned digits = r.between(3, 9);
        // The cast comes before the subtraction, so a draw of 0 gives -1 and not a huge unsigned
        // number.
        const int integerDigits = static_cast<int>(r.between(0, 3)) - 1;
        w.number(measurement(r, digits, integerDigits, false));
        w.key("population");
        if (r.oneIn(3)) {
            w.null();
        } else {
            w.integer(r.below(250000));
        }
    } else if (geometry < 8 && !marker) {
        w.key("length_m");
        w.number(fixedText(r.between(120, 9999999), 2));
    }
    w.key("elevation");
    // Metres with one decimal, from the Dead Sea shore up.
    const long long decimetres = static_cast<long long>(r.below(52000)) - 4300;
    w.number(fixedText(decimetres, 1));
    if (r.oneIn(10)) {
        w.key("accuracy");
        // Digits and exponent are drawn in separate statements because C++ does not fix the order
        // in which a call's arguments are evaluated. Two draws inside one call could swap between
        // compilers and change the file.
        const std::string digits = randomDigits(r, r.between(2, 4), true);
        const int exponent = -static_cast<int>(r.between(5, 9));
        w.number(exponentText(false, digits, exponent, ExponentStyle{}));
    }
    w.key("verified");
    w.boolean(r.oneIn(2));
    w.field("updated", dateText(r));
    w.endObject();

    w.key("geometry");
    w.beginObject();
    if (geometry < 5 && !marker) {
        w.field("type", "Polygon");
        w.key("coordinates");
        w.beginArray();
        const unsigned radius = r.between(2000, 50000);
        const unsigned corners = r.between(4, 40);
        writeRing(w, r, center, corners, radius);
        // About one polygon in six has a second ring in the same coordinates array, with offsets a
        // quarter as large: radius 20000 gives 5000.
        if (r.oneIn(6)) {
            const unsigned holeCorners = r.between(3, 8);
            writeRing(w, r, center, holeCorners, radius / 4);
        }
        w.endArray();
    } else if (geometry < 8 && !marker) {
        w.field("type", "LineString");
        w.key("coordinates");
        w.beginArray();
        // GeoJSON asks for at least two positions in a LineString.
        const unsigned points = r.between(2, 50);
        Position p = center;
        for (unsigned i = 0; i < points; ++i) {
            writePosition(w, positionText(r, p));
            const long long dLon = offset(r, 3000);
            const long long dLat = offset(r, 3000);
            // The next point starts from the last one, so the line wanders away from the center.
            // The step drawn after the last point is not written.
            p = Position{p.lon + dLon, p.lat + dLat};
        }
        w.endArray();
    } else {
        w.field("type", "Point");
        w.key("coordinates");
        writePosition(w, positionText(r, center));
    }
    w.endObject();
    w.endObject();
}

}  // namespace

unsigned long long writeGeoDocument(unsigned long long targetBytes, std::uint64_t seed, std::FILE* out) {
    Output output(out);
    // Depth 2 puts the members of the root object and the entries of "features" on lines of their
    // own. Anything deeper, such as the properties of "crs", stays on one line.
    Writer w(output, 2);
    w.beginObject();
    w.field("type", "FeatureCollection");
    w.field("name", "city_features");
    w.key("crs");
    w.beginObject();
    w.field("type", "name");
    w.key("properties");
    w.beginObject();
    w.field("name", "urn:ogc:def:crs:OGC:1.3:CRS84");
    w.endObject();
    w.endObject();
    w.key("features");
    w.beginArray();
    writeRecords(w, output, targetBytes, 6, [&](unsigned long long n, std::string& text) {
        // Depth 0 keeps the whole feature on one line, and a Writer over a string never flushes.
        Writer line(text, 0);
        writeFeature(line, n, seed);
    });
    w.endArray();
    w.endObject();
    // end() must come before total(), which counts only flushed bytes: it adds the final newline
    // and flushes the rest.
    w.end();
    return output.failed() ? 0 : output.total();
}

}  // namespace makedata
