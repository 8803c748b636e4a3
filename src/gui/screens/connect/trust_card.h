#pragma once

#include "account/account_provider.h"
#include "widgets/label.h"

#include <QList>
#include <QWidget>

#include <optional>

class AppLocalizations;
class TunnelConfig;

// The card of facts about the selected server: exit, city, protocol, ping and whether the
// server keeps traffic logs.
class TrustCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrustCard)

public:
    struct Row
    {
        QString key; // the row's objectName suffix: exit, city, protocol, ping, logs
        QString label;
        QString value;
        Label::Tone tone = Label::Tone::normal;
        friend bool operator==(const Row &, const Row &) = default;
    };

    using LocationPath = AccountProvider::LocationPath;

    static constexpr int maxWidth = 420;

    explicit TrustCard(QWidget *parent = nullptr);

    void setRows(const QList<Row> &rows);

    // `latency`: the holder's own measurement for the selection, none when never measured.
    // `frameTransport`: the transport of the last statistics frame, none without a frame.
    static QList<Row> rows(const TunnelConfig &config, const std::optional<LocationPath> &path,
                           std::optional<qint64> latency,
                           const std::optional<QString> &frameTransport,
                           const AppLocalizations &texts);
    // The ping row's value and tone.
    static Row pingRow(std::optional<qint64> latency, const AppLocalizations &texts);

protected:
    void changeEvent(QEvent *event) override;

private:
    QList<Row> m_rows;
};
