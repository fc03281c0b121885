/*
 * Turns a run into a few report lines by gathering facts from two sides. AfterFrame looks at the
 * gameplay controller in the active scene, while Write picks reward messages out of the log. Both
 * work on the last entry of mLevels, so a reward is credited to the level added most recently. A
 * level's outcome is worked out again on each call until it reads won or lost, and is then frozen.
 * Lines changes nothing: it formats what was gathered and adds the combat counters.
 */
#include "app/RunSummary.h"

#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Widgets.h"
#include "game/framework/GameManager.h"
#include "game/framework/Orvan_GameController.h"
#include "game/player/CombatEvents.h"
#include "game/player/HealthManager.h"

namespace app {

namespace {
std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", s);
    return text;
}
}  // namespace

// The first matching cause wins: with the timer at 0 and health at 0 the level reads "lost (time
// ran out)". AfterFrame and Lines test for the prefixes "won" and "lost", so new wordings must
// keep them.
std::string LevelOutcome(const Orvan_GameController& c) {
    const Orvan::GameManager& gm = Orvan::GameManager::Instance();
    if (gm.GameStatus == "Loose") {
        if (c.isTimerEnabled && c.LevelTime <= 0) return "lost (time ran out)";
        const engine::Text* reason = c.Game_Elements.GameOverText.Get();
        if (c.ReasonBased && reason && !reason->text.empty()) return "lost (" + reason->text + ")";
        if (HealthManager::CurrentHealth <= 0) return "lost (health ran out)";
        return "lost";
    }
    // No objectives left means a win only if the level had some to begin with; a total of 0 stays
    // "still playing".
    if (c.totalObjective > 0 && gm.Objectives == 0) return "won";
    return c.objectiveClosed ? "still playing" : "still playing (briefing open)";
}

void RunSummary::AfterFrame(engine::Engine& engine) {
    Orvan_GameController* c = mController.Get();
    if (!c) {
        c = engine.ActiveScene().FindComponent<Orvan_GameController>(true);
        // A controller whose first frame has not run has not started its level yet.
        if (!c || c->currentLevel <= 0) return;
        // Later calls follow this controller without searching, and a new entry starts only once
        // the reference yields null.
        mController = engine::Ref<Orvan_GameController>(c);
        Level level;
        level.number = c->currentLevel;
        level.character = c->currentPlayer;
        level.started = engine::Time::Now();
        mLevels.push_back(level);
    }
    Level& level = mLevels.back();
    // The first decision stands, so frames played after the end change neither the outcome nor the
    // time taken.
    if (level.ended >= 0) return;
    level.outcome = LevelOutcome(*c);
    if (level.outcome.rfind("won", 0) == 0 || level.outcome.rfind("lost", 0) == 0)
        level.ended = engine::Time::Now();
}

void RunSummary::Write(const engine::LogEntry& entry) {
    // "Reward # 0-> 50 Coins": the level reports each reward of the band it reached.
    const std::string& text = entry.text;
    if (mLevels.empty() || entry.level != engine::LogLevel::Info || text.rfind("Reward # ", 0) != 0)
        return;
    // The 3 skips "-> ", which leaves "50 Coins" from the message above.
    const std::size_t arrow = text.find("-> ");
    if (arrow != std::string::npos) mLevels.back().rewards.push_back(text.substr(arrow + 3));
}

std::vector<std::string> RunSummary::Lines(double runSeconds) const {
    std::vector<std::string> lines;
    if (mLevels.empty()) return lines;
    int won = 0, lost = 0;
    for (const Level& l : mLevels) {
        // An undecided level is measured up to now: started at 12 with the clock at 20.5, it shows
        // "8.500 s".
        const double until = l.ended >= 0 ? l.ended : engine::Time::Now();
        std::string line = "summary: level " + std::to_string(l.number) + ", character " +
                           std::to_string(l.character) + ": " + l.outcome + " after " +
                           Seconds(until - l.started) + " of game time";
        if (!l.rewards.empty()) {
            line += "; rewards";
            for (std::size_t i = 0; i < l.rewards.size(); ++i)
                line += (i ? ", " : " ") + l.rewards[i];
        }
        lines.push_back(line);
        // Undecided levels add to neither count, so won plus lost can be less than the number of
        // levels.
        won += l.outcome == "won";
        lost += l.outcome.rfind("lost", 0) == 0;
    }
    const player::CombatEvents& fight = player::Combat();
    char damage[32];
    std::snprintf(damage, sizeof damage, "%.1f", fight.damageTaken);
    lines.push_back("summary: fights: " + std::to_string(fight.playerShots) + " shots fired, " +
                    std::to_string(fight.enemyHits) + " hits on enemies, " + damage +
                    " damage taken");
    lines.push_back("summary: " + std::to_string(mLevels.size()) +
                    (mLevels.size() == 1 ? " level" : " levels") + " played (" +
                    std::to_string(won) + " won, " + std::to_string(lost) + " lost) in " +
                    Seconds(runSeconds));
    return lines;
}

}  // namespace app
