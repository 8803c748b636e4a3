#pragma once

#include <QPointer>
#include <QWidget>

class BannerDismissals;
class BannerWithClose;

// Gives a banner a close button that hides it under `id` in the dismissals holder until the
// holder restores it. Without a holder the banner shows with no close button.
class DismissibleBanner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DismissibleBanner)

public:
    DismissibleBanner(const QString &id, QWidget *child, BannerDismissals *dismissals,
                      QWidget *parent = nullptr);

    const QString &id() const { return m_id; }
    BannerWithClose *content() const { return m_content; }
    // Hidden under its id: the element takes no space.
    bool isDismissed() const;

private:
    void refresh();

    QString m_id;
    QPointer<BannerDismissals> m_dismissals;
    BannerWithClose *m_content;
};
