// One document through each of the three sources of a capture size: the
// in-memory text, the memory-mapped file and the file read in blocks.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "TempFile.h"
#include "lex/FileLexSource.h"
#include "lex/MemoryMappedLexSource.h"
#include "lex/SZLexSource.h"

namespace testsupport {

// Calls fn(source, name) for each source of capacity N attached to `doc`.
template <unsigned long long N, class Fn>
void forEverySource(const std::string& doc, Fn&& fn) {
    TempFile file(doc);
    lex::StaticSZLexSource<N> memory;
    memory.open(doc.c_str());
    fn(static_cast<lex::LexSource&>(memory), "memory");
    lex::StaticMemoryMappedLexSource<N> mapped;
    ASSERT_TRUE(mapped.open(file.path.c_str()));
    fn(static_cast<lex::LexSource&>(mapped), "mmap");
    mapped.close();
    lex::StaticFileLexSource<N> stream;
    ASSERT_TRUE(stream.open(file.path.c_str()));
    fn(static_cast<lex::LexSource&>(stream), "file");
    stream.close();
}

}  // namespace testsupport
