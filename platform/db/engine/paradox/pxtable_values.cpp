// Field values of TPxTable records, blobs included.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "db/engine/paradox/pxcodec.h"
#include "db/engine/paradox/pxcodepage.h"
#include "db/engine/paradox/pxerror.h"
#include "db/engine/paradox/pxfamily.h"
#include "db/engine/paradox/pxtable.h"

namespace vcl::paradox {

namespace {

// Translates between the stored bytes of a record and TPxValue, one field at a time. Plain fields
// are decoded from and encoded into the record's own bytes, where a blank is stored as zero bytes.
// Blob values take a detour: setting one only parks it on the record, reads prefer the parked
// value, and a later Insert or Update has it laid out in the record and, when too long for the
// leader, in the .MB file. Blobs that a changed or deleted record no longer uses are released in a
// separate step, after the change itself is written.
constexpr int blobPointerSize = 10;
// Paradox dates run from year 1 to 9999 here: 0001-01-01 is day 1, 9999-12-31 day 3652059.
constexpr std::int32_t maxDay = 3652059;

} // namespace

// The field index is range-checked by at(), the record's size is not, so the record must hold
// RecordSize() bytes. A blank field comes back as monostate whatever its type.
TPxValue TPxTable::Get(const TPxRecord& record, int field) {
    const TPxField& f = Fields().at(static_cast<std::size_t>(field));
    const std::uint8_t* p = record.Data.data() + f.Offset;
    std::int32_t i = 0;
    double d = 0;
    bool b = false;
    switch (f.Type) {
    case pxfAlpha: {
        // Text ends at the first zero byte or at the field's full width, so a value that fills the
        // field has no terminator. An empty text can't be told from a blank and reads as one.
        std::size_t n = 0;
        while (n < static_cast<std::size_t>(f.Length) && p[n]) ++n;
        if (n == 0) return {};
        return PxToUtf8(std::string_view(reinterpret_cast<const char*>(p), n), CodePage());
    }
    case pxfShort:
    case pxfLong:
    case pxfAutoInc:
    case pxfTime:
        if (!PxGetInt(p, f.Length, i)) return {};
        return i;
    case pxfDate:
        if (!PxGetInt(p, 4, i)) return {};
        return PxDayToDateTimeDays(i);
    case pxfNumber:
    case pxfCurrency:
        if (!PxGetDouble(p, d)) return {};
        return d;
    case pxfTimestamp:
        if (!PxGetDouble(p, d)) return {};
        return PxTimestampToDateTime(d);
    case pxfLogical:
        if (!PxGetLogical(p, b)) return {};
        return b;
    case pxfBCD: {
        std::string text;
        switch (PxGetBCD(p, text)) {
        case TPxBCDState::Blank: return {};
        case TPxBCDState::Value: return text;
        case TPxBCDState::Invalid: PxCorrupt(FPath, FieldLabel(field) + " holds an invalid BCD value");
        }
        return {};
    }
    case pxfBytes:
        // The full width is returned, padding included: two bytes set on a field of four read back
        // as four, the last two zero.
        if (PxIsBlank(p, f.Length)) return {};
        return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(f.Length));
    default: break;
    }
    // Blobs: a value set on the record and not yet posted comes first.
    auto pending = record.Blobs.find(field);
    // An empty pending string reads as blank, just as a stored length of 0 does below.
    if (pending != record.Blobs.end()) {
        if (!pending->second || pending->second->empty()) return {};
        return *pending->second;
    }
    // A blob field ends in ten bytes: pointer (4), total length (4) and modification number (2);
    // what precedes them is the leader. In a field of 20 bytes the leader is 10 long, the pointer
    // is at offset 10, the length at 14 and the modification number at 18.
    const int leader = f.Length - blobPointerSize;
    const std::uint32_t pointer = Le32(p + leader);
    const std::uint32_t length = Le32(p + leader + 4);
    if (length == 0) return {};
    std::string bytes;
    // A value that fits the leader is read from the record alone. With a leader of 10, a length of
    // 10 is taken from there, while 11 needs a pointer whose upper 24 bits are not all zero;
    // without one the table is reported as corrupt.
    if ((pointer & 0xFFFFFF00u) == 0 || length <= static_cast<std::uint32_t>(leader)) {
        if (length > static_cast<std::uint32_t>(leader))
            PxCorrupt(FPath, FieldLabel(field) + " claims " + std::to_string(length) + " bytes but has no blob");
        bytes.assign(reinterpret_cast<const char*>(p), length);
    } else {
        if (!FBlobs.IsOpen())
            PxRaise(TPxError::NotFound, PxCompanion(FPath, "MB"), "The blob file of the table is missing");
        bytes = FBlobs.Read(pointer, length, f.Type == pxfGraphic, FieldLabel(field));
    }
    // The stored length counts bytes in the table's code page, so the text is converted only once
    // it is complete. The other blob types are returned as raw bytes.
    if (f.Type == pxfMemo) return PxToUtf8(bytes, CodePage());
    return bytes;
}

