// Feeds the coverage of GCC-built code to libFuzzer. GCC instruments every
// basic block with a call to __sanitizer_cov_trace_pc (and comparisons with
// the __sanitizer_cov_trace_cmp family, which libFuzzer takes as they are),
// but libFuzzer no longer counts trace_pc calls itself. The fuzz targets are
// linked with --wrap=__sanitizer_cov_trace_pc, so those calls land here: each
// block's address is hashed into a table of 8-bit counters that libFuzzer
// reads as its coverage, with a matching table of "PCs" so that it can count
// the blocks seen ("cov:" in its status lines). Hash collisions merge a few
// blocks; that costs some precision, not correctness.
#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(uint8_t* start, uint8_t* stop);
extern "C" void __sanitizer_cov_pcs_init(const uintptr_t* pcs_beg, const uintptr_t* pcs_end);

namespace {

constexpr size_t kSlots = size_t{1} << 20;
alignas(64) uint8_t counters[kSlots];
// Pairs of (PC, flags), one per counter.
alignas(64) uintptr_t pcs[2 * kSlots];

struct Registration {
  Registration() {
    for (size_t i = 0; i < kSlots; ++i) pcs[2 * i] = i + 1;
    __sanitizer_cov_8bit_counters_init(counters, counters + kSlots);
    __sanitizer_cov_pcs_init(pcs, pcs + 2 * kSlots);
  }
} registration;

}  // namespace

extern "C" __attribute__((no_sanitize_coverage, no_sanitize("address", "undefined"))) void
__wrap___sanitizer_cov_trace_pc() {
  uintptr_t pc = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  uintptr_t h = pc * uintptr_t{0x9E3779B97F4A7C15u};
  ++counters[(h >> 40) & (kSlots - 1)];
}

// GCC also reports floating-point comparisons, which libFuzzer has no use
// for.
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpd(double, double) {}
