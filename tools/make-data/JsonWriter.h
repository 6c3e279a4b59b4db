// The generator's output: a buffer handed to the file in large blocks, and a
// JSON writer over it that lays documents out as API dumps do. Every byte is
// written by this code (no printf of reals, no locale), so the same calls
// give the same text on every machine.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace makedata {

// Collects text and hands it to the file in large blocks; without a file it
// only counts.
class Output {
public:
    explicit Output(std::FILE* file) : file_(file) { buffer_.reserve(BLOCK + 4096); }

    std::string& text() { return buffer_; }
    void maybeFlush() {
        if (buffer_.size() >= BLOCK) flush();
    }
    void flush() {
        if (file_ != nullptr && !buffer_.empty() &&
            std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
            failed_ = true;
        }
        total_ += buffer_.size();
        buffer_.clear();
    }
    unsigned long long total() const { return total_; }
    // Bytes so far, flushed or not.
    unsigned long long size() const { return total_ + buffer_.size(); }
    bool failed() const { return failed_; }

private:
    static constexpr std::size_t BLOCK = 1 << 16;
    std::FILE* file_;
    std::string buffer_;
    unsigned long long total_ = 0;
    bool failed_ = false;
};

// How strings are escaped beyond what JSON requires (quote, backslash and
// control characters). Flags, combined with |.
constexpr unsigned ESCAPE_MINIMAL = 0;
// Every non-ASCII character as a \u escape (a surrogate pair above U+FFFF)
// and "/" as "\/": pure ASCII text, as older web APIs write.
constexpr unsigned ESCAPE_NON_ASCII = 1;
// "<", ">" and "&" as \u escapes, as APIs do for text that may reach HTML.
constexpr unsigned ESCAPE_HTML = 2;
// The \u escapes in upper-case hexadecimal.
constexpr unsigned ESCAPE_UPPER_HEX = 4;

// Pretty printer: two spaces per level, ": " after names, "[]" for an empty
// array, as a typical API dump looks. Containers deeper than `lineDepth`
// levels are written on one line without any whitespace, as exports that
// put one record per line do; the default puts every member on its own line.
class Writer {
public:
    static constexpr unsigned ALL_LINES = ~0u;

    explicit Writer(Output& out, unsigned lineDepth = ALL_LINES)
        : out_(&out), text_(out.text()), lineDepth_(lineDepth) {}
    // Into a string of the caller's, never flushed: a record rendered apart
    // to be measured before it joins the document (see raw()).
    explicit Writer(std::string& text, unsigned lineDepth = ALL_LINES)
        : out_(nullptr), text_(text), lineDepth_(lineDepth) {}

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    void key(const char* name) {
        separate();
        text_ += '"';
        text_ += name;
        text_ += onLines() ? "\": " : "\":";
        keyed_ = true;
    }
    void string(const std::string& value, unsigned escapes = ESCAPE_MINIMAL) {
        separate();
        text_ += '"';
        appendEscaped(value, escapes);
        text_ += '"';
    }
    void integer(long long n) {
        separate();
        text_ += std::to_string(n);
    }
    void unsignedInteger(unsigned long long n) {
        separate();
        text_ += std::to_string(n);
    }
    // A number whose text the caller spelled (it must be valid JSON).
    void number(const std::string& text) {
        separate();
        text_ += text;
    }
    // A real with `decimals` digits after the point, from an integer scaled
    // by 10^decimals: no printf rounding or locale involved.
    void real(unsigned long long scaled, int decimals) {
        separate();
        unsigned long long unit = 1;
        for (int i = 0; i < decimals; ++i)
            unit *= 10;
        text_ += std::to_string(scaled / unit);
        text_ += '.';
        std::string fraction = std::to_string(scaled % unit);
        text_.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
        text_ += fraction;
    }
    void boolean(bool b) {
        separate();
        text_ += b ? "true" : "false";
    }
    void null() {
        separate();
        text_ += "null";
    }
    // A complete value rendered by another Writer with no line breaks.
    void raw(const std::string& json) {
        separate();
        text_ += json;
        if (out_ != nullptr) out_->maybeFlush();
    }
    void end() {
        text_ += '\n';
        if (out_ != nullptr) out_->flush();
    }

    void field(const char* name, const std::string& value) {
        key(name);
        string(value);
    }
    void field(const char* name, long long n) {
        key(name);
        integer(n);
    }

private:
    // Whether the members of the innermost open container go on lines.
    bool onLines() const { return !counts_.empty() && counts_.size() <= lineDepth_; }
    void open(char bracket) {
        separate();
        text_ += bracket;
        counts_.push_back(0);
    }
    void close(char bracket) {
        bool broken = counts_.back() != 0 && onLines();
        counts_.pop_back();
        if (broken) newline();
        text_ += bracket;
        if (counts_.empty() || out_ == nullptr) return;
        out_->maybeFlush();
    }
    // Before a value: the comma and line break of its container, unless a
    // key already wrote them.
    void separate() {
        if (keyed_) {
            keyed_ = false;
            return;
        }
        if (counts_.empty()) return;
        if (counts_.back()++ > 0) text_ += ',';
        if (onLines()) newline();
    }
    void newline() {
        text_ += '\n';
        text_.append(counts_.size() * 2, ' ');
    }
    void appendUnicodeEscape(unsigned unit, unsigned escapes) {
        const char* const hex = (escapes & ESCAPE_UPPER_HEX) != 0 ? "0123456789ABCDEF" : "0123456789abcdef";
        text_ += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            text_ += hex[(unit >> shift) & 0xF];
    }
    void appendEscaped(const std::string& value, unsigned escapes) {
        const bool nonAscii = (escapes & ESCAPE_NON_ASCII) != 0;
        const bool html = (escapes & ESCAPE_HTML) != 0;
        for (std::size_t i = 0; i < value.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(value[i]);
            switch (c) {
                case '"': text_ += "\\\""; continue;
                case '\\': text_ += "\\\\"; continue;
                case '\n': text_ += "\\n"; continue;
                case '\t': text_ += "\\t"; continue;
                case '\r': text_ += "\\r"; continue;
                default: break;
            }
            if (c < 0x20 || (html && (c == '<' || c == '>' || c == '&'))) {
                appendUnicodeEscape(c, escapes);
            } else if (nonAscii && c == '/') {
                text_ += "\\/";
            } else if (nonAscii && c >= 0x80) {
                // Our own vocabulary: always well-formed UTF-8.
                unsigned length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
                unsigned cp = c & (0x7F >> length);
                for (unsigned k = 1; k < length; ++k) {
                    cp = (cp << 6) | (static_cast<unsigned char>(value[i + k]) & 0x3F);
                }
                i += length - 1;
                if (cp >= 0x10000) {
                    cp -= 0x10000;
                    appendUnicodeEscape(0xD800 + (cp >> 10), escapes);
                    appendUnicodeEscape(0xDC00 + (cp & 0x3FF), escapes);
                } else {
                    appendUnicodeEscape(cp, escapes);
                }
            } else {
                text_ += static_cast<char>(c);
            }
        }
    }

    Output* out_;  // null for a string of the caller's
    std::string& text_;
    unsigned lineDepth_;
    std::vector<unsigned> counts_;  // members written per open container
    bool keyed_ = false;
};

}  // namespace makedata
