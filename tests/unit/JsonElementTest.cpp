/*
 * Builds JSON trees by hand, writes them into memory pools with writeToString, and checks both the
 * returned flag and the exact bytes appended. Tree owns the nodes, and the write helpers turn the
 * stretch of pool that a call filled into a string the test can compare. The earlier tests pin the
 * text of strings, numbers and containers. The later ones feed in broken trees, small pools and
 * refused allocations, where a call that fails midway keeps the whole pieces it had already
 * appended.
 */
#include "json/JsonElement.h"
#include "mem/DynamicMemoryPool.h"
#include "mem/StaticMemoryPool.h"

#include "FailingPool.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using json::JsonArrayItem;
using json::JsonElement;
using json::JsonObjectField;

// Builds trees out of test-owned storage with stable addresses.
class Tree {
public:
    // Takes a raw type code, so a test can also make elements whose type is not a valid one. The
    // builders below set the matching value member afterwards.
    JsonElement* typed(signed char type) {
        elements.push_back(JsonElement{});
        elements.back().type = type;
        return &elements.back();
    }
    JsonElement* null() { return typed(json::JSON_TYPE_NULL); }
    JsonElement* boolean(bool b) {
        JsonElement* e = typed(json::JSON_TYPE_BOOLEAN);
        e->value.boolean = b;
        return e;
    }
    JsonElement* integer(long long i) {
        JsonElement* e = typed(json::JSON_TYPE_INTEGER);
        e->value.integer = i;
        return e;
    }
    JsonElement* real(double d) {
        JsonElement* e = typed(json::JSON_TYPE_REAL);
        e->value.real = d;
        return e;
    }
    JsonElement* string(const std::string& s) {
        JsonElement* e = typed(json::JSON_TYPE_STRING);
        e->value.string = text(s);
        return e;
    }
    JsonElement* array(std::initializer_list<JsonElement*> members) {
        JsonElement* e = typed(json::JSON_TYPE_ARRAY);
        // `link` points at the pointer to fill next: first the list head, then the `next` of the
        // item just added. For members a and b, the first pass sets firstItem and the second sets
        // a's `next`, so order is kept without a special case for the first. An empty list leaves
        // the head null.
        JsonArrayItem** link = &e->value.firstItem;
        *link = nullptr;
        for (JsonElement* m : members) {
            // A null member is linked in as it stands, which the null pointer test relies on.
            items.push_back(JsonArrayItem{m, nullptr});
            *link = &items.back();
            link = &items.back().next;
        }
        return e;
    }
    JsonElement* object(std::initializer_list<std::pair<const char*, JsonElement*>> members) {
        JsonElement* e = typed(json::JSON_TYPE_OBJECT);
        JsonObjectField** link = &e->value.firstField;
        *link = nullptr;
        for (const auto& m : members) {
            // A null name stays null in the field, because building a std::string from a null
            // pointer is undefined behaviour. Repeated names are not merged; they stay as separate
            // fields in the given order.
            fields.push_back(JsonObjectField{m.first ? text(m.first) : nullptr, m.second, nullptr});
            *link = &fields.back();
            link = &fields.back().next;
        }
        return e;
    }

private:
    // Keeps a NUL-terminated, writable copy that lives as long as the tree. The terminator goes in
    // before data() is taken, since push_back may move the vector's buffer.
    char* text(const std::string& s) {
        texts.emplace_back(s.begin(), s.end());
        texts.back().push_back('\0');
        return texts.back().data();
    }

    // Deques, because push_back on a deque leaves existing elements where they are. A std::vector
    // here could move them as it grew and leave the pointers between nodes dangling.
    std::deque<JsonElement> elements;
    std::deque<JsonArrayItem> items;
    std::deque<JsonObjectField> fields;
    std::deque<std::vector<char>> texts;
};

struct Written {
    bool ok;
    std::string text;  // everything appended, whether or not the call succeeded
};

