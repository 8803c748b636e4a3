#pragma once

#include "../support/support_rig.h"

#include "core/tunnel/tunnel_rig.h"

#include "support/recording_link_opener.h"

#include "screens/settings/app_settings_screen.h"
#include "screens/settings/settings_tile.h"
#include "tunnel/tunnel_provider.h"
#include "widgets/bottom_sheet.h"
#include "widgets/list_tile.h"
#include "widgets/switch.h"

#include <QScrollArea>

// The application's holders over the simulator and the stand-in core, a window with a
// navigator and a snack bar, and the settings screen as the navigator's root. Addresses are
// recorded, never opened; the update holder believes it is version 0.3.0 on Linux.
struct SettingsRig : SupportRig
{
    static QString webOrigin() { return QStringLiteral("https://tavrin.test"); }

    SettingsRig() { build(); }
    ~SettingsRig() { navigator->popToRoot(); }
    Q_DISABLE_COPY_MOVE(SettingsRig)

    void build()
    {
        AppScopeSeams s = seams();
        s.links = &links;
        s.updates.platform = QStringLiteral("linux");
        s.updates.version = QStringLiteral("0.3.0");
        holder = std::make_unique<AppScope>(prefs, secrets, s);
    }

    // Saved configurations the tunnel holder reads at its load.
    void saveConfigs(int count)
    {
        QList<TunnelConfig> configs;
        for (int i = 1; i <= count; ++i)
            configs.append(testConfig(loopServer(i)));
        secrets.put(QStringLiteral("saved_configs"), savedConfigsText(configs));
    }

    // The next start of the application over the same stores.
    void restartScope()
    {
        navigator->popToRoot();
        navigator->setRoot(new QWidget);
        restart();
        build();
    }

    AppSettingsScreen *showSettings()
    {
        screen = new AppSettingsScreen(scope(), [this]() -> QCoro::Task<void> {
            ++tourSwitches;
            co_return;
        });
        navigator->setRoot(screen);
        if (!window.isVisible()) {
            window.show();
            if (!QTest::qWaitForWindowExposed(&window))
                qFatal("the settings window was never shown");
        }
        Screenshots::settle(20);
        return screen;
    }

    SettingsTile *tile(const QString &name) const { return screen->tile(name); }

    // The sheet on screen, once it has slid up.
    static BottomSheet *sheet()
    {
        BottomSheet *found = nullptr;
        (void)QTest::qWaitFor([&found] {
            const auto sheets = QApplication::allWidgets();
            for (QWidget *w : sheets) {
                if (auto *s = qobject_cast<BottomSheet *>(w);
                    s && s->isVisible() && !s->isClosing())
                    found = s;
            }
            return found != nullptr;
        });
        Screenshots::settle(300);
        return found;
    }

    static void tap(QWidget *root, const QString &name)
    {
        auto *row = root ? root->findChild<ListTile *>(name) : nullptr;
        QVERIFY2(row, qPrintable(name));
        for (QWidget *w = row->parentWidget(); w; w = w->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
                scroll->ensureWidgetVisible(row);
                break;
            }
        }
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    }

    RecordingLinkOpener links;
    AppSettingsScreen *screen = nullptr;
    int tourSwitches = 0;
};
