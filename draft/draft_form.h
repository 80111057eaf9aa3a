// What a draft is, before its lines are looked at: UTF-8 text, as it should
// be, or a file saved in another encoding, or no text at all, each of which
// is told once, as the draft's one fault, rather than line by line.
#pragma once

#include <cstddef>
#include <cstdint>

enum DraftForm {
    // UTF-8 (a byte-order mark at its start passed over), or text whose
    // lines are each told on their own.
    DRAFT_UTF8,
    // A byte-order mark of another encoding at the start.
    DRAFT_UTF16LE_MARKED,
    DRAFT_UTF16BE_MARKED,
    DRAFT_UTF32LE_MARKED,
    DRAFT_UTF32BE_MARKED,
    // No mark, but the zero bytes of UTF-16 text: ASCII characters with a
    // zero byte after (LE) or before (BE) each.
    DRAFT_UTF16LE,
    DRAFT_UTF16BE,
    // Lines that are not UTF-8 but are CP932 text (see is_cp932_text).
    DRAFT_CP932,
    // Control bytes as text hardly holds them, with a zero byte, U+001A or
    // bytes that are not UTF-8 among them.
    DRAFT_NOT_TEXT,
    // More than DRAFT_SIZE_LIMIT bytes.
    DRAFT_TOO_LARGE,
};

// How much of a draft's start is looked at for its form.
constexpr std::size_t DRAFT_SNIFF_SIZE = 8192;

// The form of a draft that its start tells: a byte-order mark, the zero
// bytes of UTF-16, control bytes, or a size beyond the limit (size is then
// larger than DRAFT_SIZE_LIMIT); DRAFT_UTF8 otherwise.
DraftForm form_of_draft_start(const unsigned char* text, std::size_t size);

// Whether a draft that is not UTF-8 throughout is CP932 text: none of its
// bytes is outside a CP932 character, and fewer of its lines that hold a
// byte above 0x7F are UTF-8 than are not (good_lines and bad_lines, which
// the conversion counts). A UTF-8 draft with a broken line among good ones
// is not, and keeps its faults told line by line.
bool is_cp932_text(const unsigned char* text, std::size_t size, std::int64_t good_lines, std::int64_t bad_lines);
