#include "draft/draft_output.h"

#include <cerrno>
#include <cstring>

#include "common/messages.h"
#include "common/scan_state.h"
#include "draft/draft_file.h"
#include "draft/draft_rows.h"
#include "replace/replace.h"
#include "rows/index_file.h"

namespace {

// What keeps the files from being put in place, in UTF-8, after
// "venoskal-make: PATH: "; those with %s take the system's error.
constexpr const char DRAFT_READ[] = "下書きが読み込めません（%s）。";
constexpr const char DRAFT_CHANGED[] = "読んでいる間に下書きが変わりました。もう一度実行してください。";
constexpr const char FOLDER[] = "下書きのフォルダーに移れません（%s）。";
constexpr const char DRAFT_IS_OUTPUT[] = "下書きが kolvane.dic か kolvane.idx そのものです。書き込めば下書きが消えるので、"
                                         "何も書き換えていません。下書きを別の名前で保存してください。";
constexpr const char DIC_LINK_TO_FOLDER[] =
    "kolvane.dic はフォルダーへのリンクです。リンクを置き換えず、kolvane.dic と kolvane.idx は書き換えていません。";
constexpr const char FOLDER_BUSY[] = "ほかのプログラムがこのフォルダーをロックしたままです（3 秒待ちました）。"
                                     "kolvane.dic と kolvane.idx は書き換えていません。もう一度実行してください。";
constexpr const char DIC_BUSY[] = "ほかのプログラムが kolvane.dic をロックしたままです（3 秒待ちました）。"
                                  "kolvane.dic と kolvane.idx は書き換えていません。もう一度実行してください。";
constexpr const char FOLDER_NO_LOCK[] =
    "このフォルダーをロックできません（%s）。ロックなしでは kolvane.dic と kolvane.idx を書き換えません。";
constexpr const char DIC_NO_LOCK[] =
    "kolvane.dic をロックできません（%s）。ロックなしでは kolvane.dic と kolvane.idx を書き換えません。";
constexpr const char HALF_REPLACED[] = "kolvane.dic は新しくなりましたが、kolvane.idx を置き換えられませんでした。"
                                       "そのフォルダーで venoskal を実行すると索引ができます。";
// As venoskal says of its index.
constexpr const char DIC_WRITE[] = "辞書ファイル[kolvane.dic] に書き込めません。";

// The new dictionary is written under this name, its X's made unique, and
// then renamed over kolvane.dic (the new index as venoskal writes it); a run
// killed by SIGKILL before the renames leaves them behind.
constexpr const char NEW_DICTIONARY_NAME[] = "kolvane.dic.XXXXXX";

MadeFilesFault draft_fault(const char* message, int error = 0)
{
    return MadeFilesFault{message, false, error};
}

// One of venoskal's messages about its index.
MadeFilesFault index_fault(const char* message)
{
    return MadeFilesFault{message, true, 0};
}

// Removes what the run has made, lets go of what it holds, and returns
// fault.
MadeFilesFault give_up(MadeFilesFault fault)
{
    release_file_hold();
    unlock_working_folder();
    remove_new_file();
    remove_aside_file();
    return fault;
}

// Why a lock was not had: busy, or refused with the system's error.
MadeFilesFault lock_fault(LockResult result, int error, const char* busy, const char* refused)
{
    return result == LOCK_BUSY ? draft_fault(busy) : draft_fault(refused, error);
}

// Why the two new files may not be put in place now, if anything: the
// draft changed, or is one of them; read with the folder locked.
MadeFilesFault check_draft_now(const char* path, const FileIdentity& read_from)
{
    int error = 0;
    SameFile same = compare_with_name(read_from, base_name(path), &error);
    if (same == FILE_UNSEEN)
        return draft_fault(DRAFT_READ, error);
    if (same == FILE_CHANGED)
        return draft_fault(DRAFT_CHANGED);
    // A link to the draft, or the draft a link to one of them, or another
    // name of it (a case, a short name on Windows).
    if (name_leads_to(read_from, DICTIONARY_FILE_NAME) || name_leads_to(read_from, INDEX_FILE_NAME))
        return draft_fault(DRAFT_IS_OUTPUT);
    return draft_fault(nullptr);
}

}  // namespace

MadeFilesFault write_made_files(const char* path, const FileIdentity& read_from)
{
    if (!enter_folder_of(path))
        return draft_fault(FOLDER, errno);
    // The draft itself is never replaced by what is made of it.
    const char* name = base_name(path);
    if (same_file_name(name, DICTIONARY_FILE_NAME) || same_file_name(name, INDEX_FILE_NAME))
        return draft_fault(DRAFT_IS_OUTPUT);

    // Both files are written and closed before either is put in place, so
    // that a failure there leaves both as they were.
    bool not_made = false;
    char new_dictionary[sizeof NEW_DICTIONARY_NAME];
    std::memcpy(new_dictionary, NEW_DICTIONARY_NAME, sizeof NEW_DICTIONARY_NAME);
    if (!write_new_file(new_dictionary, DICTIONARY_FILE_NAME, write_dictionary, &not_made))
        return give_up(draft_fault(DIC_WRITE));
    set_new_file_aside();
    if (!write_new_index(&not_made))
        return give_up(index_fault(not_made ? MSG_IDX_OPEN : MSG_IDX_WRITE));
    // A rename refuses to put a file over a directory; a link to one it
    // would replace, but a link the user made to a folder is not the
    // dictionary that this run replaces, and stays.
    NameKind dictionary_kind = folder_kind_of(DICTIONARY_FILE_NAME);
    if (dictionary_kind == A_LINK_TO_A_FOLDER)
        return give_up(draft_fault(DIC_LINK_TO_FOLDER));
    if (dictionary_kind == A_FOLDER)
        return give_up(draft_fault(DIC_WRITE));
    if (folder_kind_of(INDEX_FILE_NAME) != NOT_A_FOLDER)
        return give_up(index_fault(MSG_IDX_OPEN));

    // Runs in the same folder check and rename one at a time, so that the
    // last to check renames last, and never both files of one beside one of
    // another's; none goes on without the lock. kolvane.dic is held alone
    // as well, so that venoskal, which may have gone on without the folder's
    // lock, is not between its check of the dictionary and its rename.
    int error = 0;
    LockResult locked = lock_working_folder(&error);
    if (locked != LOCK_TAKEN)
        return give_up(lock_fault(locked, error, FOLDER_BUSY, FOLDER_NO_LOCK));
    locked = hold_named_file(DICTIONARY_FILE_NAME, &error);
    if (locked != LOCK_TAKEN)
        return give_up(lock_fault(locked, error, DIC_BUSY, DIC_NO_LOCK));
    MadeFilesFault draft_now = check_draft_now(path, read_from);
    if (draft_now.message != nullptr)
        return give_up(draft_now);
    // Each new file takes the access of the file it replaces as it is now,
    // after any wait: never more than that.
    if (!give_aside_file_access(DICTIONARY_FILE_NAME))
        return give_up(draft_fault(DIC_WRITE));
    if (!give_new_file_access(INDEX_FILE_NAME))
        return give_up(index_fault(MSG_IDX_WRITE));
    // Between the two renames a reader sees the new dictionary beside the
    // old index.
    int placed = 0;
    ReplaceResult result = put_both_in_place(DICTIONARY_FILE_NAME, INDEX_FILE_NAME, &placed);
    if (placed == 0)
        return give_up(draft_fault(DIC_WRITE));
    if (result != REPLACED)
        return give_up(draft_fault(HALF_REPLACED));
    release_file_hold();
    unlock_working_folder();
    return draft_fault(nullptr);
}