bool TPxTable::IsNull(const TPxRecord& record, int field) const {
    const TPxField& f = Fields().at(static_cast<std::size_t>(field));
    const std::uint8_t* p = record.Data.data() + f.Offset;
    // BCD and logical fields show a blank in their first byte; the other plain types must be zero
    // over their whole width.
    if (!PxIsBlobType(f.Type)) return f.Type == pxfBCD || f.Type == pxfLogical ? p[0] == 0 : PxIsBlank(p, f.Length);
    auto pending = record.Blobs.find(field);
    if (pending != record.Blobs.end()) return !pending->second || pending->second->empty();
    return Le32(p + f.Length - blobPointerSize + 4) == 0;
}

void TPxTable::Set(TPxRecord& record, int field, const TPxValue& value) {
    const TPxField& f = Fields().at(static_cast<std::size_t>(field));
    // A record of another size, such as a default-constructed one, is replaced by an all-blank
    // record of the right size, dropping the bytes it held.
    if (record.Data.size() != static_cast<std::size_t>(FData.RecordSize()))
        record.Data.assign(static_cast<std::size_t>(FData.RecordSize()), 0);
    std::uint8_t* p = record.Data.data() + f.Offset;
    // Both helpers raise and don't come back; the code after a failed kind check dereferences the
    // value relying on that.
    auto wrongKind = [&]() { PxRaise(TPxError::InvalidRequest, FPath, "Wrong kind of value for " + FieldLabel(field)); };
    auto outOfRange = [&]() { PxRaise(TPxError::InvalidRequest, FPath, "Value out of range for " + FieldLabel(field)); };
    if (PxIsBlobType(f.Type)) {
        // The record's bytes stay untouched here. A nullopt entry means "clear the field", which
        // differs from having no entry: without one, Update keeps the stored blob.
        if (std::holds_alternative<std::monostate>(value))
            record.Blobs[field] = std::nullopt;
        else if (const auto* s = std::get_if<std::string>(&value))
            record.Blobs[field] = *s;
        else
            wrongKind();
        return;
    }
    if (std::holds_alternative<std::monostate>(value)) {
        std::memset(p, 0, static_cast<std::size_t>(f.Length));
        return;
    }
    const auto* integer = std::get_if<std::int32_t>(&value);
    const auto* real = std::get_if<double>(&value);
    const auto* text = std::get_if<std::string>(&value);
    switch (f.Type) {
    case pxfAlpha: {
        if (!text) wrongKind();
        std::string bytes = PxFromUtf8(*text, CodePage());
        // The cut is made after conversion, so the limit counts bytes in the table's code page and
        // not bytes of UTF-8.
        if (bytes.size() > static_cast<std::size_t>(f.Length)) bytes.resize(static_cast<std::size_t>(f.Length));
        std::memset(p, 0, static_cast<std::size_t>(f.Length));
        std::memcpy(p, bytes.data(), bytes.size());
        return;
    }
    case pxfShort:
        if (!integer) wrongKind();
        // -32768 encodes as all zero bytes, which reads back as blank.
        if (*integer < -32767 || *integer > 32767) outOfRange();
        PxPutInt(p, 2, *integer);
        return;
    case pxfLong:
    case pxfAutoInc:
        if (!integer) wrongKind();
        // The smallest value would encode as four zero bytes and read back as blank, as with the
        // short type above.
        if (*integer == INT32_MIN) outOfRange();
        PxPutInt(p, 4, *integer);
        return;
    case pxfTime:
        if (!integer) wrongKind();
        if (*integer < 0 || *integer >= pxMSecsPerDay) outOfRange();
        PxPutInt(p, 4, *integer);
        return;
    case pxfDate: {
        if (!integer) wrongKind();
        // The sum is taken in 64 bits, since a large day number could overflow 32 bits before the
        // range test sees it.
        std::int64_t day = static_cast<std::int64_t>(*integer) + pxDateDelta;
        if (day < 1 || day > maxDay) outOfRange();
        PxPutInt(p, 4, static_cast<std::int32_t>(day));
        return;
    }
    case pxfNumber:
    case pxfCurrency:
    case pxfTimestamp: {
        // Integers are accepted as well. The comma expression raises; its 0.0 only gives the
        // conditional a type.
        double v = real ? *real : integer ? *integer : (wrongKind(), 0.0);
        // NaN has to be caught here: comparisons with it are false, so it would pass the limits
        // below.
        if (!std::isfinite(v)) outOfRange();
        if (f.Type == pxfTimestamp) {
            // In TDateTime days, -693593 is 0001-01-01 and 2958466 is the day after 9999-12-31,
            // the same span dates are held to.
            if (v < -693593.0 || v >= 2958466.0) outOfRange();
            v = PxDateTimeToTimestamp(v);
        }
        PxPutDouble(p, v);
        return;
    }
    case pxfLogical:
        if (const auto* b = std::get_if<bool>(&value))
            PxPutLogical(p, *b);
        else
            wrongKind();
        return;
    case pxfBCD: {
        std::string decimal;
        if (text) {
            decimal = *text;
        } else if (real || integer) {
            char buf[64];
            // Numbers are brought to the field's count of decimals first: 2.5 in a field with two
            // decimals becomes "2.50". Text goes to the encoder as given.
            std::snprintf(buf, sizeof buf, "%.*f", f.Size, real ? *real : static_cast<double>(*integer));
            decimal = buf;
        } else {
            wrongKind();
        }
        if (!PxPutBCD(p, f.Size, decimal)) outOfRange();
        return;
    }
    case pxfBytes: {
        if (!text) wrongKind();
        std::memset(p, 0, static_cast<std::size_t>(f.Length));
        std::memcpy(p, text->data(), std::min(text->size(), static_cast<std::size_t>(f.Length)));
        return;
    }
    default: wrongKind();
    }
}

