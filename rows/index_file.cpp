#include "rows/index_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/messages.h"
#include "common/scan_state.h"
#include "guard/guard.h"
#include "output/output.h"
#include "replace/replace.h"
#include "rows/row_table.h"

namespace {

void put_le(unsigned char* out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The new index is written under this name, its X's made unique, and then
// renamed over kolvane.idx; a run killed by SIGKILL before the rename leaves
// it behind.
constexpr const char NEW_INDEX_NAME[] = "kolvane.idx.XXXXXX";

unsigned char index_records[INDEX_FILE_SIZE];

void build_index_records(unsigned char records[INDEX_FILE_SIZE])
{
    for (int i = 0; i < ROW_COUNT; ++i) {
        std::int64_t end = i + 1 < ROW_COUNT ? row_start[i + 1] : line_offset;
        row_size[i] = end - row_start[i];
        unsigned char* record = records + i * INDEX_RECORD_SIZE;
        put_le(record, static_cast<std::uint32_t>(row_start[i]), 4);
        put_le(record + 4, static_cast<std::uint32_t>(row_size[i]), 2);
    }
}

bool write_index_records(std::FILE* file)
{
    return std::fwrite(index_records, 1, sizeof index_records, file) == sizeof index_records;
}

}  // namespace

bool write_new_index(bool* not_made)
{
    build_index_records(index_records);
    char new_name[sizeof NEW_INDEX_NAME];
    std::memcpy(new_name, NEW_INDEX_NAME, sizeof NEW_INDEX_NAME);
    return write_new_file(new_name, INDEX_FILE_NAME, write_index_records, not_made);
}

void write_index_file(std::FILE* dictionary, void (*close_dictionary)())
{
    // A reader of kolvane.idx, and a run that fails or is killed, see the
    // old index whole or the new one whole: the new one is written beside
    // it and renamed into place only once it is complete. A link named
    // kolvane.idx is replaced, never written through.
    bool not_made = false;
    if (!write_new_index(&not_made))
        fail(not_made ? MSG_IDX_OPEN : MSG_IDX_WRITE);

    // The index must be that of kolvane.dic as it is now: a dictionary
    // rewritten or replaced while it was read gives none. Runs in the same
    // folder check and rename one at a time, so that the last to check, the
    // one that read the latest dictionary, renames last; best effort: after
    // the wait, or where the folder cannot be locked, the run goes on
    // without. The dictionary that was read is held as readers hold it,
    // from the check to the rename, so that venoskal-make, which holds it
    // alone to replace it, puts no new pair in place meanwhile; a hold that
    // cannot be had within the wait is a dictionary being replaced. The new
    // index takes the access of the old one as it is then, after any wait.
    int error = 0;
    lock_working_folder(&error);
    if (share_read_file(dictionary, &error) == LOCK_BUSY ||
        !still_the_same_file(dictionary_identity, DICTIONARY_FILE_NAME)) {
        release_file_hold();
        unlock_working_folder();
        remove_new_file();
        fail(MSG_DIC_READ);
    }
    close_dictionary();
    if (!give_new_file_access(INDEX_FILE_NAME)) {
        release_file_hold();
        unlock_working_folder();
        remove_new_file();
        fail(MSG_IDX_WRITE);
    }
    ReplaceResult placed = put_new_file_in_place(INDEX_FILE_NAME);
    release_file_hold();
    unlock_working_folder();
    if (placed != REPLACED) {
        remove_new_file();
        fail(placed == TARGET_IS_DIRECTORY ? MSG_IDX_OPEN : MSG_IDX_WRITE);
    }
}

void print_row_listing()
{
    for (int i = 0; i < ROW_COUNT; ++i)
        print_message(MSG_LISTING_ROW, row_keys[i], static_cast<long long>(row_start[i]),
                      static_cast<long long>(row_size[i]));
    print_message("%s", MSG_LISTING_END);
}
