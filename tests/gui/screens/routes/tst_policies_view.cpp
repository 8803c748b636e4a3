/*
 * Drives the policies view and the rules screen by clicks and typed text, then checks what they
 * show against the policy holder, the calls the core has recorded and the requests the account has
 * received. Each test builds its own RoutesRig, gives the core its bundle if it needs one, signs
 * in, and only then pushes the widget under test. Work finishes through the event loop, so results
 * are awaited with the QTRY macros or awaitTask before the plain checks. The helpers make the
 * bundle, switch on refusal of account saves and read the tiles back as plain values.
 */
#include "routes_rig.h"

#include "l10n/app_localizations.h"
#include "routing/policy_provider.h"
#include "screens/routes/icon_mark.h"
#include "screens/routes/platform_list_card.h"
#include "screens/routes/policies_view.h"
#include "screens/routes/policy_rules_screen.h"
#include "screens/routes/rule_editor.h"
#include "screens/routes/rule_tile.h"
#include "screens/routes/user_list_card.h"
#include "screens/routes/verdict_chip.h"
#include "theme/apply_theme.h"
#include "theme/tavrin_theme.h"
#include "theme/theme.h"
#include "widgets/filled_button.h"
#include "widgets/icon_button.h"
#include "widgets/label.h"
#include "widgets/segmented_button.h"
#include "widgets/switch.h"
#include "widgets/text_button.h"
#include "widgets/text_field.h"

#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>

namespace {
std::shared_ptr<AppLocalizations> texts()
{
    return AppLocalizations::current();
}

// Only the rules listed for "ads" grow with `rules`; the rule_count of the category stays 2. So
// bundle(21) lists r0.ads.test to r20.ads.test while the status still announces 2.
QJsonObject bundle(int rules = 2)
{
    QJsonObject b = QJsonDocument::fromJson(R"({"active":true,"reason":"",
        "categories":[
            {"code":"ads","name":"Ads","server_enabled":true,"rule_count":2,
             "default_action":"block"},
            {"code":"streaming","name":"Streaming","server_enabled":false,"rule_count":0}]})")
                        .object();
    QJsonArray list;
    for (int i = 0; i < rules; ++i)
        list.append(QJsonObject{{u"value"_qs, QStringLiteral("r%1.ads.test").arg(i)},
                                {u"action"_qs, u"block"_qs}});
    // Rules are keyed by category code, so a screen finds them only if its category carries the
    // code "ads". "streaming" has no entry.
    b.insert(u"rules"_qs, QJsonObject{{u"ads"_qs, list}});
    return b;
}

// The modal dialog on top once it is another one than `under`.
KitDialog *dialogOver(QWidget *under)
{
    KitDialog *found = nullptr;
    (void)QTest::qWaitFor([&] {
        found = qobject_cast<KitDialog *>(QApplication::activeModalWidget());
        return found && found != under;
    });
    return found;
}

// From now on the account refuses every save of the rules.
void refuseAccountSaves(RoutesRig &rig)
{
    // Only PUT is refused. Reads of the same path are not matched by this fault, so the holder can
    // still fetch the account's rules after a refused save.
    SimFault fault;
    fault.kind = SimFault::Kind::Status;
    fault.method = "PUT";
    fault.path = u"/v1/me/policy"_qs;
    fault.status = 500;
    fault.times = -1;
    rig.sim.addFault(fault);
}

// Gives the values in tile order, for the tiles that exist at this moment. On a long list that is
// fewer than the rules, because the screen builds its tiles page by page.
QStringList tileValues(const PolicyRulesScreen *screen)
{
    QStringList out;
    for (const RuleTile *tile : screen->tiles())
        out.append(tile->rule().value);
    return out;
}
} // namespace

// The policies view and the rules screen over the real policy holder, the simulated control
// plane (the rules are kept on the account) and the stand-in core.
class TestPoliciesView final : public QObject
{
    Q_OBJECT

private slots:
    // A default variant fixes the look before the first test, so the tests start from the same
    // one.
    void initTestCase() { ScreenshotVariant{}.apply(); }

