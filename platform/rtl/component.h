#pragma once
// TComponent: named, owned objects that notify each other when they come and go.

#include <string>
#include <vector>

#include "rtl/persistent.h"

namespace vcl {

VCL_ENUM(TOperation, opInsert, opRemove)
VCL_ENUM(TComponentStateItem, csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating,
         csFixups, csFreeNotification, csInline, csDesignInstance)
using TComponentState = TSet<TComponentStateItem>;

class TComponent : public TPersistent {
    VCL_CLASS(TComponent, TPersistent)
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    void BeforeDestruction() override;

    TComponent* Owner() const { return FOwner; }
    TPersistent* GetOwner() const override { return FOwner; }

    const std::string& Name() const { return FName; }
    // Raises EComponentError when `name` is not an identifier or is taken by another
    // component of the same owner.
    virtual void SetName(const std::string& name);
    Integer Tag() const { return FTag; }
    void SetTag(Integer tag) { FTag = tag; }

    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int index) const;
    // Position in the owner's list, or -1 without an owner.
    int ComponentIndex() const;
    void SetComponentIndex(int index);
    // Case-insensitive; null when absent.
    TComponent* FindComponent(const std::string& name) const;

    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    void DestroyComponents();

    const TComponentState& ComponentState() const { return FComponentState; }
    // Sets csDesigning here and, when `includeOwned`, on every owned component.
    void SetDesigning(bool designing, bool includeOwned = true);
    bool IsDesigning() const { return FComponentState.Contains(csDesigning); }
    bool IsLoading() const { return FComponentState.Contains(csLoading); }
    bool IsDestroying() const { return FComponentState.Contains(csDestroying); }

    // Asks `component` to notify this one with opRemove when it is freed.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    std::string GetNamePath() const override;

    // Reading support used by TReader.
    void SetLoading() { FComponentState.Include(csLoading); }
    void SetReading(bool reading);
    virtual void Loaded();
    // Components that the writer stores as children of this one (owned components by default).
    virtual void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const;
    // The component this one sits in when streamed (a control's parent); none here. The
    // reader calls SetParentComponent with the component of the enclosing `object` block
    // before it reads the nested one's properties; the ui layer sets Parent there.
    virtual TComponent* GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent* parent) { (void)parent; }
    // Set by the reader for `inherited` blocks (introduced by an ancestor's description) and
    // `inline` ones (an embedded root such as a frame), so the writer writes them back so.
    // The components an inline root makes itself are marked ancestors when it is read; one
    // made in code marks them so for the writer.
    void SetAncestor(bool ancestor) { SetComponentStateItem(csAncestor, ancestor); }
    void SetInline(bool isInline) { SetComponentStateItem(csInline, isInline); }

    static void Publish(TPublisher<TComponent>& p) {
        p.Property("Name", &TComponent::Name, &TComponent::SetName).Stored(false);
        p.Property("Tag", &TComponent::Tag, &TComponent::SetTag).Default(0);
    }

protected:
    // Called on the owner (and by it on every owned component) when a component is inserted
    // or removed, and on free-notification subscribers when a component is freed.
    virtual void Notification(TComponent* component, TOperation operation);
    virtual void ValidateRename(TComponent* component, const std::string& curName, const std::string& newName);
    virtual void Destroying();
    void SetComponentStateItem(TComponentStateItem item, bool on);

private:
    void Insert(TComponent* component);
    void Remove(TComponent* component);

    TComponent* FOwner = nullptr;
    std::string FName;
    Integer FTag = 0;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    TComponentState FComponentState;
    bool FDestructionStarted = false;
};

// Whether `name` is a valid identifier: a letter or underscore, then letters, digits, underscores.
bool IsValidIdent(const std::string& name);

} // namespace vcl
