// The bulk scan with its byte tests made 32 bytes at a time. This file alone
// is built for AVX2 (and PCLMUL).
#include <immintrin.h>

#include "scan/bulk_scan.h"
#include "scan/bulk_scan_rules.h"

namespace {

// The bits of the chunk's bytes that equal c.
inline std::uint64_t equal_bits(__m256i low, __m256i high, char c)
{
    __m256i wanted = _mm256_set1_epi8(c);
    auto bits_low = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)));
    auto bits_high = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)));
    return bits_low | std::uint64_t{bits_high} << 32;
}

// The masks of the 64 bytes at bytes.
inline ChunkMasks map_chunk_avx2(const unsigned char* bytes, unsigned char lead, unsigned char trail)
{
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
    return masks_of([low, high](unsigned char c) { return equal_bits(low, high, static_cast<char>(c)); }, lead,
                    trail);
}

}  // namespace

// The bulk scan of bulk_scan.h, for this instruction set.
std::size_t bulk_scan_avx2(const unsigned char* bytes, std::size_t start, std::size_t end, unsigned char lead,
                           unsigned char trail, std::int64_t* lines)
{
    return bulk_scan_with<map_chunk_avx2, prefix_parity_clmul>(bytes, start, end, lead, trail, lines);
}
