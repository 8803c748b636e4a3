#pragma once

#include "platform/reduced_motion_reader.h"

#include <QDBusVariant>
#include <QString>

// The Linux reader: asks the desktop portal (org.freedesktop.portal.Settings.Read) for
// org.gnome.desktop.interface enable-animations and follows its SettingChanged signal. Animations
// turned off means reduce motion. Without a session bus, a portal or that setting (desktops other
// than GNOME's family may have none), or on a slow answer, nothing.
class PortalMotionReader final : public ReducedMotionReader
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PortalMotionReader)

public:
    static constexpr char portalService[] = "org.freedesktop.portal.Desktop";
    static constexpr char settingNamespace[] = "org.gnome.desktop.interface";
    static constexpr char settingKey[] = "enable-animations";

    explicit PortalMotionReader(QString service = QString::fromLatin1(portalService),
                                int timeoutMs = 1000, QObject *parent = nullptr);

    QCoro::Task<std::optional<bool>> read() override;

    // Whether an enable-animations value asks to reduce motion; nothing for a value that is not
    // a boolean.
    static std::optional<bool> fromEnableAnimations(const QVariant &value);

private slots:
    void onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    QString m_service;
    int m_timeoutMs;
};