    // Nothing at all: the explanation, the selector, the default list empty and the hint.
    void emptyView()
    {
        RoutesRig rig;
        // An inactive bundle without categories or rules; it is set before signing in so that the
        // first status read already finds it.
        rig.core.setPolicyBundle(
            QJsonObject{{u"active"_qs, false}, {u"reason"_qs, u"no_bundle"_qs}});
        rig.signIn();
        auto *view = rig.push(new PoliciesView(rig.scope()));
        QVERIFY(rig.scope().created(AppScope::Holder::policy));
        // Without this wait the checks for absent cards could pass merely because the core had not
        // been asked yet.
        QTRY_VERIFY(rig.core.journal(u"TavrinGetPolicyStatus"_qs).size() >= 1);
        QVERIFY(view->platformCards().isEmpty());
        QVERIFY(view->platformHeader()->isHidden());
        // The default list has a card even with no rules in it, so an empty account still gives
        // one user card and not none.
        QCOMPARE(view->userCards().size(), 1);
        QCOMPARE(view->userCards().at(0)->titleLabel()->text(), texts()->rtListDefaultName());
        QCOMPARE(view->userCards().at(0)->subtitleLabel()->text(), texts()->rtListEmpty());
        QVERIFY(view->noRules()->isVisibleTo(view));
        QCOMPARE(view->modes()->selectedIndex(), 0);
    }

    // The legend's marks follow a switch of brightness: after it they are drawn as in a view
    // built in the new look.
    void legendFollowsTheBrightness()
    {
        // Turns each mark into a QImage because images compare by their pixels, while QPixmap
        // offers no such comparison. The result keeps the order in which the marks are found, so
        // two views can be compared list against list.
        const auto marks = [](const QWidget *view) {
            QList<QImage> images;
            const QWidget *legend = view->findChild<QWidget *>(u"policies_legend"_qs);
            for (const IconMark *mark : legend->findChildren<IconMark *>())
                images.append(mark->pixmap().toImage());
            return images;
        };
        RoutesRig rig;
        rig.core.setPolicyBundle(bundle());
        rig.signIn();
        // Both themes use the same accent, which leaves brightness as the difference between them.
        const Theme light = tavrinLightTheme(Theme::defaultAccent());
        const Theme dark = tavrinDarkTheme(Theme::defaultAccent());
        applyThemeLook(light);
        auto *view = rig.push(new PoliciesView(rig.scope()));
        const QList<QImage> before = marks(view);
        QCOMPARE(before.size(), 3);
        applyThemeLook(dark);
        // Lets whatever the switch has queued for the widgets run before the marks are read.
        QCoreApplication::processEvents();
        // The reference is built after the switch, so it knows nothing but the dark look. It is
        // declared after the rig and therefore destroyed before the scope it refers to.
        PoliciesView fresh(rig.scope());
        QCOMPARE(marks(view), marks(&fresh));
        // Guards the comparison above: two views whose marks ignore the theme would also be equal
        // to each other.
        QVERIFY(marks(view) != before);
        // The look is applied without naming a widget, so it outlives this view; light is put back
        // for the tests that follow.
        applyThemeLook(light);
    }

    // The categories in status order, with their verdict and count; a second notification with
    // nothing new leaves every card in place.
    void categoriesInPlace()
    {
        RoutesRig rig;
        rig.core.setPolicyBundle(bundle());
        rig.signIn();
        auto *view = rig.push(new PoliciesView(rig.scope()));
        QTRY_COMPARE(view->platformCards().size(), 2);
        // Keeps the card pointers. Comparing them after the refresh shows that the very same
        // widgets are still there, which equal texts alone could not prove.
        const QList<PlatformListCard *> cards = view->platformCards();
        QCOMPARE(cards.at(0)->nameLabel()->text(), u"Ads"_qs);
        QCOMPARE(cards.at(0)->subtitleLabel()->text(), texts()->hmRulesCount(2));
        QCOMPARE(cards.at(0)->chip()->text(), texts()->rtBlock());
        QVERIFY(cards.at(0)->toggle()->isChecked());
        // The second category shows the read-only text where the first shows its count; its
        // rule_count is 0.
        QCOMPARE(cards.at(1)->subtitleLabel()->text(), texts()->rtListReadOnly());
        QCOMPARE(cards.at(1)->icon()->name(), PlatformListCard::iconName(u"streaming"_qs));
        QVERIFY(view->noRules()->isHidden());
        const QList<UserListCard *> lists = view->userCards();
        // Awaited to its end, so the comparisons below run after the holder has taken in the
        // repeated status.
        awaitTask(rig.scope().policy().refresh());
        QCOMPARE(view->platformCards(), cards);
        QCOMPARE(view->userCards(), lists);
        // The switch goes to the core and follows the status it reports.
        cards.at(1)->toggle()->click();
        // "streaming" starts with server_enabled false, so this click asks to turn it on, and one
        // click must make exactly one call to the core.
        QTRY_COMPARE(rig.core.journal(u"TavrinSetPolicyCategoryEnabled"_qs).size(), 1);
        QTRY_VERIFY(cards.at(1)->toggle()->isChecked());
    }

