// Fuzzes the .dbf reader: the input is the table file.

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    fuzz::Write("t.dbf", data, size);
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
