#pragma once
// Internal: translation between .dbf records and record buffers, field by field.
//
//   C  text in the table's code page, blank padded        -> ftString (UTF-8)
//   N F  ASCII number, right-aligned                      -> ftFloat
//   L  T t Y y / F f N n, else null                       -> ftBoolean
//   D  YYYYMMDD, blank or 00000000 null                   -> ftDate
//   M B G P  memo block, 10 digits (Visual FoxPro: uint32) -> blob handle (the block number)
//   I  int32 (Visual FoxPro little-endian; level 7 big-endian with the sign bit flipped)
//   +  level 7 autoincrement, as level 7 I                 -> ftAutoInc
//   O  level 7 double, sortable big-endian form            -> ftFloat
//   B  Visual FoxPro double, little-endian                 -> ftFloat
//   T @  Julian day and milliseconds, two uint32           -> ftDateTime
//   Y  Visual FoxPro currency, int64 / 10 000              -> ftCurrency
//   V Q  Visual FoxPro varchar / varbinary                 -> ftString / ftVarBytes

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "db/engine/codepage.h"
#include "db/engine/dbase/dbfformat.h"

namespace vcl::dbase {

class TDbfCodec {
public:
    TDbfCodec(const TDbfStructure& structure, const TCodePage& codePage, const std::string& fileName);

    // The fields as the engine describes them (hidden ones left out).
    const std::vector<TEngineFieldDesc>& Descs() const { return FDescs; }
    // Index into the structure's fields of each described field.
    int NativeIndex(int field) const { return FNative[static_cast<size_t>(field)]; }
    bool IsBlob(int field) const;

    // Raises DBIERR_INVALIDPARAM when `slots` does not fit the fields.
    void CheckSlots(std::span<const TFieldSlot> slots) const;
    // The same for the slot of field `field` alone.
    void CheckSlot(int field, const TFieldSlot& slot) const;
    void Decode(const std::uint8_t* rec, std::uint8_t* buffer, std::span<const TFieldSlot> slots) const;
    // Decode for one set of slots, worked out once: the steps of a scan that decodes
    // record after record into the same layout. Valid while this codec lives.
    struct TDecodeStep {
        enum TKind : std::uint8_t { Text, Number, Other } Kind = Other;
        const TDbfField* Field = nullptr;
        TFieldSlot Slot;
    };
    std::vector<TDecodeStep> Plan(std::span<const TFieldSlot> slots) const;
    // The step that decodes field `field` alone into `slot` (checked as CheckSlots checks it).
    TDecodeStep StepFor(int field, const TFieldSlot& slot) const;
    void Decode(const std::uint8_t* rec, std::uint8_t* buffer, const TDecodeStep& step) const;
    void Decode(const std::uint8_t* rec, std::uint8_t* buffer, const std::vector<TDecodeStep>& plan) const;
    // Encodes the slots that are not ftUnknown into `rec` (other fields keep their bytes);
    // blob fields are left alone (SetBlobBlock). Raises DBIERR_MAXVALERR for values that do
    // not fit, naming the field and the file.
    void Encode(const std::uint8_t* buffer, std::span<const TFieldSlot> slots, std::uint8_t* rec) const;
    // A record of blanks.
    void Blank(std::uint8_t* rec) const;

    std::uint32_t BlobBlock(const std::uint8_t* rec, int field) const;
    void SetBlobBlock(std::uint8_t* rec, int field, std::uint32_t block) const;

private:
    TDecodeStep MakeStep(int field, const TFieldSlot& slot) const;
    void DecodeField(const TDbfField& f, const std::uint8_t* rec, std::uint8_t* buffer, const TFieldSlot& s) const;
    void EncodeField(const TDbfField& f, const std::uint8_t* buffer, const TFieldSlot& s, std::uint8_t* rec) const;
    bool NullBit(const std::uint8_t* rec, int bit) const;
    [[noreturn]] void Misfit(const TDbfField& f, const std::string& why) const;

    const TDbfStructure& FStructure;
    const TCodePage& FCodePage;
    std::string FFileName;
    std::vector<TEngineFieldDesc> FDescs;
    std::vector<int> FNative;
};

} // namespace vcl::dbase
