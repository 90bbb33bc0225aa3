/*
 * Looks up single integer settings in two properties published through the X server.
 * ReadXSettingsInteger finds the settings manager through its selection, copies the property and
 * hands the bytes to ParseXSettingsInteger, which walks them entry by entry with TSettingsReader.
 * ReadResourceInteger instead builds a temporary resource database from the root window's text and
 * queries it by program name and class. Nothing is cached, so a call sees the values of that
 * moment. An absent or unusable value comes back as nullopt, which leaves the default to the
 * caller.
 */
#include "backend/x11/x11settings.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "backend/x11/x11display.h"

namespace vcl::x11 {

namespace {

// _XSETTINGS_SETTINGS layout (all multi-byte fields in the order byte 0 names):
//   OFFSET SIZE MEANING
//   0      1    byte order: 0 LSBFirst, 1 MSBFirst
//   4      4    serial
//   8      4    number of settings
//   12     ...  settings: type (1; 0 integer, 1 string, 2 colour), unused (1), name length
//               (2), name padded to 4, last change serial (4), then the value: integer 4;
//               string length 4 + bytes padded to 4; colour 4 x 2
class TSettingsReader {
public:
    // A forward cursor over the property bytes. Each operation checks the remaining length first
    // and returns false without moving when the data ends too early. It refers to the caller's
    // vector, which must outlive it.
    TSettingsReader(const std::vector<std::uint8_t>& data, bool msbFirst) : FData(data), FMsb(msbFirst) {}
    bool Skip(std::size_t n) {
        if (FPos + n > FData.size()) return false;
        FPos += n;
        return true;
    }
    bool Read(std::size_t n, std::uint32_t& value) {
        if (FPos + n > FData.size()) return false;
        value = 0;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint32_t byte = FData[FPos + i];
            // Builds the number in the order the data declares, whatever this machine uses: bytes
            // 01 02 give 0x0102 with the high byte first and 0x0201 with the low byte first.
            value |= FMsb ? byte << (8 * (n - 1 - i)) : byte << (8 * i);
        }
        FPos += n;
        return true;
    }
    bool ReadString(std::size_t n, std::string& text) {
        if (FPos + n > FData.size()) return false;
        text.assign(reinterpret_cast<const char*>(FData.data()) + FPos, n);
        FPos += n;
        return true;
    }
    // Bytes needed to reach the next multiple of 4: 5 gives 3, 8 gives 0.
    static std::size_t Pad(std::size_t n) { return (4 - n % 4) % 4; }

private:
    const std::vector<std::uint8_t>& FData;
    bool FMsb;
    std::size_t FPos = 0;
};

constexpr std::uint8_t SettingInteger = 0;
constexpr std::uint8_t SettingString = 1;
constexpr std::uint8_t SettingColor = 2;

} // namespace