    // "All direct" asks first; cancelling keeps the mode, confirming changes it.
    void directAllAsksFirst()
    {
        RoutesRig rig;
        rig.signIn();
        auto *view = rig.push(new PoliciesView(rig.scope()));
        PolicyProvider &policy = rig.scope().policy();
        // Segment 1 is "all direct" and segment 0 is the VPN.
        view->modes()->segment(1)->click();
        KitDialog *ask = RoutesRig::dialog();
        QVERIFY(ask);
        ask->reject();
        // The click was on segment 1, so the selector has to end up back on 0 after the refusal,
        // in step with the mode the holder still reports.
        QTRY_COMPARE(view->modes()->selectedIndex(), 0);
        QVERIFY(!policy.isDirectAllMode());
        QVERIFY(view->directAllNote()->isHidden());

        view->modes()->segment(1)->click();
        ask = RoutesRig::dialog();
        QVERIFY(ask);
        ask->findChild<QAbstractButton *>(u"dialog_confirm"_qs)->click();
        QTRY_VERIFY(policy.isDirectAllMode());
        QTRY_VERIFY(view->directAllNote()->isVisibleTo(view));
        // Back to the VPN asks nothing.
        view->modes()->segment(0)->click();
        QTRY_VERIFY(!policy.isDirectAllMode());
        // Neither the cancelled change nor the two completed ones may leave a message behind.
        QVERIFY(rig.snackTexts().isEmpty());
    }

    // A new list appears as a card; a name in use is refused with a message.
    void newLists()
    {
        RoutesRig rig;
        rig.signIn();
        auto *view = rig.push(new PoliciesView(rig.scope()));
        // The same name is entered twice: round 0 creates the list, round 1 meets the name in use.
        // The blanks around "Work" are dropped, as the card's name shows below.
        for (int round = 0; round < 2; ++round) {
            view->createButton()->click();
            KitDialog *prompt = RoutesRig::dialog();
            QVERIFY(prompt);
            prompt->findChild<TextField *>(u"list_name_field"_qs)->setText(u"  Work "_qs);
            prompt->findChild<QAbstractButton *>(u"list_name_save"_qs)->click();
            // The prompt closes in both rounds. A name in use is reported by a snack message after
            // closing, unlike the rule editor, which stays open on a duplicate.
            QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        }
        // Two cards are the default list at index 0 and a single "Work" at index 1; a second
        // "Work" would make three.
        QTRY_COMPARE(view->userCards().size(), 2);
        QCOMPARE(view->userCards().at(1)->listName(), u"Work"_qs);
        QTRY_VERIFY(rig.snackTexts().contains(texts()->rtListNameTaken()));
    }

    // A rule through the editor; a duplicate keeps the editor open with what was typed.
    void editorKeepsADuplicate()
    {
        RoutesRig rig;
        rig.signIn();
        PolicyProvider &policy = rig.scope().policy();
        // The rules must be kept on the account before one is added, otherwise the check of the
        // account's journal at the end would have nothing to rely on.
        QTRY_VERIFY(policy.serverBacked());
        rig.drain();
        // The task's result converts to true when there is an error, hence the negation. The empty
        // list name stands for the default list.
        QVERIFY(!awaitTask(policy.addPersonalRule(u"mail.example"_qs, u"bypass"_qs, QString())));
        auto *screen = rig.push(new PolicyRulesScreen(rig.scope(), QString()));
        QTRY_COMPARE(tileValues(screen), QStringList{u"mail.example"_qs});
        // The default list has no rename button at all, not merely a disabled or hidden one.
        QVERIFY(screen->renameButton() == nullptr);
        screen->addButton()->click();
        KitDialog *editor = RoutesRig::dialog();
        QVERIFY(editor);
        // The blanks matter twice: the value must still count as a duplicate of "mail.example",
        // and the field must keep them afterwards, which shows that the input was not rewritten.
        editor->findChild<TextField *>(u"rule_editor_value"_qs)->setText(u" mail.example "_qs);
        editor->findChild<QAbstractButton *>(u"rule_editor_save"_qs)->click();
        auto *body = editor->findChild<RuleEditor *>();
        QTRY_VERIFY(body->errorLabel()->isVisibleTo(body));
        QCOMPARE(body->errorLabel()->text(), texts()->rtRuleDuplicate());
        QCOMPARE(QApplication::activeModalWidget(), editor);
        QCOMPARE(body->valueField()->text(), u" mail.example "_qs);
        // The same editor is used again after the error, so a corrected value has to go through
        // without reopening it. Segment 2 is the block verdict, as the stored action confirms.
        body->valueField()->setText(u"news.example"_qs);
        body->verdicts()->segment(2)->click();
        editor->findChild<QAbstractButton *>(u"rule_editor_save"_qs)->click();
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QTRY_COMPARE(tileValues(screen), (QStringList{u"mail.example"_qs, u"news.example"_qs}));
        // Index 1 is the new rule, since it is added after "mail.example".
        QCOMPARE(policy.rulesInList(QString()).at(1).action, u"block"_qs);
        QVERIFY(!rig.sim.journalFor(u"/v1/me/policy"_qs).isEmpty());
    }

