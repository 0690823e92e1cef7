#pragma once

// The root's cache of the controller's day-archive files. It holds no day
// yet: the archive views that fetch days come with the data views.
class TV730Archives
{
public:
    // Forgets the local copies of today's and yesterday's files, which may
    // still grow on the controller; with no day held there is nothing to
    // forget.
    void ForgetRecent() {}
};
