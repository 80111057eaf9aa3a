#include "replace/new_name.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

NewFile new_file = {{}, 0, -1};
NewFile aside_file = {{}, 0, -1};

void record_new_file_aside()
{
    std::memcpy(aside_file.name, new_file.name, sizeof aside_file.name);
    aside_file.descriptor = new_file.descriptor;
    aside_file.named = new_file.named;
    new_file.named = 0;
    new_file.descriptor = -1;
}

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

int make_new_file(char* name, unsigned mode, std::uint64_t seed, OpenIfNew open_if_new)
{
    std::size_t length = std::strlen(name);
    if (length < 6 || length >= sizeof new_file.name)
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
        if (fd >= 0) {
            std::memcpy(new_file.name, name, length + 1);
            new_file.named = 1;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}
