// yajl: its callbacks, fed the file in 64 KiB chunks, as yajl's own
// examples read standard input. Returning 0 from a callback cancels the
// parse: the lookups stop reading once they have their values. The episode
// parsing and the tree build need trees: yajl_tree_parse takes the whole
// text, so those queries read the file whole first.
//
// yajl's integer callback fails the parse on an integer beyond long long,
// so reading every value takes the number callback and converts each number
// as yajl_tree does: strtoll when it is an integer that fits, strtod
// otherwise (correctly rounded by the C library).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <yajl/yajl_parse.h>
#include <yajl/yajl_tree.h>

#include "Digests.h"
#include "peers/Peers.h"
#include "peers/SaxQueries.h"

namespace compare {

namespace {

constexpr std::size_t CHUNK_SIZE = 64 * 1024;

// The callback table of a query machine; the context is the machine.
template <typename Machine>
struct Callbacks {
    static Machine& m(void* ctx) { return *static_cast<Machine*>(ctx); }
    static std::string_view text(const unsigned char* s, std::size_t n) {
        return std::string_view(reinterpret_cast<const char*>(s), n);
    }

    static int onNull(void* ctx) { return m(ctx).null(); }
    static int onBoolean(void* ctx, int b) { return m(ctx).boolean(b != 0); }
    static int onInteger(void* ctx, long long i) { return m(ctx).integer(i); }
    static int onDouble(void* ctx, double d) { return m(ctx).real(d); }
    static int onString(void* ctx, const unsigned char* s, std::size_t n) {
        return m(ctx).string(text(s, n));
    }
    static int onStartMap(void* ctx) { return m(ctx).startObject(); }
    static int onMapKey(void* ctx, const unsigned char* s, std::size_t n) { return m(ctx).key(text(s, n)); }
    static int onEndMap(void* ctx) { return m(ctx).endObject(); }
    static int onStartArray(void* ctx) { return m(ctx).startArray(); }
    static int onEndArray(void* ctx) { return m(ctx).endArray(); }

    // yajl_number left null: numbers arrive as integers and doubles.
    static constexpr yajl_callbacks TABLE = {
        onNull,
        onBoolean,
        onInteger,
        onDouble,
        nullptr,
        onString,
        onStartMap,
        onMapKey,
        onEndMap,
        onStartArray,
        onEndArray};
};

// Reading every value: numbers through the number callback.
struct ValueCallbacks {
    static sax::ValueRead& m(void* ctx) { return *static_cast<sax::ValueRead*>(ctx); }

    static int onNumber(void* ctx, const char* s, std::size_t n) {
        // The text is not terminated: copied, on the stack when it is short.
        char buffer[64];
        std::string longer;
        const char* text = buffer;
        if (n < sizeof buffer) {
            std::memcpy(buffer, s, n);
            buffer[n] = '\0';
        } else {
            longer.assign(s, n);
            text = longer.c_str();
        }
        if (std::strpbrk(text, ".eE") == nullptr) {
            errno = 0;
            const long long i = std::strtoll(text, nullptr, 10);
            if (errno == 0) return m(ctx).integer(i);
        }
        return m(ctx).real(std::strtod(text, nullptr));
    }

