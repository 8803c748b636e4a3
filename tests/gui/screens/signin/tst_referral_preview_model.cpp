/*
 * Tests the model behind the invite-code preview: when it asks for a code, which answers it keeps
 * and when it drops them. The tests feed it input through `onChanged` and give it a
 * `ScriptedPreviews` as its source, which logs each request and can hold the answers back. Most
 * checks rest on the 30 ms pause: waits shorter than it show that nothing has been asked yet,
 * longer ones that nothing more will be.
 */
#include "screens/signin/referral_preview_model.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>

#include <map>

using namespace std::chrono_literals;

namespace {
// A preview source whose answers the test releases one by one.
struct ScriptedPreviews
{
    QStringList asked;
    std::map<QString, ReferralPreview> answers;
    // Answers are held until the test lets them go.
    bool hold = false;
    // The highest request number that may be answered while `hold` is set, counting from 1.
    int released = 0;

    ReferralPreviewModel::PreviewSource source()
    {
        return [this](QString code) {
            return answer(std::move(code));
        };
    }
    // The request is logged before any waiting, so `asked` shows it while its answer is still
    // held. The coroutine uses this object until it ends, so the object must outlive held answers.
    QCoro::Task<std::optional<ReferralPreview>> answer(QString code)
    {
        asked.append(code);
        const int ticket = asked.size();
        // Each request waits for its own number: `released` = 1 lets the first go on and keeps the
        // second waiting until it is 2. The poll needs a running event loop, which the test's
        // waits provide.
        while (hold && released < ticket) {
            QTimer tick;
            tick.start(1ms);
            co_await tick;
        }
        const auto found = answers.find(code);
        if (found == answers.end())
            co_return std::nullopt;
        co_return found->second;
    }
};

// The two figures are set independently, so a test can make them disagree.
ReferralPreview discount(qint64 bps, double pct)
{
    ReferralPreview preview;
    preview.discountBps = bps;
    preview.discountPct = pct;
    return preview;
}

constexpr auto kDelay = 30ms;
} // namespace

class TestReferralPreviewModel final : public QObject
{
    Q_OBJECT

private slots:
    void typingQuicklySendsOneRequestAfterThePause()
    {
        ScriptedPreviews previews;
        previews.answers[QStringLiteral("ABCDEF")] = discount(1000, 10);
        ReferralPreviewModel model(previews.source(), {kDelay});
        QString typed;
        for (QChar c : QStringLiteral("abcdef")) {
            typed += c;
            model.onChanged(typed);
            // 5 ms between keys is well within the 30 ms pause, so each key must start the pause
            // anew.
            QTest::qWait(5);
        }
        QVERIFY(previews.asked.isEmpty());
        QTRY_COMPARE(previews.asked, QStringList{QStringLiteral("ABCDEF")});
        QTRY_VERIFY(model.showsDiscount());
        QCOMPARE(model.previewCode(), QStringLiteral("ABCDEF"));
        // Twice the pause is enough for a second request to appear if one were pending.
        QTest::qWait(kDelay.count() * 2);
        QCOMPARE(previews.asked.size(), 1);
    }

    void shortCodesSendNothing()
    {
        ScriptedPreviews previews;
        ReferralPreviewModel model(previews.source(), {kDelay});
        model.onChanged(QStringLiteral("abc"));
        // Five characters as typed but three once trimmed, so it is still too short to ask about.
        model.onChanged(QStringLiteral(" abc "));
        QTest::qWait(kDelay.count() * 3);
        QVERIFY(previews.asked.isEmpty());
    }

