/*
 * Collects the answers of a paged questionnaire in one state object and hands them on for applying
 * only from the last page. A click on a tile goes through answer() into m_state, and refresh()
 * then sets progress, tile marks, buttons and summary from that state, so the widgets are only a
 * view of it. The first question is built in the constructor and the rest in stages; code that
 * needs a later page calls finishBuild() first. _go() moves between pages, and _finish() runs the
 * applying as a coroutine, with m_applying and m_applied deciding what is still allowed meanwhile.
 */
#include "screens/onboarding/setup_wizard.h"

#include "l10n/app_localizations.h"
#include "screens/onboarding/choice_tile.h"
#include "screens/onboarding/wizard_progress_bar.h"
#include "screens/onboarding/wizard_summary_box.h"
#include "theme/theme.h"
#include "tunnel/dns_presets.h"
#include "util/async.h"
#include "widgets/content_box.h"
#include "widgets/divider.h"
#include "widgets/filled_button.h"
#include "widgets/icon_button.h"
#include "widgets/icons.h"
#include "widgets/keyboard_focus.h"
#include "widgets/kit_timings.h"
#include "widgets/label.h"
#include "widgets/navigator.h"
#include "widgets/page_view.h"
#include "widgets/staged_build.h"
#include "widgets/text_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int kCheckSize = 64;
constexpr int kRowIcon = 20;

// A column that scrolls when the window is too short for it, readable on wide windows; hidden
// inside `view` until the view shows it. It is placed before `content` is filled, so what goes in
// is styled once, where it stays.
QScrollArea *scrolling(QWidget *content, QWidget *view)
{
    auto *scroll = new QScrollArea(view);
    scroll->hide();
    // No Tab stop of its own: it scrolls to the control that takes the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, so long texts wrap; with the horizontal bar
    // off there would be no other way to reach their ends.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(new ContentBox(content, SetupWizard::contentMaxWidth));
    // QScrollArea::setWidget() turns on autofill for the widget it receives, so this has to come
    // after it; the wizard's own background then shows through.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->widget()->setAutoFillBackground(false);
    return scroll;
}

// Pixel ratio and layout direction are read from `on` at the moment of the call; the pixmap does
// not follow later changes.
QPixmap iconPixmap(const QWidget *on, const QString &name, const QColor &color, int size)
{
    return Icons::pixmap(name, color, size, on->devicePixelRatioF(), on->layoutDirection());
}
} // namespace

