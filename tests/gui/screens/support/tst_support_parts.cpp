#include "support/screenshot.h"

#include "l10n/app_localizations.h"
#include "screens/support/multi_line_field.h"
#include "screens/support/pull_to_refresh.h"
#include "screens/support/status_chip.h"
#include "screens/support/ticket_row.h"
#include "theme/theme.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QWheelEvent>

class TestSupportParts final : public QObject
{
    Q_OBJECT

    static void wheel(QWidget *viewport, int up, quint64 at)
    {
        QWheelEvent event(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, up), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        event.setTimestamp(at);
        QCoreApplication::sendEvent(viewport, &event);
    }

private slots:
    void initTestCase() { ScreenshotVariant{}.apply(); }

    void statusChips_data()
    {
        const auto t = AppLocalizations::current();
        const ColorScheme &c = Theme::current().colors;
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("color");
        QTest::newRow("open") << QStringLiteral("open") << t->ticketStatusOpen() << c.primary;
        QTest::newRow("pending") << QStringLiteral("pending") << t->ticketStatusPending()
                                 << c.tertiary;
        QTest::newRow("resolved") << QStringLiteral("resolved") << t->ticketStatusResolved()
                                  << c.secondary;
        QTest::newRow("closed") << QStringLiteral("closed") << t->ticketStatusClosed()
                                << Theme::current().muted();
        QTest::newRow("unknown, as received")
            << QStringLiteral("awaiting_reply") << QStringLiteral("awaiting_reply")
            << Theme::current().muted();
    }
    void statusChips()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(QColor, color);
        StatusChip chip;
        chip.setStatus(status);
        QCOMPARE(chip.text(), label);
        QCOMPARE(StatusChip::colorFor(status, Theme::current()), color);
        QVERIFY(chip.sizeHint().width() > chip.fontMetrics().horizontalAdvance(label));
    }

    void titlesKeepToTwoLines()
    {
        const QFont font = Theme::current().type.titleSmall;
        const QString shortText = QStringLiteral("Cannot connect");
        QCOMPARE(TicketRow::elideToLines(shortText, font, 300, 2), shortText);
        const QString longText = QStringLiteral("word ").repeated(60).trimmed();
        const QString cut = TicketRow::elideToLines(longText, font, 200, 2);
        QVERIFY(cut.endsWith(u'\u2026'));
        QVERIFY(cut.size() < longText.size());
        QTextLayout layout(cut, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(200);
            ++lines;
        }
        layout.endLayout();
        QCOMPARE(lines, 2);
        SupportTicketSummary untitled;
        untitled.number = 17;
        QCOMPARE(TicketRow::titleFor(untitled), QStringLiteral("#17"));
    }

    void fieldGrowsBetweenItsLines()
    {
        MultiLineField field(1, 5, 5000);
        field.resize(300, field.height());
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        const int one = field.height();
        field.setPlainText(QStringLiteral("a\nb\nc"));
        QTRY_VERIFY(field.height() > one);
        const int three = field.height();
        field.setPlainText(QStringLiteral("a\n").repeated(20));
        QTRY_VERIFY(field.height() > three);
        const int most = field.height();
        field.setPlainText(QStringLiteral("a\n").repeated(40));
        QTest::qWait(10);
        QCOMPARE(field.height(), most);
        // A paste past the limit keeps what fits.
        MultiLineField small(1, 2, 10);
        small.insertPlainText(QStringLiteral("0123456789abc"));
        QCOMPARE(small.text(), QStringLiteral("0123456789"));
    }

    void pullGestures()
    {
        QScrollArea area;
        auto *content = new QWidget;
        content->setMinimumHeight(2000);
        area.setWidget(content);
        area.resize(300, 300);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        PullToRefresh pull(&area);
        QSignalSpy pulled(&pull, &PullToRefresh::pulled);
        QWidget *viewport = area.viewport();

        // Two notches, a pause, two more: no pull; three in a row: one.
        wheel(viewport, 120, 1000);
        wheel(viewport, 120, 1100);
        wheel(viewport, 120, 1100 + PullToRefresh::quietMs + 1);
        wheel(viewport, 120, 1600);
        QCOMPARE(pulled.size(), 0);
        wheel(viewport, 120, 1700);
        QCOMPARE(pulled.size(), 1);

        // Away from the top, scrolling up only scrolls.
        area.verticalScrollBar()->setValue(500);
        for (quint64 at : {3000, 3050, 3100, 3150})
            wheel(viewport, 120, at);
        QCOMPARE(pulled.size(), 1);
        area.verticalScrollBar()->setValue(0);

        // A drag down from the top: short does nothing, long enough pulls on release.
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(50, 20));
        QTest::mouseMove(viewport, QPoint(50, 20 + PullToRefresh::dragDistance - 10));
        QTest::mouseRelease(viewport, Qt::LeftButton, {},
                            QPoint(50, 20 + PullToRefresh::dragDistance - 10));
        QCOMPARE(pulled.size(), 1);
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(50, 20));
        QMouseEvent move(QEvent::MouseMove, QPointF(50, 20 + PullToRefresh::dragDistance),
                         viewport->mapToGlobal(QPointF(50, 20 + PullToRefresh::dragDistance)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, {},
                            QPoint(50, 20 + PullToRefresh::dragDistance));
        QCOMPARE(pulled.size(), 2);

        pull.setEnabled(false);
        for (quint64 at : {5000, 5050, 5100})
            wheel(viewport, 120, at);
        QCOMPARE(pulled.size(), 2);
    }
};

QTEST_MAIN(TestSupportParts)
#include "tst_support_parts.moc"
