#pragma once

// What the global viewer fetches and shows: rows per query and characters of a node's value.
// Kept in the settings file under "Software\Tolvan Developer\GlobalViewer" as "FetchTimes" and
// "MaxLen".
struct TGlobalViewerLimits
{
    int FetchTimes = 40;
    int MaxLen = 200;

    // The stored values; a missing or unreadable one keeps its default.
    static TGlobalViewerLimits Read();
    // Writes both values, creating the group when it does not exist yet.
    void Write() const;
};