// Both references are kept for the life of the page, so the tunnel provider and the preference
// store must outlive it. The widgets start without a parent and get one when the layouts below
// take them in.
SetupWizard::SetupWizard(TunnelProvider &tunnel, PreferenceStore &preferences, QWidget *parent)
    : QWidget(parent)
    , m_tunnel(tunnel)
    , m_preferences(preferences)
    , m_close(new IconButton(QStringLiteral("close"), QString()))
    , m_title(new Label(QString(), Label::Style::titleLarge))
    , m_progress(new WizardProgressBar)
    , m_stepText(new Label(QString(), Label::Style::labelMedium, Label::Tone::muted))
    , m_buttonRow(new QWidget)
    , m_back(new TextButton)
    , m_skip(new TextButton)
    , m_next(new FilledButton)
{
    setObjectName(QStringLiteral("setup_wizard"));
    setAutoFillBackground(true);
    const Theme &theme = Theme::current();
    m_close->setObjectName(QStringLiteral("wizard_close"));
    m_title->setObjectName(QStringLiteral("wizard_title"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_stepText->setObjectName(QStringLiteral("wizard_step"));
    m_back->setObjectName(QStringLiteral("wizard_back"));
    m_skip->setObjectName(QStringLiteral("wizard_skip"));
    m_next->setObjectName(QStringLiteral("wizard_next"));

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("wizard_app_bar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(theme.spacing.sm, theme.spacing.sm, theme.spacing.lg,
                               theme.spacing.sm);
    barRow->setSpacing(theme.spacing.sm);
    barRow->addWidget(m_close);
    barRow->addWidget(m_title, 1);

    // The first question now, inside the view; the others and the summary a turn each, before
    // anyone gets there.
    m_pages = new PageView(
        SetupWizardState::pageCount,
        [this](int index, QWidget *view) {
            // The first request builds question 0, into `view` because m_pages may not be assigned
            // yet. Without it page(0) would find an empty list and a null m_build, and return
            // null.
            if (m_questions.isEmpty())
                buildQuestion(0, view);
            return page(index);
        },
        this);
    m_pages->setObjectName(QStringLiteral("wizard_pages"));
    m_pages->setSlideDuration(KitTimings::current().wizardPage);
    // The view reports the page it is on, so the state also follows when the change did not start
    // in _go().
    connect(m_pages, &PageView::pageChanged, this, [this](int index) {
        m_state.index = index;
        refresh();
    });

    auto *buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(theme.spacing.lg, theme.spacing.sm, theme.spacing.lg,
                                theme.spacing.lg);
    buttons->setSpacing(theme.spacing.sm);
    buttons->addWidget(m_back);
    buttons->addStretch(1);
    buttons->addWidget(m_skip);
    buttons->addWidget(m_next);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(m_progress);
    auto *stepRow = new QHBoxLayout;
    stepRow->setContentsMargins(theme.spacing.xl, theme.spacing.md, theme.spacing.xl, 0);
    stepRow->addWidget(m_stepText);
    column->addLayout(stepRow);
    // The pages get all the height left over by the bar, the progress, the step line and the
    // buttons.
    column->addWidget(m_pages, 1);
    column->addWidget(m_buttonRow);

    connect(m_close, &QAbstractButton::clicked, this, &SetupWizard::closePage);
    // Neither Back nor Skip checks its target: _go() refuses a page out of range.
    connect(m_back, &QAbstractButton::clicked, this, [this] { _go(m_state.index - 1); });
    // Skip moves on without an answer being required; the handler itself does not clear one given
    // earlier.
    connect(m_skip, &QAbstractButton::clicked, this, [this] { _go(m_state.index + 1); });
    // refresh() disables Next while the page has no answer; the click handler keeps to the same
    // rule.
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        if (m_state.answered(m_state.index))
            _go(m_state.index + 1);
    });
    // With autoDefault on, a focused QPushButton reacts to Enter as well as Space. The casts give
    // the list one element type, which the loop needs.
    for (QPushButton *button :
         {static_cast<QPushButton *>(m_back), static_cast<QPushButton *>(m_skip),
          static_cast<QPushButton *>(m_next)})
        button->setAutoDefault(true);

    orderTabs();
    // Focus given to the wizard lands on the first tile. Question 0 must exist by now, since at(0)
    // on an empty list is not allowed.
    setFocusProxy(m_questions.at(0).choices.at(0));
    retranslate();
    // retranslate() ends in refresh(), but returns early when no texts are available; this call
    // sets marks, progress and buttons in that case too.
    refresh();
    QList<StagedBuild::Stage> stages;
    // Each stage takes the number of questions built so far as its index, so the stages must run
    // in order: with question 0 present the first builds 1, the next 2, and so on up to
    // questionCount - 1.
    for (int i = 1; i < SetupWizardState::questionCount; ++i)
        stages.append([this] { buildQuestion(int(m_questions.size()), m_pages); });
    stages.append([this] { buildSummary(m_pages); });
    // m_build stays null until here, so finishBuild() does nothing if it is called earlier in the
    // constructor.
    m_build = new StagedBuild(stages, this);
}

SetupWizard::~SetupWizard() = default;

// Returns at once, with nothing shown, when `context` has no navigator. Otherwise the references
// are used for as long as the page is open, so they must stay valid until the task completes.
QCoro::Task<void> SetupWizard::show(QWidget *context, TunnelProvider &tunnel,
                                    PreferenceStore &preferences)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    auto pushing = navigator->push(new SetupWizard(tunnel, preferences, navigator));
    co_await std::move(pushing);
}

