#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

/// One item sold for coins.
struct VirtualItem {
    std::string Name;  ///< written into the button's "Name" label
    std::string ItemKey;  ///< identifies the item
    std::int32_t Price = 0;  ///< coins; written into the button's "Price" label
    std::int32_t AmountToGive = 0;  ///< quantity the item stands for; not granted here
    std::string Icon;  ///< picture resource shown by the button's "Icon" image
    engine::Ref<engine::Button> ItemButton;  ///< with children "Name", "Price" and "Icon"
};

/// The coin store panel: each item's button buys it against the saved balance, which is saved
/// with the rest of the progress; the balance label follows the balance every frame.
class Orvan_StoreManager : public engine::Component {
public:
    std::vector<VirtualItem> VirtualItems;  ///< on sale, in button order
    engine::Ref<engine::Text> Coins;  ///< shows the saved balance

    void OnStart() override;
    void OnLateUpdate() override { UpdateCoins(); }

    /// Buys the item at `id` if the balance covers its price.
    void PurchaseVirtualItem(std::int32_t id);
    /// Whether the saved balance covers `amount`.
    bool CoinsCheck(std::int32_t amount) const;
    /// Writes the saved balance into the label.
    void UpdateCoins();
    /// Closes the panel and lets the game run again.
    void CloseStore();
};
