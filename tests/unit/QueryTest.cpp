// Path queries: compiled answers, wildcard matches with their concrete
// paths, early exit, and the errors of malformed paths and small pools.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EverySource.h"
#include "TreeSupport.h"
#include "json/JsonQuery.h"
#include "json/JsonReader.h"
#include "mem/DynamicMemoryPool.h"

namespace {

using testsupport::elementText;

std::string concretePath(const json::JsonQueryMatch& m) {
    std::string out;
    for (unsigned long long i = 0; i < m.depth; ++i) {
        const json::JsonPathStep& s = m.steps[i];
        out +=
            s.kind == json::JSON_STEP_INDEX ? "[" + std::to_string(s.index) + "]" : "." + std::string(s.name);
    }
    return out.empty() ? "$" : out;
}

// Every match as "path-index concrete-path value", one a line.
class Collector : public json::JsonQueryHandler {
public:
    explicit Collector(int stopAfter = -1) : stopAfter_(stopAfter) {}
    int onMatch(const json::JsonQueryMatch& m, json::JsonReader& reader) override {
        text += std::to_string(m.path) + " " + concretePath(m) + " ";
        if (m.element != nullptr) {
            text += elementText(*m.element);
        } else {
            // Streamed: the value read by the handler itself.
            mem::DynamicMemoryPool pool(1 << 16);
            json::JsonElement e{json::JSON_TYPE_UNDEFINED, {}};
            if (!reader.parseSubtree(pool, e)) return json::JSON_MATCH_READ;
            text += "~" + elementText(e);
        }
        text += "\n";
        return --stopAfter_ == 0 ? json::JSON_MATCH_STOP : json::JSON_MATCH_READ;
    }
    std::string text;

private:
    int stopAfter_;
};

struct Outcome {
    bool ok;
    std::string filled;   // per path: the value or <none>
    std::string matched;  // the handler's lines
    std::string rest;     // the node the reader stands on after fill()
};

template <class Source>
Outcome query(Source& make, const std::vector<const char*>& paths, bool stream) {
    mem::DynamicMemoryPool requestPool(1 << 20);
    mem::DynamicMemoryPool values(1 << 20);
    json::JsonQuery q;
    json::JsonPathError error{0, ""};
    EXPECT_TRUE(q.compile(paths.data(), paths.size(), requestPool, error)) << error.reason;
    Outcome out{};
    {
        lex::LexSource& s = make();
        json::JsonReader reader(s);
        out.ok = q.fill(reader, values);
        for (unsigned long long i = 0; i < paths.size(); ++i) {
            const json::JsonElement* e = q.result(i);
            out.filled += (e == nullptr ? std::string("<none>") : elementText(*e)) + "\n";
        }
        out.rest = std::to_string(reader.nodeType);
        if (reader.hasValue()) out.rest += std::string(" ") + reader.value();
    }
    {
        lex::LexSource& s = make();
        json::JsonReader reader(s);
        Collector c;
        const bool ok = q.run(reader, values, c, stream);
        EXPECT_EQ(ok, out.ok) << reader.lastError << " " << (reader.hasValue() ? reader.value() : "");
        out.matched = c.text;
    }
    return out;
}

Outcome queryText(const std::string& doc, const std::vector<const char*>& paths, bool stream = false) {
    lex::StaticSZLexSource<25> source;
    auto make = [&]() -> lex::LexSource& {
        source.close();
        source.open(doc.c_str());
        return source;
    };
    return query(make, paths, stream);
}

TEST(Query, AnswersPathsInOnePass) {
    struct Case {
        const char* doc;
        std::vector<const char*> paths;
        const char* filled;
    };
    const Case cases[] = {
        {R"({"a":1,"b":{"c":[10,20,30]},"d":"x"})",
         {".d", ".b.c[1]", ".a", ".missing"},
         "\"x\"\n20\n1\n<none>\n"},
        // Repeated names: the first occurrence answers.
        {R"({"a":1,"a":2,"b":{"c":3},"b":{"c":4}})", {".a", ".b.c"}, "1\n3\n"},
        // Paths into each other, and the same path twice.
        {R"({"a":{"b":[1,{"c":2}]}})",
         {".a", ".a.b[1].c", ".a.b[1].c", "$"},
         "{\"b\":[1,{\"c\":2}]}\n2\n2\n{\"a\":{\"b\":[1,{\"c\":2}]}}\n"},
        // Another shape than the path: no result, the other paths go on.
        {R"({"a":"s","b":[1],"c":{"0":5}})",
         {".a.x", ".b.x", ".c[0]", ".c.0"},
         "<none>\n<none>\n<none>\n5\n"},
        // Wildcards give arrays of their matches.
        {R"({"s":[{"u":{"n":"p"},"r":1},{"u":{"n":"q"},"r":2},{"r":3}]})",
         {".s[*].u.n", ".s[*].r"},
         "[\"p\",\"q\"]\n[1,2,3]\n"},
        {R"({"o":{"x":1,"y":[2],"z":{"w":3}}})",
         {".o.*", ".o.*[0]", ".o.z.*"},
         "[1,[2],{\"w\":3}]\n[2]\n[3]\n"},
        {R"([[1,2],[3],[]])", {"[*][*]", "[1][0]", "[5]"}, "[1,2,3]\n3\n<none>\n"},
        {"7", {"$", ".a", "[0]"}, "7\n<none>\n<none>\n"},
        {R"({"a":{}, "b":[]})", {".a.*", ".b[*]", ".a.x"}, "<none>\n<none>\n<none>\n"},
    };
    for (const Case& c : cases) {
        const Outcome o = queryText(c.doc, c.paths);
        EXPECT_TRUE(o.ok) << c.doc;
        EXPECT_EQ(o.filled, c.filled) << c.doc;
    }
}

TEST(Query, HandlerGetsEachMatchWithItsConcretePath) {
    const std::string doc = R"({"s":[{"u":{"n":"p"},"r":1},{"u":{"n":"q"}}],"o":{"k":"v","l":[true]}})";
    const Outcome o = queryText(doc, {".s[*].u.n", ".o.*", ".o.l[0]"});
    EXPECT_EQ(
        o.matched, "0 .s[0].u.n \"p\"\n0 .s[1].u.n \"q\"\n1 .o.k \"v\"\n1 .o.l [true]\n2 .o.l[0] true\n");
    // Streamed: a value that one path alone takes reaches the handler unparsed.
    const Outcome streamed = queryText(doc, {".s[*].u.n", ".o.*", ".o.l[0]"}, true);
    EXPECT_EQ(
        streamed.matched,
        "0 .s[0].u.n ~\"p\"\n0 .s[1].u.n ~\"q\"\n1 .o.k ~\"v\"\n1 .o.l [true]\n2 .o.l[0] true\n");
}

TEST(Query, StopsOnceEveryPathIsAnswered) {
    // The rest is never read: it is not even JSON.
    const Outcome o = queryText(R"({"a":{"b":1,"c":2},"d":[0,"x"],"e": nonsense)", {".d[1]", ".a.b"});
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.filled, "\"x\"\n1\n");
    // On the node after the last value used: the end of the array.
    EXPECT_EQ(o.rest, std::to_string(json::JSON_NODE_END_ARRAY));
    // A wildcard keeps the pass going until its container closes.
    const Outcome w = queryText(R"({"a":[1,2],"b":0,"c":[)", {".a[*]"});
    EXPECT_TRUE(w.ok);
    EXPECT_EQ(w.filled, "[1,2]\n");
    // A handler can stop the pass itself.
    lex::StaticSZLexSource<25> source;
    source.open("[1,2,3]");
    mem::DynamicMemoryPool requestPool(4096), values(4096);
    json::JsonQuery q;
    json::JsonPathError error{0, ""};
    const char* paths[] = {"[*]"};
    ASSERT_TRUE(q.compile(paths, 1, requestPool, error));
    json::JsonReader reader(source);
    Collector c(2);
    EXPECT_TRUE(q.run(reader, values, c));
    EXPECT_EQ(c.text, "0 [0] 1\n0 [1] 2\n");
}

