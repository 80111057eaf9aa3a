#include "replace/new_name.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

// Letters of a new name: Windows names ignore case, so one case only.
constexpr char NAME_LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::uint64_t NAME_LETTER_COUNT = sizeof NAME_LETTERS - 1;
// Names tried before giving up: of the 36^6 names, that many taken in a
// row means the folder is full of them.
constexpr int NEW_NAME_TRIES = 100;

// The next of a sequence of well-mixed 64-bit values (splitmix64).
std::uint64_t next_mixed(std::uint64_t& state)
{
    state += 0x9E3779B97F4A7C15u;
    std::uint64_t bits = state;
    bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9u;
    bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBu;
    return bits ^ (bits >> 31);
}

}  // namespace

int open_new_name(char* name, unsigned mode, std::uint64_t seed, OpenIfNew open_if_new)
{
    std::size_t length = std::strlen(name);
    if (length < 6 || length >= static_cast<std::size_t>(NEW_FILE_NAME_SIZE))
        return -1;
    char* letters = name + length - 6;
    std::uint64_t state = seed;
    for (int attempt = 0; attempt < NEW_NAME_TRIES; ++attempt) {
        std::uint64_t bits = next_mixed(state);
        for (int i = 0; i < 6; ++i) {
            letters[i] = NAME_LETTERS[bits % NAME_LETTER_COUNT];
            bits /= NAME_LETTER_COUNT;
        }
        int fd = open_if_new(name, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}
