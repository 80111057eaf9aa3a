// Bytes looked at eight at a time, the same on every machine: a word is
// loaded so that the byte first in memory is its lowest, and a search
// marks the top bit of each byte it finds, exactly, so that the lowest mark
// is the first byte found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr std::uint64_t EACH_BYTE = 0x0101010101010101ULL;
constexpr std::uint64_t LOW_SEVEN_BITS = 0x7F7F7F7F7F7F7F7FULL;

// The eight bytes at bytes, the first the lowest.
inline std::uint64_t load_word(const unsigned char* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

// The top bit of each byte of word that is zero.
inline std::uint64_t zero_bytes(std::uint64_t word)
{
    return ~(((word & LOW_SEVEN_BITS) + LOW_SEVEN_BITS) | word | LOW_SEVEN_BITS);
}

// The top bit of each byte of word that is c.
inline std::uint64_t bytes_equal(std::uint64_t word, unsigned char c)
{
    return zero_bytes(word ^ EACH_BYTE * c);
}

// The top bit of each byte of word that is 0x80 or more.
inline std::uint64_t high_bytes(std::uint64_t word)
{
    return word & ~LOW_SEVEN_BITS;
}

// The place in its word of the first byte that marks (not zero) marks.
inline std::size_t first_marked(std::uint64_t marks)
{
    return static_cast<std::size_t>(__builtin_ctzll(marks)) / 8;
}

// A hash of size bytes, eight at a time, from seed: for the tables that
// find a line by its bytes. (A null bytes is fine when size is 0.)
inline std::uint64_t hash_bytes(const unsigned char* bytes, std::size_t size, std::uint64_t seed)
{
    constexpr std::uint64_t MIX = 0x9E3779B97F4A7C15ULL;
    std::uint64_t hash = seed;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        hash = (hash ^ word) * MIX;
        hash ^= hash >> 29;
    }
    std::uint64_t rest = 0;
    if (i < size)
        std::memcpy(&rest, bytes + i, size - i);
    hash = (hash ^ rest) * MIX;
    return hash ^ hash >> 32;
}
