/*
 * Delays, sends and filters the preview requests for a typed code. onChanged() restarts a
 * single-shot timer, the timer starts fetch(), and fetch() stores the answer and emits changed().
 * Requests under way are not cancelled; a late answer is dropped by comparing its code with
 * m_currentCode.
 */
#include "screens/signin/referral_preview_model.h"

#include "screens/signin/referral_code.h"
#include "util/async.h"

#include <QPointer>

ReferralPreviewModel::ReferralPreviewModel(PreviewSource source, ReferralPreviewTimings timings,
                                           QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(timings.previewDelay);
    connect(&m_timer, &QTimer::timeout, this,
            [this] { startDetached(fetch(m_pendingCode), QStringLiteral("referral preview")); });
}

void ReferralPreviewModel::onChanged(const QString &text)
{
    m_timer.stop();
    const QString code = ReferralCode::normalized(text);
    m_currentCode = code;
    // Codes are compared in normalized form, so going from "abcd" to "ABCD" keeps the preview. Any
    // other code drops it at once, before a new answer is there.
    if (m_preview && code != m_previewCode) {
        m_preview.reset();
        m_previewCode.clear();
        emit changed();
    }
    if (code.size() >= 4) {
        m_pendingCode = code;
        m_timer.start();
    }
}

QCoro::Task<void> ReferralPreviewModel::fetch(QString code)
{
    // The object can be destroyed during the wait, so after co_await members are reached only
    // through this guarded pointer.
    QPointer<ReferralPreviewModel> self(this);
    auto request = m_source(code);
    std::optional<ReferralPreview> answer = co_await std::move(request);
    // The field may be gone, or the input may hold another code by now.
    if (!self || self->m_currentCode != code)
        co_return;
    // An empty answer is stored as well, which leaves no discount to show.
    self->m_preview = answer;
    self->m_previewCode = code;
    emit self->changed();
}
