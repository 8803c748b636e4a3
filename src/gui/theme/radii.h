#pragma once

// Corner radii of the kit, in logical pixels.
struct Radii
{
    int card = 14;
    int button = 12;
    int field = 12;
    int snackBar = 12;
    int fab = 16;
    int chip = 8;
    int dialog = 20;
    int sheet = 24;
    int indicator = 16; // the navigation indicator, a pill 32 px high
};
