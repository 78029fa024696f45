#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// One step of a model window's initial read, as data: one acknowledged exchange and what its
// states do to the window. DriverWindow::startInitialRead runs a list of them; the next step is
// the following one in the list unless the step branches on its answer.
struct ReadStep {
    ReadStep(QString tag, QByteArray frame, int wait)
        : tag(std::move(tag))
        , frame(std::move(frame))
        , wait(wait) {}

    // Status texts while the link retries: on state 1 and on state 2 (empty: none).
    ReadStep& retryTexts(QString pending, QString retrying = {}) {
        pendingText = std::move(pending);
        retryingText = std::move(retrying);
        return *this;
    }
    // Its failure does not count towards "Part of the parameters read failed.".
    ReadStep& uncounted() {
        counts = false;
        return *this;
    }
    // Runs on every state the step receives, retries included.
    ReadStep& everyState(std::function<void()> f) {
        onEveryState = std::move(f);
        return *this;
    }
    // Shows the answer; returns false when the answer lacks the value, which fails the step.
    ReadStep& applies(std::function<bool(const QByteArray&)> f) {
        onApply = std::move(f);
        return *this;
    }
    // Instead of applies(): the answer picks the index of the next step (nothing: the answer lacks
    // the value, which fails the step).
    ReadStep& branches(std::function<std::optional<int>(const QByteArray&)> f) {
        onBranch = std::move(f);
        return *this;
    }
    // What a failed step shows instead.
    ReadStep& fallsBack(std::function<void()> f) {
        onFallback = std::move(f);
        return *this;
    }
    // Runs when the step is over, after applies() or fallsBack(). One per step: a second call
    // replaces the first.
    ReadStep& afterwards(std::function<void()> f) {
        onDone = std::move(f);
        return *this;
    }
    ReadStep& onFailureGoTo(int index) {
        failureNext = index;
        return *this;
    }
    // The step pause comes between this step and the next.
    ReadStep& pauseAfter() {
        pause = true;
        return *this;
    }

    QString tag;
    QByteArray frame;
    int wait;
    QString pendingText;
    QString retryingText;
    bool counts = true;
    bool pause = false;
    std::optional<int> failureNext;
    std::function<void()> onEveryState;
    std::function<bool(const QByteArray&)> onApply;
    std::function<std::optional<int>(const QByteArray&)> onBranch;
    std::function<void()> onFallback;
    std::function<void()> onDone;
};