// Works on the caller's private copy of the record and runs before the .DB is changed, so a stored
// record doesn't point to a blob that is yet to be written.
void TPxTable::WriteBlobs(TPxRecord& record, std::vector<std::uint32_t>& written) {
    for (const auto& [field, value] : record.Blobs) {
        const TPxField& f = Fields()[static_cast<std::size_t>(field)];
        std::uint8_t* p = record.Data.data() + f.Offset;
        const int leader = f.Length - blobPointerSize;
        std::string bytes = !value ? std::string() : f.Type == pxfMemo ? PxFromUtf8(*value, CodePage()) : *value;
        // Zeroing the whole field makes an empty value blank and leaves no old pointer behind a
        // value that now fits the leader.
        std::memset(p, 0, static_cast<std::size_t>(f.Length));
        if (bytes.empty()) continue;
        // The leader gets the first bytes even when the value goes to the .MB, which receives the
        // value whole. With a leader of 10, a value of 300 bytes has its first 10 in both places.
        std::memcpy(p, bytes.data(), std::min(bytes.size(), static_cast<std::size_t>(leader)));
        PutLe32(p + leader + 4, static_cast<std::uint32_t>(bytes.size()));
        if (bytes.size() <= static_cast<std::size_t>(leader)) continue;
        if (!FBlobs.IsOpen()) {
            std::string mb = PxFindCompanion(FPath, "MB");
            // The blob file is opened on first need and created only when none is found, so that
            // existing blobs are not replaced.
            if (mb.empty()) {
                FBlobs.Create(PxCompanion(FPath, "MB"));
            } else {
                FBlobs.Open(mb, true);
            }
        }
        TPxBlobFile::TPlace place = FBlobs.Write(bytes, f.Type == pxfGraphic);
        PutLe32(p + leader, place.Pointer);
        PutLe16(p + leader + 8, place.Modification);
        written.push_back(place.Pointer);
    }
}

// Takes the bytes of the old record, after the new state has been written. Stopping before this
// point leaves unused blobs in the file, not records whose blobs are gone.
void TPxTable::FreeBlobsOf(const std::vector<std::uint8_t>& data, const std::vector<int>& fields) {
    if (!FBlobs.IsOpen()) return;
    for (int field : fields) {
        const TPxField& f = Fields()[static_cast<std::size_t>(field)];
        if (!PxIsBlobType(f.Type)) continue;
        const std::uint8_t* p = data.data() + f.Offset;
        const int leader = f.Length - blobPointerSize;
        const std::uint32_t pointer = Le32(p + leader);
        // The same test by which Get turns to the .MB: values held in the leader own no blob
        // there.
        if ((pointer & 0xFFFFFF00u) != 0 && Le32(p + leader + 4) > static_cast<std::uint32_t>(leader)) {
            FBlobs.Free(pointer);
        }
    }
}

} // namespace vcl::paradox