// It is const so that the getters can force the build. m_build is a QPointer and reads as null
// once the staged build is gone, which makes further calls harmless no-ops.
void SetupWizard::finishBuild() const
{
    // The stages build into the wizard; only the parts they add change.
    if (m_build)
        m_build->finish();
}

// An index at or past the questions built so far forces the rest of the build before the lookup.
// An index that is neither a question nor the summary gives null.
QWidget *SetupWizard::page(int index) const
{
    if (index >= m_questions.size())
        finishBuild();
    if (index >= 0 && index < m_questions.size())
        return m_questions.at(index).page;
    return index == SetupWizardState::summaryPage ? m_summary : nullptr;
}

// Builds the remaining pages if needed, as page() does; the summary and invalid indexes give an
// empty list.
QList<ChoiceTile *> SetupWizard::choices(int page) const
{
    if (page >= m_questions.size())
        finishBuild();
    return page >= 0 && page < m_questions.size() ? m_questions.at(page).choices
                                                  : QList<ChoiceTile *>();
}

// `index` must equal the current size of m_questions, because the new question is appended and
// later looked up by that index.
QWidget *SetupWizard::buildQuestion(int index, QWidget *view)
{
    const Theme &theme = Theme::current();
    // The DNS page has one tile for each preset key, the other questions have two: yes and no, or
    // their equivalents.
    const int choiceCount =
        index == SetupWizardState::dnsPage ? int(SetupWizardState::dnsPresetKeys().size()) : 2;
    Question question;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(theme.spacing.xl, theme.spacing.md, theme.spacing.xl,
                               theme.spacing.lg);
    column->setSpacing(theme.spacing.md);
    // Looked up by page number, so the order must match the page constants; the names go into the
    // object names of the page, its title and its tiles.
    const QStringList names{QStringLiteral("region"), QStringLiteral("wifi"),
                            QStringLiteral("autostart"), QStringLiteral("dns"),
                            QStringLiteral("auto_connect")};
    question.page = scrolling(content, view);
    question.page->setObjectName(QStringLiteral("wizard_page_") + names.at(index));
    question.title = new Label(QString(), Label::Style::headlineSmall);
    question.body = new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted);
    // Wrapped lines may run to the edge, and some glyphs reach a pixel past their advance.
    for (Label *text : {question.title, question.body}) {
        text->setWordWrap(true);
        text->setContentsMargins(2, 0, 2, 0);
    }
    column->addWidget(question.title);
    column->addWidget(question.body);
    column->addSpacing(theme.spacing.xs);
    for (int i = 0; i < choiceCount; ++i) {
        auto *tile = new ChoiceTile;
        tile->setObjectName(QStringLiteral("wizard_%1_choice_%2").arg(names.at(index)).arg(i));
        column->addWidget(tile);
        question.choices.append(tile);
        QVariant value;
        // A DNS answer is the preset's address, not its key. The lookup result is dereferenced
        // directly, so each key in dnsPresetKeys() has to resolve to a preset.
        if (index == SetupWizardState::dnsPage)
            value = DnsPresets::byKey(SetupWizardState::dnsPresetKeys().at(i))->address;
        else
            value = i == 0; // the first choice of a yes-or-no question is yes
        // values and choices grow together: entry i of one belongs to entry i of the other, and
        // refresh() relies on that to find the tile to mark.
        question.values.append(value);
        // Index and value are captured by copy, so each tile keeps its own answer after the loop
        // has moved on.
        connect(tile, &QAbstractButton::clicked, this,
                [this, index, value] { answer(index, value); });
    }
    column->addStretch(1);
    question.title->setObjectName(QStringLiteral("wizard_%1_title").arg(names.at(index)));
    m_questions.append(question);
    // Question 0 is built while the constructor is still running, and the constructor does these
    // steps for it later. Questions added afterwards have to catch up here with texts, marks and
    // tab order.
    if (index > 0) {
        if (const auto texts = AppLocalizations::current())
            translateQuestion(index, *texts);
        refresh();
        orderTabs();
    }
    return question.page;
}

