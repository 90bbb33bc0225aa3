/*
 * Packs result rows into byte chunks and decodes them again one row at a time. The Put calls
 * append to FBuild, whose front holds the null bitmap; EndRow copies the finished row into a chunk
 * and records where it lies. A TReader finds the row through that record and walks it in column
 * order, as the stored values carry neither kinds nor offsets.
 */
#include "db/sql/rowstore.h"

#include <cstring>

namespace vcl {

namespace {
// Small numbers of either sign stay small, which keeps their varints short: 0, -1, 1 and -64
// become 0, 1, 2 and 127.
std::uint64_t ZigZag(Int64 v) { return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63); }
Int64 UnZigZag(std::uint64_t v) { return static_cast<Int64>(v >> 1) ^ -static_cast<Int64>(v & 1); }

// The low seven bits come first: 300 is stored as AC 02 and read as 0x2C + (2 << 7).
std::uint64_t ReadVarint(const std::uint8_t*& p) {
    std::uint64_t v = 0;
    int shift = 0;
    for (;;) {
        std::uint8_t b = *p++;
        v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return v;
        shift += 7;
    }
}
} // namespace

void TRowStore::Reset(std::vector<TRowStoreKind> kinds) {
    FKinds = std::move(kinds);
    FChunks.clear();
    FChunkSizes.clear();
    FUsed = 0;
    FRows.clear();
    FRows.shrink_to_fit();
    CancelRow();
}

void TRowStore::CancelRow() {
    // The bitmap size depends on FKinds, so Reset sets the kinds first; 10 columns reserve 2
    // bytes.
    FBuild.assign((FKinds.size() + 7) / 8, 0);
    FBuildColumn = 0;
}

void TRowStore::PutVarint(std::uint64_t v) {
    while (v >= 0x80) {
        FBuild.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    FBuild.push_back(static_cast<std::uint8_t>(v));
}

void TRowStore::PutNull() {
    FBuild[static_cast<size_t>(FBuildColumn >> 3)] |= static_cast<std::uint8_t>(1u << (FBuildColumn & 7));
    ++FBuildColumn;
}

void TRowStore::PutInteger(Int64 value) {
    PutVarint(ZigZag(value));
    ++FBuildColumn;
}

void TRowStore::PutDouble(double value) {
    std::uint8_t bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    FBuild.insert(FBuild.end(), bytes, bytes + sizeof value);
    ++FBuildColumn;
}

void TRowStore::PutBytes(std::string_view bytes) {
    PutVarint(bytes.size());
    FBuild.insert(FBuild.end(), bytes.begin(), bytes.end());
    ++FBuildColumn;
}

void TRowStore::EndRow() {
    std::size_t n = FBuild.size();
    if (FChunks.empty() || FUsed + n > FChunkSizes.back()) {
        // A row larger than a normal chunk gets one of its own size, so that it still lies in one
        // piece.
        std::size_t size = n > kChunkSize ? n : kChunkSize;
        FChunks.push_back(std::make_unique<std::uint8_t[]>(size));
        FChunkSizes.push_back(size);
        FUsed = 0;
    }
    std::memcpy(FChunks.back().get() + FUsed, FBuild.data(), n);
    FRows.push_back((static_cast<std::uint64_t>(FChunks.size() - 1) << 32) | FUsed);
    FUsed += n;
    CancelRow();
}

std::size_t TRowStore::MemoryUsage() const {
    std::size_t bytes = FRows.capacity() * sizeof(std::uint64_t) + FBuild.capacity();
    for (std::size_t s : FChunkSizes) bytes += s;
    return bytes;
}

TRowStore::TReader::TReader(const TRowStore& store, Int64 row) : FStore(store) {
    std::uint64_t loc = store.FRows[static_cast<size_t>(row)];
    FNulls = store.FChunks[static_cast<size_t>(loc >> 32)].get() + (loc & 0xFFFFFFFFu);
    FPos = FNulls + (store.FKinds.size() + 7) / 8;
}

Int64 TRowStore::TReader::Integer() {
    ++FColumn;
    return UnZigZag(ReadVarint(FPos));
}

double TRowStore::TReader::Double() {
    double v;
    std::memcpy(&v, FPos, sizeof v);
    FPos += sizeof v;
    ++FColumn;
    return v;
}

// The view points into the chunk, so it must not be used after the store is reset.
std::string_view TRowStore::TReader::Bytes() {
    auto n = static_cast<size_t>(ReadVarint(FPos));
    std::string_view v(reinterpret_cast<const char*>(FPos), n);
    FPos += n;
    ++FColumn;
    return v;
}

void TRowStore::TReader::Skip() {
    // A NULL has no bytes stored, so only the column moves on.
    if (IsNull()) {
        ++FColumn;
        return;
    }
    switch (FStore.Kind(FColumn)) {
    case rkInteger: Integer(); break;
    case rkDouble: Double(); break;
    case rkBytes: Bytes(); break;
    }
}

} // namespace vcl
