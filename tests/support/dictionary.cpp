/*
 * Builds dictionary bytes and the exact bytes the tool should print and write, so tests can
 * compare them whole. Texts are kept as UTF-8 and turned into CP932 by iconv. The message and
 * reason constants are converted during static initialization, so a text that iconv rejects throws
 * before main. Row numbers 0 to 69 pick keys from ROW_KANA, which keeps lines, warnings and
 * listing in step. Per-row sizes become starts through starts_of, and those starts feed both
 * listing and index_bytes.
 */
#include "support/dictionary.h"

#include <iconv.h>

#include <cstdio>
#include <stdexcept>

namespace message {

const std::string DIC_OPEN = sjis("*****辞書ファイル[kolvane.dic] が開けません。*****************\n");
const std::string DIC_READ = sjis("*****辞書ファイル[kolvane.dic] が読み込めません。*************\n");
const std::string IDX_OPEN = sjis("*****インデックスファイル[kolvane.idx] が開けません。***\n");
const std::string IDX_WRITE = sjis("*****インデックスファイル[kolvane.idx] に書き込めません。***\n");
const std::string FORMAT_BANNER = sjis("*****エントリーの書式が不正です。*****************\n");
const std::string ORDER_BANNER = sjis("*****エントリーの並びが不正です。*****************\n");

}  // namespace message

namespace reason {

const std::string NO_LINE_END = sjis("*****エントリーの行末で改行されていません。*******\n");
const std::string OVERFLOW = sjis("*****ラインバッファがオーバーフローしました。*****\n");
const std::string TAB = sjis("*****エントリー内にTABが含まれています。**********\n");
const std::string START_MARK = sjis("*****エントリー行頭が「:」で始まっていません。****\n");
const std::string COLON = sjis("*****エントリーの途中に「:」が含まれています。****\n");
const std::string HEADER_END = sjis("*****エントリーのヘッダ末尾に「;」がありません。**\n");
const std::string TWO_SEMICOLONS = sjis("*****エントリー内に２個の「;」があります。********\n");
const std::string EMPTY_ITEM = sjis("*****エントリー内に空文字列「//」があります。*****\n");
const std::string CLOSING_SLASH = sjis("*****エントリー行末の「/」がありません。**********\n");

}  // namespace reason

namespace {

// Indexed by row number from 0 to 69. Each entry is UTF-8 and is converted either by row_key or
// inside a text that empty_rows converts.
const char* const ROW_KANA[] = {
    "ん", "わ", "ろ", "れ", "る", "り", "ら", "よ", "ゆ", "や", "も", "め", "む", "み",
    "ま", "ぽ", "ぼ", "ほ", "ぺ", "べ", "へ", "ぷ", "ぶ", "ふ", "ぴ", "び", "ひ", "ぱ",
    "ば", "は", "の", "ね", "ぬ", "に", "な", "ど", "と", "で", "て", "づ", "つ", "ぢ",
    "ち", "だ", "た", "ぞ", "そ", "ぜ", "せ", "ず", "す", "じ", "し", "ざ", "さ", "ご",
    "こ", "げ", "け", "ぐ", "く", "ぎ", "き", "が", "か", "お", "え", "う", "い", "あ"};
static_assert(sizeof ROW_KANA / sizeof ROW_KANA[0] == 70, "one kana per row");

// Appends value low byte first and drops whatever lies beyond the given bytes. For example,
// 0x12345 in 4 bytes gives 45 23 01 00, and 65536 in 2 bytes gives 00 00.
void put_le(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i));
}

}  // namespace

namespace {

// text converted with iconv from one encoding to the other, whole.
std::string convert(const std::string& text, const char* from, const char* to)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    // Twice the input plus 16 bytes of room. An output that needs more makes iconv fail, which
    // throws below.
    std::string out(text.size() * 2 + 16, '\0');
    char* in_ptr = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char* out_ptr = out.data();
    std::size_t out_left = out.size();
    std::size_t done = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1) || in_left != 0)
        throw std::runtime_error(std::string("not convertible to ") + to + ": " + text);
    out.resize(out.size() - out_left);
    return out;
}

}  // namespace

std::string sjis(const std::string& utf8)
{
    return convert(utf8, "UTF-8", "CP932");
}

std::string utf8(const std::string& cp932)
{
    return convert(cp932, "CP932", "UTF-8");
}

std::string entry(const std::string& utf8)
{
    return sjis(utf8) + "\r\n";
}

std::string row_key(int row)
{
    return sjis(ROW_KANA[row]);
}

std::string line_of_size(int row, std::int64_t length)
{
    // 7 bytes is the smallest line: ":" (1), key (2), ";/" (2) and CR LF (2).
    if (length < 7)
        throw std::invalid_argument("an entry line holds at least 7 bytes");
    if (length == 7)
        return ":" + row_key(row) + ";/\r\n";
    // Puts length - 8 "x" bytes between the slashes. Length 12 gives "xxxx", and length 8 gives an
    // empty item.
    return ":" + row_key(row) + ";/" + std::string(static_cast<std::size_t>(length - 8), 'x') + "/\r\n";
}

