#include "encoding/width.h"

namespace {

// Whether c lies in one of the count ranges, which are in order.
bool in_ranges(const WidthRange* ranges, int count, char32_t c)
{
    int low = 0;
    int high = count - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        if (c < ranges[middle].first)
            high = middle - 1;
        else if (c > ranges[middle].last)
            low = middle + 1;
        else
            return true;
    }
    return false;
}

}  // namespace

int character_width(char32_t c)
{
    if (c < 0xA0)
        return 1;
    if (in_ranges(WIDE_RANGES, WIDE_RANGE_COUNT, c))
        return 2;
    if (in_ranges(ZERO_RANGES, ZERO_RANGE_COUNT, c))
        return 0;
    return 1;
}
