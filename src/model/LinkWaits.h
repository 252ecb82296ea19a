#pragma once

// The waits of the link and the scans, at the program's own time (the time
// scale of tests and soaks shortens them all alike).
namespace LinkWaits {
// The connection watchdog: a new attempt while no scan runs.
inline constexpr int ConnectionWatchdogMs = 10000;
// "Run Forever": after a login nobody answered, the next attempt.
inline constexpr int ForeverRetryMs = 5000;
// A reading request without a complete reply ends the scan.
inline constexpr int ReplyTimeoutMs = 2000;
// A scan the link dropped ends this much later, and a new connection
// follows the end by the next.
inline constexpr int ScanEndMs = 1000;
inline constexpr int ReconnectMs = 5000;
}  // namespace LinkWaits
