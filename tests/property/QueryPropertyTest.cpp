// The path query against a reference walk over generated documents: every
// concrete path of a document, wildcard forms of them, missing paths and
// paths into each other, at capacities 5, 25 and 4096 through every source.
// Where a document is read whole at a capacity, the query must succeed
// there; its filled answers must be the reference's, the handler must
// receive the same matches, and a lenient reader (whose query seeks names)
// must stop where a strict one (whose query reads every member) stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocumentGenerator.h"
#include "EverySource.h"
#include "GeneratedDocument.h"
#include "TreeSupport.h"
#include "json/JsonQuery.h"
#include "json/JsonReader.h"
#include "mem/DynamicMemoryPool.h"

namespace {

using property::Document;
using property::Kind;
using property::Value;

struct RefStep {
    bool index;
    unsigned long long at;
    std::string name;
    bool any;
};
using RefPath = std::vector<RefStep>;

std::string pathText(const RefPath& p) {
    std::string out = "$";
    for (const RefStep& s : p) {
        if (s.any) {
            out += s.index ? "[*]" : ".*";
        } else if (s.index) {
            out += "[" + std::to_string(s.at) + "]";
        } else {
            out += "[\"";
            for (unsigned char c : s.name) {
                if (c == '"' || c == '\\') {
                    out += '\\';
                    out += static_cast<char>(c);
                } else if (c < 0x20) {
                    static const char hex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
            }
            out += "\"]";
        }
    }
    return out;
}

// Every match of `p` from `v`, in document order (first occurrence of a
// repeated name).
void walk(const Value& v, const RefPath& p, std::size_t k, std::vector<const Value*>& out) {
    if (k == p.size()) {
        out.push_back(&v);
        return;
    }
    const RefStep& s = p[k];
    if (s.index) {
        if (v.kind != Kind::Array) return;
        for (std::size_t i = 0; i < v.items.size(); ++i) {
            if (s.any || i == s.at) walk(v.items[i], p, k + 1, out);
        }
        return;
    }
    if (v.kind != Kind::Object) return;
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < v.items.size(); ++i) {
        const std::string name = property::decodedText(v.names[i]);
        if (s.any) {
            walk(v.items[i], p, k + 1, out);
        } else if (name == s.name) {
            walk(v.items[i], p, k + 1, out);
            return;
        }
    }
}

// Concrete paths of the document (at most `limit`), with names that a path
// can spell (no U+0000).
void collect(const Value& v, RefPath& at, std::vector<RefPath>& out, std::size_t limit) {
    if (out.size() >= limit || at.size() > 60) return;
    out.push_back(at);
    for (std::size_t i = 0; i < v.items.size() && out.size() < limit; ++i) {
        RefStep s{v.kind == Kind::Array, i, "", false};
        if (!s.index) {
            s.name = property::decodedText(v.names[i]);
            if (s.name.find('\0') != std::string::npos) continue;
        }
        at.push_back(s);
        collect(v.items[i], at, out, limit);
        at.pop_back();
    }
}

std::vector<RefPath> pathsFor(const Document& d, std::uint64_t seed) {
    std::vector<RefPath> concrete;
    RefPath at;
    collect(d.root, at, concrete, 40);
    std::vector<RefPath> paths;
    for (std::size_t i = 0; i < concrete.size(); ++i) {
        const RefPath& p = concrete[i];
        paths.push_back(p);
        // A wildcard in place of one step, chosen by the seed.
        if (!p.empty() && (i + seed) % 3 == 0) {
            RefPath w = p;
            w[(i * 7 + seed) % w.size()].any = true;
            paths.push_back(w);
        }
        // Missing: a name no document has, an index past the end.
        if ((i + seed) % 5 == 1) {
            RefPath m = p;
            m.push_back(RefStep{false, 0, "no such name", false});
            paths.push_back(m);
            m.back() = RefStep{true, 1000000, "", false};
            paths.push_back(m);
        }
    }
    return paths;
}

bool sameValue(const json::JsonElement& e, const Value& v, std::string& why) {
    Document one;
    one.root = v;
    return property::matches(testsupport::elementText(e), property::canonical(one), why);
}

class Gather : public json::JsonQueryHandler {
public:
    explicit Gather(std::size_t paths) : texts(paths) {}
    int onMatch(const json::JsonQueryMatch& m, json::JsonReader&) override {
        texts[m.path].push_back(testsupport::elementText(*m.element));
        return json::JSON_MATCH_READ;
    }
    std::vector<std::vector<std::string>> texts;
};

// The node the reader stands on and every node read after it.
std::string restOf(json::JsonReader& reader) {
    std::string out;
    do {
        out += std::to_string(reader.nodeType);
        if (reader.hasValue()) out += reader.value();
        out += '|';
    } while (reader.read());
    return out + std::to_string(reader.nodeType) + " " + std::to_string(reader.lastError);
}

// Whether the reader parses the whole document at this source's capacity
// (names that do not fit fail it, as they fail the query).
bool readsWhole(lex::LexSource& source) {
    mem::DynamicMemoryPool pool(64 << 20);
    json::JsonReader reader(source);
    json::JsonElement e{json::JSON_TYPE_UNDEFINED, {}};
    return reader.parseSubtree(pool, e) && reader.lastError == 0;
}

template <unsigned long long N>
std::string checkAt(
    const Document& d,
    const std::string& text,
    const std::vector<RefPath>& paths,
    unsigned long long& compared) {
    std::vector<std::string> pathTexts;
    std::vector<const char*> pointers;
    for (const RefPath& p : paths)
        pathTexts.push_back(pathText(p));
    for (const std::string& t : pathTexts)
        pointers.push_back(t.c_str());
    mem::DynamicMemoryPool requestPool(1 << 20);
    json::JsonQuery q;
    json::JsonPathError error{0, ""};
    if (!q.compile(pointers.data(), pointers.size(), requestPool, error))
        return std::string("compile: ") + error.reason;
    std::string failure;
    std::vector<std::string> whole;  // the sources that read the document whole
    testsupport::forEverySource<N>(text, [&](lex::LexSource& source, const char* name) {
        if (readsWhole(source)) whole.push_back(name);
    });
    auto readWhole = [&](const char* name) {
        for (const std::string& w : whole) {
            if (w == name) return true;
        }
        return false;
    };
    testsupport::forEverySource<N>(text, [&](lex::LexSource& source, const char* name) {
        if (!failure.empty() || !readWhole(name)) return;
        const std::string where = std::string(" (") + name + ", capacity " + std::to_string(N) + ")";
        mem::DynamicMemoryPool values(64 << 20);
        json::JsonReader reader(source);
        if (!q.fill(reader, values)) {
            failure = "fill failed: " + std::string(reader.hasValue() ? reader.value() : "") + where;
            return;
        }
        ++compared;
        for (std::size_t i = 0; i < paths.size() && failure.empty(); ++i) {
            std::vector<const Value*> expected;
            walk(d.root, paths[i], 0, expected);
            const json::JsonElement* got = q.result(i);
            std::string why;
            if (expected.empty()) {
                if (got != nullptr) failure = pathTexts[i] + ": a result where none is" + where;
            } else if (got == nullptr) {
                failure = pathTexts[i] + ": no result" + where;
            } else if (!q.hasWildcard(i)) {
                if (!sameValue(*got, *expected[0], why)) failure = pathTexts[i] + ": " + why + where;
            } else {
                const json::JsonArrayItem* item = got->value.firstItem;
                for (const Value* v : expected) {
                    if (item == nullptr || !sameValue(*item->element, *v, why)) {
                        failure = pathTexts[i] + ": match differs " + why + where;
                        break;
                    }
                    item = item->next;
                }
                if (failure.empty() && item != nullptr) failure = pathTexts[i] + ": extra matches" + where;
            }
        }
    });
    // A strict reader reads every member; the lenient one seeks the names
    // it wants. Both stop on the same node, as read() leaves it, and read
    // the same rest from there: with the request's paths, and with a few
    // that the document answers (the pass then stops early).
    std::vector<const char*> answered;
    for (std::size_t i = 0; i < paths.size() && answered.size() < 4; ++i) {
        std::vector<const Value*> expected;
        walk(d.root, paths[i], 0, expected);
        if (i % 3 == 2 && !paths[i].empty() && !q.hasWildcard(i) && !expected.empty())
            answered.push_back(pointers[i]);
    }
    json::JsonQuery early;
    const bool stopsEarly =
        !answered.empty() && early.compile(answered.data(), answered.size(), requestPool, error);
    for (json::JsonQuery* each : {&q, &early}) {
        if (each == &early && !stopsEarly) break;
        std::vector<std::string> rests[2];
        for (int strict = 0; strict < 2; ++strict) {
            testsupport::forEverySource<N>(text, [&](lex::LexSource& source, const char* name) {
                if (!readWhole(name)) return;
                mem::DynamicMemoryPool values(64 << 20);
                json::JsonReader reader(
                    source, strict != 0 ? json::JSON_READ_STRICT : json::JSON_READ_LENIENT);
                rests[strict].push_back(each->fill(reader, values) ? restOf(reader) : "");
            });
        }
        for (std::size_t i = 0; i < rests[1].size() && failure.empty(); ++i) {
            if (rests[1][i].empty() || rests[0][i] == rests[1][i]) continue;
            std::size_t at = 0;
            while (at < rests[0][i].size() && at < rests[1][i].size() && rests[0][i][at] == rests[1][i][at])
                ++at;
            const std::size_t from = at > 40 ? at - 40 : 0;
            failure = "lenient and strict readers stop apart (" + whole[i] + ", capacity " +
                      std::to_string(N) + ", from byte " + std::to_string(from) +
                      "): " + rests[0][i].substr(from, 80) + " / " + rests[1][i].substr(from, 80);
        }
    }
    // The handler sees the same matches.
    testsupport::forEverySource<N>(text, [&](lex::LexSource& source, const char* name) {
        if (!failure.empty() || !readWhole(name)) return;
        const std::string where = std::string(" (") + name + ", capacity " + std::to_string(N) + ")";
        mem::DynamicMemoryPool values(64 << 20);
        json::JsonReader again(source);
        Gather g(paths.size());
        if (!q.run(again, values, g)) {
            if (failure.empty()) failure = "run failed" + where;
            return;
        }
        for (std::size_t i = 0; i < paths.size() && failure.empty(); ++i) {
            std::vector<const Value*> expected;
            walk(d.root, paths[i], 0, expected);
            if (g.texts[i].size() != (q.hasWildcard(i) ? expected.size() : expected.empty() ? 0 : 1)) {
                failure = pathTexts[i] + ": the handler got " + std::to_string(g.texts[i].size()) +
                          " matches, the reference has " + std::to_string(expected.size()) + where;
                break;
            }
            for (std::size_t k = 0; k < g.texts[i].size(); ++k) {
                Document one;
                one.root = *expected[k];
                std::string why;
                if (!property::matches(g.texts[i][k], property::canonical(one), why))
                    failure = pathTexts[i] + ": handler match " + why + where;
            }
        }
    });
    return failure;
}

// Every generated document at one capture capacity; `minimum` source runs
// must have been compared (at 5 only documents whose names are one
// character long, or that have none, are read whole). One test per
// capacity, so that they run side by side.
template <unsigned long long N>
void agreesAt(unsigned long long minimum) {
    unsigned long long compared = 0;
    for (std::uint64_t seed = 2000; seed < 2300; ++seed) {
        const Document d = property::generateDocument(seed);
        if (property::depthOf(d.root) > 60) continue;
        const std::string text = property::render(d);
        const std::vector<RefPath> paths = pathsFor(d, seed);
        EXPECT_EQ(checkAt<N>(d, text, paths, compared), "") << "seed " << seed;
    }
    EXPECT_GT(compared, minimum);
    std::printf("compared over %llu source runs\n", compared);
}

TEST(QueryProperty, AgreesWithAReferenceWalkAtCapacity5) { agreesAt<5>(0); }
TEST(QueryProperty, AgreesWithAReferenceWalkAtCapacity25) { agreesAt<25>(100); }
TEST(QueryProperty, AgreesWithAReferenceWalkAtCapacity4096) { agreesAt<4096>(100); }

}  // namespace
