#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

/// One shipped asset as the credits show it.
struct AssetCredit {
    std::string file;  ///< relative to the content folder, or a system path (a system font)
    std::string source;
    std::string licence;
    std::string author;
};

/// The assets of a manifest (`{"assets": [{"file", "source", "licence", "author", "use"}]}`).
/// An unreadable manifest gives none and one error line; an entry missing a field is left out
/// with an error line naming its place and the field.
std::vector<AssetCredit> ReadAssetCredits(const std::string& path);

/// The credits panel of the main menu: every asset the game ships (content/assets.json), where
/// it comes from, under what licence and by whom, a page at a time.
class CreditsPanel : public engine::Component {
public:
    engine::Ref<engine::Text> List;  ///< the entries of the page
    engine::Ref<engine::Text> PageText;  ///< "Page 1 of 3"
    std::int32_t EntriesPerPage = 4;

    /// Reads the manifest again each time the panel opens, from its first page.
    void OnEnable() override;
    void NextPage();
    void PreviousPage();
    /// The assets read when the panel last opened.
    const std::vector<AssetCredit>& Credits() const { return mCredits; }

private:
    void Show();
    std::vector<AssetCredit> mCredits;
    std::int32_t mPage = 0;
};
