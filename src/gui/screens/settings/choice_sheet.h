#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QVBoxLayout;
class QWidget;

// One choice of a picker sheet.
struct ChoiceRow
{
    QString label;
    QString objectName;
    bool selected = false;
    QString icon; // a kit icon before the label, "" for none
    // A widget before the label instead of an icon (a flag); empty for none.
    std::function<QWidget *()> leading;
};

// The settings' picker sheets: a caption and one row per choice, the current one checked. A
// row closes the sheet with its index.
class ChoiceSheet final
{
public:
    // The sheet's content; more rows may be added to its column below the choices. Given the
    // `anchor` it will be opened over, it is built in its sheet (BottomSheet::prepare).
    static QWidget *content(const QString &name, const QString &caption,
                            const QList<ChoiceRow> &rows, QWidget *anchor = nullptr);
    static QVBoxLayout *column(QWidget *content);
    // Opens `content` over the window of `anchor`; the index chosen, none when dismissed.
    static QCoro::Task<std::optional<int>> open(QWidget *anchor, QWidget *content);
};
