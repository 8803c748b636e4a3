/*
 * Supplies the support form's two stateless rules: whether a description is too short, and which
 * tunnel, account and user agent details go into a ticket's context.
 */
#include "screens/support/support_screen_state.h"

#include "account/account_provider.h"
#include "lock/lock_provider.h"
#include "net/user_agent.h"
#include "routing/split_tunnel_provider.h"
#include "tunnel/tunnel_provider.h"
#include "tunnel/tunnel_state.h"

bool SupportScreenState::descriptionTooShort(const QString &description)
{
    // Outer blanks do not count: "  vpn down  " trims to 8 units and counts as too short.
    return description.trimmed().size() < descriptionMinLength;
}

SupportContext SupportScreenState::context(const TunnelProvider &tunnel,
                                           const AccountProvider &account, bool anonymous)
{
    SupportContext c;
    c.appVersion = UserAgent::value();
    c.platform = UserAgent::platform();
    c.tunnelState = tunnelStateName(tunnel.state());
    if (const auto config = tunnel.activeConfig()) {
        c.activeServer = config->server();
        c.activeStrategy = config->sni();
        c.transport = config->transport();
    }
    // An anonymous ticket still carries everything set above.
    if (!anonymous && account.me()) {
        c.email = account.me()->email;
        c.plan = account.me()->plan;
    }
    return c;
}