Written write(const JsonElement& e, mem::MemoryPool& pool) {
    // Taken before the call, so that the range from here to the later next() is what the call
    // appended, even in a pool already partly used. This needs the pool to append in one
    // contiguous run.
    const char* start = static_cast<const char*>(pool.next());
    bool ok = e.writeToString(pool);
    return {ok, std::string(start, static_cast<const char*>(pool.next()))};
}

Written write(const JsonElement& e) {
    // Far larger than the texts written through this overload, so a failure here comes from the
    // tree and not from lack of room. The pool dies on return, but Written holds its own copy of
    // the text.
    mem::DynamicMemoryPool pool(4096);
    return write(e, pool);
}

// Whether `t` is a JSON number with a fraction or an exponent, which a reader
// takes for a real.
bool isJsonReal(const std::string& t) {
    // One cursor runs through the optional parts of the number. "1.0" and "1e-07" pass, "1" fails
    // for want of a fraction or exponent, and "1." fails because no digit follows the point.
    std::size_t i = 0;
    // Moves past a run of digits and reports whether there was at least one.
    auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        return i > from;
    };
    if (i < t.size() && t[i] == '-') ++i;
    if (i < t.size() && t[i] == '0') {
        // A leading zero is the whole integer part, so "01.5" stops at the 1 and fails the final
        // length check.
        ++i;
    } else if (i == t.size() || t[i] < '1' || t[i] > '9' || !digits()) {
        return false;
    }
    bool real = false;
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (!digits()) return false;
        real = true;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (!digits()) return false;
        real = true;
    }
    // The length check rejects trailing characters after an otherwise good number.
    return real && i == t.size();
}

struct EscapeRow {
    const char* what;
    std::string input;
    std::string expected;  // without the surrounding quotes
};

TEST(JsonElementWriteTest, StringEscaping) {
    // Quote, backslash and bytes below 0x20 change; 0x7f and higher bytes pass as they are, even
    // 0xff, which is not valid UTF-8. Where char is signed, bytes from 0x80 up are negative, so a
    // plain signed comparison with 0x20 would wrongly escape them.
    const EscapeRow rows[] = {
        {"quote and backslash", "a\"b\\c", "a\\\"b\\\\c"},
        {"short escapes", "\t\n\f\r", "\\t\\n\\f\\r"},
        {"byte 0x01", "\x01", "\\u0001"},
        {"backspace has no short form", "\b", "\\u0008"},
        {"byte 0x1b", "x\x1by", "x\\u001by"},
        {"byte 0x1f", "\x1f", "\\u001f"},
        {"slash and single quote", "/'", "/'"},
        {"printable bounds", " ~\x7f", " ~\x7f"},
        {"UTF-8 passes through",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"byte 0xff", "\xff", "\xff"},
        {"empty", "", ""},
    };
    for (const EscapeRow& row : rows) {
        SCOPED_TRACE(row.what);
        Tree t;
        Written w = write(*t.string(row.input));
        EXPECT_TRUE(w.ok);
        EXPECT_EQ(w.text, "\"" + row.expected + "\"");
    }
}

TEST(JsonElementWriteTest, QuoteExampleIsNineBytes) {
    Tree t;
    Written w = write(*t.string("a\"b\\c"));
    ASSERT_TRUE(w.ok);
    // Two surrounding quotes, three letters and two escapes of two bytes make 2 + 3 + 4 = 9.
    EXPECT_EQ(w.text.size(), 9u);
}

TEST(JsonElementWriteTest, EveryControlByteIsEscaped) {
    // Starts at 1 because the element holds a C string, which a zero byte would end.
    for (int c = 1; c < 0x20; ++c) {
        SCOPED_TRACE(c);
        std::string expected;
        switch (c) {
            case '\t': expected = "\\t"; break;
            case '\n': expected = "\\n"; break;
            case '\f': expected = "\\f"; break;
            case '\r': expected = "\\r"; break;
            default: {
                // Six characters and the terminator need seven bytes.
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(c));
                expected = hex;
            }
        }
        Tree t;
        Written w = write(*t.string(std::string(1, static_cast<char>(c))));
        EXPECT_TRUE(w.ok);
        EXPECT_EQ(w.text, "\"" + expected + "\"");
    }
}

