#pragma once

// The state of the update check the user asked for.
enum class UpdateCheckState
{
    idle,
    checking,
    upToDate,
    available,
    error
};
