/*
 * Lets the user enter a rule, pick its verdict and list, and save it through the policy provider.
 * The constructor lays out the fields and fills them from the rule being replaced, if there is
 * one. Enter goes through requestSave, which drops the call while m_busy is set; save then reads
 * the form, asks about a conflict, awaits the provider and ends in close or in an inline error.
 * The editor can be destroyed while save is suspended, so save checks that it still exists before
 * touching members again.
 */
#include "screens/routes/rule_editor.h"

#include "screens/routes/policy_edits.h"

#include "l10n/app_localizations.h"
#include "routing/policy_provider.h"
#include "routing/policy_view_rules.h"
#include "screens/routes/policy_edits.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/chip.h"
#include "widgets/dialogs.h"
#include "widgets/flow_layout.h"
#include "widgets/kit_dialog.h"
#include "widgets/label.h"
#include "widgets/segmented_button.h"
#include "widgets/snack_bar_host.h"
#include "widgets/text_field.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// The order is shared with the segments: retranslate labels them in this order, and verdict()
// turns the selected index back into one of these strings. Index 1 is the direct segment and gives
// "bypass". A new order here needs the same order in setLabels, or another verdict than the one
// shown would be saved.
const QStringList kVerdicts{QStringLiteral("tunnel"), QStringLiteral("bypass"),
                            QStringLiteral("block")};
} // namespace

// A rule to replace decides the list, and the list argument is then ignored. The initialiser of
// m_list reads m_replace, so m_replace must stay declared before m_list in the class: members are
// initialised in declaration order.
RuleEditor::RuleEditor(PolicyProvider &policy, QString list, std::optional<PersonalRule> replace,
                       QWidget *parent)
    : QWidget(parent)
    , m_policy(policy)
    , m_replace(std::move(replace))
    , m_list(m_replace ? m_replace->list : std::move(list))
    , m_lists(policy.userLists())
    , m_value(new TextField)
    , m_actionLabel(new Label({}, Label::Style::labelLarge))
    , m_verdicts(new SegmentedButton({QString(), QString(), QString()}))
    , m_listLabel(new Label({}, Label::Style::labelLarge))
    , m_hint(new Label({}, Label::Style::bodySmall, Label::Tone::muted))
    , m_error(new Label({}, Label::Style::bodySmall, Label::Tone::error))
{
    setObjectName(QStringLiteral("rule_editor"));
    m_value->setObjectName(QStringLiteral("rule_editor_value"));
    m_value->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase |
                                 Qt::ImhNoPredictiveText);
    m_value->setText(m_replace ? m_replace->domain : QString());
    m_verdicts->setObjectName(QStringLiteral("rule_editor_verdict"));
    // A new rule starts as bypass. For an action that is not in kVerdicts indexOf gives -1, which
    // also falls back to index 1.
    const qsizetype chosen = kVerdicts.indexOf(m_replace ? m_replace->action : u"bypass"_qs);
    m_verdicts->setSelectedIndex(chosen < 0 ? 1 : int(chosen));
    m_hint->setWordWrap(true);
    m_hint->setObjectName(QStringLiteral("rule_editor_hint"));
    m_error->setObjectName(QStringLiteral("rule_editor_error"));
    m_error->setWordWrap(true);
    m_error->hide();

    const Spacing &s = Theme::current().spacing;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s.sm);
    column->addWidget(m_value);
    column->addWidget(m_error);
    column->addSpacing(s.xs);
    column->addWidget(m_actionLabel);
    column->addWidget(m_verdicts);
    auto *chipBox = new QWidget;
    auto *flow = new FlowLayout(chipBox, s.sm, s.sm);
    flow->setContentsMargins(0, 0, 0, 0);
    // With fewer than two lists m_chips stays empty and m_list keeps its starting value. Otherwise
    // chip i stands for entry i of m_lists, which the click handler and retranslate both rely on.
    if (m_lists.size() >= 2) {
        for (const QString &name : std::as_const(m_lists)) {
            auto *chip = new Chip(name);
            chip->setObjectName(QStringLiteral("rule_editor_list_") +
                                (name.isEmpty() ? QStringLiteral("default") : name));
            chip->setCheckable(true);
            chip->setChecked(name == m_list);
            // A click flips a checkable button, so clicking the chosen chip would leave it
            // unchecked. Setting the chips from m_list again keeps the chosen one checked and
            // clears the others. setChecked does not emit clicked, so the loop does not call this
            // handler again.
            connect(chip, &QAbstractButton::clicked, this, [this, name] {
                m_list = name;
                for (int i = 0; i < m_chips.size(); ++i)
                    m_chips.at(i)->setChecked(m_lists.at(i) == m_list);
            });
            flow->addWidget(chip);
            m_chips.append(chip);
        }
    }
    // In the layout either way, so the editor owns them even when there is no list to choose.
    column->addWidget(m_listLabel);
    column->addWidget(chipBox);
    if (m_lists.size() < 2) {
        m_listLabel->hide();
        chipBox->hide();
    }
    column->addWidget(m_hint);
    connect(m_value, &QLineEdit::returnPressed, this, &RuleEditor::requestSave);
    retranslate();
}