TEST(JsonElementWriteTest, Scalars) {
    Tree t;
    // LLONG_MIN is the edge to watch: its magnitude is one more than LLONG_MAX, so negating it as
    // a long long would overflow.
    const std::pair<JsonElement*, const char*> rows[] = {
        {t.null(), "null"},
        {t.boolean(true), "true"},
        {t.boolean(false), "false"},
        {t.integer(0), "0"},
        {t.integer(-3), "-3"},
        {t.integer(LLONG_MAX), "9223372036854775807"},
        {t.integer(LLONG_MIN), "-9223372036854775808"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.second);
        Written w = write(*row.first);
        EXPECT_TRUE(w.ok);
        EXPECT_EQ(w.text, row.second);
    }
}

TEST(JsonElementWriteTest, RealsTakeTheShortestTextThatReadsBackAsAReal) {
    struct RealRow {
        double value;
        const char* expected;
    };
    // Plain and exponent forms both occur. For 123456789012345680.0 the plain form with its added
    // ".0" takes 20 characters, against 22 for 1.2345678901234568e+17. The -0.0 row shows that the
    // sign of zero is kept.
    const RealRow rows[] = {
        {0.1, "0.1"},
        {-0.25, "-0.25"},
        {7.8, "7.8"},
        {1.0, "1.0"},  // digits alone would read back as an integer
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1e-7, "1e-07"},  // "%.6lf" made this 0.000000
        {3e-64, "3e-64"},
        {1e300, "1e+300"},   // "%.6lf" made this 301 digits
        {5e-324, "5e-324"},  // the smallest subnormal
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {123456789012345680.0, "123456789012345680.0"},
        {0.1 + 0.2, "0.30000000000000004"},  // seventeen digits are needed
    };
    for (const RealRow& row : rows) {
        SCOPED_TRACE(row.expected);
        Tree t;
        Written w = write(*t.real(row.value));
        EXPECT_TRUE(w.ok);
        EXPECT_EQ(w.text, row.expected);
    }
}

// Random bit patterns reach every exponent, subnormals included: each finite
// one is written as a JSON real that strtod turns back into the same bits.
TEST(JsonElementWriteTest, RealsReadBackBitForBit) {
    // A fixed seed gives the same sequence on each run, so a failure can be reproduced.
    std::mt19937_64 random(20240611);
    for (int n = 0; n < 200000; ++n) {
        const std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // Infinities and NaNs have all exponent bits set, which is about 1 pattern in 2048, or
        // some 98 of these 200000. They are written as null and have their own test.
        if (!std::isfinite(value)) continue;
        Tree t;
        // The small pool also bounds the length of the text. Sign, 17 digits, point and a
        // three-digit exponent such as e+308 come to 24 characters, so 32 is enough.
        mem::StaticMemoryPool<32> pool;
        Written w = write(*t.real(value), pool);
        ASSERT_TRUE(w.ok) << std::hex << bits;
        ASSERT_TRUE(isJsonReal(w.text)) << w.text;
        char* end = nullptr;
        const double back = std::strtod(w.text.c_str(), &end);
        // strtod must have used the whole text, not just a prefix it could read.
        ASSERT_EQ(end, w.text.c_str() + w.text.size()) << w.text;
        std::uint64_t backBits;
        std::memcpy(&backBits, &back, sizeof back);
        // Bits are compared because -0.0 == 0.0 holds for doubles, so a lost sign would otherwise
        // pass.
        ASSERT_EQ(backBits, bits) << w.text;
    }
}

