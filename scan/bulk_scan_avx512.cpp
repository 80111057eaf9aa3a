// The bulk scan with its byte tests made 64 bytes at a time, each straight
// into a mask. This file alone is built for AVX-512BW (and PCLMUL).
#include <immintrin.h>

#include "scan/bulk_scan.h"
#include "scan/bulk_scan_rules.h"

namespace {

// The bits of the chunk's bytes that equal c.
inline std::uint64_t equal_bits(__m512i bytes, char c)
{
    return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(c));
}

// The masks of the 64 bytes at bytes.
inline ChunkMasks map_chunk_avx512(const unsigned char* bytes, unsigned char lead, unsigned char trail)
{
    __m512i all = _mm512_loadu_si512(bytes);
    return masks_of([all](unsigned char c) { return equal_bits(all, static_cast<char>(c)); }, lead, trail);
}

}  // namespace

// The bulk scan of bulk_scan.h, for this instruction set.
std::size_t bulk_scan_avx512(const unsigned char* bytes, std::size_t start, std::size_t end, unsigned char lead,
                             unsigned char trail, std::int64_t* lines)
{
    return bulk_scan_with<map_chunk_avx512, prefix_parity_clmul>(bytes, start, end, lead, trail, lines);
}
