/*
 * Fills the store's buttons from the item list and sells the items against the coins in the
 * current save record. At start a button gets its labels, its icon and a press action carrying the
 * item's index. A press comes back by operation name to the purchase, which checks the balance,
 * takes the price, saves and notifies the game manager. The balance label is refreshed separately
 * in the late update, so the purchase does not touch it.
 */
#include "game/framework/Orvan_StoreManager.h"

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "game/framework/GameManager.h"
#include "game/framework/Orvan_SaveLoad.h"
#include "game/framework/SaveData.h"

namespace {
using engine::Registry;
using C = Orvan_StoreManager;
using V = VirtualItem;
const bool kRegistered = Registry::Record<V>("VirtualItem")
                             .Field("Name", &V::Name)
                             .Field("ItemKey", &V::ItemKey)
                             .Field("Price", &V::Price)
                             .Field("AmountToGive", &V::AmountToGive)
                             .Field("Icon", &V::Icon)
                             .Field("ItemButton", &V::ItemButton) &&
                         Registry::Component<C>("Orvan_StoreManager")
                             .Field("VirtualItems", &C::VirtualItems)
                             .Field("Coins", &C::Coins)
                             .Operation("PurchaseVirtualItem", &C::PurchaseVirtualItem)
                             .Operation("UpdateCoins", &C::UpdateCoins)
                             .Operation("CloseStore", &C::CloseStore);

// Finds a named child of the button and its component of type T. A missing child and a child
// without that component give the same error line and null, so the caller skips that one part and
// still fills the others.
template <class T>
T* ChildComponent(engine::Button& button, const char* name) {
    engine::SceneObject* child = button.Object().FindChild(name);
    T* component = child ? child->GetComponent<T>() : nullptr;
    if (!component)
        engine::Log::Error("Store button " + button.Object().Name() + " has no " + name +
                           " child in the inspector !");
    return component;
}
}  // namespace

void Orvan_StoreManager::OnStart() {
    for (std::size_t i = 0; i < VirtualItems.size(); ++i) {
        const VirtualItem& item = VirtualItems[i];
        engine::Button* button = item.ItemButton.Get();
        if (!button) {
            engine::Log::Error("Store item " + std::to_string(i) +
                               " has no button in the inspector !");
            // The index still advances, so items after a gap keep their own position: with no
            // button on item 1, the button of item 2 still buys item 2.
            continue;
        }
        if (auto* name = ChildComponent<engine::Text>(*button, "Name")) name->text = item.Name;
        if (auto* price = ChildComponent<engine::Text>(*button, "Price"))
            price->text = std::to_string(item.Price);
        if (auto* icon = ChildComponent<engine::Image>(*button, "Icon")) icon->picture = item.Icon;
        engine::PressAction action;
        action.target = &Object();
        // The action finds its method by text, so this name and the operation name below must
        // match the ones registered at the top of the file.
        action.component = "Orvan_StoreManager";
        action.operation = "PurchaseVirtualItem";
        action.argKind = engine::PressArg::Int;
        // The index is fixed at start; reordering VirtualItems afterwards would make the buttons
        // buy other items than they show.
        action.intArg = static_cast<int>(i);
        button->AddAction(std::move(action));
    }
}

// False without a save record, which is what allows the purchase to dereference the record after
// this check. An equal amount passes: 50 coins cover a price of 50 and leave 0.
bool Orvan_StoreManager::CoinsCheck(std::int32_t amount) const {
    return SaveData::Instance && amount <= SaveData::Instance->Coins;
}

void Orvan_StoreManager::PurchaseVirtualItem(std::int32_t id) {
    if (id < 0 || static_cast<std::size_t>(id) >= VirtualItems.size()) {
        engine::Log::Error("Store item " + std::to_string(id) +
                           " does not exist ! Items: " + std::to_string(VirtualItems.size()));
        return;
    }
    const VirtualItem& item = VirtualItems[static_cast<std::size_t>(id)];
    if (item.Price < 0) {
        // A negative price would pay coins out instead of taking them.
        engine::Log::Error("Store item " + item.Name + " has a negative price in the inspector !");
        return;
    }
    if (!CoinsCheck(item.Price)) return;
    // Whatever the key, nothing is granted here; the inventory hook below stands for it.
    SaveData::Instance->Coins -= item.Price;
    // Comes after the deduction so that the record handed to the save already holds the reduced
    // balance.
    Orvan_SaveLoad::SaveProgress();
    Orvan::GameManager::Instance().UpdateInventory();
}

void Orvan_StoreManager::UpdateCoins() {
    if (engine::Text* label = Coins.Get())
        label->text = SaveData::Instance ? std::to_string(SaveData::Instance->Coins) : "0";
}

void Orvan_StoreManager::CloseStore() {
    engine::Time::SetScale(1);
    engine::Audio::SetPaused(false);
    Object().SetActive(false);
}
