#pragma once

// Whether the descriptor is the systemd journal's stream, which systemd names in JOURNAL_STREAM
// as "device:inode" of the standard error it hands a service. Only then does a line written
// there reach the journal, and only then is a program's own journal entry not said twice.
bool isJournalStream(int descriptor);
