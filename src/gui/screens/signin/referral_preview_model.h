#pragma once

#include "controlplane/records/referral_preview.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

// How long the invite-code field waits after the last change before it asks for a preview.
struct ReferralPreviewTimings
{
    std::chrono::milliseconds previewDelay{600};
};

// When the invite-code field asks for a discount preview and which answer it shows: one request
// per pause in typing (600 ms after the last change, none below four characters), and only an
// answer that still belongs to the code in the input.
class ReferralPreviewModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReferralPreviewModel)

public:
    // Asks the control plane for the preview of a code; none when it cannot say.
    using PreviewSource = std::function<QCoro::Task<std::optional<ReferralPreview>>(QString code)>;

    explicit ReferralPreviewModel(PreviewSource source, ReferralPreviewTimings timings = {},
                                  QObject *parent = nullptr);

    // Every change of the input, typed or pasted.
    void onChanged(const QString &text);

    const std::optional<ReferralPreview> &preview() const { return m_preview; }
    // The code the shown preview belongs to ("" without one).
    QString previewCode() const { return m_previewCode; }
    // Whether the discount line is shown: a preview with a discount.
    bool showsDiscount() const { return m_preview && m_preview->discountBps > 0; }

signals:
    void changed();

private:
    QCoro::Task<void> fetch(QString code);

    PreviewSource m_source;
    QTimer m_timer;
    QString m_pendingCode;
    QString m_currentCode;
    std::optional<ReferralPreview> m_preview;
    QString m_previewCode;
};
