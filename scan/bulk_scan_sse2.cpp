// The bulk scan with its byte tests made 16 bytes at a time. SSE2 is part of
// every x86-64 processor, so this file needs no other instructions.
#include <emmintrin.h>

#include "scan/bulk_scan.h"
#include "scan/bulk_scan_rules.h"

namespace {

// The bits of the chunk's bytes that equal c.
inline std::uint64_t equal_bits(const __m128i (&part)[4], char c)
{
    __m128i wanted = _mm_set1_epi8(c);
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        auto found = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(part[i], wanted)));
        bits |= std::uint64_t{found} << (16 * i);
    }
    return bits;
}

// The masks of the 64 bytes at bytes.
inline ChunkMasks map_chunk_sse2(const unsigned char* bytes, unsigned char lead, unsigned char trail)
{
    __m128i part[4];
    for (int i = 0; i < 4; ++i)
        part[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
    return masks_of([&part](unsigned char c) { return equal_bits(part, static_cast<char>(c)); }, lead, trail);
}

}  // namespace

// The bulk scan of bulk_scan.h, for this instruction set.
std::size_t bulk_scan_sse2(const unsigned char* bytes, std::size_t start, std::size_t end, unsigned char lead,
                           unsigned char trail, std::int64_t* lines)
{
    return bulk_scan_with<map_chunk_sse2>(bytes, start, end, lead, trail, lines);
}