TEST(Query, ReaderCanGoOnAfterTheQuery) {
    lex::StaticSZLexSource<25> source;
    source.open(R"({"id":5,"next":[1,2]})");
    mem::DynamicMemoryPool requestPool(4096), values(4096);
    json::JsonQuery q;
    json::JsonPathError error{0, ""};
    const char* paths[] = {".id"};
    ASSERT_TRUE(q.compile(paths, 1, requestPool, error));
    json::JsonReader reader(source);
    ASSERT_TRUE(q.fill(reader, values));
    ASSERT_EQ(reader.nodeType, json::JSON_NODE_FIELD);
    EXPECT_STREQ(reader.value(), "next");
    ASSERT_TRUE(reader.read());
    EXPECT_EQ(reader.nodeType, json::JSON_NODE_ARRAY);
}

TEST(Query, MalformedPathsAreRefusedWithOffsetAndReason) {
    struct Case {
        const char* path;
        unsigned long long offset;
        const char* reason;
    };
    const Case cases[] = {
        {"", 0, "expected '$', '.' or '['"},
        {"id", 0, "expected '$', '.' or '['"},
        {".a..b", 3, "expected a field name"},
        {".a[x]", 3, "expected an index"},
        {".a[1", 4, "expected ']'"},
        {".a[*", 4, "expected ']'"},
        {"[\"a\\q\"]", 3, "unknown escape"},
        {"[\"a", 1, "unterminated string"},
        {".a\xff", 2, "ill-formed UTF-8"},
        {"[12345678901234567890]", 1, "index too large"},
    };
    for (const Case& c : cases) {
        mem::DynamicMemoryPool pool(4096);
        json::JsonQuery q;
        json::JsonPathError error{0, ""};
        const char* paths[] = {".ok", c.path};
        unsigned long long which = 9;
        EXPECT_FALSE(q.compile(paths, 2, pool, error, &which)) << c.path;
        EXPECT_EQ(which, 1u) << c.path;
        EXPECT_EQ(error.offset, c.offset) << c.path;
        EXPECT_STREQ(error.reason, c.reason) << c.path;
        EXPECT_EQ(pool.used(), 0u) << c.path;
    }
    // A path deeper than any walkable document, built without recursion.
    std::string deep;
    for (unsigned i = 0; i <= json::JSON_MAX_DEPTH; ++i)
        deep += "[0]";
    mem::DynamicMemoryPool pool(1 << 20);
    json::JsonQuery q;
    json::JsonPathError error{0, ""};
    const char* paths[] = {deep.c_str()};
    EXPECT_FALSE(q.compile(paths, 1, pool, error));
    EXPECT_EQ(error.offset, 3u * json::JSON_MAX_DEPTH);
    EXPECT_STREQ(error.reason, "more steps than JSON_MAX_DEPTH (1000)");
}

