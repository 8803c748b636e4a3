#pragma once

// What the first-screen gate shows.
enum class AuthGateScreen
{
    progress,      // the account holder (or, with a session, the lock holder) is still loading
    signIn,        // no session
    pinLock,       // a PIN is set and the app is locked
    pinLockUnread, // the lock could not be read, the session could: locked, to read again
    main           // signed in and unlocked
};

// The facts the gate decides on, read from the account and lock holders.
struct AuthGateFacts
{
    bool accountLoaded = false;
    bool hasSession = false;
    // The session was read from the secure store at start (not signed in during this run).
    bool sessionFromStore = false;
    bool lockLoaded = false;
    bool lockStoreUnreadable = false;
    bool hasPin = false;
    bool locked = false;
};

// The gate's choice. Fails closed when a lock that could not be read may hide a PIN over a session
// read from the same store at start: that store answered before and can again. A session signed
// in during this run was just proven by its credentials, so then the run goes on without the lock.
class AuthGateRule final
{
public:
    static AuthGateScreen choose(const AuthGateFacts &facts);
};
