// The sources the drivers read through: the in-memory, memory-mapped and
// file sources, each with one of several capture-buffer sizes, the
// smallest the sources allow (5) among them. Every source counts its raw
// reads into a watchdog, and a probe checks after each reader call that the
// source stayed inside its input and its capture buffer.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Failure.h"
#include "ScratchFile.h"
#include "Watchdog.h"
#include "lex/FileLexSource.h"
#include "lex/MemoryMappedLexSource.h"
#include "lex/SZLexSource.h"

namespace fuzz {

// The three sources, and the in-memory source with its shortcuts switched
// off (everything through the virtual interface, a character at a time):
// the general path every shortcut must agree with.
enum SourceKind : unsigned { SOURCE_MEMORY = 0, SOURCE_MAPPED = 1, SOURCE_FILE = 2, SOURCE_SLOW_MEMORY = 3 };
constexpr unsigned SOURCE_KINDS = 4;
constexpr const char* SOURCE_NAMES[SOURCE_KINDS] = {"memory", "mapped", "file", "memory without shortcuts"};

// Whether a source of `kind` ends its input at the first NUL byte.
inline bool endsAtNul(unsigned kind) { return kind == SOURCE_MEMORY || kind == SOURCE_SLOW_MEMORY; }

constexpr unsigned long long CAPTURE_SIZES[] = {5, 6, 8, 25, 64};
constexpr unsigned CAPTURE_SIZE_COUNT = sizeof CAPTURE_SIZES / sizeof CAPTURE_SIZES[0];

// One input, held the ways the sources want it: a NUL-terminated heap copy
// of exactly size + 1 bytes (so AddressSanitizer sees a read past its end)
// and, on first demand, the scratch file.
class Document {
public:
    Document(const void* data, std::size_t size) : size_(size), text_(new char[size + 1]) {
        std::memcpy(text_.get(), data, size);
        text_[size] = '\0';
        textLength_ = std::strlen(text_.get());
    }

    const char* text() const { return text_.get(); }
    std::size_t size() const { return size_; }
    // The in-memory source ends at the first NUL byte.
    std::size_t textLength() const { return textLength_; }
    bool hasNul() const { return textLength_ != size_; }

    const char* path() {
        if (!written_) {
            ScratchFile::instance().write(text_.get(), size_);
            written_ = true;
        }
        return ScratchFile::instance().path();
    }

private:
    std::size_t size_;
    std::unique_ptr<char[]> text_;
    std::size_t textLength_ = 0;
    bool written_ = false;
};

// The in-memory source with its shortcuts dropped after every open().
template <unsigned long long N>
class SlowTextSource : public lex::StaticSZLexSource<N> {
public:
    bool open(const char* text) {
        const bool opened = lex::StaticSZLexSource<N>::open(text);
        this->disableFastPaths();
        return opened;
    }
};

// A source whose raw reads are counted.
template <class Base>
class CountedSource final : public Base {
public:
    explicit CountedSource(Watchdog& dog) : dog_(&dog) {}
    short read() override {
        dog_->sourceRead();
        return Base::read();
    }

private:
    Watchdog* dog_;
};

// What a source may never leave: its input and its capture buffer.
struct SourceProbe {
    lex::LexSource* source = nullptr;
    unsigned long long captureCapacity = 0;  // N - 1
    unsigned long long inputBytes = 0;       // bytes the source can deliver
    const char* textBegin = nullptr;         // in-memory source
    const lex::SZLexSource* memory = nullptr;
    const lex::MemoryMappedLexSource* mapped = nullptr;

