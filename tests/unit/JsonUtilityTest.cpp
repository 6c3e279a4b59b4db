/*
 * Checks the character-level JSON readers: whitespace, string bodies, skipped strings, numbers and
 * literals. A source is opened on a C string and advanced once, then a reader is called on it, in
 * a loop where it works step by step. When a loop ends, the source's state and current character
 * tell why. undecorateAll and lexAll wrap that loop and empty the capture buffer whenever it
 * fills, so the table-driven tests can compare a roomy buffer with a tiny one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "json/JsonUtility.h"
#include "lex/SZLexSource.h"

namespace {

using json::JsonLexState;
using json::JsonUtility;

// Small enough to live in the reader by value, whatever the number's length.
static_assert(
    sizeof(JsonLexState) <= 40, "lexing state: bit-fields, exponent, scale, significand, real, integer");

// Reads a string body (the text after the opening quote) with undecorate in
// capture mode, emptying the buffer whenever it fills.
template <unsigned long long N>
std::string undecorateAll(const char* body, int& stopChar, bool& stoppedFull) {
    lex::StaticSZLexSource<N> s;
    s.open(body);
    // Loads the first character; until then the source is in its initial state and has no current
    // character to decode.
    s.advanceImpl();
    std::string out;
    int cp;
    stoppedFull = false;
    for (;;) {
        // A false result may mean the closing quote, a bad character, the end of input or a full
        // buffer. The state checked below tells the last one from the rest.
        while (JsonUtility::undecorate(s, cp, true)) {
        }
        if (s.state != lex::LEX_STATE_OUT_OF_MEMORY) break;
        stoppedFull = true;
        // The chunk must be copied out before clearCapture. Decoding then goes on from the
        // character it stopped at, so chunks join without loss or repetition.
        out += s.captureBuffer();
        s.clearCapture();
    }
    // Collects what was captured since the last clearing, also when decoding ended on an error.
    out += s.captureBuffer();
    stopChar = s.ch;
    return out;
}

TEST(Whitespace, OnlyFourCharactersAreWhitespace) {
    lex::StaticSZLexSource<25> s;
    s.open(" \t\r\n\f");
    s.advanceImpl();
    // The result is true although nothing was skipped: it does not say whether whitespace was
    // found. Form feed and vertical tab count as whitespace in C's isspace but not in JSON.
    EXPECT_TRUE(JsonUtility::skipWhiteSpace(s));
    EXPECT_EQ(s.ch, '\f');
    s.close();
    s.open("\v");
    s.advanceImpl();
    EXPECT_TRUE(JsonUtility::skipWhiteSpace(s));
    EXPECT_EQ(s.ch, '\v');
}

TEST(Whitespace, EndOfInputIsFineTheInitialStateIsNot) {
    lex::StaticSZLexSource<25> s;
    s.open("   ");
    EXPECT_FALSE(JsonUtility::skipWhiteSpace(s));  // not advanced yet
    // The refused call consumed nothing, so the source can still be advanced and used normally.
    EXPECT_EQ(s.position, 0u);
    s.advanceImpl();
    EXPECT_TRUE(JsonUtility::skipWhiteSpace(s));
    EXPECT_EQ(s.state, lex::LEX_STATE_EOF);
}

struct StringCase {
    const char* body;     // text after the opening quote
    const char* decoded;  // captured text
    int stopChar;         // the character undecorate stopped on
};

class StringCases : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringCases, DecodesEscapesAndStopsWhereItShould) {
    const StringCase& c = GetParam();
    int stop;
    bool full;
    // 256 bytes hold each of these bodies whole, which gives a result free of buffer effects to
    // set beside the chunked one.
    EXPECT_EQ(undecorateAll<256>(c.body, stop, full), c.decoded);
    EXPECT_EQ(stop, c.stopChar);
    // The same text through the smallest buffer, chunk by chunk.
    EXPECT_EQ(undecorateAll<5>(c.body, stop, full), c.decoded);
    EXPECT_EQ(stop, c.stopChar);
}

INSTANTIATE_TEST_SUITE_P(
    Undecorate,
    StringCases,
    ::testing::Values(
        StringCase{"abc\"", "abc", '"'},
        StringCase{"a\tb\"", "a\tb", '"'},  // raw tab is content
        StringCase{"a\nb\"", "a", '\n'},
        StringCase{"a\rb\"", "a", '\r'},
        StringCase{"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\/\b\f\n\r\t", '"'},
        StringCase{"\\u0041\"", "A", '"'},
        StringCase{"\\u00e9\\u00E9\"", "\xC3\xA9\xC3\xA9", '"'},
        StringCase{"\\u0000\"", "?", '"'},
        StringCase{"\\uD83D\\uDE00\"", "\xF0\x9F\x98\x80", '"'},
        StringCase{"\\uDE00\"", "", '"'},  // a lone low surrogate is refused
        StringCase{"\\uD83Dx\"", "", 'x'},
        StringCase{"\\uD800\\u0041\"", "", '"'},  // a high surrogate takes no other escape
        StringCase{"\\uD83D\\n\"", "", 'n'},
        StringCase{"\\x\"", "", 'x'},
        StringCase{"\\a\"", "", 'a'},
        StringCase{"\\U0041\"", "", 'U'},
        StringCase{"\\u12G4\"", "", 'G'},
        StringCase{
            "\\u\xC5\x81"
            "000\"",
            "",
            0x141},  // U+0141 is no hex digit
        StringCase{"caf\xC3\xA9\"", "caf\xC3\xA9", '"'},
        StringCase{"abc", "abc", 0}));

TEST(Undecorate, FullBufferStopsBeforeAnEscape) {
    lex::StaticSZLexSource<25> s;
    s.open("aaaaaaaaaaaaaaaaaaaaa\\n\"");
    s.advanceImpl();
    int cp;
    while (JsonUtility::undecorate(s, cp, true)) {
    }
    EXPECT_EQ(s.state, lex::LEX_STATE_OUT_OF_MEMORY);
    // After 21 of 25 bytes, 4 are left, one short of the longest UTF-8 character plus a
    // terminator.
    EXPECT_EQ(s.captureSize(), 21u);
    // The backslash is still the current character, so the escape has not been split. Once the
    // buffer is cleared, the next call decodes it whole, as code point 10.
    EXPECT_EQ(s.ch, '\\');
    s.clearCapture();
    ASSERT_TRUE(JsonUtility::undecorate(s, cp, true));
    EXPECT_EQ(cp, 10);
}

TEST(SkipStringPart, HonoursEscapedQuotes) {
    lex::StaticSZLexSource<25> s;
    s.open("ab\\\"cd\"x");
    s.advanceImpl();
    EXPECT_TRUE(JsonUtility::skipStringPart(s, true));
    EXPECT_EQ(s.ch, 'x');
    // The position counts the current character too: x is the eighth one.
    EXPECT_EQ(s.position, 8u);
}

TEST(SkipStringPart, OnTheQuoteConsumesOnlyWhenAsked) {
    lex::StaticSZLexSource<25> s;
    s.open("\"x");
    s.advanceImpl();
    // Without consuming, the quote stays current, so the second call finds the same quote and
    // steps past it.
    EXPECT_TRUE(JsonUtility::skipStringPart(s, false));
    EXPECT_EQ(s.ch, '"');
    EXPECT_TRUE(JsonUtility::skipStringPart(s, true));
    EXPECT_EQ(s.ch, 'x');
}

TEST(SkipStringPart, UnclosedStringRunsToTheEnd) {
    lex::StaticSZLexSource<25> s;
    s.open("abc\\\"def");
    s.advanceImpl();
    // The escaped quote does not close the string, so the end of input is reached and the result
    // is false.
    EXPECT_FALSE(JsonUtility::skipStringPart(s, true));
    EXPECT_EQ(s.state, lex::LEX_STATE_EOF);
    EXPECT_EQ(s.position, 8u);
}

TEST(SkipStringPart, ClosingQuoteAtTheEndOfInputIsFine) {
    lex::StaticSZLexSource<25> s;
    s.open("abc\"");
    s.advanceImpl();
    // Reaching the end is no failure once the quote has been seen; the state alone would not tell
    // this case from an unclosed string.
    EXPECT_TRUE(JsonUtility::skipStringPart(s, true));
    EXPECT_EQ(s.state, lex::LEX_STATE_EOF);
}

// --- numbers and literals ---------------------------------------------------

struct NumberResult {
    bool ok;
    JsonLexState state;
    std::string text;  // every chunk joined
    int chunks;
    int stopChar;
};

// Runs lexNumber, or lexLiteral when `literal` is set, until it stops for a reason other than a
// full buffer. The one JsonLexState lives across all chunks; resetting it between them would lose
// the digits gathered so far.
template <unsigned long long N>
NumberResult lexAll(const char* text, bool literal = false) {
    lex::StaticSZLexSource<N> s;
    s.open(text);
    s.advanceImpl();
    NumberResult r{};
    // Lexing starts from step 0 with no status; a status still 0 at the end means the token was
    // rejected.
    r.state.step = 0;
    r.state.status = 0;
    s.clearCapture();
    r.chunks = 1;
    for (;;) {
        while (literal ? JsonUtility::lexLiteral(s, r.state) : JsonUtility::lexNumber(s, r.state)) {
        }
        if (s.state != lex::LEX_STATE_OUT_OF_MEMORY) break;
        r.text += s.captureBuffer();
        s.clearCapture();
        // Counts from 1, so the total is the number of full-buffer stops plus the final chunk.
        ++r.chunks;
    }
    r.text += s.captureBuffer();
    r.ok = r.state.status != 0;
    r.stopChar = s.ch;
    return r;
}

// The decimal lexNumber leaves: significand times ten to the power of
// scale, and the written exponent beside it.
struct NumberCase {
    // The value is the significand times ten to the scale, shifted by the exponent in the
    // direction the notation gives. "2.5e3" has 25, scale -1 and exponent 3, so 25 * 10^2 = 2500.
    // "25e-1" stores exponent 1 with the negative notation, which gives 2.5.
    const char* text;
    unsigned char status;
    unsigned long long significand;
    long long scale;
    unsigned char notation;
    unsigned exponent;
    bool truncated;
};

class NumberCases : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberCases, DecimalAccumulatesWhileLexing) {
    const NumberCase& c = GetParam();
    NumberResult r = lexAll<256>(c.text);
    EXPECT_EQ(r.state.status, c.status);
    // For rejected text the remaining fields are not compared; the table just fills them with
    // zeros.
    if (c.status == 0) return;
    EXPECT_EQ(r.state.significand, c.significand);
    EXPECT_EQ(r.state.scale, c.scale);
    EXPECT_EQ(r.state.notation, c.notation);
    EXPECT_EQ(r.state.exponent, c.exponent);
    EXPECT_EQ(r.state.truncated, c.truncated);
    // The sign is held apart from the unsigned significand, so "-0" still shows as negative.
    EXPECT_EQ(r.state.negative, c.text[0] == '-');
    // Interrupted at every few characters, the result is the same.
    NumberResult small = lexAll<5>(c.text);
    EXPECT_EQ(small.state.significand, r.state.significand);
    EXPECT_EQ(small.state.scale, r.state.scale);
    EXPECT_EQ(small.state.exponent, r.state.exponent);
    EXPECT_EQ(small.state.truncated, r.state.truncated);
    EXPECT_EQ(small.text, r.text);
}

using json::JSON_LEX_INTEGER;
using json::JSON_LEX_REAL;
using json::JSON_NOTATION_EXPONENT;
using json::JSON_NOTATION_FRACTION;
using json::JSON_NOTATION_NEGATIVE_EXPONENT;
using json::JSON_NOTATION_PLAIN;

// "01" is accepted as the integer 0, because a leading zero ends the number and the 1 is left
// unread. Of the 20 digits in 12345678901234567890, 19 are kept and scale 1 stands for the dropped
// zero; ending in 1 instead, the same number is marked truncated. Dropped fraction zeros leave the
// scale at -19. The exponent 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    LexNumber,
    NumberCases,
    ::testing::Values(
        NumberCase{"0", JSON_LEX_INTEGER, 0, 0, JSON_NOTATION_PLAIN, 0, false},
        NumberCase{"-0", JSON_LEX_INTEGER, 0, 0, JSON_NOTATION_PLAIN, 0, false},
        NumberCase{"01", JSON_LEX_INTEGER, 0, 0, JSON_NOTATION_PLAIN, 0, false},
        NumberCase{"123", JSON_LEX_INTEGER, 123, 0, JSON_NOTATION_PLAIN, 0, false},
        NumberCase{"-123", JSON_LEX_INTEGER, 123, 0, JSON_NOTATION_PLAIN, 0, false},
        NumberCase{"1.25", JSON_LEX_REAL, 125, -2, JSON_NOTATION_FRACTION, 0, false},
        NumberCase{"-1.5", JSON_LEX_REAL, 15, -1, JSON_NOTATION_FRACTION, 0, false},
        NumberCase{"0.0025", JSON_LEX_REAL, 25, -4, JSON_NOTATION_FRACTION, 0, false},
        NumberCase{"2e3", JSON_LEX_REAL, 2, 0, JSON_NOTATION_EXPONENT, 3, false},
        NumberCase{"2.5e3", JSON_LEX_REAL, 25, -1, JSON_NOTATION_EXPONENT, 3, false},
        NumberCase{"25e-1", JSON_LEX_REAL, 25, 0, JSON_NOTATION_NEGATIVE_EXPONENT, 1, false},
        NumberCase{"25E-1", JSON_LEX_REAL, 25, 0, JSON_NOTATION_NEGATIVE_EXPONENT, 1, false},
        NumberCase{"1E+2", JSON_LEX_REAL, 1, 0, JSON_NOTATION_EXPONENT, 2, false},
        NumberCase{
            "9223372036854775808",
            JSON_LEX_INTEGER,
            9223372036854775808ULL,
            0,
            JSON_NOTATION_PLAIN,
            0,
            false},
        // Past 19 significant digits: integer digits move the scale, and a
        // dropped digit other than zero marks the decimal.
        NumberCase{
            "12345678901234567890",
            JSON_LEX_INTEGER,
            1234567890123456789ULL,
            1,
            JSON_NOTATION_PLAIN,
            0,
            false},
        NumberCase{
            "12345678901234567891",
            JSON_LEX_INTEGER,
            1234567890123456789ULL,
            1,
            JSON_NOTATION_PLAIN,
            0,
            true},
        NumberCase{
            "0.12345678901234567890000",
            JSON_LEX_REAL,
            1234567890123456789ULL,
            -19,
            JSON_NOTATION_FRACTION,
            0,
            false},
        NumberCase{"1e65536", JSON_LEX_REAL, 1, 0, JSON_NOTATION_EXPONENT, 65536, false},
        // Exponents past 32 bits are held at the bound, never wrapped.
        NumberCase{"1E4294967297", JSON_LEX_REAL, 1, 0, JSON_NOTATION_EXPONENT, 4294967295U, false},
        NumberCase{"-", 0, 0, 0, 0, 0, false},
        NumberCase{"-x", 0, 0, 0, 0, 0, false},
        NumberCase{"1.", 0, 0, 0, 0, 0, false},
        NumberCase{"1.x", 0, 0, 0, 0, 0, false},
        NumberCase{"1e", 0, 0, 0, 0, 0, false},
        NumberCase{"1e+", 0, 0, 0, 0, 0, false},
        NumberCase{"1ex", 0, 0, 0, 0, 0, false},
        NumberCase{"x", 0, 0, 0, 0, 0, false}));

TEST(LexNumber, LeadingFractionZerosOnlyMoveTheScale) {
    std::string text = "0." + std::string(62, '0') + "3";
    NumberResult r = lexAll<256>(text.c_str());
    EXPECT_EQ(r.state.status, JSON_LEX_REAL);
    EXPECT_EQ(r.text, text);
    EXPECT_EQ(r.state.significand, 3u);
    // The 3 is the 63rd digit after the point. The 62 zeros before it do not use up the 19
    // significant digits, or the 3 would have been dropped.
    EXPECT_EQ(r.state.scale, -63);
}

TEST(LexNumber, ChunksResumeOnTheSameCharacter) {
    std::string text = "123456789012345678901234567890";
    NumberResult r = lexAll<25>(text.c_str());
    EXPECT_EQ(r.chunks, 2);
    EXPECT_EQ(r.text, text);
    EXPECT_EQ(r.state.significand, 1234567890123456789ULL);
    // 30 digits less the 19 kept leave 11 for the scale. Some of those dropped are not zero, hence
    // the truncated mark.
    EXPECT_EQ(r.state.scale, 11);
    EXPECT_TRUE(r.state.truncated);
}

TEST(LexNumber, RejectionCapturesTheOffendingCharacter) {
    NumberResult r = lexAll<256>("1.x");
    EXPECT_EQ(r.state.status, 0);
    // The x appears in the capture although it was not accepted, and it is also still the current
    // character.
    EXPECT_EQ(r.text, "1.x");
    EXPECT_EQ(r.stopChar, 'x');
}

// Inside a malformed escape undecorate says why.
TEST(Undecorate, MalformedEscapesSayWhy) {
    const struct {
        const char* body;
        int why;
    } rows[] = {
        {"\\x\"", json::JSON_ESCAPE_INVALID},
        {"\\u12G4\"", json::JSON_ESCAPE_INVALID},
        {"\\uD83D\\u12G4\"", json::JSON_ESCAPE_INVALID},
        {"\\uDE00\"", json::JSON_ESCAPE_LONE_SURROGATE},
        {"\\uD83Dx\"", json::JSON_ESCAPE_LONE_SURROGATE},
        {"\\uD83D\\n\"", json::JSON_ESCAPE_LONE_SURROGATE},
        {"\\uD800\\u0041\"", json::JSON_ESCAPE_LONE_SURROGATE},
        {"\\uDBFF\\uFFFF\"", json::JSON_ESCAPE_LONE_SURROGATE},
        {"\\uD83D", 0},  // the input ends inside it: cut, not malformed
    };
    for (const auto& row : rows) {
        lex::StaticSZLexSource<64> s;
        s.open(row.body);
        s.advanceImpl();
        // Starts at a value no row expects, so the 0 for cut input must have been written by
        // undecorate and not left over.
        int cp = 12345;
        EXPECT_FALSE(JsonUtility::undecorate(s, cp, true)) << row.body;
        EXPECT_EQ(cp, row.why) << row.body;
    }
}

struct LiteralCase {
    const char* text;
    unsigned char status;
};

class LiteralCases : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(LiteralCases, MatchesCaseSensitively) {
    NumberResult r = lexAll<256>(GetParam().text, true);
    EXPECT_EQ(r.state.status, GetParam().status);
    // Repeated with the 5-byte buffer, where matching has to carry on correctly if the buffer
    // fills partway through the word.
    EXPECT_EQ(lexAll<5>(GetParam().text, true).state.status, GetParam().status);
}

// "nullx" counts as a match because the token is complete at its last letter; whoever calls must
// judge what follows. "nul" fails because the input ends before the word does.
INSTANTIATE_TEST_SUITE_P(
    LexLiteral,
    LiteralCases,
    ::testing::Values(
        LiteralCase{"true", json::JSON_LEX_TRUE},
        LiteralCase{"false", json::JSON_LEX_FALSE},
        LiteralCase{"null", json::JSON_LEX_NULL},
        LiteralCase{"nullx", json::JSON_LEX_NULL},
        LiteralCase{"nul", 0},
        LiteralCase{"nulx", 0},
        LiteralCase{"trUe", 0},
        LiteralCase{"fals e", 0},
        LiteralCase{"x", 0}));

TEST(LexLiteral, TheLastLetterIsConsumedThenTheTokenEnds) {
    lex::StaticSZLexSource<25> s;
    s.open("null,");
    s.advanceImpl();
    JsonLexState st{};
    // Each call takes one letter and returns true, even for the last. The fifth call returns
    // false, with the status set and the comma neither consumed nor captured.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(JsonUtility::lexLiteral(s, st));
    EXPECT_FALSE(JsonUtility::lexLiteral(s, st));
    EXPECT_EQ(st.status, json::JSON_LEX_NULL);
    EXPECT_EQ(s.ch, ',');
    EXPECT_STREQ(s.captureBuffer(), "null");
}

}  // namespace
