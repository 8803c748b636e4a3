/*
 * Holds the page and the answers of the set-up assistant, sums the answers up for display and
 * applies them to the tunnel. Each answer is optional, and one without a value is left out of the
 * summary and changes no setting. _finish works on a shared copy of the answers handed to it, not
 * on this object's own. It applies them one after another and stops at the first failure, which it
 * reports under the title of that step.
 */
#include "onboarding/setup_wizard_state.h"

#include "l10n/app_localizations.h"
#include "lock/lock_provider.h"
#include "platform/preference_store.h"
#include "routing/split_tunnel_provider.h"
#include "system/client_log.h"
#include "tunnel/dns_presets.h"
#include "tunnel/tunnel_provider.h"
#include "util/async.h"

#include <algorithm>

// _dnsLabel searches these keys, so a preset missing here is shown by its bare address.
QStringList SetupWizardState::dnsPresetKeys()
{
    return {QStringLiteral("cloudflare"), QStringLiteral("quad9"), QStringLiteral("adguard"),
            QStringLiteral("google")};
}

QString SetupWizardState::dnsPresetLabel(const AppLocalizations &texts, const QString &key)
{
    if (key == u"cloudflare")
        return texts.wizardDnsCloudflare();
    if (key == u"quad9")
        return texts.wizardDnsQuad9();
    if (key == u"adguard")
        return texts.wizardDnsAdguard();
    if (key == u"google")
        return texts.wizardDnsGoogle();
    // A key without a text of its own is shown as it is.
    return key;
}

void SetupWizardState::_go(int page)
{
    // Keeps the index on an existing page: -1 becomes 0, and pageCount becomes pageCount - 1.
    index = std::clamp(page, 0, pageCount - 1);
}

// Tests whether a value is present, not what it is, so a "no" counts as answered.
bool SetupWizardState::answered(int page) const
{
    switch (page) {
    case regionPage:
        return answers.restrictiveRegion.has_value();
    case wifiPage:
        return answers.publicWifi.has_value();
    case autostartPage:
        return answers.autostart.has_value();
    case dnsPage:
        return answers.dnsUpstream.has_value();
    case autoConnectPage:
        return answers.autoConnect.has_value();
    // The remaining pages have no answer to give, so they report false.
    default:
        return false;
    }
}

QString SetupWizardState::_dnsLabel(const AppLocalizations &texts, const QString &address)
{
    for (const QString &key : dnsPresetKeys()) {
        const std::optional<DnsPreset> preset = DnsPresets::byKey(key);
        // The address must match the preset's text exactly; otherwise the loop ends and the
        // address itself becomes the label.
        if (preset && preset->address == address)
            return dnsPresetLabel(texts, key);
    }
    return address;
}

QList<SetupSummaryRow> SetupWizardState::_summary(const AppLocalizations &texts) const
{
    // The rows follow the order in which _finish applies the answers.
    QList<SetupSummaryRow> rows;
    if (answers.restrictiveRegion)
        rows.append({QStringLiteral("shield"), texts.wizardRegionTitle(),
                     *answers.restrictiveRegion ? texts.wizardRegionRestrictive()
                                                : texts.wizardRegionStandard()});
    if (answers.publicWifi)
        rows.append({QStringLiteral("wifi"), texts.wizardWifiTitle(),
                     *answers.publicWifi ? texts.wizardWifiYes() : texts.wizardWifiNo()});
    if (answers.autostart)
        rows.append({QStringLiteral("rocket"), texts.wizardAutostartTitle(),
                     *answers.autostart ? texts.wizardAutostartYes() : texts.wizardAutostartNo()});
    if (answers.dnsUpstream)
        rows.append({QStringLiteral("dns"), texts.wizardDnsTitle(),
                     _dnsLabel(texts, *answers.dnsUpstream)});
    if (answers.autoConnect)
        rows.append(
            {QStringLiteral("power"), texts.wizardAutoConnectTitle(),
             *answers.autoConnect ? texts.wizardAutoConnectYes() : texts.wizardAutoConnectNo()});
    return rows;
}

// The coroutine frame shares ownership of the answers and texts, so both last through every wait.
// The tunnel and the preferences are plain references and must outlive the task.
QCoro::Task<std::optional<SetupStepFailure>>
SetupWizardState::_finish(TunnelProvider &tunnel, PreferenceStore &preferences,
                          std::shared_ptr<const SetupAnswers> answers,
                          std::shared_ptr<const AppLocalizations> texts)
{
    const SetupAnswers &a = *answers;
    // Declared outside the try block so that the handler can still name the step that threw.
    QString step;
    try {
        if (a.restrictiveRegion) {
            step = texts->wizardRegionTitle();
            const bool restrictive = *a.restrictiveRegion;
            auto systemKillSwitch = tunnel.setSystemKillSwitch(restrictive);
            co_await std::move(systemKillSwitch);
            // Only a restrictive region touches IPv6. The standard answer turns the system kill
            // switch off and leaves the IPv6 setting as it was.
            if (restrictive) {
                auto ipv6 = tunnel.setDisableIPv6(true);
                co_await std::move(ipv6);
            }
        }
        if (a.publicWifi) {
            step = texts->wizardWifiTitle();
            auto killSwitch = tunnel.setKillSwitch(*a.publicWifi);
            co_await std::move(killSwitch);
        }
        if (a.autostart) {
            step = texts->wizardAutostartTitle();
            const bool wanted = *a.autostart;
            // Remembered because an error from before this step may still be recorded. If the same
            // text stands there afterwards and the switch is as wanted, the step counts as done.
            const std::optional<QString> errorBefore = tunnel.lastError();
            auto install = tunnel.setAutostart(wanted);
            co_await std::move(install);
            // The holder puts its switch back and records the core's error instead of failing.
            if (tunnel.autostart() != wanted || tunnel.lastError() != errorBefore)
                co_return SetupStepFailure{step, tunnel.lastError().value_or(QString())};
        }
        if (a.dnsUpstream) {
            step = texts->wizardDnsTitle();
            auto dns = tunnel.setDnsUpstream(*a.dnsUpstream);
            co_await std::move(dns);
        }
        if (a.autoConnect) {
            step = texts->wizardAutoConnectTitle();
            auto autoConnect = tunnel.setAutoConnect(*a.autoConnect);
            co_await std::move(autoConnect);
        }
    } catch (...) {
        // Settings applied by earlier steps stay in force, later steps are not tried, and the
        // record below is not written.
        co_return SetupStepFailure{step, describeException(std::current_exception())};
    }
    // Only a record that the assistant ran once; nothing reads it, so a failed write stops
    // nothing.
    if (!preferences.setBool(seenKey, true))
        clientLog(QStringLiteral("[setup_wizard] could not record the completed assistant"));
    // An empty result means that no step failed, also when there was no answer to apply.
    co_return std::nullopt;
}