TEST(Query, SmallPoolsGiveClearErrors) {
    const char* paths[] = {".a.b", ".c[*]"};
    json::JsonPathError error{0, ""};
    json::JsonQuery q;
    // Every size short of the request's fails cleanly and leaves the pool.
    mem::DynamicMemoryPool big(1 << 16);
    ASSERT_TRUE(q.compile(paths, 2, big, error));
    const unsigned long long needed = big.used();
    for (unsigned long long size = 0; size < needed; size += 7) {
        mem::DynamicMemoryPool pool(size);
        EXPECT_FALSE(q.compile(paths, 2, pool, error)) << size;
        EXPECT_STREQ(error.reason, json::JSON_QUERY_NO_ROOM_MSG);
        EXPECT_EQ(pool.used(), 0u);
    }
    // A value pool too small for an answer: the reader's out-of-memory error.
    ASSERT_TRUE(q.compile(paths, 2, big, error));
    lex::StaticSZLexSource<25> source;
    source.open(R"({"a":{"b":"a longer string value"}})");
    mem::DynamicMemoryPool values(16);
    json::JsonReader reader(source);
    EXPECT_FALSE(q.fill(reader, values));
    EXPECT_EQ(reader.lastError, json::JSON_ERROR_OUT_OF_MEMORY);
}

TEST(Query, ReaderErrorsEndTheQuery) {
    const Outcome o = queryText(R"({"a":[1,2,}, "b":1})", {".b"});
    EXPECT_FALSE(o.ok);
    const Outcome cut = queryText(R"({"a":[1,2)", {".a[*]"});
    EXPECT_FALSE(cut.ok);
}

// A document cut inside an object whose members the query reads one by one
// (two paths meet there, or a ".*" takes every member) or seeks: the query
// ends with the cut object, both ways, through every source. A name that the
// input ended after once kept the member-by-member pass skipping it forever.
TEST(Query, CutObjectsEndTheQuery) {
    const char* const docs[] = {R"({"a":{"b":)", R"({"a":{"b": )", R"({"a":{"b":1)", R"({"a":{"b":{"c":)"};
    const std::vector<std::vector<const char*>> pathSets = {{".a.x", ".*.x"}, {".a.x"}, {".a.x", ".a.y"}};
    for (const char* doc : docs) {
        for (const std::vector<const char*>& paths : pathSets) {
            const Outcome o = queryText(doc, paths);
            EXPECT_FALSE(o.ok) << doc << " " << paths.size();
            json::JsonQuery q;
            mem::DynamicMemoryPool requestPool(1 << 16);
            json::JsonPathError error{0, ""};
            ASSERT_TRUE(q.compile(paths.data(), paths.size(), requestPool, error));
            testsupport::forEverySource<25>(doc, [&](lex::LexSource& source, const char* name) {
                mem::DynamicMemoryPool values(1 << 16);
                json::JsonReader reader(source);
                EXPECT_FALSE(q.fill(reader, values)) << doc << " " << name;
                EXPECT_EQ(reader.lastError, json::JSON_ERROR_UNTERMINATED_OBJECT)
                    << doc << " " << name << " " << paths.size() << paths[0];
            });
        }
    }
}

}  // namespace

