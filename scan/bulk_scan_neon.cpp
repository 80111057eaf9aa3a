// The bulk scan with its byte tests made 16 bytes at a time with NEON, which
// every 64-bit ARM processor has, so this file needs no run-time check. The
// headers are found with the plain prefix parity: the carry-less multiply is
// optional there.
#include <arm_neon.h>

#include "scan/bulk_scan.h"
#include "scan/bulk_scan_rules.h"

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the chunk map below puts byte i at bit i on little-endian ARM only"
#endif

namespace {

// The bits of the 64 bytes that equal c. The chunk was loaded four ways
// apart (part.val[k] holds bytes k, k + 4, k + 8, ...): shifting and inserting
// packs the four results for bytes 4j to 4j + 3 into one nibble, twice, then
// a narrowing shift keeps one nibble of each byte, so that byte m of the
// result holds the bits of bytes 8m to 8m + 7. (NEON has no instruction that
// gathers the top bits of a vector.)
inline std::uint64_t equal_bits(const uint8x16x4_t& part, unsigned char c)
{
    uint8x16_t wanted = vdupq_n_u8(c);
    uint8x16_t b0 = vceqq_u8(part.val[0], wanted);
    uint8x16_t b1 = vceqq_u8(part.val[1], wanted);
    uint8x16_t b2 = vceqq_u8(part.val[2], wanted);
    uint8x16_t b3 = vceqq_u8(part.val[3], wanted);
    uint8x16_t b01 = vsriq_n_u8(b1, b0, 1);
    uint8x16_t b23 = vsriq_n_u8(b3, b2, 1);
    uint8x16_t nibble = vsriq_n_u8(b23, b01, 2);
    uint8x16_t twice = vsriq_n_u8(nibble, nibble, 4);
    uint8x8_t bits = vshrn_n_u16(vreinterpretq_u16_u8(twice), 4);
    return vget_lane_u64(vreinterpret_u64_u8(bits), 0);
}

// The masks of the 64 bytes at bytes, from one four-way load.
inline ChunkMasks map_chunk_neon(const unsigned char* bytes, unsigned char lead, unsigned char trail)
{
    uint8x16x4_t part = vld4q_u8(bytes);
    return masks_of([&part](unsigned char c) { return equal_bits(part, c); }, lead, trail);
}

}  // namespace

std::size_t bulk_scan_neon(const unsigned char* bytes, std::size_t start, std::size_t end, unsigned char lead,
                           unsigned char trail, std::int64_t* lines)
{
    return bulk_scan_with<map_chunk_neon>(bytes, start, end, lead, trail, lines);
}
