#include "draft/draft_output.h"

#include <cerrno>
#include <cstring>

#include "common/messages.h"
#include "common/scan_state.h"
#include "draft/draft_file.h"
#include "draft/draft_report.h"
#include "draft/draft_rows.h"
#include "guard/guard.h"
#include "replace/replace.h"
#include "rows/index_file.h"

namespace {

// The new dictionary is written under this name, its X's made unique, and
// then renamed over kolvane.dic (the new index as venoskal writes it); a run
// killed by SIGKILL before the renames leaves them behind.
constexpr const char NEW_DICTIONARY_NAME[] = "kolvane.dic.XXXXXX";

// Removes what the run has made, and ends it with message.
[[noreturn]] void give_up(const char* message)
{
    remove_new_file();
    remove_aside_file();
    end_on_output_error(message);
}

}  // namespace

void write_made_files(const char* path, const FileIdentity& read_from)
{
    if (!enter_folder_of(path))
        end_on_draft_error(MSG_MAKE_FOLDER, path, errno);

    // Both files are written and closed before either is put in place, so
    // that a failure there leaves both as they were.
    bool not_made = false;
    char new_dictionary[sizeof NEW_DICTIONARY_NAME];
    std::memcpy(new_dictionary, NEW_DICTIONARY_NAME, sizeof NEW_DICTIONARY_NAME);
    if (!write_new_file(new_dictionary, DICTIONARY_FILE_NAME, write_dictionary, &not_made))
        give_up(MSG_MAKE_DIC_WRITE);
    set_new_file_aside();
    if (!write_new_index(&not_made))
        give_up(not_made ? MSG_IDX_OPEN : MSG_IDX_WRITE);
    // A rename refuses to put a file over a directory.
    if (is_directory(DICTIONARY_FILE_NAME))
        give_up(MSG_MAKE_DIC_WRITE);
    if (is_directory(INDEX_FILE_NAME))
        give_up(MSG_IDX_OPEN);

    // The files must be those of the draft as it is now; runs in the same
    // folder check and rename one at a time (as venoskal's do), so that the
    // last to check renames last. Between the two renames a reader sees the
    // new dictionary beside the old index.
    int lock_error = 0;
    lock_working_folder(&lock_error);
    if (!still_the_same_file(read_from, base_name(path))) {
        unlock_working_folder();
        remove_new_file();
        remove_aside_file();
        end_on_draft_error(MSG_MAKE_DRAFT_CHANGED, path, 0);
    }
    // Each new file takes the access of the file it replaces as it is now,
    // after any wait: never more than that.
    if (!give_aside_file_access(DICTIONARY_FILE_NAME)) {
        unlock_working_folder();
        give_up(MSG_MAKE_DIC_WRITE);
    }
    if (!give_new_file_access(INDEX_FILE_NAME)) {
        unlock_working_folder();
        give_up(MSG_IDX_WRITE);
    }
    int placed = 0;
    ReplaceResult result = put_both_in_place(DICTIONARY_FILE_NAME, INDEX_FILE_NAME, &placed);
    unlock_working_folder();
    if (placed == 0)
        give_up(MSG_MAKE_DIC_WRITE);
    if (result != REPLACED) {
        remove_new_file();
        end_on_draft_error(MSG_MAKE_HALF_REPLACED, path, 0);
    }
}