// The same query through a lenient reader (which seeks the names of an
// object) and a strict one (which reads every member), over each source.
struct BothReaders {
    std::string lenient;  // per source: ok, then the answers
    std::string strict;
};

BothReaders queryBoth(const std::string& doc, const std::vector<const char*>& paths) {
    mem::DynamicMemoryPool requestPool(1 << 20);
    json::JsonQuery q;
    json::JsonPathError error{0, ""};
    EXPECT_TRUE(q.compile(paths.data(), paths.size(), requestPool, error)) << error.reason;
    BothReaders out;
    for (const unsigned char options : {json::JSON_READ_LENIENT, json::JSON_READ_STRICT}) {
        std::string& text = options == json::JSON_READ_STRICT ? out.strict : out.lenient;
        testsupport::forEverySource<25>(doc, [&](lex::LexSource& source, const char* name) {
            mem::DynamicMemoryPool values(1 << 20);
            json::JsonReader reader(source, options);
            text += std::string(name) + (q.fill(reader, values) ? " ok" : " failed") + "\n";
            for (unsigned long long i = 0; i < paths.size(); ++i) {
                const json::JsonElement* e = q.result(i);
                text += (e == nullptr ? std::string("<none>") : elementText(*e)) + "\n";
            }
            // Where the reader stopped, as read() would have left it.
            text += std::to_string(reader.nodeType) +
                    (reader.hasValue() ? std::string(" ") + reader.value() : "");
            text += "\n";
        });
    }
    return out;
}

TEST(Query, SeeksNamesAsReadingThemWouldFindThem) {
    struct Case {
        const char* doc;
        std::vector<const char*> paths;
        const char* filled;
        bool strictReadsIt = true;  // no name too long for the capture buffer
    };
    const Case cases[] = {
        // Escapes that decode to a wanted name.
        {R"({"\u0069d":1,"n\u0061me":"x","caf\u00e9":2})", {".id", ".name", ".café"}, "1\n\"x\"\n2\n"},
        // A string value equal to a wanted name is no name.
        {R"({"a":"id","b":["id",{"c":"id"}],"id":2})", {".id", ".b[1].c"}, "2\n\"id\"\n"},
        // A name that holds a backslash, after one whose escape has the
        // same bytes.
        {R"({"a\rb":2,"a\\rb":1})", {"[\"a\\\\rb\"]"}, "1\n"},
        {R"({"a\rb":2,"a\\rb":1})", {"[\"a\\\\rb\"]", "[\"a\\rb\"]"}, "1\n2\n"},
        // Names that share prefixes, the empty name among them.
        {R"({"nam":1,"names":2,"":3,"name":4,"n":5})",
         {".name", ".n", ".names", "[\"\"]", ".na"},
         "4\n5\n2\n3\n<none>\n"},
        // Candidates below the object's level are not its members.
        {R"({"x":{"id":9,"name":"deep"},"y":[{"id":8},"name"],"id":1,"name":"top"})",
         {".id", ".name"},
         "1\n\"top\"\n"},
        // A missing name ends at the object's end; the walk goes on after it.
        {R"({"a":{"b":1,"c":{"b":2}},"d":2})", {".a.x", ".d", ".a.c.b"}, "<none>\n2\n2\n"},
        // Repeated names: the first answers, also when a deeper value is wanted.
        {R"({"a":{"b":1},"a":{"b":2},"c":3})", {".a.b", ".c"}, "1\n3\n"},
        // A name longer than the capture buffer, wanted or passed.
        {R"({"a_member_name_longer_than_the_buffer":1,"id":2})",
         {".id", ".a_member_name_longer_than_the_buffer"},
         "2\n1\n",
         false},
        // More first bytes than the block passes stop at.
        {R"({"q":0,"a":1,"b":2,"c":3,"d":4,"e":5,"f":[{"a":6}]})",
         {".f[0].a", ".a", ".b", ".c", ".d", ".e"},
         "6\n1\n2\n3\n4\n5\n"},
    };
    for (const Case& c : cases) {
        const BothReaders got = queryBoth(c.doc, c.paths);
        if (c.strictReadsIt) {
            EXPECT_EQ(got.lenient, got.strict) << c.doc;
        }
        const std::string memory = got.lenient.substr(0, got.lenient.find("mmap"));
        EXPECT_EQ(memory.substr(memory.find('\n') + 1, std::strlen(c.filled)), c.filled) << c.doc;
        EXPECT_EQ(memory.substr(0, 10), "memory ok\n") << c.doc;
    }
}

