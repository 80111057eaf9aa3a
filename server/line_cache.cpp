#include "server/line_cache.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/byte_words.h"
#include "draft/convert.h"

namespace {

constexpr std::uint32_t NONE = 0xFFFFFFFF;
constexpr std::size_t FIRST_SLOTS = 1024;
// Kept checks that no line took are let go once there are this many more
// of them, or of their bytes, than the lines' own.
constexpr std::size_t UNUSED_KEPT_MOST = 1024;
constexpr std::size_t UNUSED_BYTES_MOST = std::size_t{1} << 20;

// A hash of a line's bytes and whether it was cut.
std::uint64_t hash_of(const unsigned char* bytes, std::size_t size, bool cut)
{
    return hash_bytes(bytes, size, size * 2 + (cut ? 1 : 0));
}

// Whether the kept check was made of the line's very text.
bool same_text(const LineCache& cache, const KeptCheck& kept, const DraftLine& line)
{
    return kept.text_length == line.length && kept.cut == line.cut &&
           (line.length == 0 || std::memcmp(cache.bytes.data() + kept.start, line.text, line.length) == 0);
}

// The cache's two tables find an entry (a kept check, converted bytes) by
// its hash: each slot 1 + an index into the entries, or 0; their size a
// power of two, more than twice the entries'.

// Puts entries[i] in its table.
template <typename Entry>
void put_in_table(std::vector<std::uint32_t>& slots, const std::vector<Entry>& entries, std::uint32_t i)
{
    std::size_t mask = slots.size() - 1;
    std::size_t slot = static_cast<std::size_t>(entries[i].hash) & mask;
    while (slots[slot] != 0)
        slot = (slot + 1) & mask;
    slots[slot] = i + 1;
}

// Makes the table anew, large enough for the entries.
template <typename Entry>
void fill_table(std::vector<std::uint32_t>& slots, const std::vector<Entry>& entries)
{
    std::size_t size = FIRST_SLOTS;
    while (size < 2 * entries.size() + 2)
        size *= 2;
    slots.assign(size, 0);
    for (std::size_t i = 0; i < entries.size(); ++i)
        put_in_table(slots, entries, static_cast<std::uint32_t>(i));
}

// Puts the last of the entries in the table, made anew when it would be
// too full.
template <typename Entry>
void add_to_table(std::vector<std::uint32_t>& slots, const std::vector<Entry>& entries)
{
    if (2 * entries.size() + 2 > slots.size())
        fill_table(slots, entries);
    else
        put_in_table(slots, entries, static_cast<std::uint32_t>(entries.size() - 1));
}

// The kept check of the line's text found in the table, or NONE.
std::uint32_t find_by_hash(const LineCache& cache, const DraftLine& line, std::uint64_t hash)
{
    if (cache.slots.empty())
        return NONE;
    std::size_t mask = cache.slots.size() - 1;
    for (std::size_t slot = static_cast<std::size_t>(hash) & mask; cache.slots[slot] != 0; slot = (slot + 1) & mask) {
        std::uint32_t i = cache.slots[slot] - 1;
        if (cache.kept[i].hash == hash && same_text(cache, cache.kept[i], line))
            return i;
    }
    return NONE;
}

// Where the converted bytes of a kept check are kept.
const unsigned char* converted_of(const LineCache& cache, const KeptCheck& kept)
{
    return cache.bytes.data() + kept.start + kept.text_length;
}

// Puts back what the kept check's check gave: the line's faults and its
// converted bytes, as check_draft_line leaves them.
LineVerdict restore(const LineCache& cache, const KeptCheck& kept)
{
    line_fault_count = kept.fault_count;
    if (kept.fault_count > 0)
        std::memcpy(line_faults, cache.faults.data() + kept.first_fault, kept.fault_count * sizeof(Fault));
    std::size_t length = kept.converted_length;
    if (length > 0)
        std::memcpy(converted_line, converted_of(cache, kept), length);
    converted_length = length;
    converted_line[length] = '\r';
    converted_line[length + 1] = '\n';
    converted_line[length + 2] = '\0';
    return kept.verdict;
}

// The index in alikes of the converted bytes of kept check i, put there if
// they are new.
std::uint32_t alike_of(LineCache& cache, std::uint32_t i)
{
    const KeptCheck& kept = cache.kept[i];
    const unsigned char* bytes = converted_of(cache, kept);
    std::uint64_t hash = hash_of(bytes, kept.converted_length, false);
    if (!cache.alike_slots.empty()) {
        std::size_t mask = cache.alike_slots.size() - 1;
        for (std::size_t slot = static_cast<std::size_t>(hash) & mask; cache.alike_slots[slot] != 0;
             slot = (slot + 1) & mask) {
            std::uint32_t alike = cache.alike_slots[slot] - 1;
            const KeptCheck& other = cache.kept[cache.alikes[alike].kept];
            if (cache.alikes[alike].hash == hash && other.converted_length == kept.converted_length &&
                (kept.converted_length == 0 ||
                 std::memcmp(converted_of(cache, other), bytes, kept.converted_length) == 0))
                return alike;
        }
    }
    auto alike = static_cast<std::uint32_t>(cache.alikes.size());
    cache.alikes.push_back(AlikeBytes{hash, i, 0, 0});
    add_to_table(cache.alike_slots, cache.alikes);
    return alike;
}

// Keeps what a check of text gave (its verdict, line_faults, converted_line)
// for the text; returns its index.
std::uint32_t keep(LineCache& cache, const unsigned char* text, std::size_t length, bool cut, std::uint64_t hash,
                   const LineVerdict& verdict)
{
    KeptCheck kept{};
    kept.hash = hash;
    kept.start = static_cast<std::uint32_t>(cache.bytes.size());
    kept.text_length = static_cast<std::uint32_t>(length);
    kept.converted_length = static_cast<std::uint32_t>(converted_length);
    kept.first_fault = static_cast<std::uint32_t>(cache.faults.size());
    kept.fault_count = static_cast<std::uint32_t>(line_fault_count);
    kept.cut = cut;
    kept.verdict = verdict;
    cache.bytes.insert(cache.bytes.end(), text, text + length);
    cache.bytes.insert(cache.bytes.end(), converted_line, converted_line + converted_length);
    cache.faults.insert(cache.faults.end(), line_faults, line_faults + line_fault_count);
    cache.said.resize(cache.faults.size());
    auto i = static_cast<std::uint32_t>(cache.kept.size());
    cache.kept.push_back(kept);
    cache.kept[i].alike = alike_of(cache, i);
    add_to_table(cache.slots, cache.kept);
    return i;
}

// Bytes that two texts have in common from their starts, or (backwards)
// before their ends: compared a block at a time.
std::size_t common_start(const unsigned char* a, const unsigned char* b, std::size_t size)
{
    constexpr std::size_t BLOCK = 4096;
    std::size_t at = 0;
    while (at + BLOCK <= size && std::memcmp(a + at, b + at, BLOCK) == 0)
        at += BLOCK;
    while (at < size && a[at] == b[at])
        ++at;
    return at;
}

std::size_t common_end(const unsigned char* a, std::size_t a_size, const unsigned char* b, std::size_t b_size,
                       std::size_t most)
{
    constexpr std::size_t BLOCK = 4096;
    std::size_t back = 0;
    while (back + BLOCK <= most && std::memcmp(a + a_size - back - BLOCK, b + b_size - back - BLOCK, BLOCK) == 0)
        back += BLOCK;
    while (back < most && a[a_size - back - 1] == b[b_size - back - 1])
        ++back;
    return back;
}

// The kept check that the text checked before had for the same line: one
// whose bytes lie where the two texts are the same, from their start or
// from their end, and that began where this line begins, counted from that
// end, and had as many bytes; or NONE.
std::uint32_t unchanged_line(LineCache& cache, const DraftLine& line, std::size_t at)
{
    std::size_t size = cache.text.size();
    std::uint32_t found = NONE;
    if (line.start + line.length <= cache.same_start) {
        // Every byte before it the same, and so every line end: the line of
        // the same number, which begins where it does.
        if (at < cache.previous.size())
            found = cache.previous[at];
    } else if (line.start >= size - cache.same_end) {
        auto old_start = static_cast<std::size_t>(static_cast<std::int64_t>(line.start) + cache.moved);
        const std::vector<std::size_t>& starts = cache.previous_starts;
        // Most often the line after the one found last.
        if (cache.after + 1 < starts.size() && starts[cache.after + 1] == old_start) {
            found = cache.previous[++cache.after];
        } else {
            auto place =
                std::lower_bound(starts.begin() + static_cast<std::ptrdiff_t>(cache.after), starts.end(), old_start);
            if (place != starts.end() && *place == old_start) {
                cache.after = static_cast<std::size_t>(place - starts.begin());
                found = cache.previous[cache.after];
            }
        }
    }
    if (found == NONE || cache.kept[found].text_length != line.length || cache.kept[found].cut != line.cut)
        return NONE;
    return found;
}

// Finds the line's kept check: the one its line took in the text checked
// before, when neither changed; else one of the same text, by its hash; or
// checks it afresh and keeps what that gave. Returns its index.
std::uint32_t match_line(LineCache& cache, const DraftLine& line, std::size_t at)
{
    std::uint32_t found = unchanged_line(cache, line, at);
    if (found != NONE) {
        ++cache.reused;
        return found;
    }
    std::uint64_t hash = hash_of(line.text, line.length, line.cut);
    found = find_by_hash(cache, line, hash);
    if (found != NONE) {
        ++cache.reused;
        return found;
    }
    ++cache.checked_afresh;
    LineVerdict verdict = check_draft_line(line);
    return keep(cache, line.text, line.length, line.cut, hash, verdict);
}

// The LineChecks' check: the kept check of a line of the text, or a new one.
LineVerdict check_with_cache(void* context, const DraftLine& line)
{
    LineCache& cache = *static_cast<LineCache*>(context);
    auto at = static_cast<std::size_t>(line.number - 1);
    // A line already matched in this check: check_draft reads a faulty line
    // twice.
    if (at < cache.lines.size() && cache.starts[at] == line.start &&
        cache.kept[cache.lines[at]].text_length == line.length)
        return restore(cache, cache.kept[cache.lines[at]]);
    std::uint32_t found = match_line(cache, line, at);
    KeptCheck& kept = cache.kept[found];
    kept.used_in = cache.checks;
    cache.bytes_used += kept.text_length + kept.converted_length;
    if (at == cache.lines.size()) {
        cache.lines.push_back(found);
        cache.starts.push_back(line.start);
    } else if (at < cache.lines.size()) {
        cache.lines[at] = found;
        cache.starts[at] = line.start;
    }
    return restore(cache, kept);
}

// Lets go of the kept checks that no line of the last check took, their
// bytes and faults with them.
void let_go_of_unused(LineCache& cache)
{
    std::vector<std::uint32_t> moved(cache.kept.size(), NONE);
    std::vector<unsigned char> bytes;
    std::vector<Fault> faults;
    std::vector<SaidFault> said;
    bytes.reserve(cache.bytes_used);
    std::size_t next = 0;
    for (std::size_t i = 0; i < cache.kept.size(); ++i) {
        KeptCheck kept = cache.kept[i];
        if (kept.used_in != cache.checks)
            continue;
        const unsigned char* from = cache.bytes.data() + kept.start;
        kept.start = static_cast<std::uint32_t>(bytes.size());
        bytes.insert(bytes.end(), from, from + kept.text_length + kept.converted_length);
        std::size_t first = kept.first_fault;
        kept.first_fault = static_cast<std::uint32_t>(faults.size());
        for (std::size_t f = first; f < first + kept.fault_count; ++f) {
            faults.push_back(cache.faults[f]);
            said.push_back(std::move(cache.said[f]));
        }
        cache.kept[next] = kept;
        moved[i] = static_cast<std::uint32_t>(next++);
    }
    cache.kept.resize(next);
    cache.bytes.swap(bytes);
    cache.faults.swap(faults);
    cache.said.swap(said);
    for (std::uint32_t& line : cache.lines)
        line = moved[line];
    fill_table(cache.slots, cache.kept);
    cache.alikes.clear();
    cache.alike_slots.clear();
    for (std::uint32_t i = 0; i < cache.kept.size(); ++i)
        cache.kept[i].alike = alike_of(cache, i);
}

// The LineChecks' first_alike: the first sound line of this check given
// with the same converted bytes as line's kept check, or 0 (line now that
// first).
std::int64_t first_alike_in_cache(void* context, std::int64_t line)
{
    LineCache& cache = *static_cast<LineCache*>(context);
    AlikeBytes& alike = cache.alikes[cache.kept[cache.lines[static_cast<std::size_t>(line - 1)]].alike];
    if (alike.check == cache.checks)
        return alike.first;
    alike.check = cache.checks;
    alike.first = line;
    return 0;
}

}  // namespace

