#pragma once

// Where a speed test stands, in the order a test goes through.
enum class SpeedTestPhase
{
    idle,
    latency,
    download,
    upload,
    done,
    error
};
