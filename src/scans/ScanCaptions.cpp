/*
 * Derives the elapsed caption from two times read back out of other captions, taking the start
 * from behind StartedPrefix in the status caption.
 */
#include "ScanCaptions.h"

#include "ElapsedTime.h"
#include "platform/Formats.h"

void showElapsedUpTo(StatusCaptions &captions, StatusCaptions::Line to)
{
    const std::optional<qint64> seconds =
        elapsedSeconds(captions.text(StatusCaptions::Status).mid(StartedPrefix.size()), captions.text(to));
    if (seconds)
        captions.setText(StatusCaptions::Elapsed,
                         QStringLiteral("Elapsed: ") + formatElapsed(static_cast<double>(*seconds)));
}
