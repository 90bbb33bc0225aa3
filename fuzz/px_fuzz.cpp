// Fuzzes the Paradox readers. The first byte chooses what the rest is: even, a .DB opened
// and read whole (records, every value, a key search); odd, the .PX of a small fixed table,
// opened, walked and searched. Any input must end in a value or an engine error.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "db/engine/engine.h"
#include "db/engine/paradox/pxindexfile.h"
#include "db/engine/paradox/pxtable.h"

using namespace vcl;
using namespace vcl::paradox;

namespace {

const std::string& Folder() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "pxfuzz-XXXXXX").string();
        return std::string(::mkdtemp(pattern.data()));
    }();
    return dir;
}

void Save(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void ReadTable(const std::string& path) {
    TPxTable t;
    TPxOpenOptions o;
    o.ReadOnly = true;
    t.Open(path, o);
    const std::int64_t n = std::min<std::int64_t>(t.RecordCount(), 2000);
    for (std::int64_t i = 0; i < n; ++i) {
        TPxRecord r = t.Read(0, i);
        for (int f = 0; f < static_cast<int>(t.Fields().size()); ++f) t.Get(r, f);
    }
    if (t.KeyFieldCount() > 0 && n > 0) t.Seek(0, t.KeyOf(0, t.Read(0, n / 2)), TPxSeek::Nearest);
}

const std::string& FixedTable() {
    static const std::string path = [] {
        std::string p = Folder() + "/fixed.db";
        TPxTable::Create(p, {{"Id", 'I'}, {"Name", 'A', 30}}, 1);
        TPxTable t;
        t.Open(p);
        for (int i = 0; i < 300; ++i) {
            TPxRecord r = t.NewRecord();
            t.Set(r, 0, i * 3);
            t.Set(r, 1, std::string("name") + std::to_string(i));
            t.Insert(r);
        }
        return p;
    }();
    return path;
}

void ReadIndex(const std::string& path) {
    TPxDataFile db;
    db.Open(FixedTable(), false, false);
    db.SetComparer(TPxKeyComparer({{0, 4, false, false}}));
    TPxIndexFile px;
    px.Open(path, db, 1);
    px.Leaves();
    px.Matches(db);
    std::vector<std::uint8_t> key = db.Read(db.RecordCount() / 2);
    px.FindBlock(key.data(), -1, db.Comparer());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool index = data[0] & 1;
    const std::string path = Folder() + (index ? "/input.px" : "/input.db");
    Save(path, data + 1, size - 1);
    try {
        if (index)
            ReadIndex(path);
        else
            ReadTable(path);
    } catch (const EDBEngineError&) {
    }
    return 0;
}