TEST(JsonElementWriteTest, NonFiniteRealsAreWrittenAsNull) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double d : {inf, -inf, std::nan("")}) {
        SCOPED_TRACE(d);
        Tree t;
        // JSON has no spelling for infinity or NaN. The 1 after the value shows that the
        // substitution is not a failure and that writing goes on.
        Written w = write(*t.array({t.real(d), t.integer(1)}));
        EXPECT_TRUE(w.ok);
        EXPECT_EQ(w.text, "[null,1]");
    }
}

TEST(JsonElementWriteTest, ContainersAreCompact) {
    Tree t;
    // Keys are escaped like string values, and a repeated key is written each time, in list order.
    const std::pair<JsonElement*, const char*> rows[] = {
        {t.array({}), "[]"},
        {t.object({}), "{}"},
        {t.array({t.integer(1), t.boolean(true), t.null(), t.array({}), t.object({})}),
         "[1,true,null,[],{}]"},
        {t.object({{"a", t.integer(1)}, {"b", t.boolean(false)}}), "{\"a\":1,\"b\":false}"},
        {t.object({{"a\"b", t.string("x")}}), "{\"a\\\"b\":\"x\"}"},
        {t.object({{"k", t.integer(1)}, {"k", t.integer(2)}}), "{\"k\":1,\"k\":2}"},
        {t.array({t.array({t.object({{"k", t.array({t.real(0.5), t.string("s")})}})}), t.object({})}),
         "[[{\"k\":[0.5,\"s\"]}],{}]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.second);
        Written w = write(*row.first);
        EXPECT_TRUE(w.ok);
        EXPECT_EQ(w.text, row.second);
    }
}

TEST(JsonElementWriteTest, TextStartsAtNextAndCarriesNoNul) {
    mem::StaticMemoryPool<64> pool;
    ASSERT_NE(pool.alloc(3), nullptr);
    Tree t;
    Written w = write(*t.array({t.integer(7)}), pool);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.text, "[7]");
    // Three bytes taken beforehand plus the three of "[7]". A terminator counted into the pool
    // would make it 7.
    EXPECT_EQ(pool.used(), 6u);
}

TEST(JsonElementWriteTest, InvalidTypeWritesNothing) {
    // One pool serves all the types, so a byte left behind by one call would also show up in the
    // next.
    mem::StaticMemoryPool<64> pool;
    ASSERT_NE(pool.alloc(5), nullptr);
    for (signed char type :
         {json::JSON_TYPE_UNDEFINED,
          static_cast<signed char>(7),
          static_cast<signed char>(-2),
          static_cast<signed char>(127),
          static_cast<signed char>(-128)}) {
        SCOPED_TRACE(static_cast<int>(type));
        Tree t;
        EXPECT_FALSE(t.typed(type)->writeToString(pool));
        EXPECT_EQ(pool.used(), 5u);
    }
}

TEST(JsonElementWriteTest, InvalidMemberFailsTheWholeCall) {
    Tree t;
    // The text before the bad member stays in the pool, including the comma or key that introduces
    // it, and nothing follows it. The caller must look at the result before using the text.
    const std::pair<JsonElement*, const char*> rows[] = {
        {t.array({t.integer(1), t.typed(json::JSON_TYPE_UNDEFINED), t.integer(2)}), "[1,"},
        {t.object({{"a", t.typed(7)}, {"b", t.null()}}), "{\"a\":"},
        {t.array({t.array({t.typed(json::JSON_TYPE_UNDEFINED)})}), "[["},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.second);
        Written w = write(*row.first);
        EXPECT_FALSE(w.ok);
        EXPECT_EQ(w.text, row.second);
    }
}

