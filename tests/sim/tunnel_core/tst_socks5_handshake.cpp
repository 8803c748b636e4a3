/*
 * Table-driven tests that feed byte strings to the two static SOCKS5 parsing functions and compare
 * the decoded result. Qt Test runs each `_data` slot before the slot it is named after, then calls
 * that slot once per row. Rows hold hex text, which `bytes()` turns into raw input. Many rows are
 * cut-off prefixes of a message, pinning how many more bytes the parser asks for at each stage.
 */
#include "socks5_handshake.h"

#include <QTest>

#include <string>

using Verdict = Socks5Handshake::Verdict;

namespace {
// The conversion goes by size, so embedded 00 bytes survive. `fromHex` skips characters that are
// not hex digits, so a typo in a row changes the input without an error.
std::string bytes(const QByteArray &hex)
{
    return QByteArray::fromHex(hex).toStdString();
}
} // namespace

class TestSocks5Handshake final : public QObject
{
    Q_OBJECT

private slots:
    void greeting_data()
    {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<int>("missing");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("noAuthentication");
        QTest::newRow("nothing yet") << QByteArray() << 2 << false << false;
        // `missing` covers only what is known to be needed so far: one byte for the count here,
        // then three once the next row supplies a count of 03.
        QTest::newRow("count still missing") << QByteArray("05") << 1 << false << false;
        QTest::newRow("methods still missing") << QByteArray("0503") << 3 << false << false;
        QTest::newRow("no authentication offered") << QByteArray("05020200") << 0 << true << true;
        QTest::newRow("only a password method") << QByteArray("050102") << 0 << true << false;
        QTest::newRow("no methods") << QByteArray("0500") << 0 << true << false;
        // Zero missing together with `valid` false means rejection; unfinished rows are also not
        // valid but ask for more.
        QTest::newRow("version 4") << QByteArray("0401") << 0 << false << false;
    }

    void greeting()
    {
        QFETCH(QByteArray, received);
        QFETCH(int, missing);
        QFETCH(bool, valid);
        QFETCH(bool, noAuthentication);
        const auto greeting = Socks5Handshake::readGreeting(bytes(received));
        QCOMPARE(int(greeting.missing), missing);
        QCOMPARE(greeting.valid, valid);
        QCOMPARE(greeting.offersNoAuthentication, noAuthentication);
    }

    void request_data()
    {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<int>("missing");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<quint32>("ipv4");
        QTest::addColumn<int>("port");
        QTest::newRow("head missing")
            << QByteArray("050100") << 1 << Verdict::incomplete << 0u << 0;
        QTest::newRow("IPv4 address missing")
            << QByteArray("05010001") << 4 << Verdict::incomplete << 0u << 0;
        QTest::newRow("port missing")
            << QByteArray("050100017f000001") << 2 << Verdict::incomplete << 0u << 0;
        // Address and port arrive in network byte order: 1f90 is 0x1F90, or 8080.
        QTest::newRow("IPv4 connect")
            << QByteArray("050100017f0000011f90") << 0 << Verdict::connect << 0x7F000001u << 8080;
        QTest::newRow("name length missing")
            << QByteArray("05010003") << 1 << Verdict::incomplete << 0u << 0;
        QTest::newRow("name missing")
            << QByteArray("0501000309") << 9 << Verdict::incomplete << 0u << 0;
        QTest::newRow("localhost")
            << QByteArray("0501000309") + QByteArray("localhost").toHex() + "0050" << 0
            << Verdict::connect << 0x7F000001u << 80;
        QTest::newRow("IPv4 literal as a name")
            << QByteArray("0501000309") + QByteArray("127.0.0.2").toHex() + "0051" << 0
            << Verdict::connect << 0x7F000002u << 81;
        // The length 0b is 11 characters. The verdict is still `connect`, with address 0 marking a
        // name that gave no IPv4 address.
        QTest::newRow("other name is not looked up")
            << QByteArray("050100030b") + QByteArray("example.com").toHex() + "0050" << 0
            << Verdict::connect << 0u << 80;
        QTest::newRow("empty name")
            << QByteArray("05010003000050") << 0 << Verdict::connect << 0u << 80;
        // Refused after the four head bytes, without asking for the address.
        QTest::newRow("IPv6 refused at once")
            << QByteArray("05010004") << 0 << Verdict::addressNotSupported << 0u << 0;
        // Command 02 gets no verdict until the last two port bytes arrive.
        QTest::newRow("BIND read whole, then refused")
            << QByteArray("050200017f000001") << 2 << Verdict::incomplete << 0u << 0;
        QTest::newRow("BIND") << QByteArray("050200017f0000010050") << 0
                              << Verdict::commandNotSupported << 0x7F000001u << 80;
        QTest::newRow("version 4") << QByteArray("04010001") << 0 << Verdict::invalid << 0u << 0;
    }

    void request()
    {
        QFETCH(QByteArray, received);
        QFETCH(int, missing);
        QFETCH(Verdict, verdict);
        QFETCH(quint32, ipv4);
        QFETCH(int, port);
        const auto request = Socks5Handshake::readRequest(bytes(received));
        QCOMPARE(int(request.missing), missing);
        QCOMPARE(request.verdict, verdict);
        // In incomplete rows the address and port are only fillers, so they are not compared.
        if (verdict != Verdict::incomplete) {
            QCOMPARE(request.ipv4, ipv4);
            QCOMPARE(int(request.port), port);
        }
    }
};

QTEST_GUILESS_MAIN(TestSocks5Handshake)
#include "tst_socks5_handshake.moc"
