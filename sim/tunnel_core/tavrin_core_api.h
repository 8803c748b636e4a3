#pragma once

#include <cstdint>

// The C interface of the native tunnel core. Text arguments are NUL-terminated UTF-8 owned by the
// caller for the call; every text result is allocated by the core and goes back through
// TavrinFreeString.
#if defined(_WIN32)
#define TAVRIN_EXPORT __declspec(dllexport)
#else
#define TAVRIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
TAVRIN_EXPORT void TavrinFreeString(char *text);
TAVRIN_EXPORT char *TavrinGetConnectionState();
TAVRIN_EXPORT char *TavrinRecoverNetworking();
TAVRIN_EXPORT char *TavrinStartDesktopVPN(char *configJson);
TAVRIN_EXPORT char *TavrinStartTunnel(char *configJson);
TAVRIN_EXPORT char *TavrinStopTunnel();
TAVRIN_EXPORT char *TavrinGetStats();
TAVRIN_EXPORT char *TavrinGetListenAddr();
TAVRIN_EXPORT char *TavrinSetKillSwitch(std::int32_t on);
TAVRIN_EXPORT char *TavrinSetDNSUpstream(char *server);
TAVRIN_EXPORT char *TavrinUpdateStrategies(char *strategiesJson);
TAVRIN_EXPORT char *TavrinVerifyConfig(char *configJson, char *reserved);
TAVRIN_EXPORT char *TavrinUpdateSplitTunnel(char *cidrsJson, char *domainsJson);
TAVRIN_EXPORT char *TavrinSetUserPolicyOverlay(std::int32_t policyDisabled, char *overlayJson);
TAVRIN_EXPORT char *TavrinGetPolicyStatus();
TAVRIN_EXPORT char *TavrinGetPolicyCategoryRules(char *code);
TAVRIN_EXPORT char *TavrinSetPolicyCategoryEnabled(char *code, std::int32_t on);
TAVRIN_EXPORT char *TavrinTestConnection(char *server, char *sni, char *fingerprint);
TAVRIN_EXPORT char *TavrinTestConnectionFull(char *server, char *sni, char *fingerprint,
                                             char *transport, char *psk);
TAVRIN_EXPORT char *TavrinInstallAutostart(char *argument);
TAVRIN_EXPORT char *TavrinUninstallAutostart();
TAVRIN_EXPORT std::int32_t TavrinIsAutostartInstalled();
}
