#include "support/log_redaction.h"

#include <QRegularExpression>

QString redactLogLine(const QString &line)
{
    static const QRegularExpression bearer(QStringLiteral(R"((bearer\s+)[A-Za-z0-9._~+/=-]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // A key whose name holds one of the words, then a separator, then a quoted or bare value.
    static const QRegularExpression keyed(
        QStringLiteral(R"((["']?[A-Za-z0-9_.-]*(?:psk|pre_?shared|token|secret|password|passwd|)"
                       R"(passphrase|private_?key|api_?key|authorization|cookie)[A-Za-z0-9_.-]*)"
                       R"(["']?\s*[:=]\s*)("[^"]*"|'[^']*'|[^\s,;&}\]]+))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = line;
    out.replace(bearer, QStringLiteral("\\1***"));
    out.replace(keyed, QStringLiteral("\\1\"***\""));
    return out;
}
