// The packages shape: a registry's index as one object keyed by package
// name, one package per line, as npm's full listing was. Each package holds
// its versions keyed by version string, and each version its dependencies
// (name to range), dist hashes and tarball URL, maintainers and keywords:
// many names, medium strings, and values down to the eighth level.
#include <string>
#include <vector>

#include "CivilTime.h"
#include "RandomText.h"
#include "ShapeDocuments.h"

namespace makedata {

namespace {

// Passed to seedFor as `kind`, where it is shifted left by 56 bits, so it has to stay below 256
// and differ from the other shapes' streams (the table uses 5). A new value changes the bytes of
// every package.
constexpr std::uint64_t PACKAGE_STREAM = 10;
constexpr long long INDEX_TIME = 1772323200;     // 2026-03-01 00:00:00 UTC
// Creation adds up to 399,999,999 seconds to this, and at most ten versions follow with nine gaps
// of up to 7,779,599 seconds between them. The latest publish time is thus 1,770,016,390, still
// before INDEX_TIME; raising this constant or the gaps can break that.
constexpr long long FIRST_PUBLISH = 1300000000;  // 2011-03-13

// A package's name is its index written in these words (bijective base
// 40), so no two packages share one; a scope before and words of SUFFIXES
// after it never make two names equal, as no suffix begins with a base
// word and "/" appears in scopes only.
const char* const BASE_WORDS[] = {
    "lodash",   "react",    "vue",      "express", "chalk",   "yargs",   "glob",   "moment",
    "axios",    "uuid",     "debug",    "async",   "rxjs",    "zod",     "tslib",  "semver",
    "mime",     "minimist", "bluebird", "cheerio", "sharp",   "jest",    "mocha",  "eslint",
    "prettier", "webpack",  "rollup",   "vite",    "babel",   "postcss", "redux",  "graphql",
    "prisma",   "knex",     "mongoose", "pino",    "winston", "dotenv",  "nanoid", "dayjs",
};
const char* const SUFFIXES[] = {
    "plugin",
    "loader",
    "utils",
    "cli",
    "core",
    "config",
    "types",
    "parser",
    "adapter",
    "middleware",
    "polyfill",
    "transform",
    "runtime",
    "preset",
    "with-typescript-support",
};
const char* const SCOPES[] = {
    "@babel",
    "@types",
    "@aws-sdk",
    "@angular-devkit",
    "@typescript-eslint",
    "@fortawesome",
    "@acme-internal",
    "@x",
};
// Entries become member names of one object, so they must not repeat, and there must be at least
// as many as the largest `most` given to writeDependencies (10), or distinctIndices would run out.
const char* const DEPENDENCIES[] = {
    "lodash",
    "react",
    "react-dom",
    "@types/node",
    "@types/react",
    "tslib",
    "debug",
    "ms",
    "chalk",
    "commander",
    "semver",
    "uuid",
    "typescript",
    "@babel/core",
    "@babel/runtime",
    "core-js",
    "rimraf",
    "jest",
    "eslint",
    "prettier",
    "webpack",
    "rollup",
    "esbuild",
    "vitest",
    "@rollup/plugin-node-resolve",
    "@typescript-eslint/parser",
    "minimatch",
    "picocolors",
};
const char* const KEYWORDS[] = {
    "cli",
    "json",
    "parser",
    "react",
    "hooks",
    "typescript",
    "esm",
    "stream",
    "utility",
    "http",
    "logging",
    "date",
    "i18n",
    "validation",
    "schema",
};
const char* const PEOPLE[] = {"mika", "jdoe", "sindre", "ljharb", "isaacs", "tj", "addaleax", "qix"};
// MIT is listed three times to weight the draw: pick takes each slot equally often, so about 3
// packages in 7 get it.
const char* const LICENSES[] = {
    "MIT", "MIT", "MIT", "ISC", "Apache-2.0", "BSD-3-Clause", "(MIT OR Apache-2.0)"};
const char* const SENTENCES[] = {
    "A tiny, fast utility for everyday work.",
    "Zero dependencies; works in Node.js and browsers.",
    "Supports both ESM and CommonJS consumers.",
    "Written in TypeScript, with types included.",
    "Drop-in replacement for the \"classic\" API.",
    "Streams input instead of buffering it.",
    "See the changelog for breaking changes in v2.",
};
const char* const NODE_VERSIONS[] = {"14.21.3", "16.20.2", "18.17.1", "20.11.0", "22.2.0"};
const char* const NPM_VERSIONS[] = {"6.14.18", "8.19.4", "9.6.7", "10.2.4"};

struct Version {
    unsigned major;
    unsigned minor;
    unsigned patch;
    std::string prerelease;  // empty for a release

