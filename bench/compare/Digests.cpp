/*
 * Turns what an adapter counted or extracted into an Answer that can be compared across libraries.
 * The tallies grow by addition, and a Checksum folds their totals only when answer() is called,
 * while RecordDigest keeps its checksum running from record to record. The text spells out the
 * same totals or slots in readable form.
 */
#include "Digests.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace compare {

Answer RecordDigest::answer() const {
    Answer a;
    a.ok = true;
    a.count = count_;
    a.checksum = sum_.value();
    return a;
}

Answer TokenTally::answer() const {
    Answer a;
    a.ok = true;
    a.count = objects + arrays + keys + strings + integers + reals + literals;
    // The checksum depends on order, so the list below fixes the sequence of its words; moving an
    // entry changes every checksum.
    Checksum sum;
    for (std::uint64_t v :
         {objects, arrays, keys, strings, integers, reals, literals, keyBytes, stringBytes, integerSum})
        sum.add(v);
    a.checksum = sum.value();
    // Ten counters of at most 20 digits and 93 characters of labels need 293 bytes, so nothing is
    // cut off.
    char text[400];
    std::snprintf(
        text,
        sizeof text,
        "objects=%" PRIu64 " arrays=%" PRIu64 " keys=%" PRIu64 " strings=%" PRIu64 " integers=%" PRIu64
        " reals=%" PRIu64 " literals=%" PRIu64 " keyBytes=%" PRIu64 " stringBytes=%" PRIu64
        " integerSum=%" PRIu64,
        objects,
        arrays,
        keys,
        strings,
        integers,
        reals,
        literals,
        keyBytes,
        stringBytes,
        integerSum);
    a.text = text;
    return a;
}

void ValueTally::real(double v) {
    ++reals_;
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // Unmixed, so that small errors stay visible as small differences: 1.0 read as the next double
    // up raises this sum by exactly 1.
    realOrdinals_ += bits;
    // Tests the sign bit rather than v < 0, so -0.0 counts as negative too.
    if ((bits >> 63) != 0) ++negativeReals_;
    // Mixed before they are added, so that two reals one unit off in
    // opposite directions do not cancel.
    bits ^= bits >> 31;
    bits *= 0x7FB5D329728EA185ull;
    bits ^= bits >> 27;
    realBits_ += bits;
}

Answer ValueTally::answer(bool inexact) const {
    Answer a;
    a.ok = true;
    a.count = objects_ + arrays_ + keys_ + strings_ + integers_ + reals_ + trues_ + falses_ + nulls_;
    Checksum sum;
    for (std::uint64_t v :
         {objects_,
          arrays_,
          keys_,
          strings_,
          integers_,
          reals_,
          trues_,
          falses_,
          nulls_,
          keyBytes_,
          stringBytes_,
          textSum_,
          integerSum_,
          negativeReals_})
        sum.add(v);
    a.checksum = sum.value();
    char text[600];
    std::snprintf(
        text,
        sizeof text,
        "objects=%" PRIu64 " arrays=%" PRIu64 " keys=%" PRIu64 " strings=%" PRIu64 " integers=%" PRIu64
        " reals=%" PRIu64 " true=%" PRIu64 " false=%" PRIu64 " null=%" PRIu64 " keyBytes=%" PRIu64
        " stringBytes=%" PRIu64 " textSum=%" PRIu64 " integerSum=%" PRIu64 " negativeReals=%" PRIu64,
        objects_,
        arrays_,
        keys_,
        strings_,
        integers_,
        reals_,
        trues_,
        falses_,
        nulls_,
        keyBytes_,
        stringBytes_,
        textSum_,
        integerSum_,
        negativeReals_);
    a.text = text;
    a.reals = reals_;
    a.realBits = realBits_;
    a.realOrdinals = realOrdinals_;
    a.realsInexact = inexact;
    return a;
}

void ExtractedValues::setReal(std::size_t slot, double v) {
    // Ten significant digits: libraries that round the last bit of a decimal
    // differently still agree.
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    set(slot, text);
}

// The first piece fills the slot and later ones extend it: "ab" then "cd" gives "abcd". An empty
// first piece still marks the slot filled, so an empty string does not read "<missing>".
void ExtractedValues::appendString(std::size_t slot, std::string_view s) {
    if (!filled_[slot]) {
        set(slot, std::string(s));
    } else {
        slots_[slot].append(s);
    }
}

bool ExtractedValues::complete() const {
    for (bool f : filled_) {
        if (!f) return false;
    }
    return true;
}

// A missing slot lowers the count but leaves ok true. Slots "7", unfilled and "x" give count 2 and
// "7 | <missing> | x".
Answer ExtractedValues::answer() const {
    Answer a;
    a.ok = true;
    for (std::size_t k = 0; k < slots_.size(); ++k) {
        if (k > 0) a.text += " | ";
        if (filled_[k]) {
            ++a.count;
            a.text += slots_[k];
        } else {
            a.text += "<missing>";
        }
    }
    return a;
}

}  // namespace compare