QWidget *SetupWizard::buildSummary(QWidget *view)
{
    const Theme &theme = Theme::current();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(theme.spacing.xl, theme.spacing.lg, theme.spacing.xl,
                               theme.spacing.lg);
    column->setSpacing(theme.spacing.md);
    m_summaryScroll = scrolling(content, view);
    m_summaryScroll->setObjectName(QStringLiteral("wizard_page_summary"));
    m_check = new Label;
    m_check->setObjectName(QStringLiteral("wizard_done_check"));
    m_check->setFixedSize(kCheckSize, kCheckSize);
    column->addWidget(m_check, 0, Qt::AlignHCenter);
    m_doneTitle = new Label(QString(), Label::Style::headlineSmall);
    m_doneTitle->setObjectName(QStringLiteral("wizard_done_title"));
    m_doneTitle->setAlignment(Qt::AlignHCenter);
    m_doneTitle->setWordWrap(true);
    column->addWidget(m_doneTitle);
    m_doneBody = new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted);
    m_doneBody->setObjectName(QStringLiteral("wizard_done_body"));
    m_doneBody->setAlignment(Qt::AlignHCenter);
    m_doneBody->setWordWrap(true);
    column->addWidget(m_doneBody);

    auto *box = new WizardSummaryBox;
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(1, 1, 1, 1);
    // The rows have a container of their own, so refreshSummary() can empty m_rows without
    // touching the rest of the page.
    m_rowsBox = new QWidget;
    m_rows = new QVBoxLayout(m_rowsBox);
    m_rows->setContentsMargins(theme.spacing.lg, theme.spacing.xs, theme.spacing.lg,
                               theme.spacing.xs);
    m_rows->setSpacing(0);
    boxColumn->addWidget(m_rowsBox);
    column->addWidget(box);

    m_error = new Label(QString(), Label::Style::bodyMedium, Label::Tone::error);
    m_error->setObjectName(QStringLiteral("wizard_error"));
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);
    m_done = new FilledButton;
    m_done->setObjectName(QStringLiteral("wizard_done"));
    m_done->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(m_done);
    column->addStretch(1);

    // refreshSummary() takes a non-null m_summary as the sign that the summary's widgets exist, so
    // it is set only after they have been made.
    m_summary = m_summaryScroll;
    // A click cannot await the coroutine, so it is started detached, with a label.
    connect(m_done, &QAbstractButton::clicked, this,
            [this] { startDetached(_finish(), QStringLiteral("[setup_wizard] finish")); });
    m_done->setAutoDefault(true);
    // With no answers the row list is empty and equals the initial m_shownRows; the flag is what
    // makes the first fill happen all the same.
    m_rowsShown = false;
    refreshSummary();
    orderTabs();
    return m_summaryScroll;
}

// An empty result means not answered, which differs from an answer of no: publicWifi unset gives
// nullopt and marks no tile, while publicWifi = false gives QVariant(false) and marks the second
// one.
std::optional<QVariant> SetupWizard::currentAnswer(int page) const
{
    const SetupAnswers &a = m_state.answers;
    switch (page) {
    case SetupWizardState::regionPage:
        return a.restrictiveRegion ? std::optional<QVariant>(*a.restrictiveRegion) : std::nullopt;
    case SetupWizardState::wifiPage:
        return a.publicWifi ? std::optional<QVariant>(*a.publicWifi) : std::nullopt;
    case SetupWizardState::autostartPage:
        return a.autostart ? std::optional<QVariant>(*a.autostart) : std::nullopt;
    case SetupWizardState::dnsPage:
        return a.dnsUpstream ? std::optional<QVariant>(*a.dnsUpstream) : std::nullopt;
    case SetupWizardState::autoConnectPage:
        return a.autoConnect ? std::optional<QVariant>(*a.autoConnect) : std::nullopt;
    default:
        return std::nullopt;
    }
}

