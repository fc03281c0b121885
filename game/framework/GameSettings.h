#pragma once

#include <string>
#include <string_view>

#include "engine/core/Result.h"

/// The game's settings from content/settings.json: where the store lives, who made the game,
/// the policy addresses and the application identifier.
struct GameSettings {
    std::string storeHost;  ///< scheme and host of the app store ("https://play.google.com")
    std::string developerName;  ///< the maker's name on the store's developer page
    std::string privacyPolicyUrl;  ///< opened by the consent screen's privacy link
    std::string termsUrl;  ///< opened by the consent screen's terms link
    std::string applicationId;  ///< this application's identifier in the store

    /// Reads the settings text; every member is a required non-empty string. `file` names the
    /// text in messages.
    static engine::Result<GameSettings> Parse(std::string_view text, const std::string& file);
    /// The settings of this run: read once from the content directory. A missing or bad file is
    /// one error line and leaves every value empty (links then open nothing). Loading them
    /// also makes their identifier the application's.
    static const GameSettings& Current();

    /// The store's details page of the app `bundleId` (appended without encoding).
    std::string StoreDetailsUrl(std::string_view bundleId) const;
    /// The store's page of the developer `name`.
    std::string StoreDeveloperUrl(std::string_view name) const;
};
