#pragma once

// What the first-screen gate shows.
enum class AuthGateScreen
{
    progress,      // the account holder (or, with a session, the lock holder) is still loading
    signIn,        // no session
    pinLock,       // a PIN is set and the app is locked
    pinLockUnread, // the lock could not be read although the session could: locked, to retry
    main           // signed in and unlocked
};

// The facts the gate decides on, read from the account and lock holders.
struct AuthGateFacts
{
    bool accountLoaded = false;
    bool hasSession = false;
    bool lockLoaded = false;
    bool lockStoreUnreadable = false;
    bool hasPin = false;
    bool locked = false;
};

// The gate's choice. Fails closed: a lock that could not be read keeps the app locked, because a
// PIN may be set; the session came from the same store, so it answered before and can again.
class AuthGateRule final
{
public:
    static AuthGateScreen choose(const AuthGateFacts &facts);
};
