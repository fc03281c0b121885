#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ContextValue.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

/// One promoted game, read from a developer file.
struct Games {
    std::string Name;  ///< display name
    std::string Icon;  ///< image resource path; empty when the game has no icon
    std::string BundleID;  ///< the game's identifier in the store; also its icon's file name
    std::string AppID;  ///< kept from the file; not used

    Games(std::string name, std::string icon, std::string bundleId, std::string appId)
        : Name(std::move(name)),
          Icon(std::move(icon)),
          BundleID(std::move(bundleId)),
          AppID(std::move(appId)) {}
};

/// Whose games are promoted: the name selects the developer file and the icon folder.
enum class Developers : std::int32_t {
    Ulmeric = 0,
    Quintel = 1,
    Drosmer = 2,
    Yalbrick = 3,
    Ternova = 4
};

/// The promotion's layout.
enum class Promo : std::int32_t { Banner = 0, Frame = 1 };

/// The name of a developer value ("Quintel"), or empty for a number that names none.
std::string DeveloperName(Developers developer);

/// A banner or frame in the menus that rotates through other games of the maker; a tap opens
/// the store page of the game shown. The list is read once per run, by the first one to start.
class Orvan_CrossPromotion : public engine::Component {
public:
    bool EnabePromotion = false;  ///< whether this one shows and rotates the promotion
    Developers Developr = Developers::Ulmeric;  ///< whose list to load
    Promo PromoType = Promo::Banner;
    float RepeatRate = 5;  ///< seconds of game time between two rotations
    engine::Ref<engine::SceneObject> PromotionPanel;  ///< the whole promotion
    engine::Ref<engine::SceneObject> BannerPanel;
    engine::Ref<engine::SceneObject> FramePanel;
    engine::Ref<engine::Image> Icon_banner;
    engine::Ref<engine::Image> Icon_frame;
    engine::Ref<engine::Text> Name_banner;
    std::string DeveloperFile;  ///< text of the developer file this one loaded
    std::string promoLink;  ///< store address of the game shown last; empty before the first
    std::string promoName;  ///< name of the game shown last
    std::int32_t index = 0;  ///< position of the next game to show

    /// Whether the list has been loaded in this run.
    static inline engine::ContextValue<bool, struct PromotionsRead> Initialized;
    /// The games of this run, shared by every promotion.
    static std::vector<Games>& PromoGames();

    void OnStart() override;

    /// Opens the store page of the game shown; before the first rotation nothing.
    void OpenPromoGame();
    /// Shows the next game.
    void RepeatPromo();

private:
    void GetGames();
};

/// The games of a developer file's text: every element child of the root (the document's last
/// top-level element) with its "name", "bundleid" and "appid". Icons are looked up under
/// `iconFolder`. An empty result with `error` set when the text is not usable.
std::vector<Games> ReadDeveloperFile(const std::string& text, const std::string& iconFolder,
                                     std::string& error);
