/*
 * Shows other games of one developer in rotation, as a banner or a frame, and opens the store page
 * of the one on display. OnStart has the list loaded if needed, hides the panel when the list is
 * empty and otherwise schedules RepeatPromo. Each turn of RepeatPromo fills the widgets, sets the
 * link that OpenPromoGame uses and moves the index on. The list sits in the engine's context,
 * apart from the component.
 */
#include "game/framework/Orvan_CrossPromotion.h"

#include <pugixml.hpp>

#include "engine/core/Context.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/data/Resources.h"
#include "game/framework/GameSettings.h"
#include "game/framework/MenuSupport.h"

namespace {
// The list read this run: class-wide, kept across scene changes.
struct Promotions {
    std::vector<Games> games;
};

using engine::Registry;
using C = Orvan_CrossPromotion;
// The enums are registered ahead of the component, and the && chain stops at the first one that
// reports false. The operation name "RepeatPromo" is the string OnStart schedules, so the two must
// change together.
const bool kRegistered =
    Registry::Enum<Developers>({{"Ulmeric", Developers::Ulmeric},
                                {"Quintel", Developers::Quintel},
                                {"Drosmer", Developers::Drosmer},
                                {"Yalbrick", Developers::Yalbrick},
                                {"Ternova", Developers::Ternova}}) &&
    Registry::Enum<Promo>({{"Banner", Promo::Banner}, {"Frame", Promo::Frame}}) &&
    Registry::Component<C>("Orvan_CrossPromotion")
        .Field("EnabePromotion", &C::EnabePromotion)
        .Field("Developr", &C::Developr)
        .Field("PromoType", &C::PromoType)
        .Field("RepeatRate", &C::RepeatRate)
        .Field("PromotionPanel", &C::PromotionPanel)
        .Field("BannerPanel", &C::BannerPanel)
        .Field("FramePanel", &C::FramePanel)
        .Field("Icon_banner", &C::Icon_banner)
        .Field("Icon_frame", &C::Icon_frame)
        .Field("Name_banner", &C::Name_banner)
        .Field("DeveloperFile", &C::DeveloperFile)
        .Field("promoLink", &C::promoLink)
        .Field("promoName", &C::promoName)
        .Field("index", &C::index)
        .Operation("OpenPromoGame", &C::OpenPromoGame)
        .Operation("RepeatPromo", &C::RepeatPromo);
}  // namespace

namespace {
// The element's whole text content, as its descendants' text joined in document order.
std::string WholeText(const pugi::xml_node& node) {
    // Text and CDATA are added in order and child elements by recursion: "a", an inner element
    // holding "b", then "c" gives "abc". A missing element arrives as a null node without children
    // and gives an empty string.
    std::string text;
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
        else if (child.type() == pugi::node_element)
            text += WholeText(child);
    }
    return text;
}
}  // namespace

// The name becomes part of the resource paths in GetGames, so renaming an enum entry also moves
// where its file and icons are looked for.
std::string DeveloperName(Developers developer) {
    for (const auto& [name, value] : engine::EnumInfo<Developers>::Values())
        if (value == developer) return name;
    return {};
}

