/*
 * Computes the card's width and rectangle from plain numbers, with no widget or state involved.
 */
#include "screens/onboarding/card_slot.h"

#include <algorithm>

int CardSlot::cardWidth(int windowWidth)
{
    // A window 300 wide gives 268, one 1000 wide gives 380, and one 20 wide gives 0 instead of
    // -12.
    return std::clamp(windowWidth - 2 * sideMargin, 0, maxWidth);
}

QRect CardSlot::place(const std::optional<QRect> &hole, QSize window, int cardHeight,
                      QMargins insets)
{
    const int w = cardWidth(window.width());
    const QRect centred((window.width() - w) / 2, (window.height() - cardHeight) / 2, w,
                        cardHeight);
    if (!hole)
        return centred;
    // Edges as the hole's outer lines: a hole from 100 to 200 has its bottom at 200.
    const int holeTop = hole->top();
    const int holeBottom = hole->top() + hole->height();
    const bool roomBelow = window.height() - insets.bottom() - holeBottom >= roomNeeded;
    const bool roomAbove = holeTop - insets.top() >= roomNeeded;
    if (!roomBelow && !roomAbove)
        return centred;
    const int centreX = hole->left() + hole->width() / 2;
    // Centres the card on the hole, then keeps it inside the side margins. In a window 800 wide, a
    // hole centred at 730 asks for 540 and gets 404. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp does not allow.
    const int left = std::clamp(centreX - w / 2, sideMargin,
                                std::max(sideMargin, window.width() - w - sideMargin));
    const int top = roomBelow ? holeBottom + sideMargin : holeTop - sideMargin - cardHeight;
    return QRect(left, top, w, cardHeight);
}
