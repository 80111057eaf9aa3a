/*
 * Defines the run state that the header declares. start_run_state allocates the line buffer only
 * on its first call and reuses it afterwards, then clears everything else through
 * reset_scan_state.
 */
#include "common/scan_state.h"

#include <cstdlib>


char* line_buffer = nullptr;
int line_length = 0;
std::int64_t line_offset = 0;
std::int64_t line_number = 0;
int current_row = 0;
std::int64_t row_start[ROW_COUNT];
std::int64_t row_size[ROW_COUNT];
bool listing_enabled = false;
FileIdentity dictionary_identity{};

bool start_run_state()
{
    if (line_buffer == nullptr) {
        line_buffer = static_cast<char*>(std::malloc(LINE_BUFFER_SIZE));
        if (line_buffer == nullptr)
            return false;
    }
    // An empty, zero-terminated line until the first read stores one.
    line_buffer[0] = '\0';
    reset_scan_state();
    return true;
}

void reset_scan_state()
{
    line_length = 0;
    line_offset = 0;
    line_number = 0;
    current_row = 0;
    for (int i = 0; i < ROW_COUNT; ++i) {
        row_start[i] = 0;
        row_size[i] = 0;
    }
    listing_enabled = false;
    dictionary_identity = FileIdentity{};
}