QString RuleEditor::verdict() const
{
    // An index outside the list, such as -1 for no selection, yields "bypass" instead of an
    // out-of-range read.
    return kVerdicts.value(m_verdicts->selectedIndex(), QStringLiteral("bypass"));
}

void RuleEditor::requestSave()
{
    if (m_busy)
        return;
    startDetached(save(), QStringLiteral("[rules] save"));
}

QCoro::Task<void> RuleEditor::save()
{
    QPointer<RuleEditor> self(this);
    const QString value = m_value->text().trimmed();
    // A field that is blank after trimming counts as giving up: the dialog closes unsaved and the
    // provider is not called.
    if (value.isEmpty()) {
        close(false);
        co_return;
    }
    // The verdict and list are copied before the first suspension, so a click on another segment
    // or chip while the save runs does not alter what is stored.
    const QString verdict = this->verdict();
    const QString list = m_list;
    const auto texts = AppLocalizations::of(this);
    m_busy = true;
    const QList<PersonalRule> conflicts = m_policy.conflictsWith(value, verdict, list, m_replace);
    if (!conflicts.isEmpty() && texts) {
        const PersonalRule &other = conflicts.first();
        ConfirmDialogTexts ask{
            texts->rtConflictTitle(),
            texts->rtConflictBody(value, PolicyViewRules::userListTitle(other.list, *texts),
                                  PolicyViewRules::verdictLabel(other.action, *texts)),
            texts->rtConflictSaveAnyway(), texts->cancel()};
        QCoro::Task<bool> asking = confirmDialog(this, ask);
        const bool confirmed = co_await std::move(asking);
        // The question may have outlived the editor. Without this check the code below would use a
        // deleted object.
        if (!self)
            co_return;
        if (!confirmed) {
            close(false);
            co_return;
        }
    }
    PolicyProvider::Result result;
    try {
        if (m_replace) {
            QCoro::Task<PolicyProvider::Result> replacing =
                m_policy.replacePersonalRule(*m_replace, value, verdict, list);
            result = co_await std::move(replacing);
        } else {
            QCoro::Task<PolicyProvider::Result> adding =
                m_policy.addPersonalRule(value, verdict, list);
            result = co_await std::move(adding);
        }
    } catch (...) {
        if (!self)
            co_return;
        // The dialog is about to close, so the failure is reported on the screen under it when
        // that is still alive, and on the editor otherwise.
        reportFailedPolicySave(m_context ? m_context.data() : this, m_policy,
                               QStringLiteral("[rules] save"));
        close(false);
        co_return;
    }
    if (!self)
        co_return;
    // Cleared before the duplicate branch, which leaves the dialog open: otherwise requestSave
    // would ignore the next try.
    m_busy = false;
    if (result == u"duplicate") {
        if (texts)
            setError(texts->rtRuleDuplicate());
        m_value->setFocus();
        co_return;
    }
    close(true);
}

// Sets the flags before finishing the dialog, so saved() already has its final value for whoever
// reacts to the finish. Outside a KitDialog only the flags change.
void RuleEditor::close(bool saved)
{
    m_busy = false;
    m_saved = saved;
    if (KitDialog *dialog = KitDialog::of(this))
        dialog->finish(saved);
}

// The line and the field's error state change together; an empty text hides the one and clears the
// other.
void RuleEditor::setError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
    m_value->setError(!text.isEmpty());
}

void RuleEditor::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_value->setPlaceholderText(texts->rtRuleValueHint());
    m_value->setAccessibleName(texts->rtRuleValueHint());
    m_actionLabel->setText(texts->rtRuleAction());
    m_verdicts->setLabels({texts->rtViaVpn(), texts->rtDirect(), texts->rtBlock()});
    m_listLabel->setText(texts->rtRuleList());
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setText(PolicyViewRules::userListTitle(m_lists.at(i), *texts));
    m_hint->setText(texts->rtRuleHint());
}

void RuleEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    retranslate();
}

void RuleEditor::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
