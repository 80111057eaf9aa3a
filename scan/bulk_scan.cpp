#include "scan/bulk_scan.h"

// The vector builds live in files of their own, built for their instruction
// sets; each is used only where the processor has them.
#ifdef VENOSKAL_BULK_SCAN_AVX512
std::size_t bulk_scan_avx512(const unsigned char* bytes, std::size_t start, std::size_t end, unsigned char lead,
                             unsigned char trail, std::int64_t* lines);
#endif
#ifdef VENOSKAL_BULK_SCAN_AVX2
std::size_t bulk_scan_avx2(const unsigned char* bytes, std::size_t start, std::size_t end, unsigned char lead,
                           unsigned char trail, std::int64_t* lines);
#endif
#ifdef VENOSKAL_BULK_SCAN_SSE2
std::size_t bulk_scan_sse2(const unsigned char* bytes, std::size_t start, std::size_t end, unsigned char lead,
                           unsigned char trail, std::int64_t* lines);
#endif
#ifdef VENOSKAL_BULK_SCAN_NEON
std::size_t bulk_scan_neon(const unsigned char* bytes, std::size_t start, std::size_t end, unsigned char lead,
                           unsigned char trail, std::int64_t* lines);
#endif

namespace {

#ifdef VENOSKAL_BULK_SCAN_AVX2
// What the files built for wider vectors need besides their vectors: the
// rules count and find bits with POPCNT and BMI, and find the headers with a
// carry-less multiply.
bool has_bit_instructions()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("pclmul");
}

// Whether this processor runs the AVX2 build.
bool has_avx2()
{
    return has_bit_instructions() && __builtin_cpu_supports("avx2");
}
#endif

#ifdef VENOSKAL_BULK_SCAN_AVX512
// Whether this processor runs the AVX-512BW build.
bool has_avx512bw()
{
    return has_bit_instructions() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}
#endif

}  // namespace

const BulkScanBuild BULK_SCAN_BUILDS[] = {
#ifdef VENOSKAL_BULK_SCAN_AVX512
    {"avx512bw", bulk_scan_avx512, has_avx512bw()},
#endif
#ifdef VENOSKAL_BULK_SCAN_AVX2
    {"avx2", bulk_scan_avx2, has_avx2()},
#endif
#ifdef VENOSKAL_BULK_SCAN_SSE2
    {"sse2", bulk_scan_sse2, true},
#endif
#ifdef VENOSKAL_BULK_SCAN_NEON
    {"neon", bulk_scan_neon, true},
#endif
    // Keeps the table from being empty in a build without vector code.
    {"none", nullptr, false},
};
const int BULK_SCAN_BUILD_COUNT = sizeof BULK_SCAN_BUILDS / sizeof BULK_SCAN_BUILDS[0] - 1;

namespace {

// The first build in the table that this processor runs, or none.
BulkScan choose_bulk_scan()
{
    for (int i = 0; i < BULK_SCAN_BUILD_COUNT; ++i)
        if (BULK_SCAN_BUILDS[i].runs_here)
            return BULK_SCAN_BUILDS[i].scan;
    return nullptr;
}

}  // namespace

BulkScan chosen_bulk_scan = choose_bulk_scan();
