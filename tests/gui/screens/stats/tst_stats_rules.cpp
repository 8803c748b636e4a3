/*
 * Checks the usage screen's calculations with plain values, with no widget and no network.
 * Table-driven tests cover byte labels, quota figures and server names; two direct tests cover the
 * ranking and the geometry of the chart. The inputs sit at the edges of the rules, such as zero,
 * the largest 64-bit value and the warning limit.
 */
#include "stats/node_ranking.h"
#include "stats/quota_figures.h"
#include "stats/sparkline_geometry.h"
#include "stats/usage_format.h"

#include <QTest>

#include <limits>

// The usage screen's rules without widgets: byte labels, the quota card's figures, the
// per-server order and the chart's bars.
class TstStatsRules final : public QObject
{
    Q_OBJECT

private slots:
    void formatBytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << qint64(-5) << "0 B";
        QTest::newRow("zero") << qint64(0) << "0 B";
        // Values below 10 get two decimals, those from 10 to below 100 get one and larger ones
        // none; bytes follow the same rule as the bigger units.
        QTest::newRow("one byte") << qint64(1) << "1.00 B";
        QTest::newRow("999 bytes") << qint64(999) << "999 B";
        // The unit changes at 1024 and not at 1000, so four digits are possible.
        QTest::newRow("1023 bytes") << qint64(1023) << "1023 B";
        QTest::newRow("1 KB") << qint64(1024) << "1.00 KB";
        QTest::newRow("1.5 KB") << qint64(1536) << "1.50 KB";
        // 10239 / 1024 is about 9.999. The number of decimals is chosen before rounding, so the
        // text is 10.00 and not 10.0.
        QTest::newRow("9.999 KB rounds up, two decimals") << qint64(10239) << "10.00 KB";
        QTest::newRow("10 MB") << qint64(10485760) << "10.0 MB";
        QTest::newRow("100 GB") << qint64(100) * 1024 * 1024 * 1024 << "100 GB";
        // TB is the last unit, so larger amounts grow in digits instead of moving to a new one.
        QTest::newRow("1024 TB stays in TB")
            << qint64(1024) * 1024 * 1024 * 1024 * 1024 << "1024 TB";
        // The maximum is 2^63 - 1; divided by 2^40 it rounds to 2^23, which is 8388608.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "8388608 TB";
    }
    void formatBytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(UsageFormat::_formatBytes(bytes), text);
    }

    void quota_data()
    {
        QTest::addColumn<qint64>("used");
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<bool>("unlimited");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<bool>("warning");
        // A remaining amount of -1 means that there is no quota; total and fraction are then 0
        // however much was used.
        QTest::newRow("no quota") << qint64(5000) << qint64(-1) << true << qint64(0) << 0.0
                                  << false;
        // The limit is inclusive: 900 / (900 + 100) is exactly 0.9 and already warns.
        QTest::newRow("90 % warns")
            << qint64(900) << qint64(100) << false << qint64(1000) << 0.9 << true;
        QTest::newRow("89.9 % does not")
            << qint64(899) << qint64(101) << false << qint64(1000) << 0.899 << false;
        // Zero remaining is a real quota, unlike -1. The total is 0 too, so the fraction has to be
        // set to 0 without dividing.
        QTest::newRow("nothing of nothing is a quota")
            << qint64(0) << qint64(0) << false << qint64(0) << 0.0 << false;
        QTest::newRow("used up") << qint64(1000) << qint64(0) << false << qint64(1000) << 1.0
                                 << true;
        // Adding 10 to the largest value would overflow a signed integer; the total is held at the
        // maximum instead, and the fraction comes out as 1.
        QTest::newRow("no wrap near the limit")
            << std::numeric_limits<qint64>::max() << qint64(10) << false
            << std::numeric_limits<qint64>::max() << 1.0 << true;
    }
    void quota()
    {
        QFETCH(qint64, used);
        QFETCH(qint64, remaining);
        QFETCH(bool, unlimited);
        QFETCH(qint64, total);
        QFETCH(double, fraction);
        QFETCH(bool, warning);
        UsageReport report;
        // The report holds only the used and the remaining amount; QuotaFigures derives the total
        // from their sum.
        report.totalBytes = used;
        report.quotaRemaining = remaining;
        const QuotaFigures figures = QuotaFigures::of(report);
        QCOMPARE(figures.unlimited, unlimited);
        QCOMPARE(figures.total, total);
        QVERIFY2(qAbs(figures.fraction - fraction) < 1e-9,
                 qPrintable(QString::number(figures.fraction)));
        QCOMPARE(figures.warning, warning);
    }

    // Twenty-five servers: the twenty with most traffic, largest first, the largest bar full.
    void nodesRankedAndCut()
    {
        QList<UsageByNode> nodes;
        // Server i carries 101 * i bytes in ascending order, so merely cutting the list would keep
        // the wrong end. Sorted and cut to twenty, it runs from n24 down to n5.
        for (int i = 0; i < 25; ++i) {
            UsageByNode node;
            node.nodeId = u"n"_qs + QString::number(i);
            node.bytesUp = i;
            node.bytesDown = 100 * i;
            nodes.append(node);
        }
        const QList<UsageByNode> top = NodeRanking::top(nodes);
        QCOMPARE(top.size(), 20);
        QCOMPARE(top.first().nodeId, u"n24"_qs);
        QCOMPARE(top.last().nodeId, u"n5"_qs);
        const qint64 largest = NodeRanking::totalOf(top.first());
        QCOMPARE(NodeRanking::barFraction(top.first(), largest), 1.0);
        // The second server has 101 * 23 bytes against 101 * 24, and the common factor cancels
        // out.
        QCOMPARE(NodeRanking::barFraction(top.at(1), largest), 23.0 / 24.0);
        // A largest value of 0 occurs when no server had traffic; the bar is then empty and
        // nothing is divided by zero.
        QCOMPARE(NodeRanking::barFraction(top.first(), 0), 0.0);
        QVERIFY(NodeRanking::top({}).isEmpty());
    }

    void nodeNames_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("name");
        QTest::newRow("host and region") << "de1.tavrin.test"
                                         << "n1"
                                         << "DE"
                                         << "de1.tavrin.test · DE";
        // Without a host name the id takes its place, and the region still follows.
        QTest::newRow("no host") << ""
                                 << "n1"
                                 << "DE"
                                 << "n1 · DE";
        // An empty region drops the separator as well, so no dot is left at the end.
        QTest::newRow("no region") << "de1.tavrin.test"
                                   << "n1"
                                   << ""
                                   << "de1.tavrin.test";
    }
    void nodeNames()
    {
        QFETCH(QString, host);
        QFETCH(QString, id);
        QFETCH(QString, region);
        QFETCH(QString, name);
        UsageByNode node;
        node.hostname = host;
        node.nodeId = id;
        node.region = region;
        QCOMPARE(NodeRanking::nameOf(node), name);
    }

    void sparkline()
    {
        const QSizeF canvas(100, 80);
        QVERIFY(SparklineGeometry::bars({}, canvas).isEmpty());
        // With no traffic at all there is no peak to scale by, so the result is an empty list and
        // not a row of minimal bars.
        QVERIFY(SparklineGeometry::bars({0, 0, 0}, canvas).isEmpty());
        // One busy day at full height; the quiet days one unit tall, inside the canvas.
        const QList<QRectF> bars = SparklineGeometry::bars({0, 40, 0, 0}, canvas);
        QCOMPARE(bars.size(), 4);
        // Four values share a width of 100, so each gets a slot of 25: a bar of 20 with 2.5 free
        // on both sides. The peak of 40 fills the height of 80.
        QCOMPARE(bars.at(1), QRectF(25 + 2.5, 0, 20, 80));
        // A day without traffic still gets a height of 1, and y is 80 - 1 = 79 because y grows
        // downwards.
        QCOMPARE(bars.at(0), QRectF(2.5, 79, 20, 1));
        for (const QRectF &bar : bars)
            QVERIFY(QRectF(QPointF(0, 0), canvas).contains(bar));
        const QList<QRectF> half = SparklineGeometry::bars({10, 20}, canvas);
        // Two values give slots of 50 with bars 40 wide and a margin of 5. 10 is half of the peak
        // 20, so the bar is 40 high and starts at y = 40.
        QCOMPARE(half.at(0), QRectF(5, 40, 40, 40));
    }
};

// The guiless main creates no GUI application, so a widget added to these tests could not run
// here.
QTEST_GUILESS_MAIN(TstStatsRules)
#include "tst_stats_rules.moc"
