// pulljson-conformance-report: reads every document of JSONTestSuite's
// test_parsing folder and writes what the reader made of them as Markdown.
//
//   pulljson-conformance-report TEST_PARSING_DIR [OUTPUT]
//
// The report goes to OUTPUT, or to standard output without one (or with
// "-"). Exit status 0 when the report was written and shows nothing that
// needs a person, 1 when it shows a fault (listed on standard error: a
// rejected y_ document, an accepted n_ document not yet grouped, ...),
// 2 when the suite cannot be read or the report cannot be written.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "MarkdownReport.h"
#include "SuiteRun.h"

namespace {

namespace fs = std::filesystem;

int usage(const char* message) {
    if (message != nullptr) std::fprintf(stderr, "pulljson-conformance-report: %s\n", message);
    std::fprintf(stderr, "usage: pulljson-conformance-report TEST_PARSING_DIR [OUTPUT]\n");
    return 2;
}

bool readFile(const fs::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) return usage(nullptr);
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        usage(nullptr);
        return 0;
    }
    const fs::path dir = argv[1];
    const char* output = argc == 3 ? argv[2] : nullptr;

    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".json" && it->is_regular_file()) files.push_back(it->path());
    }
    if (ec) {
        std::fprintf(
            stderr, "pulljson-conformance-report: cannot read %s: %s\n", dir.c_str(), ec.message().c_str());
        return 2;
    }
    if (files.empty()) return usage("no .json documents in the folder");
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename() < b.filename();
    });

    std::vector<report::DocumentResult> results;
    for (const fs::path& f : files) {
        std::string bytes;
        if (!readFile(f, bytes)) {
            std::fprintf(stderr, "pulljson-conformance-report: cannot read %s\n", f.c_str());
            return 2;
        }
        results.push_back(report::runDocument(f.filename().string(), f.string(), bytes));
    }

    fs::path name = dir.filename().empty() ? dir.parent_path().filename() : dir.filename();
    report::Report rep = report::writeReport(name.string(), results);

    bool toStdout = output == nullptr || std::strcmp(output, "-") == 0;
    std::FILE* out = toStdout ? stdout : std::fopen(output, "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "pulljson-conformance-report: cannot create %s\n", output);
        return 2;
    }
    bool ok = std::fwrite(rep.markdown.data(), 1, rep.markdown.size(), out) == rep.markdown.size();
    ok = std::fflush(out) == 0 && ok;
    if (!toStdout) ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "pulljson-conformance-report: writing the report failed\n");
        return 2;
    }
    for (const std::string& p : rep.problems)
        std::fprintf(stderr, "pulljson-conformance-report: %s\n", p.c_str());
    return rep.problems.empty() ? 0 : 1;
}
