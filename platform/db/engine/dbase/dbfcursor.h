#pragma once
// Internal: cursors over a dBASE table, in record order and in the order of an .mdx tag.
// An index cursor remembers its entry (key and record); when the tree changed since it
// last moved (a write through any cursor or the table, or another process in a shared
// open) it finds that entry again before moving.

#include <string>
#include <vector>

#include "db/engine/dbase/mdxfile.h"
#include "db/engine/engine.h"

namespace vcl::dbase {

class TDbfTable;

class TDbfCursor final : public TEngineCursor {
public:
    TDbfCursor(TDbfTable& table, bool showDeleted) : FTable(table), FShowDeleted(showDeleted) {}
    void First() override;
    void Last() override;
    bool Next() override;
    bool Prior() override;
    std::int32_t RecNo() const override { return FOnRecord ? FRecNo : 0; }
    bool GotoRecord(std::int32_t recNo) override;

private:
    bool Visible(std::int32_t recNo);
    TDbfTable& FTable;
    bool FShowDeleted;
    std::int32_t FRecNo = 0;  // the record, or 0 / count + 1 for the cracks
    bool FOnRecord = false;
    std::vector<std::uint8_t> FRec;
};

class TDbfIndexCursor final : public TEngineIndexCursor {
public:
    TDbfIndexCursor(TDbfTable& table, const std::string& tagName, bool showDeleted);

    void First() override;
    void Last() override;
    bool Next() override;
    bool Prior() override;
    std::int32_t RecNo() const override { return FState == On ? static_cast<std::int32_t>(FEntry.RecNo) : 0; }
    bool GotoRecord(std::int32_t recNo) override;

    const TEngineIndexDesc& Index() const override { return FDesc; }
    TEngineKey MakeKey(const std::uint8_t* record, std::span<const TFieldSlot> slots, int fieldCount = 0,
                       bool partial = false) const override;
    bool Seek(const TEngineKey& key, TEngineSeekMode mode) override;
    TEngineKey Key() const override;
    int CompareKeys(const TEngineKey& a, const TEngineKey& b) const override;

private:
    enum State { BeforeFirst, On, AfterLast };
    TMdxTag& Tag() const;
    // Finds the current entry again when the tree changed; false when it is gone (the
    // path is then on the entry after it, or at the end).
    bool Revalidate(bool& atSuccessor);
    bool Settle(bool forward);  // from the path's entry, skips deleted records
    void Take();                // the path's entry becomes the current one
    bool Hidden(std::uint32_t recNo);

    TDbfTable& FTable;
    std::string FTagName;
    bool FShowDeleted;
    TEngineIndexDesc FDesc;
    mutable int FTagIndex = -1;
    TMdxPath FPath;
    TMdxEntry FEntry;
    State FState = BeforeFirst;
    std::uint64_t FGeneration = 0;
    std::vector<std::uint8_t> FRec;
};

} // namespace vcl::dbase
