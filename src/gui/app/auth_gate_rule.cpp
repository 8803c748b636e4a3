/*
 * The first test that matches decides, so the order of the tests is the precedence.
 */
#include "app/auth_gate_rule.h"

AuthGateScreen AuthGateRule::choose(const AuthGateFacts &facts)
{
    if (!facts.accountLoaded)
        return AuthGateScreen::progress;
    if (!facts.hasSession)
        return AuthGateScreen::signIn;
    if (!facts.lockLoaded)
        return AuthGateScreen::progress;
    // Comes before the PIN test, since hasPin may miss a PIN that could not be read.
    if (facts.lockStoreUnreadable && facts.sessionFromStore)
        return AuthGateScreen::pinLockUnread;
    if (facts.hasPin && facts.locked)
        return AuthGateScreen::pinLock;
    return AuthGateScreen::main;
}
