#pragma once

// The one spacing scale every screen lays out with, in logical pixels.
struct Spacing
{
    int xxs = 2;
    int xs = 4;
    int sm = 8;
    int md = 12;
    int lg = 16;
    int xl = 24;
    int xxl = 32;
};