void SetupWizard::answer(int page, const QVariant &value)
{
    // Answers are frozen from the press of Done on, so the summary keeps showing what was handed
    // over. After a failure m_applying is false again and they can be changed.
    if (m_applying || m_applied)
        return;
    SetupAnswers &a = m_state.answers;
    switch (page) {
    case SetupWizardState::regionPage:
        a.restrictiveRegion = value.toBool();
        break;
    case SetupWizardState::wifiPage:
        a.publicWifi = value.toBool();
        break;
    case SetupWizardState::autostartPage:
        a.autostart = value.toBool();
        break;
    case SetupWizardState::dnsPage:
        a.dnsUpstream = value.toString();
        break;
    case SetupWizardState::autoConnectPage:
        a.autoConnect = value.toBool();
        break;
    default:
        return;
    }
    refresh();
}

// Moves to `page`, or does nothing if it is out of range or answers are being applied.
void SetupWizard::_go(int page)
{
    if (page < 0 || page >= SetupWizardState::pageCount || m_applying)
        return;
    // The target page, m_error and m_done may not be built yet, and the lines below use them.
    finishBuild();
    // The state moves before refresh(), which reads the current page from m_state.index.
    m_state._go(page);
    // A message left from an earlier failed attempt disappears when the summary is entered again.
    if (page == SetupWizardState::summaryPage)
        m_error->hide();
    refresh();
    m_pages->slideToPage(page);
    // A page the view shows for the first time has just moved into it.
    orderTabs();
    // The focus moves to the page shown: its first choice, or Done on the summary.
    QWidget *first = page == SetupWizardState::summaryPage
                         ? static_cast<QWidget *>(m_done)
                         : static_cast<QWidget *>(m_questions.at(page).choices.at(0));
    // The proxy moves along with the page, so that focus given to the wizard later does not go to
    // a tile on a hidden page.
    setFocusProxy(first);
    first->setFocus(Qt::OtherFocusReason);
}

// Has to run again whenever a page is added. Until buildSummary() has run m_summary is null, so
// the list handed over can contain a null entry.
void SetupWizard::orderTabs()
{
    // Reading order: the cross, the page shown (the others are hidden), then the buttons below.
    QList<QWidget *> reading{m_close};
    for (const Question &question : std::as_const(m_questions))
        reading.append(question.page);
    reading.append({m_summary, m_back, m_skip, m_next});
    orderFocus(reading);
}

// Brings the widgets in line with m_state. It may run before all pages exist: it covers the
// questions built so far, and later ones call it when they are added.
void SetupWizard::refresh()
{
    const int index = m_state.index;
    const bool summary = index == SetupWizardState::summaryPage;
    // The page number counts from zero, so the first page already shows one part of pageCount and
    // the last one a full bar.
    m_progress->setValue(qreal(index + 1) / SetupWizardState::pageCount);
    m_stepText->setVisible(!summary);
    m_buttonRow->setVisible(!summary);
    m_back->setVisible(index > 0);
    m_next->setEnabled(m_state.answered(index));
    for (int page = 0; page < m_questions.size(); ++page) {
        const std::optional<QVariant> current = currentAnswer(page);
        const Question &question = m_questions.at(page);
        // If Wi-Fi was answered no, the current value is false and the tile values are {true,
        // false}, so the second tile is marked and the first cleared. Without an answer both are
        // cleared.
        for (int i = 0; i < question.choices.size(); ++i)
            question.choices.at(i)->setMarked(current && *current == question.values.at(i));
    }
    // The third page has index 2 and reads as step 3. On the summary the number is held at
    // questionCount, though the line is hidden there.
    if (const auto texts = AppLocalizations::current())
        m_stepText->setText(texts->wizardStep(std::min(index + 1, SetupWizardState::questionCount),
                                              SetupWizardState::questionCount));
    refreshSummary();
}

