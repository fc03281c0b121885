/*
 * Both operations append to one list kept in the engine's context, so starts and ends stay in call
 * order.
 */
#include "game/framework/AnalyticsHook.h"

#include "engine/core/Context.h"

AnalyticsHook& AnalyticsHook::Instance() {
    return engine::ContextState<AnalyticsHook>();
}

void AnalyticsHook::EventStart(const std::string& text) {
    mEvents.push_back(text);
}

void AnalyticsHook::EventEnd(const std::string& text) {
    mEvents.push_back(text);
}
