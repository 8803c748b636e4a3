#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class AppLocalizations;
class PreferenceStore;
class TunnelProvider;

// The setup assistant's answers; none means the question was not answered (or skipped).
struct SetupAnswers
{
    std::optional<bool> restrictiveRegion; // true: a restrictive region, false: anywhere else
    std::optional<bool> publicWifi;        // true: turn the kill switch on
    std::optional<bool> autostart;         // start with the computer
    std::optional<QString> dnsUpstream;    // host:port of the chosen resolver
    std::optional<bool> autoConnect;       // connect when the app starts
};

// One answered question as the summary lists it.
struct SetupSummaryRow
{
    QString icon; // a kit icon name
    QString title;
    QString answer;

    bool operator==(const SetupSummaryRow &) const = default;
};

// The step of applying the answers that failed, and why.
struct SetupStepFailure
{
    QString step; // the question's title
    QString message;
};

// The setup assistant without its widgets: the page shown, the answers, the summary and how the
// answers are applied. Nothing of it is stored; each opening starts at page 0 with no answers.
class SetupWizardState final
{
public:
    enum Page
    {
        regionPage = 0,
        wifiPage = 1,
        autostartPage = 2,
        dnsPage = 3,
        autoConnectPage = 4,
        summaryPage = 5
    };
    static constexpr int pageCount = 6;
    static constexpr int questionCount = 5;
    static inline const QString seenKey = QStringLiteral("setup_wizard_seen");

    int index = regionPage;
    SetupAnswers answers;

    // The resolvers the assistant offers, in its own order: cloudflare, quad9, adguard, google.
    static QStringList dnsPresetKeys();
    static QString dnsPresetLabel(const AppLocalizations &texts, const QString &key);

    // Moves to `page` (clamped to the pages there are).
    void _go(int page);
    // Whether the question of `page` has an answer (the summary has none to give).
    bool answered(int page) const;
    // One row per answered question, in the order of the pages.
    QList<SetupSummaryRow> _summary(const AppLocalizations &texts) const;
    // The assistant's label of a resolver's address; any other address as it is.
    static QString _dnsLabel(const AppLocalizations &texts, const QString &address);

    // Applies the answered questions through the tunnel holder's setters, one after another in
    // page order, and then records that the assistant was completed. Stops at the first step
    // that fails and reports it; the steps before it stay applied.
    static QCoro::Task<std::optional<SetupStepFailure>>
    _finish(TunnelProvider &tunnel, PreferenceStore &preferences,
            std::shared_ptr<const SetupAnswers> answers,
            std::shared_ptr<const AppLocalizations> texts);
};