    // The account refuses the save: the user hears of it and the list shows the account's rules.
    void failedSaveIsCaught()
    {
        RoutesRig rig;
        rig.signIn();
        PolicyProvider &policy = rig.scope().policy();
        QTRY_VERIFY(policy.serverBacked());
        rig.drain();
        auto *screen = rig.push(new PolicyRulesScreen(rig.scope(), QString()));
        // Set only after the holder has moved to the account and the screen is open, so that just
        // the save made by the editor is refused.
        refuseAccountSaves(rig);
        // An empty list offers its own button for adding the first rule, and this path goes
        // through it.
        screen->emptyAddButton()->click();
        KitDialog *editor = RoutesRig::dialog();
        QVERIFY(editor);
        editor->findChild<TextField *>(u"rule_editor_value"_qs)->setText(u"lost.example"_qs);
        editor->findChild<QAbstractButton *>(u"rule_editor_save"_qs)->click();
        QTRY_VERIFY_WITH_TIMEOUT(rig.snackTexts().contains(texts()->syncFailed()), 5000);
        // The editor closes although the save fails; the failure is told by the message, and the
        // unsaved rule has to vanish from the holder and then from the tiles.
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QTRY_VERIFY(policy.rulesInList(QString()).isEmpty());
        QTRY_VERIFY(tileValues(screen).isEmpty());
    }

    // The other changes the account refuses, a rule removed and a list deleted, are caught the
    // same way: the user hears of it and the page shows the account's rules again.
    void failedChangesAreCaught_data()
    {
        // The list name also picks the action: an empty one means the default list, where a rule
        // is removed, and any other means a list that is deleted.
        QTest::addColumn<QString>("list");
        QTest::newRow("a rule removed") << QString();
        QTest::newRow("a list deleted") << u"Work"_qs;
    }
    void failedChangesAreCaught()
    {
        QFETCH(QString, list);
        RoutesRig rig;
        rig.signIn();
        PolicyProvider &policy = rig.scope().policy();
        QTRY_VERIFY(policy.serverBacked());
        rig.drain();
        if (!list.isEmpty())
            QVERIFY(!awaitTask(policy.createList(list)));
        // List and rule are saved before refusals begin, so the account holds a state to return
        // to.
        QVERIFY(!awaitTask(policy.addPersonalRule(u"mail.example"_qs, u"bypass"_qs, list)));
        auto *screen = rig.push(new PolicyRulesScreen(rig.scope(), list));
        QTRY_COMPARE(tileValues(screen), QStringList{u"mail.example"_qs});
        refuseAccountSaves(rig);
        if (list.isEmpty()) {
            // The tile's signal is emitted directly, which exercises the screen's handling of it
            // without going through the button. No question is answered on this path, while
            // deleting a list asks first.
            emit screen->tiles().at(0)->removeRequested();
        } else {
            screen->deleteButton()->click();
            KitDialog *ask = RoutesRig::dialog();
            QVERIFY(ask);
            ask->findChild<QAbstractButton *>(u"dialog_confirm"_qs)->click();
        }
        QTRY_VERIFY_WITH_TIMEOUT(rig.snackTexts().contains(texts()->syncFailed()), 5000);
        // Checked after the message, because the count is also 1 before the change is tried and
        // would prove nothing earlier.
        QTRY_COMPARE(policy.rulesInList(list).size(), 1);
        QTRY_COMPARE(tileValues(screen), QStringList{u"mail.example"_qs});
    }

