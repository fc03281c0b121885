/*
 * Builds a store panel in code with two items, priced 100 and 0, and checks what buying does to
 * the balance. Open puts a level 3 record with the given coins into SaveData::Instance, saves it,
 * then activates the store and runs a frame. The tests then press the item buttons or call the
 * purchase directly. They compare the balance in memory, the saved file, the coins label and the
 * log. SaveData::Instance is shared by the store, the save code and the tests, so Saved has to put
 * it back after reading the file.
 */
#include <gtest/gtest.h>

#include "engine/audio/Audio.h"
#include "engine/core/Time.h"
#include "engine/data/DataFiles.h"
#include "engine/ui/Widgets.h"
#include "game/framework/Orvan_SaveLoad.h"
#include "game/framework/Orvan_StoreManager.h"
#include "tests/game/framework/MenuFixture.h"

using engine::LogLevel;
using engine::SceneObject;

namespace {

class Store : public gametest::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        SceneObject& object = Held("Store");
        store = &object.AddComponent<Orvan_StoreManager>();
        store->Coins = &Scene().CreateObject("Coins").AddComponent<engine::Text>();
        // The order fixes the indices the tests use: 0 is Ammo at 100, 1 is Free at 0, and 2 is
        // the first index past the end.
        for (const auto& [name, price] : {std::pair{"Ammo", 100}, std::pair{"Free", 0}}) {
            SceneObject& button = Scene().CreateObject(std::string(name) + "Button", &object);
            Scene().CreateObject("Name", &button).AddComponent<engine::Text>();
            Scene().CreateObject("Price", &button).AddComponent<engine::Text>();
            Scene().CreateObject("Icon", &button).AddComponent<engine::Image>();
            VirtualItem item;
            item.Name = name;
            item.ItemKey = "Bullets";
            item.Price = price;
            item.AmountToGive = 50;
            item.Icon = std::string("Store/") + name;
            item.ItemButton = &button.AddComponent<engine::Button>();
            store->VirtualItems.push_back(item);
        }
    }
    // The order matters: the record must exist before the store starts up, and saving it first
    // gives the tests a file to compare with. The log is cleared last, so a test sees only
    // messages from its own actions. A test about start-up messages can't use this method.
    void Open(std::int32_t coins) {
        SaveData::Instance = std::make_unique<SaveData>(3, coins);
        Orvan_SaveLoad::SaveProgress();
        store->Object().SetActive(true);
        Step();
        mLog.Clear();
    }
    engine::Button& ButtonOf(std::size_t i) { return *store->VirtualItems[i].ItemButton; }
    std::string Label(std::size_t i, const char* child) {
        return ButtonOf(i).Object().FindChild(child)->GetComponent<engine::Text>()->text;
    }
    /// The saved record as the next run reads it.
    SaveData Saved() {
        // Loading goes through SaveData::Instance, so the live values are copied first and a
        // default record takes their place; what is read then comes from the file and not from
        // memory. The values are put back afterwards, but into another object, so a reference to
        // the record taken before this call must not be used after it.
        SaveData current = *SaveData::Instance;
        SaveData::Instance = std::make_unique<SaveData>();
        Orvan_SaveLoad::LoadProgress();
        SaveData saved = *SaveData::Instance;
        *SaveData::Instance = current;
        return saved;
    }
    // The save file must exist by now, as the result is used unchecked. The text is copied out
    // before the temporary result dies at the end of the expression.
    std::string SaveText() { return *engine::ReadTextFile(SavePath()).operator->(); }
    Orvan_StoreManager* store = nullptr;
};

TEST_F(Store, ButtonsShowTheirItemAndBuyIt) {
    Open(100);
    EXPECT_EQ(Label(0, "Name"), "Ammo");
    EXPECT_EQ(Label(0, "Price"), "100");
    EXPECT_EQ(Label(1, "Price"), "0");
    EXPECT_EQ(ButtonOf(0).Object().FindChild("Icon")->GetComponent<engine::Image>()->picture,
              "Store/Ammo");
    EXPECT_EQ(store->Coins->text, "100");

    // Exactly the balance: bought, saved with the level, and a second press buys nothing.
    EXPECT_TRUE(ButtonOf(0).Press());
    // 100 - 100 = 0: a balance equal to the price is enough.
    EXPECT_EQ(SaveData::Instance->Coins, 0);
    EXPECT_EQ(Saved().Coins, 0);
    EXPECT_EQ(Saved().Level, 3);
    const std::string after = SaveText();
    // The button still accepts the press, but a balance of 0 doesn't cover 100, so neither the
    // coins nor the file change.
    EXPECT_TRUE(ButtonOf(0).Press());
    EXPECT_EQ(SaveData::Instance->Coins, 0);
    EXPECT_EQ(SaveText(), after);
    Step();
    EXPECT_EQ(store->Coins->text, "0");
    EXPECT_TRUE(mLog.Texts(LogLevel::Error).empty());
}

