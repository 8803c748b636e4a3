#pragma once

#include "account/account_provider.h"

#include <QAbstractButton>
#include <optional>

class AppLocalizations;
class TunnelConfig;

// The chip at the foot of the connect screen naming where the tunnel exits; a tap opens the
// locations.
class LocationChip final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationChip)

public:
    using LocationPath = AccountProvider::LocationPath;

    explicit LocationChip(QWidget *parent = nullptr);

    void setRegion(const QString &region, const QString &change);
    const QString &region() const { return m_region; }

    // "Choose location" without a selection; else "Auto · " and the country code (upper case)
    // with the city, or the configuration's SNI when the country is unknown.
    static QString regionLabel(const std::optional<TunnelConfig> &selected,
                               const std::optional<LocationPath> &path,
                               const AppLocalizations &texts);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_region;
    QString m_change;
};
