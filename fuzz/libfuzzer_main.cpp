// The entry libFuzzer calls for every input; DRELVO_FUZZ_TARGET names the target this program
// runs (one program per target, see CMakeLists.txt).

#include "targets.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzTarget* target = [] {
        const FuzzTarget* t = findFuzzTarget(DRELVO_FUZZ_TARGET);
        if (!t) {
            std::fprintf(stderr, "no fuzz target named %s\n", DRELVO_FUZZ_TARGET);
            std::abort();
        }
        return t;
    }();
    // Raw data, not a copy: the sanitizer then sees any read past the input's last byte.
    target->run(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size)));
    return 0;
}
