/*
 * Reads the asset manifest into a list when the panel opens and writes one page of it into two
 * text fields. Paging only moves mPage within its limits and calls Show, which builds the text
 * anew from the stored list; the file is not read again until the panel is next enabled.
 */
#include "game/framework/CreditsPanel.h"

#include <algorithm>

#include "engine/core/Json.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/data/Content.h"
#include "engine/data/DataFiles.h"
#include "game/framework/PlayerTexts.h"

namespace {
using C = CreditsPanel;
const bool kRegistered = engine::Registry::Component<C>("CreditsPanel")
                             .Field("List", &C::List)
                             .Field("PageText", &C::PageText)
                             .Field("EntriesPerPage", &C::EntriesPerPage)
                             .Operation("NextPage", &C::NextPage)
                             .Operation("PreviousPage", &C::PreviousPage);

// Rounds up: 9 entries at 4 per page give 12 / 4 = 3 pages. No entries still give 1, so the page
// index 0 stays valid. perPage must be at least 1, which the callers ensure.
std::int32_t Pages(std::size_t entries, std::int32_t perPage) {
    const auto n = static_cast<std::int32_t>(entries);
    return std::max<std::int32_t>(1, (n + perPage - 1) / perPage);
}
}  // namespace

std::vector<AssetCredit> ReadAssetCredits(const std::string& path) {
    std::vector<AssetCredit> out;
    const auto text = engine::ReadTextFile(path);
    if (!text) {
        engine::Log::Error("credits: " + text.Error());
        return out;
    }
    const auto json = engine::ParseJsonText(text.Value(), path);
    if (!json) {
        engine::Log::Error("credits: " + json.Error());
        return out;
    }
    const engine::Json& doc = json.Value();
    // The order matters: "assets" is looked up only once the document is known to be an object
    // that contains it.
    if (!doc.is_object() || !doc.contains("assets") || !doc["assets"].is_array()) {
        engine::Log::Error("credits: " + path + ": \"assets\" is not a list");
        return out;
    }
    const engine::Json& assets = doc["assets"];
    for (std::size_t i = 0; i < assets.size(); ++i) {
        const engine::Json& a = assets[i];
        AssetCredit credit;
        std::string missing;
        // Pairs each field name with the member it fills. The loop runs on after a failure, but
        // missing keeps the first name, so an entry gives one error line at most.
        for (auto [name, field] :
             {std::pair{"file", &credit.file}, std::pair{"source", &credit.source},
              std::pair{"licence", &credit.licence}, std::pair{"author", &credit.author}}) {
            // An empty text counts as missing, and so does every field of an entry that is not an
            // object.
            if (a.is_object() && a.contains(name) && a[name].is_string() &&
                !a[name].get<std::string>().empty())
                *field = a[name].get<std::string>();
            else if (missing.empty())
                missing = name;
        }
        if (!missing.empty()) {
            engine::Log::Error("credits: " + path + ": assets[" + std::to_string(i) +
                               "], field \"" + missing +
                               "\": missing or not a text; the entry is left out");
            continue;
        }
        out.push_back(std::move(credit));
    }
    return out;
}

void CreditsPanel::OnEnable() {
    mCredits = ReadAssetCredits(engine::Content::PathOf("assets.json"));
    mPage = 0;
    Show();
}

void CreditsPanel::NextPage() {
    // Stops at the last page instead of wrapping round; with 3 pages the index stays at 2.
    mPage = std::min(mPage + 1, Pages(mCredits.size(), std::max(EntriesPerPage, 1)) - 1);
    Show();
}

void CreditsPanel::PreviousPage() {
    mPage = std::max(mPage - 1, 0);
    Show();
}

void CreditsPanel::Show() {
    const std::int32_t perPage = std::max(EntriesPerPage, 1);
    const std::int32_t pages = Pages(mCredits.size(), perPage);
    std::string list;
    const auto first = static_cast<std::size_t>(mPage * perPage);
    // On page index 2 with 4 per page and 9 entries, first is 8 and the end is min(9, 12) = 9, so
    // the last page shows one entry.
    for (std::size_t i = first; i < std::min(mCredits.size(), first + perPage); ++i) {
        const AssetCredit& c = mCredits[i];
        if (!list.empty()) list += "\n\n";
        list += c.file + "\n" + c.source + "\n" + c.licence + ", " + c.author;
    }
    // Also shown for a readable manifest whose list is empty or whose entries were all left out.
    if (mCredits.empty()) list = Say(PlayerText::CreditsUnreadable);
    if (engine::Text* t = List.Get()) t->text = list;
    if (engine::Text* t = PageText.Get())
        t->text = Say(PlayerText::CreditsPage, {std::to_string(mPage + 1), std::to_string(pages)});
}
