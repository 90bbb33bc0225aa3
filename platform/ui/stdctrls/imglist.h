#pragma once
// TCustomImageList and TImageList: pictures of one size kept together, each with its own
// transparency, drawn by index (enabled, or greyed out the way disabled buttons show
// them). Controls that show the images hear of changes through a TChangeLink. Form
// descriptions store the images as binary data (the property "Bitmap").

#include <memory>
#include <vector>

#include "graphics/bitmap.h"
#include "rtl/component.h"

namespace vcl {

class TCustomImageList;

// A control's subscription to an image list's changes.
class TChangeLink : public TObject {
    VCL_CLASS(TChangeLink, TObject)
public:
    TChangeLink() = default;
    ~TChangeLink() override;
    // The image list this link is registered with (cleared when the list goes).
    TCustomImageList* Sender() const { return FSender; }
    void SetSender(TCustomImageList* value) { FSender = value; }
    // Fired after the images changed.
    TNotifyEvent OnChange;
    virtual void Change();

private:
    TCustomImageList* FSender = nullptr;
};

class TCustomImageList : public TComponent {
    VCL_CLASS(TCustomImageList, TComponent)
public:
    explicit TCustomImageList(TComponent* owner);
    ~TCustomImageList() override;

    // The images' size; changing it empties the list.
    Integer Width() const { return FWidth; }
    void SetWidth(Integer value);
    Integer Height() const { return FHeight; }
    void SetHeight(Integer value);
    int Count() const { return static_cast<int>(FImages.size()); }
    // Whether the images keep their transparent parts (off: they are drawn whole).
    bool Masked() const { return FMasked; }
    void SetMasked(bool value);
    // The colour behind the images when they are drawn (clNone: what is beneath).
    TColor BkColor() const { return FBkColor; }
    void SetBkColor(TColor value);
    Integer AllocBy() const { return FAllocBy; }
    void SetAllocBy(Integer value) { FAllocBy = value; }

    // Adds the images of `image` (one per Width pixels across) and returns the index of
    // the first. White pixels of `mask` (when given) are transparent. Raises
    // EInvalidOperation "Invalid image size" for a picture narrower or lower than the list.
    int Add(TBitmap* image, TBitmap* mask);
    // The same with the pixels of `maskColor` transparent (clDefault: the colour of the
    // lower-left pixel).
    int AddMasked(TBitmap* image, TColor maskColor);
    // Replaces one image (EListError "List index out of bounds (n)" for a bad index).
    void Replace(int index, TBitmap* image, TBitmap* mask);
    void Delete(int index);
    void Clear();
    // Copies an image onto `image`, sized to the list's images, over what it holds.
    void GetBitmap(int index, TBitmap* image) const;
    // Draws an image at (x, y); a disabled one is greyed out (embossed).
    void Draw(TCanvas& canvas, Integer x, Integer y, int index, bool enabled = true) const;

    void RegisterChanges(TChangeLink* link);
    void UnRegisterChanges(TChangeLink* link);
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

    TNotifyEvent OnChange;
    const TNotifyEvent& GetOnChange() const { return OnChange; }
    void SetOnChange(const TNotifyEvent& e) { OnChange = e; }

    void Assign(TPersistent* source) override;
    void DefineProperties(TFiler& filer) override;

protected:
    // After every change: the links, then OnChange.
    virtual void Change();

private:
    void CheckIndex(int index) const;
    std::unique_ptr<TBitmap> Slice(TBitmap& image, TBitmap* mask, TColor maskColor, Integer column) const;
    void ReadImages(TStream& stream);
    void WriteImages(TStream& stream);

    Integer FWidth = 16;
    Integer FHeight = 16;
    bool FMasked = true;
    TColor FBkColor = clNone;
    Integer FAllocBy = 4;
    std::vector<std::unique_ptr<TBitmap>> FImages;  // pf32bit, transparent where masked
    std::vector<TChangeLink*> FLinks;
    int FUpdateCount = 0;
    bool FChanged = false;
};

class TImageList : public TCustomImageList {
    VCL_CLASS(TImageList, TCustomImageList)
public:
    explicit TImageList(TComponent* owner) : TCustomImageList(owner) {}
    static void Publish(TPublisher<TImageList>& p);
};

} // namespace vcl
