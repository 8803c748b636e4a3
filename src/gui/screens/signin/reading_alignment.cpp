/*
 * Turns the application's layout direction into a fixed left or right text alignment.
 */
#include "screens/signin/reading_alignment.h"

#include <QGuiApplication>

Qt::Alignment readingAlignment(Qt::Alignment vertical)
{
    const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    // Without AlignAbsolute, Qt would swap left and right once more in a right-to-left widget.
    return (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | vertical;
}
