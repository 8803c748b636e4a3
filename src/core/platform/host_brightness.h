#pragma once

// Whether the host's applications use a light or a dark look; none until it has been read.
enum class HostBrightness
{
    none,
    light,
    dark
};