TEST_F(Store, ABalanceBelowThePriceBuysNothingAndWritesNothing) {
    Open(99);
    // The write time is kept as well as the text, because saving the same values again would leave
    // the text equal and go unnoticed.
    const auto before = std::filesystem::last_write_time(SavePath());
    const std::string text = SaveText();
    EXPECT_FALSE(store->CoinsCheck(100));
    EXPECT_TRUE(store->CoinsCheck(99));
    store->PurchaseVirtualItem(0);
    EXPECT_EQ(SaveData::Instance->Coins, 99);
    EXPECT_EQ(SaveText(), text);
    EXPECT_EQ(std::filesystem::last_write_time(SavePath()), before);
    EXPECT_TRUE(mLog.Texts().empty());
}

TEST_F(Store, AFreeItemIsBoughtAtZeroAndRewritesTheSave) {
    Open(0);
    // With the file removed, its return proves that a purchase at price 0 saves, even though 0 - 0
    // leaves the balance as it was.
    std::filesystem::remove(SavePath());
    store->PurchaseVirtualItem(1);
    EXPECT_EQ(SaveData::Instance->Coins, 0);
    ASSERT_TRUE(engine::FileExists(SavePath()));
    EXPECT_EQ(Saved().Coins, 0);
}

TEST_F(Store, BadPurchasesAreErrorsAndNeverLowerTheBalanceBelowZero) {
    Open(10);
    // With two items, 2 is one past the end and -1 is one before the start, so both bounds are
    // covered.
    store->PurchaseVirtualItem(2);
    store->PurchaseVirtualItem(-1);
    // Subtracting a price of -50 would raise the balance from 10 to 60; the purchase is refused
    // and it stays at 10.
    store->VirtualItems[1].Price = -50;
    store->PurchaseVirtualItem(1);
    EXPECT_EQ(
        mLog.Texts(LogLevel::Error),
        (std::vector<std::string>{"Store item 2 does not exist ! Items: 2",
                                  "Store item -1 does not exist ! Items: 2",
                                  "Store item Free has a negative price in the inspector !"}));
    EXPECT_EQ(SaveData::Instance->Coins, 10);
    // A balance below zero (from an older save) buys nothing, not even a free item.
    SaveData::Instance->Coins = -5;
    // The price goes back to 0 so that only the balance can be the reason for the refusal: -5 is
    // below 0.
    store->VirtualItems[1].Price = 0;
    store->PurchaseVirtualItem(1);
    EXPECT_EQ(SaveData::Instance->Coins, -5);
}

TEST_F(Store, TheBalanceLabelFollowsAChangeMadeInTheSameFrame) {
    Open(5);
    // The coins change here without a purchase, so the label can only be right if the store reads
    // the balance again during the frame.
    SaveData::Instance->Coins = 42;
    Step();
    EXPECT_EQ(store->Coins->text, "42");
}

TEST_F(Store, ClosingLetsTheGameRunAndHidesThePanel) {
    Open(5);
    // Time and sound are stopped first, so that the values checked below must come from
    // CloseStore.
    engine::Time::SetScale(0);
    engine::Audio::SetPaused(true);
    store->CloseStore();
    EXPECT_EQ(engine::Time::Scale(), 1);
    EXPECT_FALSE(engine::Audio::Paused());
    EXPECT_FALSE(store->Object().ActiveSelf());
}

TEST_F(Store, AButtonWithoutItsLabelsIsAConfigurationErrorAndStillBuys) {
    SceneObject& bare = Scene().CreateObject("Bare", &store->Object());
    VirtualItem item;
    item.Name = "Bare";
    item.Price = 1;
    item.ItemButton = &bare.AddComponent<engine::Button>();
    store->VirtualItems.push_back(item);
    // Open isn't used here because it clears the log after the first frame, and the messages about
    // the absent children would be lost with it.
    SaveData::Instance = std::make_unique<SaveData>(1, 3);
    store->Object().SetActive(true);
    Step();
    EXPECT_EQ(mLog.Texts(LogLevel::Error),
              (std::vector<std::string>{"Store button Bare has no Name child in the inspector !",
                                        "Store button Bare has no Price child in the inspector !",
                                        "Store button Bare has no Icon child in the inspector !"}));
    EXPECT_TRUE(bare.GetComponent<engine::Button>()->Press());
    // 3 - 1 = 2: the button is wired to its item even though it has no labels to fill.
    EXPECT_EQ(SaveData::Instance->Coins, 2);
}

}  // namespace