    void staleAnswerIsDropped()
    {
        ScriptedPreviews previews;
        previews.hold = true;
        previews.answers[QStringLiteral("ABCD")] = discount(500, 5);
        previews.answers[QStringLiteral("ABCDE")] = discount(1500, 15);
        ReferralPreviewModel model(previews.source(), {kDelay});
        model.onChanged(QStringLiteral("abcd"));
        QTRY_COMPARE(previews.asked.size(), 1);
        // The input changes while the answer for "ABCD" is on its way.
        model.onChanged(QStringLiteral("abcde"));
        // Lets only the answer for "ABCD" through. The 10 ms wait is shorter than the pause, so
        // that answer arrives before "ABCDE" is even asked for, and the model must still show
        // nothing.
        previews.released = 1;
        QTest::qWait(kDelay.count() / 3);
        QVERIFY(!model.preview());
        QTRY_COMPARE(previews.asked.size(), 2);
        QCOMPARE(previews.asked.last(), QStringLiteral("ABCDE"));
        previews.released = 2;
        QTRY_VERIFY(model.preview());
        QCOMPARE(model.preview()->discountPct, 15.0);
        QCOMPARE(model.previewCode(), QStringLiteral("ABCDE"));
    }

    void changingTheCodeHidesThePreviewAtOnce()
    {
        ScriptedPreviews previews;
        previews.answers[QStringLiteral("ABCD")] = discount(500, 5);
        ReferralPreviewModel model(previews.source(), {kDelay});
        model.onChanged(QStringLiteral("ABCD"));
        QTRY_VERIFY(model.showsDiscount());
        // Attached once the discount is showing, so the single change counted at the end is the
        // hiding. The retyped " abcd " must not add one.
        QSignalSpy changed(&model, &ReferralPreviewModel::changed);
        // Trimming and case make no new code.
        model.onChanged(QStringLiteral(" abcd "));
        QVERIFY(model.showsDiscount());
        model.onChanged(QStringLiteral("ABC"));
        QVERIFY(!model.preview());
        QCOMPARE(model.previewCode(), QString());
        QCOMPARE(changed.size(), 1);
    }

    void answersWithoutDiscountShowNothing_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<qint64>("bps");
        QTest::newRow("zero basis points") << true << qint64(0);
        QTest::newRow("no answer") << false << qint64(0);
    }
    // Having an answer and having a discount are different things: an answer of zero is kept as a
    // preview but not shown as a discount. Both rows must report exactly one change.
    void answersWithoutDiscountShowNothing()
    {
        QFETCH(bool, answered);
        QFETCH(qint64, bps);
        ScriptedPreviews previews;
        // Zero basis points with 25 percent shows that the basis points decide whether there is a
        // discount.
        if (answered)
            previews.answers[QStringLiteral("ABCD")] = discount(bps, 25);
        ReferralPreviewModel model(previews.source(), {kDelay});
        QSignalSpy changed(&model, &ReferralPreviewModel::changed);
        model.onChanged(QStringLiteral("ABCD"));
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(model.preview().has_value(), answered);
        QVERIFY(!model.showsDiscount());
    }

    void answerAfterTheFieldIsGoneIsDropped()
    {
        ScriptedPreviews previews;
        previews.hold = true;
        previews.answers[QStringLiteral("ABCD")] = discount(500, 5);
        auto model = std::make_unique<ReferralPreviewModel>(previews.source(),
                                                            ReferralPreviewTimings{kDelay});
        model->onChanged(QStringLiteral("ABCD"));
        QTRY_COMPARE(previews.asked.size(), 1);
        // The model goes while its request is still held, and the answer is released only
        // afterwards. Resuming must not touch the destroyed model.
        model.reset();
        previews.released = 1;
        QTest::qWait(20);
        // A pending timer dies with the field: no further request.
        auto second = std::make_unique<ReferralPreviewModel>(previews.source(),
                                                             ReferralPreviewTimings{kDelay});
        second->onChanged(QStringLiteral("WXYZ"));
        // Destroyed before its pause is over, so "WXYZ" must never be asked for and the count
        // stays at 1.
        second.reset();
        QTest::qWait(kDelay.count() * 2);
        QCOMPARE(previews.asked.size(), 1);
    }
};

// The model needs an event loop for its timers but no widgets, so no GUI application is created.
QTEST_GUILESS_MAIN(TestReferralPreviewModel)
#include "tst_referral_preview_model.moc"
