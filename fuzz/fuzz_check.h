#pragma once
// The fuzz targets' checks: a check that fails names itself on standard error and aborts, so
// that libFuzzer keeps the input and a run over many faults can be sorted by the check.
#include <cstdio>
#include <cstdlib>

#define Check(ok) ::brevink_fuzz::CheckThat((ok), #ok)

namespace brevink_fuzz {

inline void CheckThat(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

}  // namespace brevink_fuzz