// Fills the summary for its two states, review before applying and done after it. It does nothing
// until the page is built and texts are available.
void SetupWizard::refreshSummary()
{
    const auto texts = AppLocalizations::current();
    if (!texts || !m_summary)
        return;
    const Theme &theme = Theme::current();
    m_check->setVisible(m_applied);
    m_check->setPixmap(
        iconPixmap(m_check, QStringLiteral("check"), theme.colors.primary, kCheckSize));
    m_doneTitle->setText(m_applied ? texts->wizardDoneTitle() : texts->wizardReviewTitle());
    m_doneBody->setText(m_applied ? texts->wizardDoneBody() : texts->wizardReviewBody());
    m_done->setText(texts->wizardDone());
    m_done->setAccessibleName(m_done->text());
    // Done cannot be pressed again while the answers are being applied; the refresh at the end of
    // _finish() enables it.
    m_done->setEnabled(!m_applying);

    const QList<SetupSummaryRow> rows = m_state._summary(*texts);
    // refresh() comes here on every answer and page change, so the rows are rebuilt only if they
    // differ. Changes the comparison cannot see, such as the theme colour of the icons, need
    // m_rowsShown set to false first.
    if (m_rowsShown && rows == m_shownRows)
        return;
    m_rowsShown = true;
    m_shownRows = rows;
    // takeAt() hands over the layout item, and deleting the item does not delete its widget, so
    // both are deleted here.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (rows.isEmpty()) {
        auto *none = new Label(m_applied ? texts->wizardDoneBody() : texts->wizardReviewEmpty(),
                               Label::Style::bodySmall, Label::Tone::muted);
        none->setObjectName(QStringLiteral("wizard_summary_empty"));
        none->setWordWrap(true);
        none->setContentsMargins(0, theme.spacing.md, 0, theme.spacing.md);
        m_rows->addWidget(none);
        return;
    }
    for (int i = 0; i < rows.size(); ++i) {
        const SetupSummaryRow &row = rows.at(i);
        // Dividers stand only between rows: three rows get two.
        if (i > 0)
            m_rows->addWidget(new Divider);
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("wizard_summary_row_") + row.icon);
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, theme.spacing.md, 0, theme.spacing.md);
        h->setSpacing(theme.spacing.md);
        auto *icon = new Label;
        icon->setFixedSize(kRowIcon, kRowIcon);
        icon->setPixmap(iconPixmap(icon, row.icon, theme.muted(), kRowIcon));
        auto *title = new Label(row.title, Label::Style::bodyMedium);
        title->setWordWrap(true);
        auto *value = new Label(row.answer, Label::Style::bodyMedium, Label::Tone::primary);
        value->setObjectName(QStringLiteral("wizard_summary_answer"));
        QFont strong = value->font();
        strong.setBold(true);
        value->setFont(strong);
        value->setWordWrap(true);
        // Trailing alignment puts the answer at the right edge in left-to-right layouts and
        // mirrors it in right-to-left ones.
        value->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        h->addWidget(icon, 0, Qt::AlignTop);
        // Title and answer have the same stretch and share the width beside the icon; both wrap.
        h->addWidget(title, 1);
        h->addWidget(value, 1);
        m_rows->addWidget(line);
    }
}

void SetupWizard::retranslate()
{
    const auto texts = AppLocalizations::current();
    if (!texts)
        return;
    m_title->setText(texts->wizardTitle());
    m_close->setToolTip(texts->close());
    m_close->setAccessibleName(texts->close());
    m_back->setText(texts->wizardBack());
    m_skip->setText(texts->wizardSkip());
    m_next->setText(texts->wizardNext());
    m_back->setAccessibleName(m_back->text());
    m_skip->setAccessibleName(m_skip->text());
    m_next->setAccessibleName(m_next->text());

    for (int page = 0; page < m_questions.size(); ++page)
        translateQuestion(page, *texts);
    // The rows carry texts of the language: built again.
    m_rowsShown = false;
    // The step line and the summary's titles and button are not set above; refresh() renews them,
    // the latter through refreshSummary().
    refresh();
}

