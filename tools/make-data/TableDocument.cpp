// The table shape: sensor readings as a data export writes them, a schema
// and then one array per row, nearly all of it numbers.
#include <string>

#include "NumberText.h"
#include "ShapeDocuments.h"

namespace makedata {

namespace {

constexpr std::uint64_t ROW_STREAM = 5;

struct Column {
    const char* name;
    const char* type;
};
const Column COLUMNS[] = {
    {"id", "integer"},
    {"sensor", "int64"},
    {"count", "integer"},
    {"delta", "integer"},
    {"price", "decimal(12,2)"},
    {"reading", "double"},
    {"ratio", "double"},
    {"scientific", "double"},
    {"label", "string"},
    {"active", "boolean"},
    {"counter", "uint64"},
    {"note", "string"},
    {"offset", "double"},
};

const char* const LABELS[] = {
    "ok",
    "warn",
    "température",
    "温度",
    "Δp",
    "µg/m³",
    "flow-rate",
    "probe \"A\"",
    "Füllstand",
    "湿度 %",
};
const char* const NOTES[] = {
    "recalibrated",
    "sensor replaced",
    "gap filled by interpolation",
    "manual reading",
    "valeur estimée",
};
// Reals some library reads wrong: decimals with no exact double, a halfway
// case, the ends of the double range. None has more than 17 significant
// digits, so every reader must get each exactly, even in chunks.
const char* const HARD_REALS[] = {
    "0.1",
    "0.30000000000000004",
    "0.7071067811865476",
    "3.141592653589793",
    "2.718281828459045",
    "9007199254740993.0",
    "1e23",
    "8.98846567431158e307",
    "1.7976931348623157e308",
    "2.2250738585072014e-308",
    "2.2250738585072011e-308",
    "4.9406564584124654e-324",
    "5e-324",
};

// Down to eight zeros after the point: the longest of these pass the
// benchmark's 24-byte capture buffer and reach a reader in chunks.
std::string measurementText(Random& r) {
    const unsigned digits = r.between(6, 17);
    const int integerDigits = static_cast<int>(r.between(0, 14)) - 8;
    const bool negative = r.oneIn(4);
    return decimalText(negative, randomDigits(r, digits, true), integerDigits);
}

std::string ratioText(Random& r) {
    if (r.oneIn(8)) return r.pick(HARD_REALS);
    const unsigned digits = r.between(1, 17);
    const int integerDigits = -static_cast<int>(r.below(2));
    return decimalText(false, randomDigits(r, digits, true), integerDigits);
}

std::string scientificText(Random& r) {
    if (r.oneIn(64)) return r.pick(HARD_REALS);
    const bool negative = r.oneIn(5);
    const unsigned digits = r.between(1, 17);
    // Mostly the magnitudes of physics and finance, now and then far out.
    const int exponent =
        r.oneIn(16) ? static_cast<int>(r.below(601)) - 300 : static_cast<int>(r.below(81)) - 40;
    ExponentStyle style;
    style.upper = r.oneIn(3);
    style.plus = r.oneIn(4);
    style.twoDigits = r.oneIn(4);
    return exponentText(negative, randomDigits(r, digits, true), exponent, style);
}

void writeRow(Writer& w, unsigned long long index, std::uint64_t seed) {
    Random r(seedFor(ROW_STREAM, 0, index, seed));
    w.beginArray();
    w.integer(100000 + static_cast<long long>(index));
    w.integer(static_cast<long long>(r.next() >> 1));
    const unsigned countLimit = r.between(1, 1000);
    w.integer(r.below(countLimit));
    w.integer(static_cast<long long>(r.below(100001)) - 50000);
    const long long cents = r.between(1, 9999999);
    w.number(fixedText(r.oneIn(12) ? -cents : cents, 2));
    if (r.oneIn(32)) {
        w.null();
    } else {
        w.number(measurementText(r));
    }
    w.number(ratioText(r));
    w.number(scientificText(r));
    w.string(r.pick(LABELS));
    w.boolean(r.oneIn(2));
    // Unsigned counters: one in sixteen has left the signed 64-bit range.
    const std::uint64_t counter = r.next();
    if (r.oneIn(16)) {
        w.unsignedInteger(r.oneIn(4) ? ~0ull : counter | (1ull << 63));
    } else {
        w.unsignedInteger(counter >> 2);
    }
    if (r.oneIn(8)) {
        w.string(r.pick(NOTES));
    } else {
        w.null();
    }
    // Tenths of a degree around zero; a zero keeps the sign it was
    // measured with now and then ("-0.0").
    const long long tenths = static_cast<long long>(r.below(101)) - 50;
    w.number(tenths == 0 && r.oneIn(2) ? "-0.0" : fixedText(tenths, 1));
    w.endArray();
}

}  // namespace

unsigned long long writeTableDocument(unsigned long long targetBytes, std::uint64_t seed, std::FILE* out) {
    Output output(out);
    Writer w(output, 2);
    w.beginObject();
    w.field("table", "sensor_readings");
    w.field("source", "station export, all probes");
    w.key("columns");
    w.beginArray();
    for (const Column& c : COLUMNS) {
        w.beginObject();
        w.field("name", c.name);
        w.field("type", c.type);
        w.endObject();
    }
    w.endArray();
    w.key("rows");
    w.beginArray();
    const unsigned long long rows =
        writeRecords(w, output, targetBytes, 30, [&](unsigned long long n, std::string& text) {
            Writer line(text, 0);
            writeRow(line, n, seed);
        });
    w.endArray();
    w.field("row_count", static_cast<long long>(rows));
    w.endObject();
    w.end();
    return output.failed() ? 0 : output.total();
}

}  // namespace makedata
