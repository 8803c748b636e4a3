#pragma once

#include "screens/signin/referral_preview_model.h"

#include <QWidget>

class Label;
class QAction;
class LabeledField;
class TextButton;

// The optional invite-code input of the sign-up forms: folded into a link at first, it checks
// the code's form and shows the discount the control plane previews for it.
class ReferralCodeField final : public QWidget
{
    Q_OBJECT

public:
    ReferralCodeField(ReferralPreviewModel::PreviewSource previewSource,
                      ReferralPreviewTimings timings = {}, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ReferralCodeField)

    // The typed code as the forms send it: trimmed and upper-cased, "" when empty.
    QString code() const;
    QString text() const;
    void setText(const QString &text);
    // Runs the validator; an empty field passes.
    bool validate();
    void setInputEnabled(bool enabled);
    bool isExpanded() const { return m_expanded; }
    void expand();

    LabeledField *field() const { return m_field; }
    TextButton *link() const { return m_link; }
    // The discount line, or "" while none is shown.
    QString discountText() const;
    ReferralPreviewModel &model() { return m_model; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void refreshPreview();

    ReferralPreviewModel m_model;
    TextButton *m_link;
    LabeledField *m_field;
    QWidget *m_discount;
    Label *m_discountText;
    QAction *m_gift;
    bool m_expanded = false;
};
