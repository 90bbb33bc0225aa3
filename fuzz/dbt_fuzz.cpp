// Fuzzes the memo readers: the input's first byte picks the memo format (dBASE III,
// dBASE IV, FoxPro), the next four the block a record points to, the rest is the memo file.

#include <cstring>

#include "fuzz_support.h"

namespace {

// A table of one record with one memo field pointing to `block`.
std::string Table(std::uint8_t version, std::uint32_t block) {
    std::string h(32 + 32 + 1, '\0');
    h[0] = static_cast<char>(version);
    h[4] = 1;
    h[8] = static_cast<char>(h.size());
    h[10] = 11;
    h[29] = 0x03;
    std::memcpy(&h[32], "NOTES", 5);
    h[32 + 11] = 'M';
    h[32 + 16] = 10;
    h[64] = 0x0D;
    char ref[16];
    std::snprintf(ref, sizeof ref, "%10u", block);
    return h + " " + std::string(ref, 10) + "\x1A";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 5) return 0;
    static const std::uint8_t versions[] = {0x83, 0x8B, 0xF5};
    const char* memoNames[] = {"t.dbt", "t.dbt", "t.fpt"};
    int kind = data[0] % 3;
    std::uint32_t block;
    std::memcpy(&block, data + 1, 4);
    ::unlink((fuzz::Folder() + "/t.dbt").c_str());
    ::unlink((fuzz::Folder() + "/t.fpt").c_str());
    fuzz::Write("t.dbf", Table(versions[kind], block % 100000));
    fuzz::Write(memoNames[kind], data + 5, size - 5);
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