// Writes error on failure only, so the caller passes it in empty. The text is the tail of a
// sentence that GetGames completes with the file's path.
std::vector<Games> ReadDeveloperFile(const std::string& text, const std::string& iconFolder,
                                     std::string& error) {
    std::vector<Games> games;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_string(text.c_str());
    if (!parsed) {
        error = std::string("is not well-formed XML: ") + parsed.description() + " at offset " +
                std::to_string(parsed.offset);
        return games;
    }
    pugi::xml_node root;
    // Nodes that are not elements are passed over; if there were several top-level elements, the
    // last would win.
    for (pugi::xml_node node : doc.children())
        if (node.type() == pugi::node_element) root = node;
    if (!root) {
        error = "has no root element";
        return games;
    }
    std::size_t position = 0;
    for (pugi::xml_node game : root.children()) {
        if (game.type() != pugi::node_element) continue;
        // Counted before the checks, so the number in the warning is the entry's place in the
        // file: after a skipped #2 the next entry is still #3.
        ++position;
        const std::string name = WholeText(game.child("name"));
        const std::string bundle = WholeText(game.child("bundleid"));
        const std::string app = WholeText(game.child("appid"));
        if (name.empty() || bundle.empty()) {
            // One unusable entry should not cost the others.
            engine::Log::Warning("Promoted game #" + std::to_string(position) +
                                 " has no name or bundleid and is skipped !");
            continue;
        }
        std::string icon = iconFolder + "/" + bundle;
        // The icon is loaded here just to see whether it exists. Without it the game stays in the
        // list with an empty picture path.
        if (!engine::Resources::LoadBytes(icon)) icon.clear();
        games.emplace_back(name, icon, bundle, app);
    }
    // Also reached when entries were present but all of them were skipped.
    if (games.empty()) error = "lists no games";
    return games;
}

std::vector<Games>& Orvan_CrossPromotion::PromoGames() {
    return engine::ContextState<Promotions>().games;
}

void Orvan_CrossPromotion::OnStart() {
    // Has to come before the emptiness test below, since GetGames fills the list being tested.
    if (!Initialized) GetGames();
    if (!EnabePromotion || PromoGames().empty()) {
        // Without games there is nothing to rotate; the error was written when loading.
        menus::SetActive(PromotionPanel, false);
        return;
    }
    if (RepeatRate > 0) {
        InvokeRepeating("RepeatPromo", 1, RepeatRate);
    } else {
        engine::Log::Error("The promotion's repeat rate must be above zero; it shows one game !");
        Invoke("RepeatPromo", 1);
    }
    menus::SetActive(PromotionPanel, true);
    menus::SetActive(BannerPanel, PromoType == Promo::Banner);
    menus::SetActive(FramePanel, PromoType == Promo::Frame);
}

void Orvan_CrossPromotion::GetGames() {
    // Loaded once per run whatever happens, so that a broken file costs one error line.
    Initialized = true;
    const std::string developer = DeveloperName(Developr);
    const std::string path = "CrossPromotion/Developers/" + developer;
    std::optional<std::string> text = engine::Resources::LoadText(path);
    std::string error;
    if (!text) {
        error = "is missing";
    } else {
        DeveloperFile = *text;
        // The list is replaced even when reading fails, and is then empty, which is what makes
        // OnStart hide the panel.
        PromoGames() = ReadDeveloperFile(*text, "CrossPromotion/Icons/" + developer, error);
    }
    if (!error.empty())
        engine::Log::Error("Developer file " + path + " " + error + "; the promotion is hidden !");
}

void Orvan_CrossPromotion::RepeatPromo() {
    const std::vector<Games>& games = PromoGames();
    if (games.empty()) return;
    // The index is a registered field, so it may start out of range. The sign is tested before the
    // cast, because -1 as a size_t would be a huge number.
    if (index < 0 || static_cast<std::size_t>(index) >= games.size()) index = 0;
    const Games& game = games[static_cast<std::size_t>(index)];
    promoName = game.Name;
    if (PromoType == Promo::Banner) {
        if (engine::Image* icon = Icon_banner.Get()) icon->picture = game.Icon;
        if (engine::Text* label = Name_banner.Get()) label->text = game.Name;
    } else {
        if (engine::Image* icon = Icon_frame.Get()) icon->picture = game.Icon;
    }
    // Set in the same turn as the picture, so a tap opens the game on display. It is empty when
    // the settings have no store host.
    promoLink = GameSettings::Current().StoreDetailsUrl(game.BundleID);
    // With three games the index runs 0, 1, 2 and back to 0; with one it stays at 0.
    index = static_cast<std::size_t>(index) + 1 >= games.size() ? 0 : index + 1;
}

void Orvan_CrossPromotion::OpenPromoGame() {
    // An empty link is dropped quietly here, whereas OpenAddress would log an error for it.
    if (promoLink.empty()) return;
    menus::OpenAddress(promoLink, "the promoted game");
}
