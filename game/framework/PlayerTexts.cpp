/*
 * Holds the texts shown to the player in one table and fills in their values. Say uses the id
 * directly as the table index, which is why the order of the entries is checked at compile time.
 * It then copies the text character by character, putting the given values in place of the `{}`
 * marks.
 */
#include "game/framework/PlayerTexts.h"

#include <array>
#include <cstddef>

namespace {
using T = PlayerText;

struct Entry {
    T id;
    std::string_view text;
};

// One table; the entries follow the enumeration so a missing one fails at compile time.
constexpr Entry kEnglish[] = {
    {T::ResetQuestion, "Erase all progress?\nYou lose level {} and {} coins."},
    {T::LevelCompleteTitle, "Level complete"},
    {T::LevelCompleteTime, "Time left: {}"},
    {T::LevelCompleteRewards, "Reward reached: {}"},
    {T::LevelCompleteNoReward, "No reward band reached"},
    {T::LevelCompleteUnlocked, "Level {} unlocked"},
    {T::LevelCompleteLastLevel, "That was the last level"},
    {T::LevelFailedTitle, "Level failed"},
    {T::LevelFailedHealth, "Your health ran out."},
    {T::LevelFailedTime, "Time ran out."},
    {T::LevelFailedFlyingTruck, "The flying truck was destroyed."},
    {T::GameCompleteTitle, "Game complete"},
    {T::GameCompleteBody, "All fifteen levels are done."},
    {T::SettingOn, "On"},
    {T::SettingOff, "Off"},
    {T::CreditsPage, "Page {} of {}"},
    {T::CreditsUnreadable, "The list of assets cannot be read."},
};

constexpr bool InOrder() {
    // The order check alone would pass a table whose last entries are missing, so the length is
    // compared first.
    if (std::size(kEnglish) != static_cast<std::size_t>(T::Count)) return false;
    for (std::size_t i = 0; i < std::size(kEnglish); ++i)
        if (static_cast<std::size_t>(kEnglish[i].id) != i) return false;
    return true;
}
static_assert(InOrder(), "every player text has one entry, in the order of PlayerText");
}  // namespace

std::string Say(PlayerText id, std::initializer_list<std::string_view> values) {
    const std::string_view text = kEnglish[static_cast<std::size_t>(id)].text;
    std::string out;
    out.reserve(text.size());
    auto value = values.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{' && i + 1 < text.size() && text[i + 1] == '}') {
            // A text asking for more values than given keeps its mark, which shows in play.
            if (value != values.end()) {
                out += *value++;
                // Moves on to the closing brace, and the loop's own step then passes it. "Page {}
                // of {}" with "2" and "5" becomes "Page 2 of 5"; values left over are ignored.
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}
