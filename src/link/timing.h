#pragma once

// The rhythm of a chain of exchanges. The windows always keep theirs: every state is reported
// the report delay after the link reached it, and each operation pauses where its description
// says. The fast pace is for the command line and production, where nobody watches the states:
// an answer is taken as soon as it is whole, nothing waits after a read, and after a write the
// driver gets its settle time (the model table's) before the next frame. The firmware
// download's pauses, and the retry pause, are the same at both paces.
enum class Pace { Windows, Fast };

// Every pause, poll and wait of the program in one table. The program runs on the
// defaults; tests may install a shortened table before they start the link.
struct Timing {
    int retryPauseMs = 3000;     // between a failed attempt and the retry, and before state 4
    int reportDelayMs = 100;     // a state is reported this long after the link reached it
    int pollMs = 10;             // one poll of an acknowledgement's wait count
    int answerQuietMs = 20;    // an answer short of what its readers need ends this long after its last byte
    int watcherPeriodMs = 200; // port watcher: one tick per period
    int watcherFullListMs = 15000; // port watcher: a listing at least this often, /dev events or not
    int stepPauseMs = 200;       // between the steps of a chained operation
    int startupPauseMs = 500;    // back window: watcher started, then this, then the first scan
    int toolAnswerWaitMs = 100;  // the tool's usual time to answer: the tool scan waits this long after
                                 // the tool check before its single read; dim, for the dimming frame's answer
    int rescanPauseMs = 500;     // tool lost: before the new scan
    int enterBlPauseMs = 100;    // firmware: after each enter-bootloader frame, and before the mode check
    int eraseLeadMs = 1000;      // firmware: before the erase
    int blockPauseMs = 50;       // firmware: before each block information frame and each block
    int infoPauseMs = 100;       // firmware: before each information record
    int productionPollMs = 500;  // production: between two looks for a driver coming or going
    int recordRetryMs = 2000;    // production: between two tries to reach a record's database again

    // The fast pace's own figures; its pause after a write is the model's settle time.
    int fastReportDelayMs = 0;   // a state is reported as soon as the link reached it
    int fastAfterReadMs = 0;     // the next frame follows a read's answer at once

    // The report delay at `pace`.
    int reportDelay(Pace pace) const { return pace == Pace::Fast ? fastReportDelayMs : reportDelayMs; }

    // The same table with every figure divided by `factor` (at least 1 ms where it was non-zero).
    Timing scaledDown(int factor) const;
};

// The table in force. Safe to call from any thread.
Timing timing();

// Replaces the table. Call before the link's threads start (tests, benchmarks).
void setTiming(const Timing& t);