std::optional<Integer> ParseXSettingsInteger(const std::vector<std::uint8_t>& data, const std::string& name) {
    // Twelve bytes are the fixed header; this also covers the read of data[0] below.
    if (data.size() < 12) return std::nullopt;
    TSettingsReader reader(data, data[0] != 0);
    std::uint32_t serial = 0, count = 0;
    // The serial is read merely to step past it.
    if (!reader.Skip(4) || !reader.Read(4, serial) || !reader.Read(4, count)) return std::nullopt;
    // The count comes from the data; if it promises more entries than there are, a read fails and
    // ends the loop.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t type = 0, nameLength = 0, lastSerial = 0;
        std::string settingName;
        // The fields must be consumed in exactly this order. A 19-character name gets 1 byte of
        // padding, so its value starts 1 + 1 + 2 + 19 + 1 + 4 = 28 bytes into the entry.
        if (!reader.Read(1, type) || !reader.Skip(1) || !reader.Read(2, nameLength) ||
            !reader.ReadString(nameLength, settingName) || !reader.Skip(TSettingsReader::Pad(nameLength)) ||
            !reader.Read(4, lastSerial))
            return std::nullopt;
        switch (type) {
        case SettingInteger: {
            std::uint32_t value = 0;
            if (!reader.Read(4, value)) return std::nullopt;
            if (settingName == name) return static_cast<Integer>(value);
            break;
        }
        case SettingString: {
            std::uint32_t length = 0;
            // An unwanted string still has to be stepped over with its padding, or the next entry
            // would be read from the wrong place.
            if (!reader.Read(4, length) || !reader.Skip(length) || !reader.Skip(TSettingsReader::Pad(length)))
                return std::nullopt;
            // The name was found with another type, so searching on is pointless.
            if (settingName == name) return std::nullopt;
            break;
        }
        case SettingColor:
            if (!reader.Skip(8)) return std::nullopt;
            if (settingName == name) return std::nullopt;
            break;
        // The size of an unknown type's value is unknown too, so the following entry cannot be
        // located.
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<Integer> ReadXSettingsInteger(TX11Display& display, const std::string& name) {
    ::Display* dpy = display.Handle();
    ::Window manager = XGetSelectionOwner(dpy, display.Intern("_XSETTINGS_S" + std::to_string(display.Screen())));
    if (manager == None) return std::nullopt;
    ::Atom settings = display.Intern("_XSETTINGS_SETTINGS");
    ::Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* bytes = nullptr;
    std::vector<std::uint8_t> data;
    {
        TX11ErrorTrap trap(dpy);  // the manager may be gone by now
        // The length is in 32-bit units, so up to 4 MiB are fetched. If the read fails, data stays
        // empty and the parser returns nullopt.
        if (XGetWindowProperty(dpy, manager, settings, 0, 1 << 20, False, settings, &type, &format, &count, &after,
                               &bytes) == Success &&
            bytes && format == 8)
            data.assign(bytes, bytes + count);
        if (bytes) XFree(bytes);
    }
    return ParseXSettingsInteger(data, name);
}

// Reads the property itself, because the string Xlib offers is the one fetched when the connection
// was opened.
std::optional<Integer> ReadResourceInteger(TX11Display& display, const std::string& name, const std::string& className) {
    ::Display* dpy = display.Handle();
    ::Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* bytes = nullptr;
    std::string text;
    if (XGetWindowProperty(dpy, display.Root(), XA_RESOURCE_MANAGER, 0, 1 << 20, False, XA_STRING, &type, &format,
                           &count, &after, &bytes) == Success &&
        bytes && format == 8)
        text.assign(reinterpret_cast<char*>(bytes), count);
    if (bytes) XFree(bytes);
    if (text.empty()) return std::nullopt;

    XrmInitialize();
    XrmDatabase db = XrmGetStringDatabase(text.c_str());
    if (!db) return std::nullopt;
    std::string program = program_invocation_short_name ? program_invocation_short_name : "zorva";
    std::string programClass = program;
    if (!programClass.empty())
        programClass[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(programClass[0])));
    std::string fullName = program + "." + name;
    // A resource file may address the program by name or by class, so both paths are passed:
    // "editor.multiClickTime" goes with "Editor.MultiClickTime".
    std::string fullClass = programClass + "." + className;
    char* valueType = nullptr;
    XrmValue value{};
    std::optional<Integer> result;
    if (XrmGetResource(db, fullName.c_str(), fullClass.c_str(), &valueType, &value) && value.addr) {
        // The size normally counts a closing NUL, which is cut off. The value points into the
        // database, so it is copied before the database is destroyed.
        std::string raw(value.addr, value.size && value.addr[value.size - 1] == '\0' ? value.size - 1 : value.size);
        char* end = nullptr;
        errno = 0;
        long number = std::strtol(raw.c_str(), &end, 10);
        // The whole text must be a number: "300" is accepted, while "300ms", an empty value and
        // one too large for long are not.
        if (end != raw.c_str() && *end == '\0' && errno == 0) result = static_cast<Integer>(number);
    }
    XrmDestroyDatabase(db);
    return result;
}

} // namespace vcl::x11