TEST(JsonElementWriteTest, NullPointersInTreeAreRefused) {
    Tree t;
    JsonElement* nullString = t.typed(json::JSON_TYPE_STRING);
    nullString->value.string = nullptr;
    // The expected texts show where each null is noticed: a null string before its opening quote,
    // a null member after the comma, a null value after the colon and a null name right after the
    // brace.
    const std::pair<JsonElement*, const char*> rows[] = {
        {nullString, ""},
        {t.array({t.integer(1), nullptr}), "[1,"},
        {t.object({{"a", nullptr}}), "{\"a\":"},
        {t.object({{nullptr, t.integer(1)}}), "{"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.second);
        Written w = write(*row.first);
        EXPECT_FALSE(w.ok);
        EXPECT_EQ(w.text, row.second);
    }
}

struct RoomRow {
    unsigned long long room;
    bool ok;
    const char* appended;
};

TEST(JsonElementWriteTest, TooLittleRoomKeepsThePiecesThatFitted) {
    Tree t;
    // Pieces: quote, a, escaped quote (2 bytes), quote.
    JsonElement* s = t.string("a\"");
    // The full text takes 5 bytes. With room for 3, the quote and the letter leave one byte, too
    // little for the two-byte escape; with room for 4, just the closing quote is missing.
    const RoomRow rows[] = {
        {0, false, ""},
        {2, false, "\"a"},
        {3, false, "\"a"},  // an escape is one piece: never half written
        {4, false, "\"a\\\""},
        {5, true, "\"a\\\"\""},
    };
    for (const RoomRow& row : rows) {
        SCOPED_TRACE(row.room);
        mem::DynamicMemoryPool pool(row.room);
        Written w = write(*s, pool);
        EXPECT_EQ(w.ok, row.ok);
        EXPECT_EQ(w.text, row.appended);
        EXPECT_EQ(pool.used(), std::string(row.appended).size());
    }
}

TEST(JsonElementWriteTest, NumbersAndLiteralsAreSinglePieces) {
    Tree t;
    // Each room is one byte less than its text needs: "-3" takes 2, "false" 5, "null" 4, "0.5" and
    // "1.0" 3, and "1e+300" 6.
    const std::pair<JsonElement*, unsigned long long> rows[] = {
        {t.integer(-3), 1},
        {t.boolean(false), 4},
        {t.null(), 3},
        {t.real(0.5), 2},
        {t.real(1.0), 2},  // "1" would fit, "1.0" does not
        {t.real(1e300), 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.second);
        mem::DynamicMemoryPool pool(row.second);
        EXPECT_FALSE(row.first->writeToString(pool));
        EXPECT_EQ(pool.used(), 0u);
    }
}

TEST(JsonElementWriteTest, RefusedAllocationEndsTheCallAtEachPiece) {
    Tree t;
    JsonElement* root = t.array({t.string("a\""), t.integer(-12), t.object({})});
    const std::string full = "[\"a\\\"\",-12,{}]";
    // Text length after each piece: [ " a \" " , -12 , { } ]
    const unsigned long long boundaries[] = {0, 1, 2, 3, 5, 6, 7, 10, 11, 12, 13, 14};
    // One less than the table size, because entry 0 is the empty text before any piece is granted.
    // The 12 entries thus describe 11 pieces.
    const unsigned long long pieces = std::size(boundaries) - 1;

    // Runs up to and including `pieces`, so the last pass grants everything and must succeed. With
    // 4 granted, the text ends after the escaped quote, at length 5.
    for (unsigned long long granted = 0; granted <= pieces; ++granted) {
        SCOPED_TRACE(granted);
        // Larger than the 14 bytes of text, so refusals come from the wrapper's count and not from
        // a full pool.
        mem::DynamicMemoryPool inner(64);
        support::FailingPool pool(inner, granted);
        Written w = write(*root, pool);
        EXPECT_EQ(w.ok, granted == pieces);
        EXPECT_EQ(w.text, full.substr(0, boundaries[granted]));
        // The first refusal ends the call: nothing is asked for after it.
        EXPECT_EQ(pool.refusedCalls(), granted == pieces ? 0u : 1u);
    }
}

}  // namespace