// The question must already be in m_questions, and choiceTexts needs at least as many entries as
// the question has tiles, in the order buildQuestion() made them: yes before no.
void SetupWizard::translateQuestion(int page, const AppLocalizations &texts)
{
    using Texts = std::pair<QString, QString>;
    QList<Texts> choiceTexts;
    Texts head;
    switch (page) {
    case SetupWizardState::regionPage:
        head = {texts.wizardRegionTitle(), texts.wizardRegionBody()};
        choiceTexts = {{texts.wizardRegionRestrictive(), texts.wizardRegionRestrictiveHint()},
                       {texts.wizardRegionStandard(), texts.wizardRegionStandardHint()}};
        break;
    case SetupWizardState::wifiPage:
        head = {texts.wizardWifiTitle(), texts.wizardWifiBody()};
        choiceTexts = {{texts.wizardWifiYes(), {}}, {texts.wizardWifiNo(), {}}};
        break;
    case SetupWizardState::autostartPage:
        head = {texts.wizardAutostartTitle(), texts.wizardAutostartBody()};
        choiceTexts = {{texts.wizardAutostartYes(), {}}, {texts.wizardAutostartNo(), {}}};
        break;
    case SetupWizardState::dnsPage:
        head = {texts.wizardDnsTitle(), texts.wizardDnsBody()};
        // This is the same key list buildQuestion() walks, so label i lands on the tile holding
        // the address of preset i.
        for (const QString &key : SetupWizardState::dnsPresetKeys())
            choiceTexts.append(Texts(SetupWizardState::dnsPresetLabel(texts, key), QString()));
        break;
    default:
        head = {texts.wizardAutoConnectTitle(), texts.wizardAutoConnectBody()};
        choiceTexts = {{texts.wizardAutoConnectYes(), {}}, {texts.wizardAutoConnectNo(), {}}};
        break;
    }
    Question &question = m_questions[page];
    question.title->setText(head.first);
    question.body->setText(head.second);
    for (int i = 0; i < question.choices.size(); ++i)
        question.choices.at(i)->setTexts(choiceTexts.at(i).first, choiceTexts.at(i).second);
}

void SetupWizard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::StyleChange) {
        // The row icons are pixmaps already coloured from the theme, so the rows have to be built
        // again even if their texts are unchanged.
        m_rowsShown = false;
        refreshSummary();
    }
}

void SetupWizard::closePage()
{
    Navigator *navigator = Navigator::of(parentWidget());
    // Pops only while the wizard is the page on top; otherwise the pop would close some other
    // page.
    if (navigator && navigator->currentPage() == this)
        navigator->pop();
}

// What a press of Done does depends on the state: nothing while applying, close once applied,
// otherwise apply. After a failure another press hands over the answers as they are then.
QCoro::Task<void> SetupWizard::_finish()
{
    if (m_applying)
        co_return;
    if (m_applied) {
        closePage();
        co_return;
    }
    // The cross still works during applying, so the wizard may be destroyed while the coroutine is
    // suspended.
    QPointer<SetupWizard> self(this);
    // Set before the first suspension, so that a second press, a new answer or a page change is
    // already refused while the await is pending.
    m_applying = true;
    m_error->hide();
    refreshSummary();
    const auto texts = AppLocalizations::current();
    // The applying gets its own copy of the answers, which does not depend on the wizard staying
    // alive.
    auto answers = std::make_shared<const SetupAnswers>(m_state.answers);
    auto applying = SetupWizardState::_finish(m_tunnel, m_preferences, answers, texts);
    const std::optional<SetupStepFailure> failure = co_await std::move(applying);
    // If the page is gone no member may be touched any more; the local variables live in the
    // coroutine frame and remain valid.
    if (!self)
        co_return;
    m_applying = false;
    if (failure) {
        m_error->setText(texts->wizardApplyFailed(failure->step, failure->message));
        m_error->show();
        refreshSummary();
        // Done was disabled during applying and so could not keep the focus. It can take it back
        // only after refreshSummary() has enabled it.
        m_done->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    m_applied = true;
    // With nothing answered the row list is empty before and after, so only this reset replaces
    // the review text in the box with the done text.
    m_rowsShown = false;
    refreshSummary();
    // As after a failure, Done gets the focus back, so the next key press on it closes the page.
    m_done->setFocus(Qt::OtherFocusReason);
}
