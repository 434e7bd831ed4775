#include "book/book.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "board/movegen.h"
#include "board/tables.h"
#include "platform/datafile.h"

namespace vornaxel {

BookFile Book = {nullptr, 0, 0};

// Squares keep their engine bits, only the promotion is recoded. e2 (20) to e4 (52) gives 20 * 128
// + 52 = 2612; a queen promotion adds 1 << 14.
int book_move_code(Move move) {
    int promo = BOOK_PROMO_NONE;
    switch (move_promo(move)) {
        case 0: break;
        case QUEEN: promo = BOOK_PROMO_QUEEN; break;
        case KNIGHT: promo = BOOK_PROMO_KNIGHT; break;
        case BISHOP: promo = BOOK_PROMO_BISHOP; break;
        default: return -1;
    }
    return int((move & (MOVE_TO_MASK | MOVE_FROM_MASK)) | Move(promo) << 14);
}

Move book_move_identity(uint16_t code) {
    Move m = code & (MOVE_TO_MASK | MOVE_FROM_MASK);
    // Codes 2 and 3 already read knight and bishop in the engine's promotion field.
    const int promo = code >> 14;
    // Only the queen's code differs from the engine's piece number; code 0 leaves the field empty.
    if (promo == BOOK_PROMO_QUEEN) m |= Move(QUEEN) << 14;
    else m |= Move(promo) << 14;
    return m;
}

namespace {
void put_be(uint8_t* out, uint64_t value, int bytes) {
    // Filled from the last byte back, so the lowest byte lands at the end: 0x1234 in two bytes
    // becomes 12 34.
    for (int i = bytes - 1; i >= 0; i--) {
        out[i] = uint8_t(value);
        value >>= 8;
    }
}
}  // namespace

void book_encode(uint64_t key, uint16_t move, uint32_t a, uint32_t b, BookEntry& out) {
    // Key and move together form the first 8-byte word, B and A the second, which is how
    // book_collect takes them apart.
    put_be(out.key, key >> 16, 6);
    put_be(out.move, move, 2);
    put_be(out.weightB, b, 4);
    put_be(out.weightA, a, 4);
}

namespace {

// Records whose keys are compared when a file is opened: enough that junk
// (a text, a file of another format) is all but certain to show keys out of
// order, few enough that a large book costs a handful of reads.
constexpr int64_t SHAPE_SAMPLES = 64;

// The first word of a record (key and move); 0 when it cannot be read.
uint64_t first_word_of(FILE* f, int64_t record) {
    uint8_t bytes[8];
    if (std::fseek(f, long(record * BOOK_RECORD_SIZE), SEEK_SET) != 0 || std::fread(bytes, 1, 8, f) != 8) return 0;
    uint64_t v = 0;
    for (uint8_t b : bytes) v = v << 8 | b;
    return v;
}

// A book is at least one whole record, and whole records only, sorted by key:
// anything else (an empty file, a file cut short, junk) is no book.
bool has_book_shape(FILE* f, int64_t size) {
    if (size < BOOK_RECORD_SIZE || size % BOOK_RECORD_SIZE != 0) return false;
    const int64_t records = size / BOOK_RECORD_SIZE;
    const int64_t samples = std::min(records, SHAPE_SAMPLES + 1);
    uint64_t previous = 0;
    for (int64_t i = 0; i < samples; i++) {
        const int64_t record = samples == 1 ? 0 : i * (records - 1) / (samples - 1);
        const uint64_t key = first_word_of(f, record) & BOOK_KEY_MASK;
        if (key < previous) return false;
        previous = key;
    }
    return true;
}

}  // namespace

bool book_open_file(const char* path, int64_t clockMs) {
    book_close();
    // A folder opens for reading on some systems and reads as nothing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    const int64_t size = std::fseek(f, 0, SEEK_END) == 0 ? std::max<int64_t>(0, std::ftell(f)) : -1;
    if (!has_book_shape(f, size)) {
        std::fclose(f);
        return false;
    }
    Book.file = f;
    Book.available = 1;
    Book.size = size;
    const int64_t n = (clockMs < 0 ? -clockMs : clockMs) % 10000;
    for (int64_t i = 0; i < n; i++) random32();
    return true;
}

void book_open() {
    // The engine's own clock counts from its start and would give nearly the same
    // count in every run; the time since boot differs from run to run.
    const int64_t since_boot = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
    for (const std::string& path : data_file_paths("book.bin"))
        if (book_open_file(path.c_str(), since_boot)) return;
}

void book_close() {
    // The null check allows closing twice, or before anything was opened.
    if (Book.file) std::fclose(Book.file);
    Book.file = nullptr;
    Book.available = 0;
    Book.size = 0;
}

uint64_t book_read_u64() {
    uint8_t bytes[8];
    if (std::fread(bytes, 1, 8, Book.file) != 8) return 0;
    uint64_t v = 0;
    for (uint8_t b : bytes) v = v << 8 | b;
    return v;
}

namespace {
// Integer division drops an incomplete record at the end: 100 bytes hold 6 records.
int64_t record_count() { return Book.size / BOOK_RECORD_SIZE; }

uint64_t read_first_word(int64_t record) { return first_word_of(Book.file, record); }
}  // namespace

// Narrows to the first record whose key is not below the wanted one, so duplicates yield the
// earliest. With keys K1, K2, K2 and K2 wanted, hi drops to 1, then lo rises to 1.
int64_t book_find_first(uint64_t key) {
    int64_t lo = 0, hi = record_count() - 1;
    if (hi < 0) return -1;
    while (lo < hi) {
        const int64_t mid = (lo + hi) / 2;
        if (key > (read_first_word(mid) & BOOK_KEY_MASK)) lo = mid + 1;
        else hi = mid;
    }
    // The search ends on some record even when the key is absent, so the key is compared once
    // more.
    return (read_first_word(lo) & BOOK_KEY_MASK) == key ? lo : -1;
}

int book_collect(uint64_t key, BookCandidate* list) {
    if (!Book.available) return 0;
    // The low 16 bits of the word hold the move in the file, so they cannot take part in the
    // comparison.
    key &= BOOK_KEY_MASK;
    int64_t record = book_find_first(key);
    if (record < 0) return 0;
    // The search has just read the first half of a record; without this seek the halves would be
    // paired wrongly.
    std::fseek(Book.file, long(record * BOOK_RECORD_SIZE), SEEK_SET);
    int count = 0;
    // Records past the 64th of a position are left out; the builder writes the
    // heaviest first and never more than 64.
    for (const int64_t end = record_count(); record < end && count < MAX_BOOK_CANDIDATES; record++) {
        const uint64_t first = book_read_u64();
        const uint64_t second = book_read_u64();
        // Equal keys lie together in the sorted file, so the first different key ends the
        // position's moves.
        if ((first & BOOK_KEY_MASK) != key) break;
        list[count++] = {Move(first & 0xffff), uint32_t(second), uint32_t(second >> 32)};
    }
    return count;
}

Move book_pick_move(uint64_t key) {
    BookCandidate list[MAX_BOOK_CANDIDATES];
    const int count = book_collect(key, list);
    if (count == 0) return 0;
    auto weight = [](const BookCandidate& c) { return c.a * c.b; };  // unsigned 32-bit product
    std::stable_sort(list, list + count,
                     [&](const BookCandidate& x, const BookCandidate& y) { return weight(x) > weight(y); });
    // Summed in 64 bits: 64 weights of 32 bits cannot overflow it. A sum of 0
    // gives no choice at all.
    uint64_t total = 0;
    for (int i = 0; i < count; i++) total += weight(list[i]);
    // Also keeps the remainder below from dividing by zero.
    if (total == 0) return 0;
    const uint64_t r = total <= UINT32_MAX ? random32() % total : random64() % total;
    uint64_t sum = 0;
    int chosen = 0;
    // Weights 6, 3, 1 give a total of 10: r from 0 to 5 takes the first, 6 to 8 the second, 9 the
    // third. The last candidate needs no test, as r is below the total.
    for (; chosen < count - 1; chosen++) {
        sum += weight(list[chosen]);
        if (sum > r) break;
    }
    return find_legal_move(book_move_identity(uint16_t(list[chosen].move)));
}

}  // namespace vornaxel
