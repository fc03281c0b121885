/*
 * Appends start and end texts alike to one in-memory list, in call order, on a single shared
 * instance.
 */
#include "game/framework/AnalyticsHook.h"

AnalyticsHook& AnalyticsHook::Instance() {
    static AnalyticsHook hook;
    return hook;
}

void AnalyticsHook::EventStart(const std::string& text) {
    mEvents.push_back(text);
}

void AnalyticsHook::EventEnd(const std::string& text) {
    mEvents.push_back(text);
}
