/*
 * Compares the kit's label with a plain QLabel, in measurements and in painted pixels, over many
 * texts, styles and layouts. A row describes one case, and the test sets up both labels from it,
 * lets the plain one borrow the font and palette of the other, gives them the same size and
 * renders them on equal backgrounds. Some rows then change the text after a first paint, to see
 * that nothing of the old text is left. The order of the setup matters, since later steps read
 * what earlier ones have settled.
 */
#include "theme/apply_theme.h"
#include "theme/tavrin_theme.h"
#include "widgets/label.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

namespace {
const QString kLong =
    QStringLiteral("A much longer line of text that wraps over several lines at the narrow widths");
const QString kPersian = QStringLiteral(u"اتصال به سرور امن برقرار شد و ترافیک شما رمزگذاری "
                                        u"می‌شود");
const QString kMixed = QStringLiteral(u"Server «هلند ۲» in Amsterdam answers in 42 ms again");

// What a row can vary besides text, style and size. The defaults are those of a fresh QLabel
// without a frame, so a row names only the fields in which it differs.
struct Look
{
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false;
    bool elided = false;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    int margin = 0;
    // Negative leaves the indent to QLabel, which uses none for a label without a frame.
    int indent = -1;
    QMargins contents;
    bool enabled = true;
};

// The image takes its size from the widget and is filled with one fixed colour, so two pictures
// can differ only by what the labels paint.
QImage picture(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xf4, 0xf1, 0xe8));
    // Leaving out DrawWindowBackground keeps the widget from painting its own background over the
    // fill.
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}
} // namespace

// Lets the type travel through a test column, which stores its values as QVariant.
Q_DECLARE_METATYPE(Look)
Q_DECLARE_METATYPE(Label::Style)
Q_DECLARE_METATYPE(Label::Tone)

