#pragma once
// The fuzz targets' own checks: a broken promise prints the condition and where it stands, then
// aborts, so libFuzzer keeps the input and the output says what went wrong.

#include <cstdio>
#include <cstdlib>

namespace fuzzcheck {

inline void Check(bool condition, const char* text, const char* file, int line) {
    if (!condition) {
        std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, text);
        std::abort();
    }
}

} // namespace fuzzcheck

#define FUZZ_CHECK(condition) ::fuzzcheck::Check((condition), #condition, __FILE__, __LINE__)
