#pragma once
// Shared by the fuzz targets: a scratch folder for the files an input becomes, and
// opening a table so that only engine errors may come back.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "db/engine/dbase/dbftable.h"

namespace fuzz {

inline const std::string& Folder() {
    static const std::string folder = [] {
        char tmpl[] = "/tmp/zorva-fuzz-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

inline void Write(const std::string& name, const std::uint8_t* data, size_t size) {
    std::ofstream out(Folder() + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void Write(const std::string& name, const std::string& bytes) {
    Write(name, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Reads every record and blob of an open table, and walks every index both ways; `limit`
// bounds the work an input can ask for.
inline void Exercise(vcl::TEngineTable& t, int limit = 2000) {
    std::vector<vcl::TFieldSlot> slots;
    std::vector<std::uint8_t> buffer(static_cast<size_t>(vcl::LayoutEngineRecord(t.Fields(), slots)));
    int count = std::min(t.PhysicalRecordCount(), limit);
    for (int r = 1; r <= count; ++r) {
        t.ReadRecord(r, buffer.data(), slots);
        for (size_t f = 0; f < t.Fields().size(); ++f) {
            vcl::TFieldType type = t.Fields()[f].DataType;
            if (type == vcl::ftMemo || type == vcl::ftBlob || type == vcl::ftGraphic || type == vcl::ftDBaseOle) {
                try {
                    t.ReadBlob(r, static_cast<int>(f));
                } catch (const vcl::EDBEngineError&) {
                }
            }
        }
    }
    for (const vcl::TEngineIndexDesc& d : t.Indexes()) {
        try {
            auto c = t.OpenIndex(d.Name, true);
            int steps = 0;
            while (c->Next() && ++steps < limit) {
            }
            steps = 0;
            while (c->Prior() && ++steps < limit) {
            }
            std::fill(buffer.begin(), buffer.end(), 0);
            for (bool partial : {false, true}) {
                vcl::TEngineKey key = c->MakeKey(buffer.data(), slots, 0, partial);
                c->Seek(key, partial ? vcl::skPartial : vcl::skNearest);
                c->Next();
            }
        } catch (const vcl::EDatabaseError&) {
        }
    }
}

} // namespace fuzz