class TstLabel final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { applyTheme(tavrinLightTheme(Theme::defaultAccent())); }

    // A label measures and paints its plain text as QLabel does, pixel for pixel; `later`, when
    // given, replaces the text after a first paint.
    void plainTextLooksAsQLabelDraws_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Label::Style>("style");
        QTest::addColumn<Label::Tone>("tone");
        QTest::addColumn<Look>("look");
        QTest::addColumn<QSize>("size"); // height 0: the height for the width
        QTest::addColumn<QString>("later");
        using S = Label::Style;
        using T = Label::Tone;
        const QString one = QStringLiteral("Connected to Amsterdam");
        QTest::newRow("one line") << one << S::bodyMedium << T::normal << Look{} << QSize(220, 30)
                                  << QString();
        QTest::newRow("centred, headline")
            << one << S::headlineSmall << T::primary << Look{.alignment = Qt::AlignCenter}
            << QSize(330, 51) << QString();
        QTest::newRow("bottom right, trailing space")
            << QStringLiteral("Ends in a space ") << S::labelSmall << T::muted
            << Look{.alignment = Qt::AlignRight | Qt::AlignBottom} << QSize(181, 37) << QString();
        QTest::newRow("wider than its box")
            << kLong << S::bodyLarge << T::error << Look{} << QSize(120, 24) << QString();
        QTest::newRow("wrapped") << kLong << S::bodyMedium << T::normal << Look{.wrap = true}
                                 << QSize(151, 0) << QString();
        QTest::newRow("wrapped, centred")
            << kLong << S::titleMedium << T::good
            << Look{.alignment = Qt::AlignHCenter | Qt::AlignTop, .wrap = true} << QSize(173, 0)
            << QString();
        QTest::newRow("wrapped, box too short")
            << kLong << S::bodyMedium << T::normal << Look{.wrap = true} << QSize(140, 33)
            << QString();
        QTest::newRow("margins and indent") << kLong << S::bodySmall << T::warning
                                            << Look{.alignment = Qt::AlignLeft | Qt::AlignTop,
                                                    .wrap = true,
                                                    .margin = 5,
                                                    .indent = 11,
                                                    .contents = {3, 2, 7, 4}}
                                            << QSize(190, 0) << QString();
        QTest::newRow("line breaks")
            << QStringLiteral("First line\nsecond line\r\nthird") << S::bodyMedium << T::normal
            << Look{.alignment = Qt::AlignRight | Qt::AlignVCenter} << QSize(160, 70) << QString();
        QTest::newRow("empty") << QString() << S::bodyMedium << T::normal << Look{}
                               << QSize(100, 20) << QString();
        QTest::newRow("disabled") << one << S::labelLarge << T::muted << Look{.enabled = false}
                                  << QSize(200, 24) << QString();
        // Base for the right-to-left rows. The copies made from it are changed between rows, which
        // is harmless to earlier rows because each has stored its own copy.
        const Look rtl{.direction = Qt::RightToLeft};
        QTest::newRow("Persian") << kPersian << S::bodyMedium << T::normal << rtl << QSize(360, 28)
                                 << QString();
        Look rtlWrapped = rtl;
        rtlWrapped.wrap = true;
        QTest::newRow("Persian, wrapped")
            << kPersian << S::bodyLarge << T::normal << rtlWrapped << QSize(141, 0) << QString();
        rtlWrapped.alignment = Qt::AlignHCenter | Qt::AlignTop;
        QTest::newRow("Persian, wrapped, centred")
            << kPersian << S::titleSmall << T::primary << rtlWrapped << QSize(163, 0) << QString();
        QTest::newRow("mixed scripts, wrapped") << kMixed << S::bodyMedium << T::normal
                                                << Look{.wrap = true} << QSize(130, 0) << QString();
        QTest::newRow("Persian in a left-to-right window")
            << kPersian << S::bodySmall << T::muted << Look{.wrap = true} << QSize(150, 0)
            << QString();
        QTest::newRow("elided") << kLong << S::bodyMedium << T::normal << Look{.elided = true}
                                << QSize(140, 22) << QString();
        Look rtlElided = rtl;
        rtlElided.elided = true;
        QTest::newRow("Persian, elided")
            << kPersian << S::bodyMedium << T::normal << rtlElided << QSize(150, 22) << QString();
        QTest::newRow("new text after a paint")
            << one << S::bodyMedium << T::normal << Look{.wrap = true} << QSize(150, 60) << kLong;
        // The shortened line of the first text must not survive, as "Short" fits the width whole.
        QTest::newRow("shorter text after eliding")
            << kLong << S::bodyMedium << T::normal << Look{.elided = true} << QSize(140, 22)
            << QStringLiteral("Short");
    }

    // Sets up the pair, settles the size, compares the hints and then the pictures. With `later`
    // given, the last part is done once for each text.
    void plainTextLooksAsQLabelDraws()
    {
        QFETCH(QString, text);
        QFETCH(Label::Style, style);
        QFETCH(Label::Tone, tone);
        QFETCH(Look, look);
        QFETCH(QSize, size);
        QFETCH(QString, later);

        Label label(text, style, tone);
        QLabel plain;
        // An elided label shows what QLabel shows of the elided line.
        const auto plainText = [&](const QString &t) {
            // The dots depend on the label's font and inner width, so this is right only after the
            // label has been polished and given its width.
            plain.setText(look.elided ? label.fontMetrics().elidedText(t, Qt::ElideRight,
                                                                       label.contentsRect().width())
                                      : t);
        };
        for (QLabel *l : {static_cast<QLabel *>(&label), &plain}) {
            l->setLayoutDirection(look.direction);
            l->setAlignment(look.alignment);
            l->setWordWrap(look.wrap);
            l->setMargin(look.margin);
            l->setIndent(look.indent);
            l->setContentsMargins(look.contents);
            l->setEnabled(look.enabled);
        }
        label.setElided(look.elided);
        // Polishing settles the font and palette from the style sheet; the plain label copies them
        // afterwards, and would otherwise get unfinished ones.
        label.ensurePolished();
        plain.setTextFormat(Qt::PlainText);
        plain.setFont(label.font());
        plain.ensurePolished();
        plain.setPalette(label.palette());
        // The width has to be in place before the text is elided to it. A height of 0 only marks
        // "to be computed", so 1 stands in for it until then.
        label.resize(size.width(), qMax(size.height(), 1));
        plainText(text);
        // For the row of 151 by 0 the plain label tells how high its text is at 151, and both
        // labels get that height.
        if (size.height() == 0)
            size.setHeight(plain.heightForWidth(size.width()));
        label.resize(size);
        plain.resize(size);

        // An elided row is left out, since the plain label holds the shortened line and so
        // measures a different text.
        if (!look.elided) {
            QCOMPARE(label.sizeHint(), plain.sizeHint());
            QCOMPARE(label.minimumSizeHint(), plain.minimumSizeHint());
            // Besides the row's own width this tries none at all, a narrow one that forces many
            // lines, and a generous one.
            for (int w : {0, 60, size.width(), 400})
                QCOMPARE(label.heightForWidth(w), plain.heightForWidth(w));
        }
        QImage shown = picture(label);
        if (!later.isEmpty()) {
            // The first text must be compared before it is replaced; this paint also gives the
            // label something to keep, which the new text then has to drop.
            QCOMPARE(shown, picture(plain));
            label.setText(later);
            plainText(later);
            if (!look.elided)
                QCOMPARE(label.heightForWidth(size.width()), plain.heightForWidth(size.width()));
            shown = picture(label);
        }
        // The one check every row reaches, on the later text where there is one.
        QCOMPARE(shown, picture(plain));
    }
};

QTEST_MAIN(TstLabel)
#include "tst_label.moc"
