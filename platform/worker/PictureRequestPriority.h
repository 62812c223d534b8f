#pragma once

namespace platform {

// How urgent the picture workers' requests made on this thread are. What
// other programs asked for runs in the background: it never takes the last
// worker the user's own pictures could have, and gives way to them while
// workers are scarce. A thread's requests are the user's unless a Scope
// says otherwise.
class PictureRequestPriority {
public:
    enum class Level { user, background };

    static Level current();

    // Sets the level of this thread's requests for as long as it lives.
    class Scope {
    public:
        explicit Scope(Level level);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Level m_previous;
    };
};

} // namespace platform