TEST(Query, SeekAcrossBlocksAndTheFileSourceBlockEnd) {
    // Members whose names start like the wanted ones, at the object's level
    // and below it, over more than the 64-byte blocks; and the wanted names
    // cut at every place by the end of the file source's 64 KiB block.
    std::string body;
    for (int i = 0; i < 40; ++i) {
        body +=
            "\"n" + std::to_string(i) + R"(":{"name":"n","id":[1,{"na\u006de":2}],"text":"\"name\": \\"},)";
        body += "\"i" + std::to_string(i) + R"(":"name",)";
    }
    const std::vector<const char*> paths = {".name", ".id", ".n3.id[1]", ".idx"};
    for (std::size_t cut = 65536 - 12; cut < 65536 + 4; ++cut) {
        std::string doc = "{" + body + R"("pad":")";
        doc += std::string(cut > doc.size() + 2 ? cut - doc.size() - 2 : 0, 'x') + "\",";
        doc += R"("na\u006de":"found","id":7,"idx":8})";
        const BothReaders got = queryBoth(doc, paths);
        EXPECT_EQ(got.lenient, got.strict) << cut;
        EXPECT_NE(got.lenient.find("file ok\n\"found\"\n7\n{\"name\":2}\n8\n"), std::string::npos)
            << got.lenient;
    }
}

TEST(Query, SeekFailsClearlyOnMalformedObjects) {
    struct Case {
        const char* doc;
        unsigned char error;
    };
    const Case cases[] = {
        {R"({"a":[1,2,}, "id":1})", json::JSON_ERROR_MISMATCHED_BRACKET},
        {R"({"a":{"b":1], "id":1})", json::JSON_ERROR_MISMATCHED_BRACKET},
        {R"({"a":1])", json::JSON_ERROR_MISMATCHED_BRACKET},
        {R"({"a":1,"b":[{)", json::JSON_ERROR_UNTERMINATED_OBJECT},
        {R"({"a":1,"b":"x)", json::JSON_ERROR_UNTERMINATED_STRING},
        {R"({"a":1,"i)", json::JSON_ERROR_UNTERMINATED_STRING},
        {R"({"a":1,"id":)", json::JSON_ERROR_FIELD_NO_VALUE},
        {R"({"\u00zz":1,"id":2})", json::JSON_ERROR_INVALID_ESCAPE},
        {R"({"\ud800":1,"id":2})", json::JSON_ERROR_LONE_SURROGATE},
        // Not UTF-8 where a pass decodes: after an escaped backslash.
        {"{\"a\":\"x\\\\\xBC\",\"id\":1}", json::JSON_ERROR_INVALID_UTF8},
        {"{\"a\":\"x\\\\\\\\\xBC\",\"id\":1}", json::JSON_ERROR_INVALID_UTF8},
    };
    const char* paths[] = {".id", ".missing"};
    mem::DynamicMemoryPool requestPool(4096);
    json::JsonQuery q;
    json::JsonPathError error{0, ""};
    ASSERT_TRUE(q.compile(paths, 2, requestPool, error));
    // Each fault also after members that fill whole blocks, at every
    // offset within a block.
    std::string members;
    for (int i = 0; i < 12; ++i)
        members += R"("m)" + std::to_string(i) + R"(":[{"id":[1,{"i":"}]"}]},"id"],)";
    for (const Case& c : cases) {
        for (std::size_t pad = 0; pad <= 64; pad += 7) {
            const std::string doc = pad == 0 ? std::string(c.doc)
                                             : "{" + members + std::string(pad, ' ') + std::string(c.doc + 1);
            testsupport::forEverySource<25>(doc, [&](lex::LexSource& source, const char* name) {
                mem::DynamicMemoryPool values(4096);
                json::JsonReader reader(source);
                EXPECT_FALSE(q.fill(reader, values)) << doc << " " << name;
                EXPECT_EQ(reader.lastError, c.error) << doc << " " << name;
            });
        }
    }
}
