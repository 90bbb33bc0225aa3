// Fuzzes the .mdx reader: a fixed table of a few records, the input is its production index.

#include "fuzz_support.h"

namespace {

// Builds base.dbf on the first call and returns at once on later ones, so the cost is paid once
// per process. The table is created, reopened and given twenty records before the target reads its
// bytes.
void MakeTable() {
    static bool made = false;
    if (made) return;
    made = true;
    std::string path = fuzz::Folder() + "/base.dbf";
    vcl::dbase::TDbfTable t;
    vcl::TEngineFieldDesc name, qty, born;
    name.Name = "NAME";
    name.NativeType = 'C';
    name.Width = 10;
    qty.Name = "QTY";
    qty.NativeType = 'N';
    qty.Width = 6;
    born.Name = "BORN";
    born.NativeType = 'D';
    vcl::TEngineIndexDesc tag;
    tag.Name = "BYNAME";
    tag.Fields = "NAME";
    t.Create(path, {name, qty, born}, {tag}, {});
    vcl::TEngineOpenOptions o;
    o.ShareMode = vcl::dbiOPENEXCL;
    t.Open(path, o);
    std::vector<vcl::TFieldSlot> slots;
    std::vector<std::uint8_t> rec(static_cast<size_t>(vcl::LayoutEngineRecord(t.Fields(), slots)));
    for (int i = 0; i < 20; ++i) {
        // The buffer is reused, so without the fill "n1" would carry the last digit of the "n14"
        // written before it.
        std::fill(rec.begin(), rec.end(), 0);
        // The limit 11 is the field's width of 10 and the terminator. As 7 and 20 share no factor,
        // i gives each number from 0 to 19 once but out of order: 0, 7, 14, 1, 8.
        std::snprintf(reinterpret_cast<char*>(rec.data() + slots[0].Offset), 11, "n%d", i * 7 % 20);
        vcl::record::Put<double>(rec.data(), slots[1], i);
        vcl::record::Put<std::int32_t>(rec.data(), slots[2], 40000 + i);
        t.AppendRecord(rec.data(), slots);
    }
}

// A file that cannot be opened gives an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    MakeTable();
    // Read after MakeTable has returned, and once only; each input then starts from the same table
    // bytes.
    static const std::string dbf = Slurp(fuzz::Folder() + "/base.dbf");
    fuzz::Write("t.dbf", dbf);
    fuzz::Write("t.mdx", data, size);
    vcl::dbase::TDbfTable t;
    try {
        vcl::TEngineOpenOptions o;
        o.OpenMode = vcl::dbiREADONLY;
        o.ShareMode = vcl::dbiOPENEXCL;
        t.Open(fuzz::Folder() + "/t.dbf", o);
        fuzz::Exercise(t);
    } catch (const vcl::EDatabaseError&) {
    }
    return 0;
}
