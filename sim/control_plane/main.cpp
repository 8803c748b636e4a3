// Runs the simulated control plane on the client's built-in loopback addresses.
#include "control_plane_sim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// Parses the options, starts the listeners, creates the demo account and then serves until the
// event loop ends.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavrin-control-plane-sim"));

    QCommandLineParser parser;
    parser.addHelpOption();
    // The last argument is the default, so value(portOption) gives 18080 when the option is
    // absent.
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Primary port."),
                                        QStringLiteral("port"), QStringLiteral("18080"));
    const QCommandLineOption frontOption(QStringLiteral("front-port"),
                                         QStringLiteral("Front port."), QStringLiteral("port"),
                                         QStringLiteral("18081"));
    // Has no value name and is therefore a plain switch, read with isSet.
    const QCommandLineOption tlsOption(QStringLiteral("tls"),
                                       QStringLiteral("Serve HTTPS with the test certificate."));
    const QCommandLineOption emailOption(
        QStringLiteral("email"), QStringLiteral("Demo account e-mail."), QStringLiteral("email"),
        QStringLiteral("demo@tavrin.test"));
    const QCommandLineOption passwordOption(
        QStringLiteral("password"), QStringLiteral("Demo account password."),
        QStringLiteral("password"), QStringLiteral("demo-password"));
    parser.addOptions({portOption, frontOption, tlsOption, emailOption, passwordOption});
    // Ends the process itself after --help or on an unknown option, so the lines below see only
    // valid option names.
    parser.process(app);

    ControlPlaneSim sim;
    ControlPlaneSim::Options options;
    options.tls = parser.isSet(tlsOption);
    options.primaryPort = quint16(parser.value(portOption).toUInt());
    options.frontPorts = {quint16(parser.value(frontOption).toUInt())};
    // A failed start ends the program with exit code 1 before any account is created.
    if (!sim.start(options)) {
        QTextStream(stderr) << "cannot listen on 127.0.0.1:" << options.primaryPort << " and "
                            << options.frontPorts.value(0) << "\n";
        return 1;
    }
    const QString email = parser.value(emailOption);
    const QString password = parser.value(passwordOption);
    // The account is added after the ports are open but before exec() runs the event loop, so a
    // client that connects early still finds it.
    const QString accountId = sim.addEmailAccount(email, password);
    sim.seedDemoAccountData(accountId);

    QTextStream out(stdout);
    out << "control plane: " << sim.primaryBaseUrl() << "\n";
    for (const QString &front : sim.frontBaseUrls())
        out << "front: " << front << "\n";
    // A throwaway demo credential of a loopback simulator, printed so a person can sign in.
    out << "demo account: " << email << " / " << password << "\n";
    // exec() blocks, so text left in the stream's buffer would not appear while the simulator
    // runs.
    out.flush();
    return app.exec();
}
