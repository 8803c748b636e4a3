/*
 * Builds the surroundings a sign-in screen needs and drives the screen as a user would. A test
 * scripts `account.sim` and `previews`, gives `context()` to a screen, puts it up with `show`,
 * then works it with `type` and `click` by object name. The outcome is read back from the widgets,
 * `signedIn` and the request journal. The context points into the rig, so the rig has to outlive
 * the screen.
 */
#pragma once

#include "core/account/account_rig.h"

#include "screens/signin/sign_in_context.h"
#include "widgets/kit_timings.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar_host.h"

#include "support/fake_user_folders.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <map>

// A sign-in screen's world: the account holder over the simulated control plane, a window with
// the navigator and the snack-bar host, and scripted referral previews.
struct SignInRig
{
    SignInRig()
    {
        // Kit durations shrink to a hundredth: 300 ms would become 3 ms. The setting is global and
        // the destructor leaves it in place.
        KitTimings::setCurrent(KitTimings().scaled(0.01));
        account.load();
        window.resize(400, 760);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator;
        column->addWidget(navigator);
        snacks = new SnackBarHost(&window);
    }
    ~SignInRig() { navigator->popToRoot(); }
    Q_DISABLE_COPY_MOVE(SignInRig)

    SignInContext context()
    {
        SignInContext c;
        c.account = account.account.get();
        c.previewReferral = [this](QString code) {
            return preview(std::move(code));
        };
        c.referralTimings.previewDelay = std::chrono::milliseconds(10);
        c.folders = &folders;
        return c;
    }

    // Shows `root` as the navigator's root page.
    template<typename Screen>
    Screen *show(Screen *root)
    {
        navigator->setRoot(root);
        window.show();
        QTest::qWaitForWindowExposed(&window);
        return root;
    }

    // Answers without suspending. The lookup is exact, case included, and a code without an entry
    // is still logged in `previewsAsked`.
    QCoro::Task<std::optional<ReferralPreview>> preview(QString code)
    {
        previewsAsked.append(code);
        const auto found = previews.find(code);
        if (found == previews.end())
            co_return std::nullopt;
        co_return found->second;
    }

    template<typename W = QWidget>
    W *find(const QString &name) const
    {
        return window.findChild<W *>(name);
    }

    bool signedIn() const { return account.account->session().has_value(); }

    // Replaces the text of the input `name` by typing `text` into it.
    void type(const QString &name, const QString &text)
    {
        auto *input = find<QLineEdit>(name);
        // A failed check marks the test as failed but returns from this helper only.
        QVERIFY2(input, qPrintable(name));
        input->clear();
        QTest::keyClicks(input, text);
    }
    void click(const QString &name)
    {
        auto *button = find<QAbstractButton>(name);
        QVERIFY2(button, qPrintable(name));
        QVERIFY2(button->isEnabled(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The body of the last request to `path`.
    nlohmann::ordered_json lastBody(const QString &path) const
    {
        const auto entries = account.sim.journalFor(path);
        if (entries.isEmpty())
            return {};
        // A body that isn't JSON gives a discarded value instead of an exception; with no request
        // at all the result is null.
        return nlohmann::ordered_json::parse(entries.last().body.toStdString(), nullptr, false);
    }

    // Declared before `window`, so the widgets are destroyed while the account still exists.
    AccountRig account;
    QWidget window;
    Navigator *navigator = nullptr;
    SnackBarHost *snacks = nullptr;
    FakeUserFolders folders;
    std::map<QString, ReferralPreview> previews;
    QStringList previewsAsked;
};