    static constexpr yajl_callbacks TABLE = {
        Callbacks<sax::ValueRead>::onNull,
        Callbacks<sax::ValueRead>::onBoolean,
        nullptr,
        nullptr,
        onNumber,
        Callbacks<sax::ValueRead>::onString,
        Callbacks<sax::ValueRead>::onStartMap,
        Callbacks<sax::ValueRead>::onMapKey,
        Callbacks<sax::ValueRead>::onEndMap,
        Callbacks<sax::ValueRead>::onStartArray,
        Callbacks<sax::ValueRead>::onEndArray};
};

// The structured skip: no callbacks at all, yajl only checks the text.
constexpr yajl_callbacks NO_CALLBACKS = {};

std::string errorOf(yajl_handle h) {
    unsigned char* message = yajl_get_error(h, 0, nullptr, 0);
    std::string text = message != nullptr ? reinterpret_cast<const char*>(message) : "yajl error";
    yajl_free_error(h, message);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// --- episode parsing over a yajl tree ------------------------------------------

void digestEpisode(yajl_val e, EpisodeTreeDigest& digest) {
    std::uint64_t members = 0;
    std::int64_t id = NO_NUMBER;
    std::string_view name;
    bool hasName = false;
    if (YAJL_IS_OBJECT(e)) {
        members = e->u.object.len;
        for (std::size_t i = 0; i < e->u.object.len; ++i) {
            const char* k = e->u.object.keys[i];
            yajl_val v = e->u.object.values[i];
            if (std::strcmp(k, "id") == 0) {
                if (YAJL_IS_INTEGER(v)) id = YAJL_GET_INTEGER(v);
            } else if (std::strcmp(k, "name") == 0 && YAJL_IS_STRING(v)) {
                name = YAJL_GET_STRING(v);
                hasName = true;
            }
        }
    }
    digest.add(members, id, hasName ? &name : nullptr);
}

void findEpisodes(yajl_val v, EpisodeTreeDigest& digest) {
    if (YAJL_IS_OBJECT(v)) {
        for (std::size_t i = 0; i < v->u.object.len; ++i) {
            yajl_val value = v->u.object.values[i];
            if (YAJL_IS_ARRAY(value) && std::strcmp(v->u.object.keys[i], "episodes") == 0) {
                for (std::size_t k = 0; k < value->u.array.len; ++k)
                    digestEpisode(value->u.array.values[k], digest);
            } else {
                findEpisodes(value, digest);
            }
        }
    } else if (YAJL_IS_ARRAY(v)) {
        for (std::size_t k = 0; k < v->u.array.len; ++k)
            findEpisodes(v->u.array.values[k], digest);
    }
}

// yajl_tree keeps every number's text and sets the integer flag only for
// an integer that fits long long; the double it keeps is strtod's.
void tallyTree(yajl_val v, ValueTally& t) {
    if (YAJL_IS_OBJECT(v)) {
        t.object();
        for (std::size_t i = 0; i < v->u.object.len; ++i) {
            t.key(v->u.object.keys[i]);
            tallyTree(v->u.object.values[i], t);
        }
    } else if (YAJL_IS_ARRAY(v)) {
        t.array();
        for (std::size_t k = 0; k < v->u.array.len; ++k)
            tallyTree(v->u.array.values[k], t);
    } else if (YAJL_IS_STRING(v)) {
        t.string(YAJL_GET_STRING(v));
    } else if (YAJL_IS_INTEGER(v)) {
        t.integer(YAJL_GET_INTEGER(v));
    } else if (YAJL_IS_NUMBER(v)) {
        t.real(YAJL_GET_DOUBLE(v));
    } else if (YAJL_IS_TRUE(v)) {
        t.boolean(true);
    } else if (YAJL_IS_FALSE(v)) {
        t.boolean(false);
    } else {
        t.null();
    }
}

class YajlPeer : public Peer {
public:
    YajlPeer() : chunk_(CHUNK_SIZE) {}

    const char* key() const override { return "yajl"; }
    const char* title() const override { return "yajl (64 KiB chunks)"; }
    bool readsMemory() const override { return false; }

    Answer run(Query q, const Document& document) override {
        std::FILE* file = std::fopen(document.path, "rb");
        if (file == nullptr) return Answer::failure(std::string("cannot open ") + document.path);
        Answer a;
        if (q == Query::ParseEpisodes || q == Query::BuildTree) {
            a = parseTree(q, file);
        } else if (q == Query::ReadValues) {
            sax::ValueRead machine(false);
            const std::string error = parseChunks(file, &ValueCallbacks::TABLE, &machine);
            a = error.empty() ? machine.answer() : Answer::failure(error);
        } else if (q == Query::SkipAll) {
            a = sax::runMachine(q, [&](auto&) { return parseChunks(file, &NO_CALLBACKS, nullptr); });
        } else {
            a = sax::runMachine(q, [&](auto& machine) {
                using Machine = std::remove_reference_t<decltype(machine)>;
                return parseChunks(file, &Callbacks<Machine>::TABLE, &machine);
            });
        }
        std::fclose(file);
        return a;
    }

private:
    // Empty on success or cancellation (the machine tells which).
    std::string parseChunks(std::FILE* file, const yajl_callbacks* callbacks, void* ctx) {
        yajl_handle h = yajl_alloc(callbacks, nullptr, ctx);
        yajl_status status = yajl_status_ok;
        std::size_t n;
        while (status == yajl_status_ok && (n = std::fread(chunk_.data(), 1, chunk_.size(), file)) > 0)
            status = yajl_parse(h, chunk_.data(), n);
        if (status == yajl_status_ok) status = yajl_complete_parse(h);
        std::string error;
        if (status == yajl_status_client_canceled) {
            error = "cancelled";
        } else if (status != yajl_status_ok) {
            error = errorOf(h);
        }
        yajl_free(h);
        return error;
    }

    Answer parseTree(Query q, std::FILE* file) {
        text_.clear();
        std::size_t n;
        while ((n = std::fread(chunk_.data(), 1, chunk_.size(), file)) > 0)
            text_.insert(text_.end(), chunk_.begin(), chunk_.begin() + static_cast<std::ptrdiff_t>(n));
        text_.push_back('\0');
        char error[256] = {};
        yajl_val root = yajl_tree_parse(reinterpret_cast<const char*>(text_.data()), error, sizeof error);
        if (root == nullptr) return Answer::failure(error[0] != '\0' ? error : "yajl_tree_parse failed");
        Answer a;
        if (q == Query::BuildTree) {
            ValueTally t;
            tallyTree(root, t);
            a = t.answer(false);
        } else {
            EpisodeTreeDigest digest;
            findEpisodes(root, digest);
            a = digest.answer();
        }
        yajl_tree_free(root);
        return a;
    }

    std::vector<unsigned char> chunk_;
    std::vector<unsigned char> text_;
};

}  // namespace

std::unique_ptr<Peer> makeYajlPeer() { return std::make_unique<YajlPeer>(); }

}  // namespace compare