void start_cached_check(LineCache& cache, const unsigned char* text, std::size_t size)
{
    ++cache.checks;
    cache.previous.swap(cache.lines);
    cache.previous_starts.swap(cache.starts);
    cache.lines.clear();
    cache.starts.clear();
    std::size_t old_size = cache.text.size();
    std::size_t both = old_size < size ? old_size : size;
    const auto* old_text = reinterpret_cast<const unsigned char*>(cache.text.data());
    cache.same_start = common_start(old_text, text, both);
    cache.same_end = common_end(old_text, old_size, text, size, both - cache.same_start);
    cache.moved = static_cast<std::int64_t>(old_size) - static_cast<std::int64_t>(size);
    cache.after = 0;
    // The new text kept in place of the old: only what lies between the two
    // ends they have in common is written.
    std::size_t new_middle = size - cache.same_start - cache.same_end;
    cache.text.replace(cache.same_start, old_size - cache.same_start - cache.same_end,
                       reinterpret_cast<const char*>(text) + cache.same_start, new_middle);
    cache.reused = 0;
    cache.checked_afresh = 0;
    cache.bytes_used = 0;
}

LineChecks cached_line_checks(LineCache& cache, const LineIndex* index)
{
    return LineChecks{check_with_cache, &cache, first_alike_in_cache,
                      index != nullptr ? index->draft_starts.data() : nullptr,
                      index != nullptr ? index->draft_starts.size() : 0};
}

void end_cached_check(LineCache& cache)
{
    cache.previous.clear();
    cache.previous_starts.clear();
    if (cache.kept.size() > 2 * cache.lines.size() + UNUSED_KEPT_MOST ||
        cache.bytes.size() > 2 * cache.bytes_used + UNUSED_BYTES_MOST)
        let_go_of_unused(cache);
}

const KeptCheck* kept_check_of_line(const LineCache& cache, std::int64_t line)
{
    if (line < 1 || static_cast<std::size_t>(line) > cache.lines.size())
        return nullptr;
    return &cache.kept[cache.lines[static_cast<std::size_t>(line - 1)]];
}

SaidFault* said_of_fault(LineCache& cache, std::int64_t line, const Fault& fault)
{
    const KeptCheck* kept = kept_check_of_line(cache, line);
    if (kept == nullptr)
        return nullptr;
    for (std::size_t f = kept->first_fault; f < kept->first_fault + kept->fault_count; ++f) {
        const Fault& own = cache.faults[f];
        if (own.kind == fault.kind && own.check == fault.check && own.at == fault.at && own.end == fault.end &&
            own.value == fault.value)
            return &cache.said[f];
    }
    return nullptr;
}
