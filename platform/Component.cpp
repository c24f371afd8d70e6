#include "Component.h"

#include "Exceptions.h"

#include <algorithm>

namespace pelmora {

TComponent::TComponent(TComponent* owner) : FOwner(owner)
{
    if (FOwner)
        FOwner->FComponents.push_back(this);
}

TComponent::~TComponent()
{
    // Owned components go last to first; each one's destructor takes itself out of our list.
    while (!FComponents.empty())
        delete FComponents.back();
    if (FOwner)
        FOwner->Remove(this);
}

TComponent* TComponent::Components(int index) const
{
    if (index < 0 || index >= ComponentCount())
        throw EListError(index);
    return FComponents[size_t(index)];
}

void TComponent::Remove(TComponent* component)
{
    const auto it = std::find(FComponents.rbegin(), FComponents.rend(), component);
    if (it != FComponents.rend())
        FComponents.erase(std::next(it).base());
}

int32_t TComponent::QueryInterface(const TGUID& iid, void** object)
{
    if (iid == IID_IInterface) {
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace pelmora
