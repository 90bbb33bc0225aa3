/*
 * Serializes settings into the _XSETTINGS_SETTINGS byte layout in either byte order. The
 * constructor writes the 12-byte head, then Int, Str and Color each append one complete record and
 * return the builder for chaining. The count in the head is rewritten after each record, so Data
 * gives a consistent copy at any point.
 */
#pragma once
// Builds _XSETTINGS_SETTINGS property values for tests.

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Builds an _XSETTINGS_SETTINGS value.
class TSettingsBuilder {
public:
    explicit TSettingsBuilder(bool msb) : FMsb(msb) {
        FData = {static_cast<std::uint8_t>(msb ? 1 : 0), 0, 0, 0};
        Put(4, 7);  // serial
        Put(4, 0);  // count, patched
    }
    TSettingsBuilder& Int(const std::string& name, std::uint32_t value) {
        Header(0, name);
        Put(4, value);
        return Count();
    }
    TSettingsBuilder& Str(const std::string& name, const std::string& value) {
        Header(1, name);
        Put(4, static_cast<std::uint32_t>(value.size()));
        FData.insert(FData.end(), value.begin(), value.end());
        Pad(value.size());
        return Count();
    }
    TSettingsBuilder& Color(const std::string& name) {
        Header(2, name);
        for (int i = 0; i < 4; ++i) Put(2, 0xffff);
        return Count();
    }
    std::vector<std::uint8_t> Data() const { return FData; }

private:
    void Put(int n, std::uint32_t v) {
        for (int i = 0; i < n; ++i)
            FData.push_back(static_cast<std::uint8_t>(FMsb ? v >> (8 * (n - 1 - i)) : v >> (8 * i)));
    }
    // Zero-fills to the next multiple of 4: a length of 5 gets 3 bytes, while 8 gets none because
    // of the outer % 4.
    void Pad(std::size_t n) { FData.insert(FData.end(), (4 - n % 4) % 4, 0); }
    void Header(std::uint8_t type, const std::string& name) {
        FData.push_back(type);
        FData.push_back(0);
        Put(2, static_cast<std::uint32_t>(name.size()));
        FData.insert(FData.end(), name.begin(), name.end());
        Pad(name.size());
        Put(4, 1);  // last change serial
    }
    // Patches the count in place at offset 8, after the 4 byte-order bytes and the 4-byte serial.
    // Call it once per record.
    TSettingsBuilder& Count() {
        ++FCount;
        for (int i = 0; i < 4; ++i)
            FData[8 + i] = static_cast<std::uint8_t>(FMsb ? FCount >> (8 * (3 - i)) : FCount >> (8 * i));
        return *this;
    }
    bool FMsb;
    std::uint32_t FCount = 0;
    std::vector<std::uint8_t> FData;
};

} // namespace