std::string row_of_size(int row, std::int64_t size)
{
    // ":" key ";/" filler "/" CR LF: 8 bytes and the filler; 7 with no item.
    const std::int64_t longest = 1000;
    const std::int64_t shortest = 7;
    if (size != 0 && size < shortest)
        throw std::invalid_argument("a row of lines holds at least 7 bytes");
    std::string out;
    while (size > 0) {
        // Lines take up to 1000 bytes each. When that would leave 1 to 6 bytes, too few for a
        // line, this line takes less so that exactly 7 remain. Size 1003 becomes 996 + 7, and 8191
        // becomes eight lines of 1000 and one of 191.
        std::int64_t take = size <= longest ? size : longest;
        if (size - take != 0 && size - take < shortest)
            take = size - shortest;
        out += line_of_size(row, take);
        size -= take;
    }
    return out;
}

std::string format_report(std::int64_t n, const std::string& line, const std::string& reason)
{
    return message::FORMAT_BANNER + "[Line:" + std::to_string(n) + "]" + line + "\n" + reason;
}

std::string order_report(std::int64_t n, const std::string& line)
{
    return message::ORDER_BANNER + "[Line:" + std::to_string(n) + "]" + line + "\n";
}

namespace {

std::string size_report_beyond(int row, std::int64_t bytes)
{
    // Only the text around the key goes through sjis, because the key is already CP932.
    return sjis("*****[") + row_key(row) +
           sjis("]行のエントリー数が[" + std::to_string(bytes) + "バイト]オーバーフローしました*****\n");
}

}  // namespace

std::string size_report(int row, std::int64_t size)
{
    // A size of 8192 reports 1 byte beyond, and for the last row 300000 reports 234465.
    return size_report_beyond(row, size - 8191);
}

std::string last_row_size_report(int row, std::int64_t size)
{
    return size_report_beyond(row, size - 65535);
}

std::string empty_rows(int first, int end)
{
    std::string out;
    // end is exclusive, so first >= end gives no warnings, and empty_rows(1, 70) covers rows 1 to
    // 69.
    for (int j = first; j < end; ++j)
        out += sjis(std::string("*****[") + ROW_KANA[j] + "]行のエントリーがありません。*****\n");
    return out;
}

std::string confirmation()
{
    return sjis("\nVENOSKAT: インデックスファイル [kolvane.idx] が正常に作成されました。\n");
}

std::string success_after(int last_row)
{
    return empty_rows(last_row + 1, 70) + confirmation();
}

std::string index_bytes(const std::vector<std::int64_t>& starts, const std::vector<std::int64_t>& sizes)
{
    std::string out;
    // Writes six bytes per row, the start in 4 and then the size in 2. sizes needs at least as
    // many entries as starts.
    for (std::size_t i = 0; i < starts.size(); ++i) {
        put_le(out, static_cast<std::uint32_t>(starts[i]), 4);
        put_le(out, static_cast<std::uint32_t>(sizes[i]), 2);
    }
    return out;
}

std::vector<std::int64_t> sizes_of(std::initializer_list<std::pair<int, std::int64_t>> rows)
{
    std::vector<std::int64_t> sizes(70, 0);
    // A row given twice adds up, so {{3, 18}, {3, 9}} gives row 3 a size of 27.
    for (auto [row, size] : rows)
        sizes[static_cast<std::size_t>(row)] += size;
    return sizes;
}

std::vector<std::int64_t> starts_of(const std::vector<std::int64_t>& sizes)
{
    std::vector<std::int64_t> starts;
    std::int64_t start = 0;
    // Sizes 9, 18, 0 give starts 0, 9, 27.
    for (std::int64_t size : sizes) {
        starts.push_back(start);
        start += size;
    }
    return starts;
}

std::string index_for_sizes(const std::vector<std::int64_t>& sizes)
{
    return index_bytes(starts_of(sizes), sizes);
}

std::string listing(const std::vector<std::int64_t>& starts, const std::vector<std::int64_t>& sizes)
{
    std::string out;
    char numbers[64];
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // The widths are minimums. Start 27 and size 9 print "\tSFBC:  27\tSZ: 9\n", while 565179
        // prints in full.
        std::snprintf(numbers, sizeof numbers, "\tSFBC:%4lld\tSZ:%2lld\n", static_cast<long long>(starts[i]),
                      static_cast<long long>(sizes[i]));
        out += "[" + row_key(static_cast<int>(i)) + "]" + numbers;
    }
    return out + "\n";
}

std::string message::illegal_option(const std::string& arg)
{
    return "Illegal Option: " + arg + "\nUSAGE: venoskal [-m]\n";
}

std::string reason::unknown_key(const std::string& key_bytes)
{
    // key_bytes go in as they are, between converted pieces, so iconv never sees them.
    return sjis("*****不正な文字[") + key_bytes + sjis("]で始まるエントリーがあります。***\n");
}
