#include "widgets/bottom_sheet.h"

#include "theme/theme.h"
#include "util/shared_outcome.h"
#include "widgets/focus_within.h"
#include "widgets/kit_timings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

struct BottomSheet::State
{
    SharedOutcome<QVariant> result;
};

namespace {
constexpr int kTopMargin = 48;
constexpr int kMaxWidth = 640;
constexpr int kHandleArea = 28;
} // namespace

// The panel: paints the rounded sheet and the drag handle, and turns a drag into the sheet's
// offset.
class SheetPanel final : public QWidget
{
public:
    explicit SheetPanel(BottomSheet *sheet)
        : QWidget(sheet)
        , m_sheet(sheet)
    {
        setObjectName(QStringLiteral("bottom_sheet_panel"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = theme.radii.sheet;
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, r), r, r);
        p.fillPath(path, theme.card);
        p.setPen(QPen(theme.divider, 1));
        p.drawPath(path);
        const QRectF handle((width() - 32) / 2.0, 12, 32, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(theme.colors.onSurfaceVariant, 0.4));
        p.drawRoundedRect(handle, 2, 2);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressY = event->globalPosition().y();
        m_dragging = true;
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_dragging)
            return;
        m_sheet->m_dragOffset = qMax(0, int(event->globalPosition().y() - m_pressY));
        m_sheet->place();
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (!m_dragging)
            return;
        m_dragging = false;
        // Pulled down by a quarter of its height: dismissed; else it springs back.
        if (m_sheet->m_dragOffset > height() / 4) {
            m_sheet->close();
        } else {
            m_sheet->m_dragOffset = 0;
            m_sheet->place();
        }
    }

private:
    BottomSheet *m_sheet;
    qreal m_pressY = 0;
    bool m_dragging = false;
};

BottomSheet::BottomSheet(QWidget *window, QWidget *content)
    : QWidget(window)
    , m_state(std::make_shared<State>())
    , m_window(window)
    , m_panel(new SheetPanel(this))
    , m_scroll(new QScrollArea(m_panel))
    , m_content(content)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("bottom_sheet"));
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, kHandleArea, 0, 0);
    column->setSpacing(0);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No stop of its own between the sheet's controls; it follows the focus as it moves.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(content);
    // setWidget() turns the fill on; the sheet paints its own surface.
    content->setAutoFillBackground(false);
    column->addWidget(m_scroll);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { setShown(v.toReal()); });
    window->installEventFilter(this);
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this,
                           [this](QWidget *, QWidget *now) { keepFocusInside(now); });
}

bool BottomSheet::focusNextPrevChild(bool next)
{
    // Round the sheet's own controls only; the focus chain runs through the whole window.
    return moveFocusWithin(this, next);
}

void BottomSheet::keepFocusInside(QWidget *now)
{
    if (m_closing || !m_opened || !now || now == this || isAncestorOf(now) ||
        now->window() != window())
        return;
    // Only the sheet on top guards the focus; one opened over this one has it.
    for (const BottomSheet *other :
         parentWidget()->findChildren<BottomSheet *>(Qt::FindDirectChildrenOnly)) {
        if (other != this && !other->m_closing && other->isAncestorOf(now))
            return;
    }
    QWidget *inside = m_content->focusProxy() ? m_content->focusProxy() : m_content;
    if (!(inside->focusPolicy() & Qt::TabFocus))
        inside = this;
    inside->setFocus(Qt::OtherFocusReason);
}

BottomSheet::~BottomSheet()
{
    // Going away moves the focus: that is no focus to take back.
    disconnect(m_focusWatch);
    m_state->result.setValue(QVariant());
}

QWidget *BottomSheet::prepare(QWidget *anchor)
{
    auto *content = new QWidget;
    new BottomSheet(anchor->window(), content); // owned by the window until closed
    return content;
}

QCoro::Task<QVariant> BottomSheet::open(QWidget *anchor, QWidget *content)
{
    QWidget *window = anchor->window();
    BottomSheet *sheet = BottomSheet::of(content);
    if (!sheet || sheet->m_content != content || sheet->m_opened)
        sheet = new BottomSheet(window, content); // owned by the window until closed
    sheet->m_opened = true;
    const auto state = sheet->m_state;
    sheet->setGeometry(window->rect());
    // Placed before it is shown: the content is laid out once, at the panel's own width.
    sheet->setShown(0);
    sheet->show();
    sheet->raise();
    sheet->setFocus();
    content->setFocus();
    sheet->animateTo(1, {});
    const QVariant result = co_await state->result;
    co_return result;
}

BottomSheet *BottomSheet::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *sheet = qobject_cast<BottomSheet *>(const_cast<QWidget *>(w)))
            return sheet;
    }
    return nullptr;
}

void BottomSheet::close(const QVariant &result)
{
    if (m_closing)
        return;
    m_closing = true;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_window)
        m_window->removeEventFilter(this);
    // The caller hears the answer at once; the slide down is only the look.
    auto state = m_state;
    animateTo(0, [this] { deleteLater(); });
    state->result.setValue(result);
}

int BottomSheet::panelHeight() const
{
    const int available = qMax(120, height() - kTopMargin);
    const int width = qMin(this->width(), kMaxWidth);
    m_content->ensurePolished();
    const int wanted = m_content->hasHeightForWidth() ? m_content->heightForWidth(width)
                                                      : m_content->sizeHint().height();
    const int contentHeight = qMax(wanted, m_content->minimumHeight());
    // A scroll bar only when the content is taller than the room; otherwise it would narrow the
    // content, which then wraps onto more lines than the height was measured for.
    const bool fits = contentHeight + kHandleArea <= available;
    m_scroll->setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    return qMin(available, contentHeight + kHandleArea);
}

void BottomSheet::place()
{
    const int w = qMin(width(), kMaxWidth);
    const int h = panelHeight();
    const int y = height() - int(h * m_shown) + m_dragOffset;
    m_panel->setGeometry((width() - w) / 2, y, w, h);
    update();
}

void BottomSheet::setShown(qreal t)
{
    m_shown = t;
    place();
}

void BottomSheet::animateTo(qreal target, std::function<void()> done)
{
    m_animation->stop();
    m_animation->disconnect(SIGNAL(finished()));
    m_animation->setDuration(int(KitTimings::current().sheetSlide.count()));
    m_animation->setEasingCurve(target > m_shown ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(target);
    if (done)
        connect(m_animation, &QVariantAnimation::finished, this, std::move(done));
    m_animation->start();
}

bool BottomSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize) {
        setGeometry(m_window->rect());
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void BottomSheet::paintEvent(QPaintEvent *)
{
    QColor scrim = Theme::current().scrim;
    scrim.setAlphaF(scrim.alphaF() * m_shown);
    QPainter(this).fillRect(rect(), scrim);
}

void BottomSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BottomSheet::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        close();
}