    // Version 2.0.1 with prerelease "rc.1" gives "2.0.1-rc.1"; without one, no dash is written.
    std::string text() const {
        std::string t = std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
        return prerelease.empty() ? t : t + '-' + prerelease;
    }
};

// Releases in increasing order, a few preceded by a release candidate (the
// newest may be a candidate alone), so that no version string repeats.
std::vector<Version> versions(Random& r) {
    // One package in eight gets 3 to 5 releases, the others 1 or 2. With a candidate before each
    // release, the list can reach ten entries.
    const unsigned releases = r.oneIn(8) ? r.between(3, 5) : r.between(1, 2);
    std::vector<Version> all;
    // Braces evaluate their items from left to right, so the three draws come in a fixed order on
    // every compiler; arguments in parentheses would not promise that.
    Version v{r.below(3), r.below(5), r.below(4), ""};
    for (unsigned i = 0; i < releases; ++i) {
        if (i > 0) {
            // Of ten draws, one bumps the major, three the minor and six the patch: 1.4.2 becomes
            // 2.0.0, 1.5.0 or 1.4.3. Each bump resets the lower parts and yields a greater
            // version, which keeps the list ordered and free of repeats.
            const unsigned bump = r.below(10);
            if (bump == 0) {
                v = Version{v.major + 1, 0, 0, ""};
            } else if (bump < 4) {
                v = Version{v.major, v.minor + 1, 0, ""};
            } else {
                v.patch += 1;
            }
        }
        if (r.oneIn(5)) {
            // Works on a copy, so `v` keeps its empty prerelease for the release pushed below and
            // for the next bump.
            Version candidate = v;
            candidate.prerelease = r.oneIn(2) ? "rc." : "beta.";
            candidate.prerelease += std::to_string(r.between(0, 3));
            all.push_back(candidate);
            // Leaves the candidate as the last entry, without its release. The test i > 0
            // guarantees that a release is already in the list, which writePackage needs for its
            // "latest" tag.
            if (i > 0 && i + 1 == releases && r.oneIn(2)) break;
        }
        all.push_back(v);
    }
    return all;
}

// Turns the record's index into a name, so uniqueness rests on the index and not on the draws; `r`
// only decides the scope and suffixes.
std::string packageName(Random& r, unsigned long long index) {
    // The digits come least significant first; the name starts with the most.
    std::vector<const char*> digits;
    const unsigned long long base = countOf(BASE_WORDS);
    // Subtracting 1 before each division leaves no zero digit, so names of different lengths
    // cannot stand for the same index. Index 0 is "lodash", 39 is "dayjs", 40 is "lodash-lodash"
    // and 41 is "lodash-react".
    for (unsigned long long n = index + 1; n > 0; n = (n - 1) / base)
        digits.push_back(BASE_WORDS[(n - 1) % base]);
    std::string name;
    if (r.oneIn(4)) {
        name = r.pick(SCOPES);
        name += '/';
    }
    // The test decrements after comparing, so the unsigned `i` runs from size - 1 down to 0 and
    // the loop ends without using a wrapped value.
    for (std::size_t i = digits.size(); i-- > 0;) {
        name += digits[i];
        if (i > 0) name += '-';
    }
    const unsigned suffixes = r.below(3);
    for (unsigned i = 0; i < suffixes; ++i) {
        const std::string suffix = r.pick(SUFFIXES);
        // The limit of 60 counts the scope too, but only suffixes are dropped for it, never base
        // words. A suffix that does not fit is skipped after its draw, and a shorter one may still
        // follow.
        if (name.size() + 1 + suffix.size() <= 60) name += "-" + suffix;
    }
    return name;
}

void writePerson(Writer& w, const std::string& handle) {
    w.beginObject();
    w.field("name", handle);
    w.field("email", handle + "@example.com");
    w.endObject();
}

// Writes up to `most` entries under `name`. When none are drawn, half the calls write an empty
// object and half write nothing; the return comes before the key, so no name is left without a
// value.
void writeDependencies(Writer& w, Random& r, const char* name, unsigned most) {
    const unsigned count = r.below(most + 1);
    if (count == 0 && r.oneIn(2)) return;
    w.key(name);
    w.beginObject();
    for (unsigned which : distinctIndices(r, countOf(DEPENDENCIES), count)) {
        // Both numbers are drawn before the switch, even for ranges that use one or neither of
        // them.
        const unsigned major = r.below(20);
        const unsigned minor = r.below(12);
        std::string range;
        switch (r.below(8)) {
            case 0: range = "~" + std::to_string(major) + "." + std::to_string(minor) + ".0"; break;
            case 1:
                range = ">=" + std::to_string(major) + ".0.0 <" + std::to_string(major + 1) + ".0.0";
                break;
            case 2: range = std::to_string(major) + ".x"; break;
            case 3: range = r.oneIn(2) ? "*" : "workspace:^"; break;
            // Cases 4 to 7 land here, so half of all ranges are carets such as "^4.2.0"; the other
            // forms share the rest.
            default: range = "^" + std::to_string(major) + "." + std::to_string(minor) + ".0"; break;
        }
        w.field(DEPENDENCIES[which], range);
    }
    w.endObject();
}

// The tail of a name, as the registry names its tarballs.
std::string baseName(const std::string& name) {
    // "@babel/lodash-cli" gives "lodash-cli"; a name without a scope comes back whole.
    const std::size_t slash = name.find('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Draws continue the package's own stream, so adding, removing or reordering one here changes
// everything later in the same package, but no other package.
void writeVersion(Writer& w, Random& r, const std::string& name, const std::string& version) {
    w.beginObject();
    w.field("name", name);
    w.field("version", version);
    w.field("description", r.pick(SENTENCES));
    // One draw settles the entry point, the type and export maps and the build script together, so
    // that they agree within a version.
    const bool modern = r.oneIn(2);
    w.field("main", modern ? "./dist/index.cjs" : "index.js");
    if (modern) {
        // Conditional exports: the deepest part of the document.
        w.field("types", "./dist/index.d.ts");
        w.key("exports");
        w.beginObject();
        w.key(".");
        w.beginObject();
        w.key("import");
        w.beginObject();
        // This string sits at level eight: root, package, versions, version, exports, ".", import,
        // value.
        w.field("types", "./dist/index.d.mts");
        w.field("default", "./dist/index.mjs");
        w.endObject();
        w.key("require");
        w.beginObject();
        w.field("types", "./dist/index.d.ts");
        w.field("default", "./dist/index.cjs");
        w.endObject();
        w.endObject();
        w.field("./package.json", "./package.json");
        w.endObject();
    }
    w.key("scripts");
    w.beginObject();
    w.field("build", modern ? "tsup src/index.ts --format esm,cjs --dts" : "babel src -d lib");
    w.field("test", r.oneIn(2) ? "jest --coverage" : "node --test test/");
    w.endObject();
    // Kept in a variable because the same person must appear in the repository URL and as _npmUser
    // below.
    const std::string owner = r.pick(PEOPLE);
    w.key("repository");
    w.beginObject();
    w.field("type", "git");
    w.field("url", "git+https://github.com/" + owner + "/" + baseName(name) + ".git");
    w.endObject();
    w.field("license", r.pick(LICENSES));
    writeDependencies(w, r, "dependencies", 8);
    writeDependencies(w, r, "devDependencies", 10);
    if (r.oneIn(5)) {
        writeDependencies(w, r, "peerDependencies", 2);
        w.key("peerDependenciesMeta");
        w.beginObject();
        w.key("@types/react");
        w.beginObject();
        w.key("optional");
        w.boolean(true);
        w.endObject();
        w.endObject();
    }
    w.key("engines");
    w.beginObject();
    w.field("node", ">=" + std::to_string(r.between(8, 20)));
    w.endObject();
    w.field("gitHead", hexText(r, 40));
    w.field("_id", name + "@" + version);
    w.field("_nodeVersion", r.pick(NODE_VERSIONS));
    w.field("_npmVersion", r.pick(NPM_VERSIONS));
    w.key("dist");
    w.beginObject();
    // A SHA-512 digest has 64 bytes, which makes 88 base64 characters, the last two of them "=".
    w.field("integrity", "sha512-" + base64Text(r, 64));
    w.field("shasum", hexText(r, 40));
    // The path holds the full name and the file only its tail: version 1.2.0 of "@babel/lodash"
    // ends in "@babel/lodash/-/lodash-1.2.0.tgz".
    w.field(
        "tarball", "https://registry.npmjs.org/" + name + "/-/" + baseName(name) + "-" + version + ".tgz");
    w.field("fileCount", r.between(3, 400));
    w.field("unpackedSize", r.between(2000, 9000000));
    w.key("signatures");
    w.beginArray();
    w.beginObject();
    w.field("keyid", "SHA256:jl3bwswu80PjjokCgh0o2w5c2U4LhQAE57gj9cz1kzA");
    // 66 is a multiple of 3, so these 88 characters carry no padding.
    w.field("sig", "MEUCIQ" + base64Text(r, 66));
    w.endObject();
    w.endArray();
    w.endObject();
    w.key("_npmUser");
    writePerson(w, owner);
    w.key("maintainers");
    w.beginArray();
    for (unsigned which : distinctIndices(r, countOf(PEOPLE), r.between(1, 3)))
        writePerson(w, PEOPLE[which]);
    w.endArray();
    if (r.oneIn(12)) {
        w.field("deprecated", "Critical bug fixed in a later version; see \"npm audit\" for details");
    }
    w.key("_hasShrinkwrap");
    w.boolean(false);
    w.endObject();
}

// Writes one member, the name and its object, without an enclosing object; the caller's root
// object supplies that. All randomness comes from a generator local to the call, so the result
// depends on `index` and `seed` alone.
void writePackage(Writer& w, unsigned long long index, std::uint64_t seed) {
    Random r(seedFor(PACKAGE_STREAM, 0, index, seed));
    const std::string name = packageName(r, index);
    const std::vector<Version> all = versions(r);
    // "next" only for a candidate newer than every release.
    std::string latest;
    // The list is in increasing order, so the last release found is the newest. It always exists,
    // as versions() never returns candidates alone.
    for (const Version& v : all) {
        if (v.prerelease.empty()) latest = v.text();
    }
    const std::string next = all.back().prerelease.empty() ? "" : all.back().text();
    w.key(name.c_str());
    w.beginObject();
    w.field("_id", name);
    w.field("_rev", std::to_string(all.size()) + "-" + hexText(r, 32));
    w.field("name", name);
    w.field("description", r.pick(SENTENCES));
    w.key("dist-tags");
    w.beginObject();
    w.field("latest", latest);
    if (!next.empty()) w.field("next", next);
    w.endObject();
    w.key("versions");
    w.beginObject();
    for (const Version& v : all) {
        const std::string text = v.text();
        w.key(text.c_str());
        writeVersion(w, r, name, text);
    }
    w.endObject();
    w.key("time");
    w.beginObject();
    long long time = FIRST_PUBLISH + static_cast<long long>(r.below(400000000));
    const long long created = time;
    std::vector<long long> published;
    for (std::size_t i = 0; i < all.size(); ++i) {
        published.push_back(time);
        // Gaps run from one hour to just over 90 days, so publish times rise in the same order as
        // the versions.
        time += 3600 + static_cast<long long>(r.below(90 * 86400));
    }
    w.field("created", isoTime(created, r.below(1000)));
    // After the loop `time` lies one gap beyond the last version, which can pass INDEX_TIME; the
    // cap keeps a package from being modified after the index was made.
    w.field("modified", isoTime(time < INDEX_TIME ? time : INDEX_TIME, r.below(1000)));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string text = all[i].text();
        w.field(text.c_str(), isoTime(published[i], r.below(1000)));
    }
    w.endObject();
    w.key("maintainers");
    w.beginArray();
    for (unsigned which : distinctIndices(r, countOf(PEOPLE), r.between(1, 3)))
        writePerson(w, PEOPLE[which]);
    w.endArray();
    w.key("keywords");
    w.beginArray();
    for (unsigned which : distinctIndices(r, countOf(KEYWORDS), r.below(6)))
        w.string(KEYWORDS[which]);
    w.endArray();
    std::string readme = "# " + name + "\n\n";
    const unsigned sentences = r.between(1, 8);
    for (unsigned i = 0; i < sentences; ++i) {
        readme += r.pick(SENTENCES);
        readme += r.oneIn(3) ? "\n\n" : " ";
    }
    readme += "\n\n```js\nimport x from '" + name + "';\n```\n";
    w.field("readme", readme);
    w.field("readmeFilename", "README.md");
    const std::string owner = r.pick(PEOPLE);
    w.field("homepage", "https://github.com/" + owner + "/" + baseName(name) + "#readme");
    w.endObject();
}

}  // namespace

// Returns the total size written, or 0 when the output failed.
unsigned long long writePackagesDocument(unsigned long long targetBytes, std::uint64_t seed, std::FILE* out) {
    Output output(out);
    Writer w(output, 1);
    w.beginObject();
    // INDEX_TIME is in seconds, and this member is in milliseconds.
    w.field("_updated", INDEX_TIME * 1000);
    // A record that would overshoot by more than the document is still short gets rendered and
    // then dropped: 100 bytes short, one that ends 80 over is kept and one 150 over is not.
    // Dropping is harmless because writePackage keeps no state between calls.
    writeRecords(
        w,
        output,
        targetBytes,
        3,
        [&](unsigned long long n, std::string& text) {
            Writer line(text, 0);
            writePackage(line, n, seed);
        },
        ROOT_RECORD_SEPARATOR_BYTES);
    w.endObject();
    w.end();
    return output.failed() ? 0 : output.total();
}

}  // namespace makedata
