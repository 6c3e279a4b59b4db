// pulljson-make-data: writes the benchmark's television-series document.
//
//   pulljson-make-data [--size BYTES] [OUTPUT]
//
// BYTES may carry a K, M or G suffix (powers of 1024); the default is 16M.
// The document goes to OUTPUT, or to standard output without one (or with
// "-"). The same size always gives the same bytes.
#include <cstdio>
#include <cstring>

#include "DocumentGenerator.h"

namespace {

int usage(const char* message) {
    if (message != nullptr) std::fprintf(stderr, "pulljson-make-data: %s\n", message);
    std::fprintf(stderr, "usage: pulljson-make-data [--size BYTES|64K|1M|16M|128M] [OUTPUT]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long long size = makedata::DEFAULT_SIZE;
    const char* output = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* sizeText = nullptr;
        if (std::strcmp(arg, "--size") == 0) {
            if (++i == argc) return usage("--size needs a value");
            sizeText = argv[i];
        } else if (std::strncmp(arg, "--size=", 7) == 0) {
            sizeText = arg + 7;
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
        if (sizeText != nullptr && !makedata::parseSize(sizeText, size)) {
            return usage("size must be a number from 1 to 16G, with an optional K, M or G");
        }
    }

    makedata::DocumentShape shape = makedata::shapeForSize(size);
    bool toStdout = output == nullptr || std::strcmp(output, "-") == 0;
    std::FILE* file = toStdout ? stdout : std::fopen(output, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "pulljson-make-data: cannot create %s\n", output);
        return 1;
    }
    unsigned long long written = makedata::writeDocument(shape, file);
    bool ok = written != 0 && std::fflush(file) == 0 && std::ferror(file) == 0;
    if (!toStdout) ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "pulljson-make-data: writing %s failed\n", toStdout ? "the document" : output);
        return 1;
    }
    return 0;
}
