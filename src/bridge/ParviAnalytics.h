// Usage reports to the host's analytics: the screen the player is on, and a few button actions.
// Fire and forget: a host without the analytics class costs one log line per report.
#pragma once

class ParviAnalytics {
public:
    static void logScreen(const char* screenName);
    static void logAction(const char* category, const char* action);
};