    void check() const {
        const lex::LexSource& s = *source;
        FUZZ_REQUIRE(s.captureCapacity() == captureCapacity, "capture capacity changed");
        FUZZ_REQUIRE(s.captureSize() <= captureCapacity, "capture size beyond the capture buffer");
        const char* buffer = const_cast<lex::LexSource&>(s).captureBuffer();
        FUZZ_REQUIRE(
            std::memchr(buffer, '\0', captureCapacity + 1) != nullptr,
            "capture buffer not NUL-terminated within its capacity");
        FUZZ_REQUIRE(s.position <= inputBytes, "position counts more bytes than the input has");
        FUZZ_REQUIRE(
            s.state >= lex::LEX_STATE_CUT_UTF8 && s.state <= lex::LEX_STATE_OK, "unknown source state");
        if (memory != nullptr) {
            FUZZ_REQUIRE(
                memory->cursor >= textBegin && memory->cursor <= textBegin + inputBytes,
                "in-memory cursor outside the text");
            FUZZ_REQUIRE(
                static_cast<unsigned long long>(memory->cursor - textBegin) == s.position,
                "in-memory cursor and position disagree");
        }
        if (mapped != nullptr) {
            FUZZ_REQUIRE(mapped->mappedSize == inputBytes, "mapped size is not the file size");
            FUZZ_REQUIRE(
                mapped->cursor >= mapped->begin && mapped->cursor <= mapped->begin + mapped->mappedSize,
                "mapped cursor outside the mapping");
            FUZZ_REQUIRE(
                static_cast<unsigned long long>(mapped->cursor - mapped->begin) == s.position,
                "mapped cursor and position disagree");
        }
    }
};

namespace detail {

// The in-memory source of type `Text` (with or without its shortcuts).
template <class Text, class Fn>
bool withTextSource(Document& doc, Watchdog& dog, SourceProbe& probe, Fn&& fn) {
    CountedSource<Text> s(dog);
    FUZZ_REQUIRE(s.open(doc.text()), "cannot attach the in-memory source");
    probe.source = &s;
    probe.inputBytes = doc.textLength();
    probe.textBegin = doc.text();
    probe.memory = &s;
    fn(static_cast<lex::LexSource&>(s), probe);
    s.close();
    return true;
}

template <unsigned long long N, class Fn>
bool withSourceOf(Document& doc, unsigned kind, Watchdog& dog, Fn&& fn) {
    SourceProbe probe;
    probe.captureCapacity = N - 1;
    switch (kind) {
        case SOURCE_MEMORY: return withTextSource<lex::StaticSZLexSource<N>>(doc, dog, probe, fn);
        case SOURCE_SLOW_MEMORY: return withTextSource<SlowTextSource<N>>(doc, dog, probe, fn);
        case SOURCE_MAPPED: {
            // An empty file cannot be mapped.
            if (doc.size() == 0) return false;
            CountedSource<lex::StaticMemoryMappedLexSource<N>> s(dog);
            FUZZ_REQUIRE(s.open(doc.path()), "cannot map the scratch file");
            probe.source = &s;
            probe.inputBytes = doc.size();
            probe.mapped = &s;
            fn(static_cast<lex::LexSource&>(s), probe);
            s.close();
            return true;
        }
        default: {
            CountedSource<lex::StaticFileLexSource<N>> s(dog);
            FUZZ_REQUIRE(s.open(doc.path()), "cannot open the scratch file");
            probe.source = &s;
            probe.inputBytes = doc.size();
            fn(static_cast<lex::LexSource&>(s), probe);
            s.close();
            return true;
        }
    }
}

}  // namespace detail

// A second kind of source to run `doc` through beside `kind`, one that must
// read it the same: the in-memory source ends at a NUL byte and so is
// compared only for an input without one, and an empty file cannot be
// mapped. SOURCE_KINDS when there is none.
inline unsigned comparableKind(const Document& doc, unsigned kind) {
    kind %= SOURCE_KINDS;
    if (endsAtNul(kind) && doc.hasNul()) return SOURCE_KINDS;
    for (unsigned step = 1; step < SOURCE_KINDS; ++step) {
        const unsigned other = (kind + step) % SOURCE_KINDS;
        if (endsAtNul(other) && doc.hasNul()) continue;
        if (other == SOURCE_MAPPED && doc.size() == 0) continue;
        return other;
    }
    return SOURCE_KINDS;
}

// comparableKind for the navigation and tree drivers: their runs too must
// agree across sources, ill-formed UTF-8 included (the text they do not
// compare is crossed as raw bytes whichever way they take it).
// PULLJSON_FUZZ_COMPARE_NAVIGATION=0 in the environment turns the
// comparison off, for chasing another fault.
inline unsigned comparableKindForNavigation(const Document& doc, unsigned kind) {
    static const bool enabled = [] {
        const char* v = std::getenv("PULLJSON_FUZZ_COMPARE_NAVIGATION");
        return v == nullptr || v[0] != '0';
    }();
    if (!enabled) return SOURCE_KINDS;
    return comparableKind(doc, kind);
}

// Attaches a source of kind `kind` % SOURCE_KINDS with capture size `captureIndex` % 5
// to `doc` and calls fn(lex::LexSource&, const SourceProbe&). False, without
// calling, when that source cannot hold the input (an empty mapped file).
template <class Fn>
bool withSource(Document& doc, unsigned kind, unsigned captureIndex, Watchdog& dog, Fn&& fn) {
    kind %= SOURCE_KINDS;
    captureIndex %= CAPTURE_SIZE_COUNT;
    RunContext& c = runContext();
    c.source = SOURCE_NAMES[kind];
    c.capture = CAPTURE_SIZES[captureIndex];
    switch (captureIndex) {
        case 0: return detail::withSourceOf<CAPTURE_SIZES[0]>(doc, kind, dog, fn);
        case 1: return detail::withSourceOf<CAPTURE_SIZES[1]>(doc, kind, dog, fn);
        case 2: return detail::withSourceOf<CAPTURE_SIZES[2]>(doc, kind, dog, fn);
        case 3: return detail::withSourceOf<CAPTURE_SIZES[3]>(doc, kind, dog, fn);
        default: return detail::withSourceOf<CAPTURE_SIZES[4]>(doc, kind, dog, fn);
    }
}

}  // namespace fuzz
