// pulljson-make-data: writes the documents of the benchmark and the
// comparison.
//
//   pulljson-make-data [--shape SHAPE] [--seed N] [--size BYTES] [OUTPUT]
//
// SHAPE is series, geo, table, tweets, catalog, logs or packages. The
// default, series, is the benchmark's television-series document; geo
// (GeoJSON features), table (rows of mixed numbers) and tweets (a status
// dump) are the number-heavy and string-heavy documents of the comparison;
// catalog (a product feed), logs (an application log) and packages (a
// registry index) are the kinds of documents users bring. BYTES may carry a
// K, M or G suffix (powers of 1024); the default is 16M. The document goes
// to OUTPUT, or to standard output without one (or with "-"). The same
// shape, size and seed always give the same bytes; seed 0 (the default) is
// the benchmark's.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DocumentGenerator.h"
#include "ShapeDocuments.h"

namespace {

int usage(const char* message) {
    if (message != nullptr) std::fprintf(stderr, "pulljson-make-data: %s\n", message);
    std::fprintf(
        stderr,
        "usage: pulljson-make-data [--shape series|geo|table|tweets|catalog|logs|packages] [--seed N] "
        "[--size BYTES|64K|1M|16M|128M] [OUTPUT]\n");
    return 2;
}

using ShapeWriter = unsigned long long (*)(unsigned long long, std::uint64_t, std::FILE*);

unsigned long long writeSeriesDocument(unsigned long long targetBytes, std::uint64_t seed, std::FILE* out) {
    return makedata::writeDocument(makedata::shapeForSize(targetBytes, seed), out);
}

struct Shape {
    const char* name;
    ShapeWriter write;
};
const Shape SHAPES[] = {
    {"series", writeSeriesDocument},
    {"geo", makedata::writeGeoDocument},
    {"table", makedata::writeTableDocument},
    {"tweets", makedata::writeTweetsDocument},
    {"catalog", makedata::writeCatalogDocument},
    {"logs", makedata::writeLogsDocument},
    {"packages", makedata::writePackagesDocument},
};

bool parseSeed(const char* text, std::uint64_t& seed) {
    if (text == nullptr || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    seed = std::strtoull(text, &end, 10);
    return *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long long size = makedata::DEFAULT_SIZE;
    std::uint64_t seed = 0;
    const Shape* shape = &SHAPES[0];
    const char* output = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // "--name value" or "--name=value"; null when `arg` is not that option.
        auto option = [&](const char* name, const char*& value) {
            const std::size_t n = std::strlen(name);
            if (std::strncmp(arg, name, n) != 0) return false;
            if (arg[n] == '=') {
                value = arg + n + 1;
            } else if (arg[n] == '\0') {
                value = i + 1 < argc ? argv[++i] : nullptr;
            } else {
                return false;
            }
            return true;
        };
        const char* value = nullptr;
        if (option("--size", value)) {
            if (value == nullptr) return usage("--size needs a value");
            if (!makedata::parseSize(value, size)) {
                return usage("size must be a number from 1 to 16G, with an optional K, M or G");
            }
        } else if (option("--seed", value)) {
            if (!parseSeed(value, seed)) return usage("--seed takes a decimal number");
        } else if (option("--shape", value)) {
            shape = nullptr;
            for (const Shape& s : SHAPES) {
                if (value != nullptr && std::strcmp(value, s.name) == 0) shape = &s;
            }
            if (shape == nullptr)
                return usage("--shape takes series, geo, table, tweets, catalog, logs or packages");
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            usage(nullptr);
            return 0;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return usage("unknown option");
        } else if (output == nullptr) {
            output = arg;
        } else {
            return usage("only one output file");
        }
    }

    bool toStdout = output == nullptr || std::strcmp(output, "-") == 0;
    std::FILE* file = toStdout ? stdout : std::fopen(output, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "pulljson-make-data: cannot create %s\n", output);
        return 1;
    }
    unsigned long long written = shape->write(size, seed, file);
    bool ok = written != 0 && std::fflush(file) == 0 && std::ferror(file) == 0;
    if (!toStdout) ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "pulljson-make-data: writing %s failed\n", toStdout ? "the document" : output);
        return 1;
    }
    return 0;
}
