#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>

// Where the tour's step card goes: next to the spotlight when there is room above or below it,
// else in the middle of the window. Below wins when both have room.
struct CardSlot final
{
    static constexpr int maxWidth = 380;
    static constexpr int sideMargin = 16;  // from the window's sides, and card to spotlight
    static constexpr int roomNeeded = 226; // free height for the card above or below the hole

    // The card's width in a window `windowWidth` wide: 32 narrower, at most 380, never below 0.
    static int cardWidth(int windowWidth);
    // The card's rectangle in window coordinates; `cardHeight` is the card's height at
    // cardWidth(). `insets` are the window's safe-area insets (only top and bottom count).
    static QRect place(const std::optional<QRect> &hole, QSize window, int cardHeight,
                       QMargins insets = {});
};
