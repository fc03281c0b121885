#pragma once

#include <string>
#include <vector>

/// The analytics hook. Not connected to any analytics service: its operations send nothing
/// anywhere; they keep the texts passed in this run so that tools and tests can see them.
class AnalyticsHook {
public:
    /// The one hook, made on first access.
    static AnalyticsHook& Instance();

    /// A level starts ("Level 3 Start").
    void EventStart(const std::string& text);
    /// A level ends ("Level 3 win", "Level 3 failed", "Game 15 Complete").
    void EventEnd(const std::string& text);

    /// Every text passed to either operation in this run, in order.
    const std::vector<std::string>& Events() const { return mEvents; }
    void ClearEvents() { mEvents.clear(); }

private:
    std::vector<std::string> mEvents;
};