    // A category's page: the search field above 20 rules, filtering as if blanks and capitals
    // were not there; a page the core cannot give shows why.
    void platformForm_data()
    {
        // 20 and 21 sit on either side of the limit for the search field. The rows with a reason
        // expect a notice in place of tiles, although the bundle has 2 rules.
        QTest::addColumn<int>("rules");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("search");
        QTest::addColumn<QString>("notice");
        QTest::newRow("20 rules") << 20 << QString() << false << QString();
        QTest::newRow("21 rules") << 21 << QString() << true << QString();
        QTest::newRow("busy") << 2 << u"busy"_qs << false << texts()->rtRulesNeedTunnel();
        QTest::newRow("ffi error")
            << 2 << u"ffi_error"_qs << false << texts()->rtRulesUnavailable();
    }
    void platformForm()
    {
        QFETCH(int, rules);
        QFETCH(QString, reason);
        QFETCH(bool, search);
        QFETCH(QString, notice);
        RoutesRig rig;
        rig.core.setPolicyBundle(bundle(rules));
        // With no reason the core answers from the bundle; with one, the scripted result carries
        // that reason instead of the rules.
        if (!reason.isEmpty())
            rig.core.scriptResult(u"TavrinGetPolicyCategoryRules"_qs,
                                  QStringLiteral("{\"reason\":\"%1\"}").arg(reason));
        rig.signIn();
        PolicyCategory ads;
        ads.code = u"ads"_qs;
        ads.name = u"Ads"_qs;
        auto *screen = rig.push(new PolicyRulesScreen(rig.scope(), ads));
        // The page is fetched after the screen is built, so both its arrival and the end of
        // loading are awaited before anything is counted.
        QTRY_VERIFY(screen->page().has_value() && !screen->loading());
        QCOMPARE(screen->search()->isVisibleTo(screen), search);
        // A category's rules cannot be edited here: there is no add button, and the tiles below
        // hide their remove button.
        QCOMPARE(screen->addButton(), nullptr);
        if (!notice.isEmpty()) {
            QCOMPARE(screen->notice()->text(), notice);
            QVERIFY(screen->tiles().isEmpty());
            return;
        }
        QCOMPARE(screen->tiles().size(), rules);
        // The text is trimmed and lowered to "r1". It matches r1 and r10 to r19, so 11 values in
        // both the 20 and the 21 row; the filter works even where the field is hidden.
        screen->search()->setText(u"  R1"_qs);
        QCOMPARE(screen->query(), u"r1"_qs);
        for (const RuleTile *tile : screen->tiles())
            QVERIFY(tile->rule().value.contains(u"r1"));
        // Without this the loop above would pass on an empty result.
        QVERIFY(!screen->tiles().isEmpty());
        QVERIFY(!screen->tiles().at(0)->removeButton()->isVisibleTo(screen->tiles().at(0)));
    }

    // A long list builds one page of tiles and adds a page each time the reader scrolls to its
    // end; a search starts again from one page.
    void longListsGrowAsOneScrolls()
    {
        constexpr int page = PolicyRulesScreen::tilesPerPage;
        // Two full pages and a remainder of 5, so the tiles must grow from page to page * 2 and
        // then to page * 2 + 5, the last step being shorter than a page.
        const int rules = page * 2 + 5;
        RoutesRig rig;
        rig.core.setPolicyBundle(bundle(rules));
        rig.signIn();
        PolicyCategory ads;
        ads.code = u"ads"_qs;
        ads.name = u"Ads"_qs;
        auto *screen = rig.push(new PolicyRulesScreen(rig.scope(), ads));
        QTRY_VERIFY(screen->page().has_value() && !screen->loading());
        QCOMPARE(screen->tiles().size(), page);
        auto *scroll = screen->findChild<QScrollArea *>(u"policy_rules_scroll"_qs);
        QVERIFY(scroll);
        QScrollBar *bar = scroll->verticalScrollBar();
        int end = 0;
        // Each round scrolls to the current end once and expects one more page. `end` remembers
        // the old range, so the next round waits until the added tiles have made it longer;
        // scrolling earlier would not reach the new end.
        for (const int shown : {page * 2, rules}) {
            QTRY_VERIFY(bar->maximum() > end); // the added page is laid out
            end = bar->maximum();
            bar->setValue(end);
            QTRY_COMPARE(screen->tiles().size(), shown);
        }
        QTRY_VERIFY(bar->maximum() > end);
        // At the true end another scroll must add nothing, and the last tile is the last rule of
        // the bundle.
        bar->setValue(bar->maximum());
        QCOMPARE(screen->tiles().size(), rules);
        QCOMPARE(tileValues(screen).last(), QStringLiteral("r%1.ads.test").arg(rules - 1));
        // ".ads." occurs in every value, so all the rules match and the drop to one page comes
        // from the new search, not from the filter.
        screen->search()->setText(u".ads."_qs);
        QCOMPARE(screen->tiles().size(), page);
    }
};

QTEST_MAIN(TestPoliciesView)
#include "tst_policies_view.moc"
